#pragma once
// Pipes (FIFOs) named like images, for tests of code that must never open them. Opening a
// pipe for reading waits for a writer: should the code under test do it, the unblocker
// opens the write end after a while and closes it again, so the wait ends (a read then
// meets the end of the data) and the test fails on its checks instead of hanging.
#include <QFile>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

inline bool MakePipe(const QString& path) {
    return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
}

class TPipeUnblocker {
  public:
    explicit TPipeUnblocker(const QString& pipe) : FPipe(QFile::encodeName(pipe)) {
        FThread = std::thread([this] {
            std::unique_lock lock(FMutex);
            if (FWake.wait_for(lock, std::chrono::seconds(30), [this] { return FDone; })) return;
            while (!FDone) {
                lock.unlock();
                // Succeeds only while someone waits to read.
                const int fd = ::open(FPipe.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    FRescued = true;
                    ::close(fd);
                }
                lock.lock();
                FWake.wait_for(lock, std::chrono::milliseconds(50), [this] { return FDone; });
            }
        });
    }
    ~TPipeUnblocker() {
        {
            const std::lock_guard lock(FMutex);
            FDone = true;
        }
        FWake.notify_all();
        FThread.join();
    }
    TPipeUnblocker(const TPipeUnblocker&) = delete;
    TPipeUnblocker& operator=(const TPipeUnblocker&) = delete;

    // True when something had opened the pipe for reading and had to be set free.
    bool Rescued() const { return FRescued; }

  private:
    QByteArray FPipe;
    std::mutex FMutex;
    std::condition_variable FWake;
    bool FDone = false;
    std::atomic_bool FRescued{false};
    std::thread FThread;
};
