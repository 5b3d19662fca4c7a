#pragma once
// What one output run works on: its kind, its list, and its own copies of the options and
// the template.
#include "filelist/Imgfile.h"
#include "output/OutputOptions.h"
#include "store/TemplateState.h"
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

// Something the listing met but could not put in the list: a failure of the run all the same.
struct TUnlisted {
    QString Name;    // the folder or file as shown
    QString Message; // why it was not stamped
};

enum class TRunKind { Batch, Single, Viewer };

struct TRunPlan {
    TRunKind Kind = TRunKind::Batch;
    std::vector<TImgFileInfo> Files; // in list order, with their base folders
    std::vector<TUnlisted> Unlisted; // each counts as a failed image, reported first
    TOutputOptions Options;
    TTemplateState State;
    QString WorkDir;        // the working folder (viewer previews go there), trailing '/'
    QString ErrorListFile;  // a batch records its failed images here
    std::uint32_t Seed = 0; // random placement: image i draws with a generator seeded Seed + i
    // Keeps the serial of the next output where the next run will find it (the settings
    // file). Called with n + 1 before an output that uses serial n is placed; false with
    // err stops the run. Empty: nothing is kept (the caller keeps NextSerial itself).
    std::function<bool(int next, QString& err)> SaveSerial;
    // Told of each image as it is committed, in list order: the source, the file written
    // (empty when it failed) and the failure's message (empty when written).
    std::function<void(const QString& source, const QString& target, const QString& error)> Committed;
    // Photos of a wider run that this one is a slice of: never written over, as if they
    // were in this run's own list.
    QStringList OtherPhotos;
    // A slice of a wider run: each image's serial is fixed by its place in the whole run,
    // so a numbered name that is taken gets "(n)" rather than moving the serial on.
    bool FixedSerials = false;

    // Each output carries a record of its source and template. A listed file that is
    // already an output of this template is passed over (unless Options.Restamp), and
    // told here, in list order, with the reason.
    std::function<void(const QString& source, const QString& why)> Skipped;

    // The folders the run writes into are locked for its length (shared by the slices of
    // one run). Another run writing there: wait (told once which folder), or refuse.
    bool SharedFolderLocks = false;
    bool WaitForFolders = true;
    std::function<void(const QString& folder)> FolderWait;
};
