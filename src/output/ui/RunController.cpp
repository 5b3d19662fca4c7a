/*
 * Runs one output run at a time for the window. A click builds a TRunPlan from copies of the
 * options and template state. Start then takes the run lock on the program folder, refreshes the
 * serial from the settings file, clears the working folder and calls RunOutput on a new QThread
 * with the batch pool and the cancel token. Progress reaches the GUI thread through an atomic
 * figure and at most one queued call at a time, throttled before the bar is drawn. When the thread
 * ends, Finished releases the lock, stores the next serial and runs the after-run steps of the
 * run's kind. A non-null FThread is what marks a run as in progress.
 */
#include "output/ui/RunController.h"

#include "output/BatchPlan.h"
#include "output/ErrorList.h"
#include "output/OutputNames.h"
#include "output/OutputOptions.h"
#include "output/RunSerial.h"
#include "settings/Options.h"
#include "store/DataMod.h"
#include "store/TemplateState.h"
#include "support/AppPaths.h"
#include "support/ClearFolder.h"
#include "support/WorkPools.h"
#include "support/ui/UiServices.h"
#include "support/ui/WindowContext.h"

#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QUrl>
#include <random>

namespace {
const QString kStopCaption = QStringLiteral("停止添加水印");
// About ten redraws of the bar a second.
constexpr int kProgressIntervalMs = 100;
} // namespace

// Option fields map to the options page and the object name of their edit box; None and ImageList
// break out of the switch to the files page with no control to focus.
TRunProblemPlace RunProblemPlace(TRunOptionsField field) {
    switch (field) {
    case TRunOptionsField::None:
    case TRunOptionsField::ImageList:
        break;
    case TRunOptionsField::UserSuffix:
        return {TRunCheckPage::Options, QStringLiteral("edtUserSuffix")};
    case TRunOptionsField::ExportOtherDir:
        return {TRunCheckPage::Options, QStringLiteral("edtExportOtherDir")};
    case TRunOptionsField::BakDir:
        return {TRunCheckPage::Options, QStringLiteral("edtBakDir")};
    case TRunOptionsField::RRule:
        return {TRunCheckPage::Options, QStringLiteral("edtRRule")};
    }
    return {TRunCheckPage::Files, QString()};
}

// ctx.Pools is dereferenced here, so it must be non-null. The throttle calls back at most every
// 100 ms and draws whatever figure the run stored last. The batch button's caption is saved here
// so Finished can put it back after the stop caption.
TRunController::TRunController(TWindowContext& ctx, QPushButton* preview, QPushButton* single,
                               QPushButton* batch, QProgressBar* progress, THooks hooks, QObject* parent)
    : QObject(parent), FCtx(ctx), FPreview(preview), FSingle(single), FBatch(batch), FProgress(progress),
      FHooks(std::move(hooks)), FPool(ctx.Pools->Batch),
      FProgressShown(kProgressIntervalMs, TThrottle::TMode::Throttle,
                     [this] { FProgress->setValue(FProgressValue.load()); }),
      FBatchCaption(batch->text()) {
    connect(FBatch, &QPushButton::clicked, this, &TRunController::BatchClicked);
    connect(FSingle, &QPushButton::clicked, this, &TRunController::SingleClicked);
    connect(FPreview, &QPushButton::clicked, this, &TRunController::PreviewCurrent);
    SetRunButtons(true);
}

TRunController::~TRunController() {
    // The window is going: stop the run and let its thread end before anything it
    // reports to is destroyed.
    if (FThread) {
        // Setting the token before waiting lets the run stop between images instead of working
        // through the whole list.
        FCancel.Set();
        FThread->wait();
        delete FThread;
        FThread = nullptr;
    }
}

void TRunController::SetJobs(int jobs) {
    // Zero or negative counts become one thread.
    FPool.setMaxThreadCount(std::max(1, jobs));
}

void TRunController::SetRunButtons(bool on) {
    for (QPushButton* b : {FPreview, FSingle, FBatch})
        b->setEnabled(on);
}

void TRunController::ShowInfo(const QString& text) {
    FCtx.Ui.Message(FCtx.Window, FCtx.Caption, text, TMsgIcon::Information);
}

void TRunController::OpenFolder(const QString& folder) {
    OpenLocalPath(FCtx.Ui, FCtx.Window, FCtx.Caption, folder, TLocalKind::Folder);
}

