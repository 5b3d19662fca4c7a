#pragma once
// Output runs: the batch, the single image and the viewer preview. Worker threads of the
// pool they are given decode, draw and encode; the calling thread commits each image in
// list order (backup, name, collision probe, serial, placing the file, deleting a source,
// error list, progress), so any number of workers writes exactly the files one writes.
// A run works on its own copies of the options and the template.
#include "filelist/Imgfile.h"
#include "output/RenderOutput.h"
#include "output/RunPlan.h"
#include "support/CancelToken.h"
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <vector>

class QThreadPool;

struct TRunResult {
    int Written = 0;
    int Failed = 0;
    int Skipped = 0;        // outputs of this template passed over (see TRunPlan::Restamp)
    int Finished = 0;       // of them, sources whose output an interrupted run had written
    bool Refused = false;   // another run writes into one of its folders: nothing was done
    QString RefusedFolder;  // that folder
    bool Completed = false; // went through its whole list
    bool Cancelled = false; // stopped by the user
    QString StopMessage;    // a failed backup ended the run: its message
    QString FirstError;     // the message of the first failed image
    int NextSerial = 1;     // the serial number for the next output
    QString LastOutput;     // the last file written (the viewer preview opens it)
    QString ErrorListFile;  // set when an image of a batch failed and the list holds it
    QString ErrorListError; // set when the list could not be written: why
    QStringList Notes;      // sources left in place on purpose, and why
};

struct TRunProgress {
    int Committed = 0; // images gone through, written, failed or passed over
    int Written = 0;
    int Failed = 0;
    int Skipped = 0;
    int Total = 0;
};
using TRunProgressFn = std::function<void(const TRunProgress&)>;

// Adds what a listing passed over to the plan's failures: folders that could not be read
// and image files whose names are not valid UTF-8.
void AddUnlisted(TRunPlan& plan, const QStringList& skippedFolders, const QStringList& badNames);

// The summary's line for images passed over ("跳过了 N 张已加过此水印的图片。"), then
// `howAgain` (how to stamp them anyway, in the words of the window or the command line);
// empty when none.
QString SkippedSummary(const TRunResult& r, const QString& howAgain);

// Runs the plan on the calling thread, the pool's threads doing the pictures. `cancel`
// stops it between two images: images in flight are dropped whole. Never throws for one
// image; its failure is in the result (and the batch's error list).
TRunResult RunOutput(const TRunPlan& plan, QThreadPool& pool, const TCancelToken& cancel,
                     const TRunProgressFn& progress = {});
