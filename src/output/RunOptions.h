#pragma once
// The settings as an output run reads them: a copy taken when the run starts, and the
// check that says whether a run can go with them.
#include "output/OutputOptions.h"
#include "settings/Options.h"

TOutputOptions OutputOptionsFrom(const TOptions& o);

// What refused a run, in the order the checks go: the list first, then the options.
// The window shows the page and the box of the field; the command line prints the text.
enum class TRunOptionsField { None, ImageList, UserSuffix, ExportOtherDir, BakDir, RRule };

// The first reason the options make a run impossible (None: the run can go), its message
// in `text`. A '/' in the extension or the rule is checked after every other option, so
// an option refused by the other checks always gets the same message.
TRunOptionsField CheckRunOptions(bool imageListEmpty, const TOutputOptions& o, QString& text);
