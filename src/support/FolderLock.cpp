/*
 * Holds advisory flock locks on folders, with one descriptor per folder identity in a process.
 * TryLock opens and fstats the folder, then, under gHeldMutex, either joins the TKey already in
 * Held() by raising its Users count or flocks the new descriptor and registers a fresh TKey.
 * Unlock lowers that count under the same mutex, and only the last user unlocks, closes and erases
 * the entry. Lock repeats TryLock every 100 ms while another process holds the folder.
 */
#include "support/FolderLock.h"
#include "support/SysErrorText.h"
#include <QDir>
#include <QFile>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

// Lives as long as its Held() entry; TFolderLock objects keep only raw pointers into it.
struct TFolderLock::TKey {
    dev_t Dev = 0;
    ino_t Ino = 0;
    // -1 when the file system refused flock; the folder still counts as held.
    int Fd = -1;   // the one descriptor that holds the lock for this process
    int Users = 0; // TFolderLock objects of this process on it
};

namespace {

// Folders this process holds, by identity (a folder reached by two paths is one folder).
std::mutex gHeldMutex;
// Function-local static map; every caller holds gHeldMutex while using it.
std::map<std::pair<dev_t, ino_t>, std::unique_ptr<TFolderLock::TKey>>& Held() {
    static std::map<std::pair<dev_t, ino_t>, std::unique_ptr<TFolderLock::TKey>> held;
    return held;
}

} // namespace

TFolderLock::~TFolderLock() {
    Unlock();
}

// Leaves other without a key, so its destructor and Unlock do nothing; FShared is copied.
TFolderLock::TFolderLock(TFolderLock&& other) noexcept
    : FKey(std::exchange(other.FKey, nullptr)), FShared(other.FShared) {}

TFolderLock& TFolderLock::operator=(TFolderLock&& other) noexcept {
    if (this != &other) {
        Unlock();
        FKey = std::exchange(other.FKey, nullptr);
        FShared = other.FShared;
    }
    return *this;
}

void TFolderLock::Unlock() {
    if (!FKey) return;
    const std::lock_guard<std::mutex> guard(gHeldMutex);
    // Only the last user releases the lock; the entry is erased even when Fd is -1.
    if (--FKey->Users == 0) {
        if (FKey->Fd >= 0) {
            ::flock(FKey->Fd, LOCK_UN);
            ::close(FKey->Fd);
        }
        Held().erase({FKey->Dev, FKey->Ino});
    }
    FKey = nullptr;
}

bool TFolderLock::TryLock(const QString& folder, bool& busy, QString& err) {
    busy = false;
    err.clear();
    // An object that already holds a folder keeps it and reports success, whichever folder is
    // named now.
    if (FKey) return true;
    const QByteArray path = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        err = QStringLiteral("无法打开文件夹“%1”以锁定它：%2")
                  .arg(QDir::toNativeSeparators(folder), SysErrorText(errno));
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int code = errno;
        ::close(fd);
        err = QStringLiteral("无法锁定文件夹“%1”：%2")
                  .arg(QDir::toNativeSeparators(folder), SysErrorText(code));
        return false;
    }
    const std::lock_guard<std::mutex> guard(gHeldMutex);
    // Held already by this process: the new descriptor is closed rather than flocked, since a
    // second flock on it would conflict with the first.
    if (auto it = Held().find({st.st_dev, st.st_ino}); it != Held().end()) {
        ::close(fd);
        ++it->second->Users;
        FKey = it->second.get();
        return true;
    }
    int r;
    do {
        // LOCK_NB keeps the call from blocking; an interrupted call is retried.
        r = ::flock(fd, (FShared ? LOCK_SH : LOCK_EX) | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    int keptFd = fd;
    if (r != 0) {
        const int code = errno;
        // Held by another process: busy is set and err stays empty.
        if (code == EWOULDBLOCK) {
            ::close(fd);
            busy = true;
            return false;
        }
        // ENOLCK, EOPNOTSUPP...: the file system keeps no locks; the run goes on as before.
        ::close(fd);
        // Registered anyway with no descriptor, so the folder counts as locked.
        keptFd = -1;
    }
    auto& key = Held()[{st.st_dev, st.st_ino}];
    key = std::make_unique<TKey>(TKey{st.st_dev, st.st_ino, keptFd, 1});
    FKey = key.get();
    return true;
}

bool TFolderLock::Lock(const QString& folder, const std::atomic_bool& cancel,
                       const std::function<void()>& waiting, QString& err) {
    bool told = false;
    for (;;) {
        bool busy = false;
        if (TryLock(folder, busy, err)) return true;
        // Any failure other than busy ends the wait at once, with TryLock's err.
        if (!busy) return false;
        if (!told && waiting) waiting();
        told = true;
        // Checked only after a busy try, so a cancel set beforehand still allows one attempt.
        if (cancel.load()) {
            err.clear();
            return false;
        }
        // Polled rather than a blocking flock, so a stop ends the wait at once.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}
