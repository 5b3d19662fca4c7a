#pragma once
// Where one output goes, and under which name, given what already has a name on disk.
// Pure: the run and the dry run ask it with their own "does this path exist" and "would
// writing over this lose a photo" answers, so both name every image alike.
//
// The rule between runs: a name made by the rename rule never replaces an existing file.
// After an in-place run with a rule, its outputs are the user's only copies of those
// photos, and a later run whose serial starts lower (a settings file of its own, a
// shard, a stale window) would otherwise write over them. A numbered name that is taken
// moves the serial on to the next number whose name is free. "覆盖已存在" keeps its
// meaning for names made from the source's own name: a rerun replaces its own outputs.
#include "filelist/Imgfile.h"
#include "output/OutputNames.h"
#include "output/OutputOptions.h"
#include <QString>
#include <functional>

// Writing over this path would lose a photo (a source of the run not yet placed, an
// output that stands in for one).
using TIsProtected = std::function<bool(const QString& target)>;

struct TTargetChoice {
    QString Name;         // the output's file name before any "(n)" is added
    QString Target;       // the full path to write
    bool Replace = false; // write over a file of that name; else the name must be free
    int Serial = 0;       // the serial the name uses (o.RStart when it uses none)
};

// True when the output's name comes from the serial: a rule holding '#'.
bool NameUsesSerial(const TOutputOptions& o);

// The target for `item` written in `format`, its serial starting at o.RStart. With
// `advanceSerial` a taken numbered name moves the serial on; without it (a shard, whose
// serials are fixed by its place in the whole run) the name gets "(n)" instead. A
// numbered name is never written over.
TTargetChoice ChooseOutputTarget(const TImgFileInfo& item, int format, const TOutputOptions& o,
                                 bool advanceSerial, const TPathExists& exists,
                                 const TIsProtected& isProtected);
