/*
 * The job and its worker share one heap TState through a shared_ptr, so the state outlives the job
 * while the worker still runs. The worker writes counts, status and result under Lock and posts
 * queued calls to the owner. The owner's thread reads the state back, and TThrottle limits how
 * often Progress is emitted. OnDone runs after the worker has stored the result, and it emits
 * Finished.
 */
#include "extchange/ExtChangeJob.h"

#include "support/ThreadCheck.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QRunnable>
#include <QThreadPool>
#include <atomic>

namespace {
// Milliseconds between Progress signals, so at most about ten a second.
constexpr int kEmitIntervalMs = 100;
}

struct TExtChangeJob::TState {
    TExtChangeOptions Options;
    std::atomic<bool> Cancelled{false};
    QMutex Lock;
    int Done = 0;
    int Total = 0;
    QString Status;
    // Set by the worker when it posts a change notice and cleared by EmitProgress; while it is
    // set, no further notice is posted.
    bool ChangePending = false;
    TExtChangeResult Result;
    // Cleared (under Lock) before the job goes away, so the worker never posts to a dead object.
    TExtChangeJob* Owner = nullptr;
};

TExtChangeJob::TExtChangeJob(TExtChangeOptions options, QObject* parent)
    : QObject(parent), FState(std::make_shared<TState>()),
      FThrottle(kEmitIntervalMs, TThrottle::TMode::Throttle, [this] { EmitProgress(); }) {
    FState->Options = std::move(options);
    FState->Owner = this;
}

// Cancelled is set first so the worker stops at the next file. Taking Lock then waits out any
// callback that is posting, so once Owner is cleared no later post can name this object.
TExtChangeJob::~TExtChangeJob() {
    FState->Cancelled = true;
    QMutexLocker lock(&FState->Lock);
    FState->Owner = nullptr;
}

void TExtChangeJob::Cancel() {
    FState->Cancelled = true;
}

void TExtChangeJob::Start(QThreadPool& pool) {
    FRunning = true;
    std::shared_ptr<TState> st = FState;
    ThreadCheck::HandOver();
    pool.start(QRunnable::create([st] {
        ThreadCheck::TakeOver();
        // Posts `what` to the owner, if it is still there.
        auto post = [&st](auto what) {
            // Owner is read here without locking, because every caller of post already holds Lock.
            if (st->Owner) QMetaObject::invokeMethod(st->Owner, what, Qt::QueuedConnection);
        };
        // Only one change notice is in flight at a time; the owner reads the latest state.
        auto changed = [&st, &post] {
            if (st->ChangePending) return;
            st->ChangePending = true;
            TExtChangeJob* owner = st->Owner;
            // For example, 50 Progress calls before the owner runs give one queued OnChanged, and
            // EmitProgress then reads the 50th state.
            post([owner] { owner->OnChanged(); });
        };
        TExtChangeCallbacks cb;
        cb.Listed = [&](int total) {
            QMutexLocker lock(&st->Lock);
            st->Total = total;
            TExtChangeJob* owner = st->Owner;
            post([owner, total] { emit owner->Listed(total); });
        };
        cb.Progress = [&](int done, int total) {
            QMutexLocker lock(&st->Lock);
            st->Done = done;
            st->Total = total;
            changed();
        };
        cb.Status = [&](const QString& text) {
            QMutexLocker lock(&st->Lock);
            st->Status = text;
            changed();
        };
        // Read without Lock because the flag is atomic.
        cb.Cancelled = [&st] { return st->Cancelled.load(); };
        TExtChangeResult result = RunExtChange(st->Options, cb);

        QMutexLocker lock(&st->Lock);
        st->Result = std::move(result);
        TExtChangeJob* owner = st->Owner;
        // Queued calls to one object run in posting order, so OnDone comes after any OnChanged
        // posted earlier.
        post([owner] { owner->OnDone(); });
    }));
}

void TExtChangeJob::OnChanged() {
    FThrottle.Poke();
}

void TExtChangeJob::EmitProgress() {
    int done = 0, total = 0;
    QString status;
    {
        QMutexLocker lock(&FState->Lock);
        FState->ChangePending = false;
        done = FState->Done;
        total = FState->Total;
        status = FState->Status;
    }
    emit Progress(done, total, status);
}

void TExtChangeJob::OnDone() {
    FThrottle.Cancel();
    bool pending = false;
    {
        QMutexLocker lock(&FState->Lock);
        FResult = std::move(FState->Result);
        pending = FState->ChangePending;
    }
    // The last state, unless it has been shown already (or there never was one).
    if (pending) EmitProgress();
    FRunning = false;
    emit Finished();
}
