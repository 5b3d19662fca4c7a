#pragma once
// Runs one extension rename on a worker thread for the page, so the window keeps painting
// and handling input while files move. The options are fixed when the job is made; the
// owner hears of the listing, of progress (at most about ten times a second, always with
// the latest state) and of the end through signals on its own thread.
#include "extchange/ExtChangeRun.h"
#include "support/Throttle.h"

#include <QObject>
#include <memory>

class QThreadPool;

class TExtChangeJob : public QObject {
    Q_OBJECT
  public:
    explicit TExtChangeJob(TExtChangeOptions options, QObject* parent = nullptr);
    // Cancels; the file being moved is finished, no later one is started.
    ~TExtChangeJob() override;
    TExtChangeJob(const TExtChangeJob&) = delete;
    TExtChangeJob& operator=(const TExtChangeJob&) = delete;

    // Starts the run on one thread of `pool`.
    void Start(QThreadPool& pool);
    void Cancel();
    bool IsRunning() const { return FRunning; }
    // The run's result, once Finished has been emitted.
    const TExtChangeResult& Result() const { return FResult; }

  signals:
    void Listed(int total);
    void Progress(int done, int total, const QString& status);
    void Finished();

  private:
    struct TState;
    void OnChanged();
    void OnDone();
    void EmitProgress();

    std::shared_ptr<TState> FState;
    TExtChangeResult FResult;
    TThrottle FThrottle;
    bool FRunning = false;
};
