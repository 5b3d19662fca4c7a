#include "output/BatchPlan.h"
#include "output/ErrorList.h"
#include "output/OutputRun.h"
#include "support/Error.h"

#include <QDir>

QString BatchFailedText(const QString& reason) {
    return QStringLiteral("批量添加水印失败，原因: ") + reason;
}

TBatchLister StoredListLister(const QSqlDatabase& db, const TListQuery& query) {
    return [db, query](const QStringList& excludes, TBatchListing& out, QString& err) {
        TImgFileList list;
        list.SetExcludes(excludes);
        int total = 0;
        const bool ok = list.GetFileListFromDB(db, query, total, err);
        out.Files = list.Files();
        out.SkippedFolders = list.SkippedFolders();
        out.BadNames = list.BadNames();
        return ok;
    };
}

TBatchPlanStatus MakeBatchPlan(const TBatchSetup& setup, const TBatchLister& lister, TRunPlan& plan) {
    TBatchPlanStatus status;
    TBatchListing listing;
    QString err;
    bool listed = false;
    try {
        const TOutputOptions& o = setup.Options;
        listed = lister(ListExclusions(setup.WorkDir, o.BakSource ? o.BakDir : QString()), listing, err);
    } catch (const TError& e) {
        err = e.Message();
    } catch (const std::exception& e) {
        err = QString::fromUtf8(e.what());
    }
    if (!listed) {
        status.Result = TBatchPlanStatus::Failed;
        status.Message = BatchFailedText(err);
        return status;
    }
    const bool nothing =
        listing.Files.empty() && listing.SkippedFolders.isEmpty() && listing.BadNames.isEmpty();
    status.Field = CheckRunOptions(nothing, setup.Options, status.Message);
    if (status.Field != TRunOptionsField::None) {
        status.Result = TBatchPlanStatus::Refused;
        return status;
    }
    // Made at the start as the window always did; only once the folder passed its check,
    // so a mistyped name never leaves a folder behind.
    if (setup.Options.BakSource && setup.MakeBackupFolder) QDir().mkpath(setup.Options.BakDir);
    plan.Kind = TRunKind::Batch;
    plan.Files = std::move(listing.Files);
    plan.Unlisted.clear();
    AddUnlisted(plan, listing.SkippedFolders, listing.BadNames);
    plan.Options = setup.Options;
    plan.WorkDir = setup.WorkDir;
    plan.ErrorListFile = ErrorListPath();
    return status;
}
