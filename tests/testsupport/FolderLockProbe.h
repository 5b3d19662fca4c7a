#pragma once
// Folder locks as another process sees them: a probe that tries one, and a child that holds
// one until it is dropped. Both lock by hand (flock on the folder's descriptor): a forked
// copy of this process would believe it held whatever this one holds.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

// Whether another process could lock `folder` now, exclusively or shared.
inline bool OtherProcessCanLock(const QString& folder, bool shared) {
    const QByteArray path = QFile::encodeName(folder);
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) ::_exit(2);
        ::_exit(::flock(fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_NE(WEXITSTATUS(status), 2) << "the folder could not be opened";
    return WEXITSTATUS(status) == 0;
}

// A child process holding an exclusive lock on a folder, as another run would, until the
// object ends. Held() says whether it got it.
class TLockHeldElsewhere {
  public:
    explicit TLockHeldElsewhere(const QString& folder) {
        const QByteArray path = QFile::encodeName(folder);
        int ready[2];
        if (::pipe(ready) != 0) return;
        FChild = ::fork();
        if (FChild == 0) {
            const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY);
            const char c = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? '1' : '0';
            (void)!::write(ready[1], &c, 1);
            ::pause();
            ::_exit(0);
        }
        char c = 0;
        FHeld = FChild > 0 && ::read(ready[0], &c, 1) == 1 && c == '1';
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~TLockHeldElsewhere() { Drop(); }
    TLockHeldElsewhere(const TLockHeldElsewhere&) = delete;
    TLockHeldElsewhere& operator=(const TLockHeldElsewhere&) = delete;

    bool Held() const { return FHeld; }
    void Drop() {
        if (FChild <= 0) return;
        ::kill(FChild, SIGKILL);
        ::waitpid(FChild, nullptr, 0);
        FChild = -1;
    }

  private:
    pid_t FChild = -1;
    bool FHeld = false;
};
