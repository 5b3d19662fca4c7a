#include "filelist/ThumbnailJob.h"

#include "filelist/Thumbnail.h"
#include "support/ThreadCheck.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QRunnable>
#include <QThreadPool>

struct TThumbnailJob::TState {
    explicit TState(QStringList files) : Files(std::move(files)) {}
    // Read by every worker without the lock, so never changed (nor detached) after the start.
    const QStringList Files;
    QMutex Lock;
    std::vector<TThumbResult> Slots;
    std::vector<char> Ready;
    int Next = 0;   // next entry a worker starts
    int Taken = 0;  // entries handed out so far
    int Active = 0; // workers running
    bool Cancelled = false;
    bool NotifyPending = false;
    // Cleared (under Lock) before the job goes away, so no worker posts to a dead object.
    TThumbnailJob* Owner = nullptr;
};

namespace {

QString DecodeInto(const QString& fileName, QImage& image) {
    try {
        image = LoadThumbnail(fileName);
        return {};
    } catch (const TThumbnailError& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    }
}

} // namespace

TThumbnailJob::TThumbnailJob(QStringList files, QObject* parent)
    : QObject(parent), FState(std::make_shared<TState>(std::move(files))) {
    FState->Slots.resize(FState->Files.size());
    FState->Ready.assign(FState->Files.size(), 0);
    FState->Owner = this;
}

TThumbnailJob::~TThumbnailJob() {
    QMutexLocker lock(&FState->Lock);
    FState->Cancelled = true;
    FState->Owner = nullptr;
}

int TThumbnailJob::Count() const {
    return static_cast<int>(FState->Files.size());
}

void TThumbnailJob::Start(QThreadPool& pool, int workers) {
    FPool = &pool;
    FWorkers = workers > 0 ? workers : qMax(1, pool.maxThreadCount());
    int launch = 0;
    {
        QMutexLocker lock(&FState->Lock);
        launch = qMin(FWorkers, static_cast<int>(FState->Files.size()));
        FState->Active += launch;
    }
    Launch(launch);
}

void TThumbnailJob::Launch(int count) {
    for (int i = 0; i < count; ++i) {
        std::shared_ptr<TState> st = FState;
        QRunnable* task = QRunnable::create([st] {
            ThreadCheck::TakeOver();
            const int n = static_cast<int>(st->Files.size());
            for (;;) {
                int index = -1;
                {
                    QMutexLocker lock(&st->Lock);
                    if (st->Cancelled || st->Next >= n || st->Next - st->Taken >= kLookahead) {
                        --st->Active; // parked; TakeReady starts workers again when there is room
                        return;
                    }
                    index = st->Next++;
                }
                TThumbResult r;
                r.Index = index;
                r.Error = DecodeInto(st->Files[index], r.Image);
                if (r.Error.isEmpty() && r.Image.isNull()) r.Error = QStringLiteral("无法解码该图片");

                QMutexLocker lock(&st->Lock);
                if (st->Cancelled) continue; // the loop head ends the worker
                st->Slots[index] = std::move(r);
                st->Ready[index] = 1;
                // Only the next entry in order is worth waking the owner for.
                if (index == st->Taken && !st->NotifyPending && st->Owner) {
                    st->NotifyPending = true;
                    // By name: the call is queued wholly inside Qt, nothing of ours is handed over.
                    QMetaObject::invokeMethod(st->Owner, "ResultsReady", Qt::QueuedConnection);
                }
            }
        });
        ThreadCheck::HandOver();
        FPool->start(task);
    }
}

std::vector<TThumbResult> TThumbnailJob::TakeReady() {
    std::vector<TThumbResult> out;
    int launch = 0;
    {
        QMutexLocker lock(&FState->Lock);
        FState->NotifyPending = false;
        if (FState->Cancelled) return out;
        const int n = static_cast<int>(FState->Files.size());
        while (FState->Taken < n && FState->Ready[FState->Taken]) {
            out.push_back(std::move(FState->Slots[FState->Taken]));
            FState->Slots[FState->Taken] = TThumbResult{};
            ++FState->Taken;
        }
        // Workers that stopped at the lookahead limit resume now that there is room.
        if (FPool && FState->Next < n && FState->Next - FState->Taken < kLookahead) {
            launch = qMin(FWorkers - FState->Active, n - FState->Next);
            if (launch > 0)
                FState->Active += launch;
            else
                launch = 0;
        }
    }
    if (launch > 0) Launch(launch);
    return out;
}

void TThumbnailJob::Cancel() {
    QMutexLocker lock(&FState->Lock);
    FState->Cancelled = true;
}

bool TThumbnailJob::IsCancelled() const {
    QMutexLocker lock(&FState->Lock);
    return FState->Cancelled;
}

bool TThumbnailJob::IsDone() const {
    QMutexLocker lock(&FState->Lock);
    return FState->Cancelled || FState->Taken >= static_cast<int>(FState->Files.size());
}