// An empty current name with a non-empty list falls back to the first file; with an empty list the
// empty name is returned as it is.
QString TRunController::CurrentImage() const {
    const QString f = FCtx.CurrentList.GetCurFullFN();
    if (!f.isEmpty() || FCtx.CurrentList.GetFileCount() == 0) return f;
    return FCtx.CurrentList.Files().front().IFileName;
}

void TRunController::Refuse(TRunOptionsField field, const QString& text) {
    ShowInfo(text);
    const TRunProblemPlace place = RunProblemPlace(field);
    if (FHooks.ShowProblem) FHooks.ShowProblem(place.Page, place.Control);
}

bool TRunController::ValidateRunOptions() {
    // The controls are copied into the options first, so the check sees what is on screen.
    // CheckRunOptions is told whether the list is empty, and it fills text with the message for
    // the field it names.
    if (FHooks.CollectOptions) FHooks.CollectOptions();
    QString text;
    const TRunOptionsField field =
        CheckRunOptions(FCtx.CurrentList.GetFileCount() == 0, TOutputOptions(FCtx.Options), text);
    if (field == TRunOptionsField::None) return true;
    Refuse(field, text);
    return false;
}

TRunPlan TRunController::MakePlan(TRunKind kind) const {
    TRunPlan plan;
    plan.Kind = kind;
    plan.Options = TOutputOptions(FCtx.Options);
    plan.State = FCtx.State; // a copy: edits made while the run goes change the preview only
    plan.WorkDir = FCtx.FTmpFilePath;
    plan.ErrorListFile = ErrorListPath();
    plan.Seed = std::random_device{}();
    // The viewer preview writes into the working folder only and hands out no serial.
    if (kind != TRunKind::Viewer) plan.SaveSerial = SaveNextSerial;
    // A folder another run writes into is said at once rather than waited for: the window
    // would sit there with nothing to tell.
    plan.WaitForFolders = false;
    return plan;
}

void TRunController::BatchClicked() {
    // While a run goes, this button only stops a batch; during any other kind of run the click is
    // ignored.
    if (FThread) {
        if (FKind == TRunKind::Batch) Stop();
        return;
    }
    RunBatch();
}

void TRunController::SingleClicked() {
    if (FThread) return;
    // An empty list is refused with the message CheckRunOptions gives for it, and the user is sent
    // to the place of the field it names.
    if (FCtx.CurrentList.GetFileCount() == 0) {
        QString text;
        Refuse(CheckRunOptions(true, TOutputOptions(FCtx.Options), text), text);
        return;
    }
    const QString image = CurrentImage();
    // The image's own folder, with a trailing slash, is the base folder of the output.
    RunSingle(image, QFileInfo(image).absolutePath() + u'/');
}

void TRunController::PreviewCurrent() {
    if (FThread || FCtx.CurrentList.GetFileCount() == 0) return;
    const QString image = CurrentImage();
    RunViewerPreview(image, QFileInfo(image).absolutePath() + u'/');
}

void TRunController::RunBatch() {
    if (FThread) return;
    if (FHooks.CollectOptions) FHooks.CollectOptions();
    TRunPlan plan = MakePlan(TRunKind::Batch);
    TBatchSetup setup;
    setup.Options = plan.Options;
    setup.WorkDir = FCtx.FTmpFilePath;
    const TBatchPlanStatus status =
        MakeBatchPlan(setup, StoredListLister(FCtx.Dm.Connection(), BatchListQuery(FCtx.Options)), plan);
    if (status.Result == TBatchPlanStatus::Refused) {
        Refuse(status.Field, status.Message);
        return;
    }
    if (status.Result == TBatchPlanStatus::Failed) {
        ShowError(FCtx, status.Message);
        return;
    }
    // lastBase is the parent path of the plan's last file, or empty for an empty plan; AfterBatch
    // opens the output folder from it.
    const QString lastBase = plan.Files.empty() ? QString() : plan.Files.back().IParentPath;
    Start(std::move(plan), lastBase);
}

void TRunController::RunSingle(const QString& image, const QString& baseFolder) {
    if (FThread || !ValidateRunOptions()) return;
    TRunPlan plan = MakePlan(TRunKind::Single);
    plan.Files = {TImgFileInfo{image, baseFolder}};
    Start(std::move(plan), baseFolder);
}

