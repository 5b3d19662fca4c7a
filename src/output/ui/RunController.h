#pragma once
// The three run commands of the bottom bar ("预览效果", "单张添加水印", "批量添加水印") and
// the file list's run items: checks the options, hands a copy of them and of the
// template to an output run on a thread of its own, shows its progress and, when it
// ends, its messages and the after-run steps. While a batch runs the batch button stops it.
#include "output/OutputRun.h"
#include "output/RunCheck.h"
#include "support/CancelToken.h"
#include "support/RunLock.h"
#include "support/Throttle.h"

#include <QObject>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>

class QProgressBar;
class QPushButton;
class QThread;
struct TWindowContext;

// The pages a refused run can send the user to.
enum class TRunCheckPage { Files, Options };

// Where the window shows a refused run: the page to activate and the object name of the
// box to focus (empty for none).
struct TRunProblemPlace {
    TRunCheckPage Page;
    QString Control;
};
TRunProblemPlace RunProblemPlace(TRunOptionsField field);

class TRunController : public QObject {
    Q_OBJECT
  public:
    // What a run asks of the rest of the window.
    struct THooks {
        std::function<void()> CollectOptions;                           // controls -> options
        std::function<void(TRunCheckPage, const QString&)> ShowProblem; // activate a page, focus a control
        std::function<void()> RefreshFileList;                          // "刷新(&X)"
        std::function<void()> RemoveAllFiles;                           // "&R移除全部"
        std::function<void(int)> SetSerial;                             // SEdtRStart after a run
        // At a run's start, with the run lock held: writes the window's own changes to the
        // settings file, then takes RStart from the file into the options (and SEdtRStart).
        // Runs elsewhere may have moved the serial on while the window was open.
        std::function<bool(QString& err)> TakeSerialFromFile;
        std::function<void()> CloseWindow;
    };

    TRunController(TWindowContext& ctx, QPushButton* preview, QPushButton* single, QPushButton* batch,
                   QProgressBar* progress, THooks hooks, QObject* parent = nullptr);
    ~TRunController() override;

    void RunBatch();
    void RunSingle(const QString& image, const QString& baseFolder);
    void RunViewerPreview(const QString& image, const QString& baseFolder);
    // "预览效果": the viewer preview of the current image, when the list holds one.
    void PreviewCurrent();
    // Stops a running batch between two images.
    void Stop();
    bool IsRunning() const { return FThread != nullptr; }
    // Enables or disables the three run buttons together.
    void SetRunButtons(bool on);
    // Worker threads of the runs (one per core unless set).
    void SetJobs(int jobs);

  signals:
    void RunFinished();

  private:
    void BatchClicked();
    void SingleClicked();
    bool ValidateRunOptions();
    void Refuse(TRunOptionsField field, const QString& text);
    TRunPlan MakePlan(TRunKind kind) const;
    void Start(TRunPlan plan, const QString& lastBase);
    void Finished();
    void AfterBatch(const TRunResult& r);
    void AfterSingle(const TRunResult& r);
    void AfterViewer(const TRunResult& r);
    void ShowInfo(const QString& text);
    void OpenFolder(const QString& folder);
    QString CurrentImage() const;

    TWindowContext& FCtx;
    QPushButton *FPreview, *FSingle, *FBatch;
    QProgressBar* FProgress;
    THooks FHooks;
    QThreadPool& FPool; // the window's batch pool
    QThread* FThread = nullptr;
    TCancelToken FCancel;
    // The run's thread keeps its latest figure here and asks the GUI thread to show it.
    std::atomic_int FProgressValue{0};
    std::atomic_bool FProgressPosted{false};
    TThrottle FProgressShown;
    TRunKind FKind = TRunKind::Batch;
    TOutputOptions FRunOptions; // the options of the run in progress
    QString FLastBase;          // base folder of the last image of the list
    std::shared_ptr<TRunResult> FResult;
    TRunLock FLock; // held on the program folder while a run goes
    QString FBatchCaption;
};
