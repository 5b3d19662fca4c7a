#include "support/RunLock.h"
#include "support/SysErrorText.h"
#include <QDir>
#include <QFile>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

QString LockFileName(const QString& folder) {
    QString f = folder;
    if (!f.endsWith(u'/')) f += u'/';
    return f + QStringLiteral(".quillmark-run.lock");
}

} // namespace

TRunLock::~TRunLock() {
    Unlock();
}

void TRunLock::Unlock() {
    if (FFd < 0) return;
    ::flock(FFd, LOCK_UN);
    ::close(FFd);
    FFd = -1;
}

bool TRunLock::TryLock(const QString& folder, bool& busy, QString& err) {
    busy = false;
    err.clear();
    if (FFd >= 0) return true;
    // O_NOFOLLOW: a link planted at the lock's name is refused rather than opened.
    const int fd = ::open(QFile::encodeName(LockFileName(folder)).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        err = QStringLiteral("无法打开程序文件夹的锁文件“%1”：%2")
                  .arg(QDir::toNativeSeparators(LockFileName(folder)), SysErrorText(errno));
        return false;
    }
    int r;
    do {
        r = ::flock(fd, (FShared ? LOCK_SH : LOCK_EX) | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        const int code = errno;
        ::close(fd);
        busy = code == EWOULDBLOCK;
        err = busy ? BusyMessage(folder) : QStringLiteral("无法锁定程序文件夹：%1").arg(SysErrorText(code));
        return false;
    }
    FFd = fd;
    return true;
}

bool TRunLock::Lock(const QString& folder, const std::atomic_bool& cancel,
                    const std::function<void()>& waiting, QString& err) {
    bool told = false;
    for (;;) {
        bool busy = false;
        if (TryLock(folder, busy, err)) return true;
        if (!busy) return false;
        if (!told && waiting) waiting();
        told = true;
        if (cancel.load()) {
            err.clear();
            return false;
        }
        // Polled rather than a blocking flock, so Ctrl+C ends the wait at once.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

QString TRunLock::BusyMessage(const QString& folder) {
    return QStringLiteral("另一个添加水印的任务正在使用程序文件夹“%1”，请等它结束后再试。")
        .arg(QDir::toNativeSeparators(folder));
}