void TRunController::RunViewerPreview(const QString& image, const QString& baseFolder) {
    // Unlike RunSingle, the options are collected but not checked before the viewer preview
    // starts.
    if (FThread) return;
    if (FHooks.CollectOptions) FHooks.CollectOptions();
    TRunPlan plan = MakePlan(TRunKind::Viewer);
    plan.Files = {TImgFileInfo{image, baseFolder}};
    Start(std::move(plan), baseFolder);
}

void TRunController::Stop() {
    FCancel.Set();
    // Only the batch button is turned off here; Start already disabled the other two, and Finished
    // enables all three again.
    FBatch->setEnabled(false); // until the images in flight are done
}

void TRunController::Start(TRunPlan plan, const QString& lastBase) {
    // A run from the command line on the same program folder would hand out the same
    // serial numbers: one run at a time.
    bool busy = false;
    QString lockErr;
    // On failure, lockErr carries the reason shown to the user, and nothing starts.
    if (!FLock.TryLock(GetAppDir(), busy, lockErr)) {
        ShowError(FCtx, lockErr);
        return;
    }
    // The serial goes on from the one in the file, not from the window's copy of it.
    if (plan.Kind != TRunKind::Viewer && FHooks.TakeSerialFromFile) {
        QString err;
        if (!FHooks.TakeSerialFromFile(err)) {
            // The lock must be released on this early return, because no thread starts and
            // Finished never runs to release it.
            FLock.Unlock();
            ShowError(FCtx, QStringLiteral("设置文件读写失败，没有开始添加水印。原因: ") + err);
            return;
        }
        // The hook updates FCtx.Options, so the plan, copied earlier, needs the fresh RStart
        // copied in here.
        plan.Options.RStart = FCtx.Options.RStart;
    }
    FKind = plan.Kind;
    // The run's own options are kept so that Finished compares the serial and finds the output
    // folder with what the run used, not with later edits.
    FRunOptions = plan.Options;
    FLastBase = lastBase;
    FCancel.Reset();
    // Any throttle tick left pending from an earlier run is dropped before the bar is reset.
    FProgressShown.Cancel();
    SetRunButtons(false);
    QString ignored;
    // The error text of the clearing is ignored: a folder that cannot be cleared does not stop the
    // run.
    ClearFolder(FCtx.FTmpFilePath, true, ignored); // only the newest run's files stay there

    const int n = int(plan.Files.size());
    if (FKind == TRunKind::Batch) {
        // A range of max(1, n) keeps the bar valid for an empty plan. The bar starts at min(1, n):
        // 0 of 1 for no files, 1 of 20 for twenty.
        FProgress->setRange(0, std::max(1, n));
        FProgress->setValue(std::min(1, n));
        FBatch->setText(kStopCaption);
        FBatch->setEnabled(true);
    }
    // The result is shared between the thread's lambda and FResult; Finished reads it only after
    // waiting for the thread.
    auto result = std::make_shared<TRunResult>();
    FResult = result;
    const bool batch = FKind == TRunKind::Batch;
    // The plan is moved into the lambda, so the thread owns it. The GUI side shares only the
    // result, the pool, the cancel token and the atomic progress fields with the thread.
    FThread = QThread::create([this, plan = std::move(plan), result, batch] {
        auto progress = [this, batch](const TRunProgress& p) {
            if (!batch) return;
            // The stored figure counts the image in work but never exceeds Total: with Total 20
            // and Written 5 it stores 6, and with Written 20 it stores 20.
            FProgressValue.store(std::min(p.Total, 1 + p.Written));
            // One request in the GUI thread's queue at a time; it shows the latest figure.
            if (FProgressPosted.exchange(true)) return;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // The flag is cleared before the poke, so a figure stored after this point
                    // posts a new call.
                    FProgressPosted.store(false);
                    FProgressShown.Poke();
                },
                Qt::QueuedConnection);
        };
        *result = RunOutput(plan, FPool, FCancel, progress);
    });
    // finished is emitted from the run's thread, so this connection to a GUI-thread object queues
    // Finished into the GUI thread.
    connect(FThread, &QThread::finished, this, &TRunController::Finished);
    FThread->start();
}

