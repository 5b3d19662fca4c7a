#pragma once
// A batch's list and its checks, one way for the window's "批量添加水印", `quillmark batch`
// and `quillmark stamp`: the folders the preview strip leaves out (ListExclusions), the
// options checked in the same order before anything is made, the same texts.
#include "filelist/Imgfile.h"
#include "output/OutputOptions.h"
#include "output/RunCheck.h"
#include "output/RunPlan.h"
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// "批量添加水印失败，原因: " + reason: how a batch or a single run that cannot go on says why.
QString BatchFailedText(const QString& reason);

// What a listing met: the images in list order, and what it could not put in the list.
struct TBatchListing {
    std::vector<TImgFileInfo> Files;
    QStringList SkippedFolders;
    QStringList LinkedFolders; // links to folders, not entered
    QStringList BadNames;
    QStringList NotFiles; // pipes, sockets and devices named like images: never opened
};
// One listing step: fills `out`, never entering the folders of `excludes`. False with err.
using TBatchLister = std::function<bool(const QStringList& excludes, TBatchListing& out, QString& err)>;
// The marked rows of the stored list, read with `query`.
TBatchLister StoredListLister(const QSqlDatabase& db, const TListQuery& query);

struct TBatchSetup {
    TOutputOptions Options;       // the run's own copy
    QString WorkDir;              // the working folder, with its trailing '/'
    bool MakeBackupFolder = true; // false: a dry run, which makes nothing
};

struct TBatchPlanStatus {
    enum TResult { Ready, Refused, Failed };
    TResult Result = Ready;
    TRunOptionsField Field = TRunOptionsField::None; // Refused: what refused the run
    QString Message; // Refused: the check's text; Failed: BatchFailedText(the reason)
};

// Lists the batch's images (never in the folders of ListExclusions), checks the options with
// an empty listing first (images and everything passed over all count as something to do),
// then makes the backup folder when asked. Ready fills the plan's Kind, Files, Unlisted
// (what was passed over, each a failure of the run), Options, WorkDir and ErrorListFile.
// Nothing is made unless Ready.
TBatchPlanStatus MakeBatchPlan(const TBatchSetup& setup, const TBatchLister& lister, TRunPlan& plan);

// The summary lines of what a run's listing passed over, one group per cause: a heading
// "跳过了 N 个…：" and the names below it, one a line. Empty when nothing was passed over.
QStringList UnlistedSummary(const std::vector<TUnlisted>& unlisted);
