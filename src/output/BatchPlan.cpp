/*
 * Turns a lister's result into a batch plan and its summary. MakeBatchPlan runs the lister with
 * ListExclusions, turns a false return or a thrown error into a Failed status, runs
 * CheckRunOptions, makes the backup folder if asked, and only then fills the plan. Everything the
 * listing passed over goes into plan.Unlisted. UnlistedSummary later groups those entries by
 * message, using the two fixed texts below to pick its headings.
 */
#include "output/BatchPlan.h"
#include "output/ErrorList.h"
#include "output/OutputRun.h"
#include "support/Error.h"

#include <QDir>

namespace {

// Each text serves both as the Unlisted message and as the key UnlistedSummary compares to choose
// a heading, so both uses change together.
const QString kLinkedFolderText = QStringLiteral("这是指向文件夹的链接，没有进入，其中的图片没有处理");
const QString kNotFileText = QStringLiteral("这不是普通文件（是管道、套接字或设备），没有读取");

} // namespace

QString BatchFailedText(const QString& reason) {
    return QStringLiteral("批量添加水印失败，原因: ") + reason;
}

TBatchLister StoredListLister(const QSqlDatabase& db, const TListQuery& query) {
    // The lambda holds copies of db and query, so the lister stays usable after this call. Each
    // call builds a fresh list with the given excludes.
    return [db, query](const QStringList& excludes, TBatchListing& out, QString& err) {
        TImgFileList list;
        list.SetExcludes(excludes);
        int total = 0;
        const bool ok = list.GetFileListFromDB(db, query, total, err);
        // The listing is copied out even when reading failed; only the returned flag tells
        // MakeBatchPlan whether it counts.
        out.Files = list.Files();
        out.SkippedFolders = list.SkippedFolders();
        out.LinkedFolders = list.LinkedFolders();
        out.BadNames = list.BadNames();
        out.NotFiles = list.NotFiles();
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
        // When sources are not backed up, an empty folder name goes to ListExclusions in place of
        // BakDir.
        listed = lister(ListExclusions(setup.WorkDir, o.BakSource ? o.BakDir : QString()), listing, err);
    } catch (const TError& e) {
        err = e.Message();
    } catch (const std::exception& e) {
        err = QString::fromUtf8(e.what());
    }
    // A thrown TError or std::exception also ends here, because `listed` stays false and `err`
    // holds its message.
    if (!listed) {
        status.Result = TBatchPlanStatus::Failed;
        status.Message = BatchFailedText(err);
        return status;
    }
    // A listing with no images but something passed over still counts as work, so the options are
    // checked as for a non-empty run.
    const bool nothing = listing.Files.empty() && listing.SkippedFolders.isEmpty() &&
                         listing.LinkedFolders.isEmpty() && listing.BadNames.isEmpty() &&
                         listing.NotFiles.isEmpty();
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
    // This order (skipped folders, links, bad names, non-files) also sets the order of the
    // summary's groups.
    AddUnlisted(plan, listing.SkippedFolders, {});
    for (const QString& f : listing.LinkedFolders)
        plan.Unlisted.push_back({f, kLinkedFolderText});
    AddUnlisted(plan, {}, listing.BadNames);
    for (const QString& f : listing.NotFiles)
        plan.Unlisted.push_back({f, kNotFileText});
    plan.Options = setup.Options;
    plan.WorkDir = setup.WorkDir;
    plan.ErrorListFile = ErrorListPath();
    return status;
}

QStringList UnlistedSummary(const std::vector<TUnlisted>& unlisted) {
    // Headings for the causes the listing knows; any other cause is named by its message.
    const auto heading = [](const QString& message, int n) {
        if (message == kLinkedFolderText)
            return QStringLiteral("跳过了 %1 个指向文件夹的链接（链接不会进入，其中的图片没有处理）：")
                .arg(n);
        if (message == kNotFileText)
            return QStringLiteral("跳过了 %1 个不是普通文件的图片名（管道、套接字或设备）：").arg(n);
        return QStringLiteral("跳过了 %1 项（%2）：").arg(n).arg(message);
    };
    // For example, entries A (link), B (bad name), C (link) give a link group holding A and C,
    // then a bad-name group holding B.
    QStringList causes; // in the order first met
    for (const TUnlisted& u : unlisted)
        if (!causes.contains(u.Message)) causes << u.Message;
    QStringList lines;
    for (const QString& cause : causes) {
        QStringList names;
        for (const TUnlisted& u : unlisted)
            if (u.Message == cause) names << QStringLiteral("  ") + QDir::toNativeSeparators(u.Name);
        lines << heading(cause, int(names.size())) << names;
    }
    return lines;
}