void TRunController::Finished() {
    if (!FThread) return;
    // The wait ensures the thread has fully returned before it is deleted.
    FThread->wait();
    delete FThread;
    FThread = nullptr;
    FLock.Unlock();
    // The result is copied out and the shared pointer dropped, so the next run gets a fresh one.
    const TRunResult r = *FResult;
    FResult.reset();
    if (FKind == TRunKind::Batch) {
        FProgressShown.Flush(); // the run's last figure, held back, is still drawn
        FBatch->setText(FBatchCaption);
        FProgress->setValue(0);
    }
    // The serial number goes on from where this run left it.
    if (FKind != TRunKind::Viewer && r.NextSerial != FRunOptions.RStart && FHooks.SetSerial)
        FHooks.SetSerial(SerialAsKept(r.NextSerial));
    // Sources left in place on purpose (frames the output could not carry) are said first.
    if (FKind != TRunKind::Viewer && !r.Notes.isEmpty()) ShowInfo(r.Notes.join(u'\n'));
    switch (FKind) {
    case TRunKind::Batch:
        AfterBatch(r);
        break;
    case TRunKind::Single:
        AfterSingle(r);
        break;
    case TRunKind::Viewer:
        AfterViewer(r);
        break;
    }
    // The buttons come back only after the after-run steps, including any message boxes those
    // steps show.
    SetRunButtons(true);
    emit RunFinished();
}

void TRunController::AfterBatch(const TRunResult& r) {
    // A stop message, meaning a stop with a reason, ends the steps. A run that did not complete
    // and has no message was stopped by the user and shows nothing.
    if (!r.StopMessage.isEmpty()) {
        ShowInfo(r.StopMessage);
        return;
    }
    if (!r.Completed) return; // stopped by the user
    if (const QString skipped = SkippedSummary(
            r, QStringLiteral("要再次添加，请在“四 保存选项”中选“再次给已加过此水印的图片添加水印”。"));
        !skipped.isEmpty())
        ShowInfo(skipped);
    // RemoveList empties the file list; otherwise the list is refreshed. Either way the output
    // folder comes from the base of the list's last image.
    if (FCtx.Options.RemoveList) {
        if (FHooks.RemoveAllFiles) FHooks.RemoveAllFiles();
    } else if (FHooks.RefreshFileList) {
        FHooks.RefreshFileList();
    }
    const QString folder = GetOutputDir(FLastBase, FRunOptions);
    if (FCtx.Options.OpenOutput) {
        OpenFolder(folder);
    } else if (FCtx.Ui.Message(
                   FCtx.Window, FCtx.Caption,
                   QStringLiteral("批量添加水印成功(加水印报错图片已经存放在软件目录下的Error文件夹)，"
                                  "打开查看图片文件夹？"),
                   TMsgIcon::Question, TMsgButtons::YesNo) == TMsgResult::Yes) {
        OpenFolder(folder);
    }
    if (FCtx.Options.CloseProgram && FHooks.CloseWindow) FHooks.CloseWindow();
}

void TRunController::AfterSingle(const TRunResult& r) {
    if (!r.StopMessage.isEmpty()) {
        ShowInfo(r.StopMessage);
        return;
    }
    // A failure is reported first. With nothing written and the image skipped, only the skip is
    // reported, and the list is left as it is.
    if (r.Failed > 0) {
        ShowError(FCtx, BatchFailedText(r.FirstError));
        return;
    }
    if (r.Written == 0 && r.Skipped > 0) {
        ShowInfo(QStringLiteral("这张图片已加过此水印，没有再次添加。要再次添加，请在“四 保存选项”中选“再次给"
                                "已加过此水印的图片添加水印”。"));
        return;
    }
    if (FHooks.RefreshFileList) FHooks.RefreshFileList();
    const QString folder = GetOutputDir(FLastBase, FRunOptions);
    if (FCtx.Options.OpenOutput) {
        OpenFolder(folder);
    } else if (FCtx.Ui.Message(FCtx.Window, FCtx.Caption,
                               QStringLiteral("当前图片添加水印成功，是否打开查看图片文件夹？"),
                               TMsgIcon::Question, TMsgButtons::YesNo) == TMsgResult::Yes) {
        OpenFolder(folder);
    }
}

void TRunController::AfterViewer(const TRunResult& r) {
    // The viewer preview counts as done only when no image failed and an output path came back;
    // that file is then opened.
    if (r.Failed > 0 || r.LastOutput.isEmpty()) {
        ShowError(FCtx, QStringLiteral("预览图片失败，原因: ") + r.FirstError);
        return;
    }
    OpenLocalPath(FCtx.Ui, FCtx.Window, FCtx.Caption, r.LastOutput, TLocalKind::File);
}
