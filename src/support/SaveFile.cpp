#include "support/SaveFile.h"
#include "support/SysErrorText.h"
#include "support/UniqueFd.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<bool> GNamedOnly{false};

// ".qm-" + 8 of [a-z0-9] + ".tmp": short and of one length whatever the target is called,
// so a target name of the longest length the file system allows can still be written.
constexpr int kTempNameLength = 16;

QByteArray RandomTempName() {
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name(".qm-xxxxxxxx.tmp");
    for (int i = 4; i < 12; ++i)
        name[i] = kChars[QRandomGenerator::global()->bounded(36)];
    return name;
}

bool IsLowerAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool IsAlnum(char c) {
    return IsLowerAlnum(c) || (c >= 'A' && c <= 'Z');
}

// Our own temporaries, and the ".qm-copy-XXXXXX" ones earlier versions made for copies.
bool IsOwnTempName(const char* name) {
    const QByteArray n(name);
    if (n.size() == kTempNameLength && n.startsWith(".qm-") && n.endsWith(".tmp"))
        return std::all_of(n.begin() + 4, n.begin() + 12, IsLowerAlnum);
    if (n.size() == 15 && n.startsWith(".qm-copy-")) return std::all_of(n.begin() + 9, n.end(), IsAlnum);
    return false;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (put == 0) return EIO; // no progress and no reason: never loop for ever
        data += put;
        size -= static_cast<size_t>(put);
    }
    return 0;
}

// An unnamed file gets its name through /proc; without /proc it could never be given one.
bool ProcFdUsable() {
    static const bool usable = ::access("/proc/self/fd", X_OK) == 0;
    return usable;
}

int LinkUnnamed(int fd, int dir, const QByteArray& name) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, path, dir, name.constData(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// The file being written. A named one is removed again unless it was committed; an unnamed
// one vanishes with its descriptor.
struct TTempFile {
    explicit TTempFile(int dir) : Dir(dir) {}
    ~TTempFile() {
        if (!Name.isEmpty()) ::unlinkat(Dir, Name.constData(), 0);
    }
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    int Dir;
    TUniqueFd Fd;
    QByteArray Name; // empty: unnamed, or committed
};

void LockForWriting(int fd) {
    // ENOLCK (a file system without locks): the cleaner cannot lock it either, so it stays.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

int OpenTemp(TTempFile& t, mode_t mode) {
    if (!GNamedOnly.load() && ProcFdUsable()) {
        const int fd = ::openat(t.Dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        if (fd >= 0) {
            t.Fd.Reset(fd);
            // It gets a name for a moment when it replaces a file; the lock covers that too.
            LockForWriting(fd);
            return 0;
        }
        // The file system (or an old kernel) has no unnamed files: a named one then.
        const int e = errno;
        if (e != EOPNOTSUPP && e != EISDIR && e != EINVAL && e != ENOSYS) return e;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = RandomTempName();
        TUniqueFd fd(
            ::openat(t.Dir, name.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, mode));
        if (!fd.Valid()) {
            if (errno == EEXIST) continue;
            return errno;
        }
        // Locked for as long as we write, so a cleaner never takes a live writer's file. A
        // cleaner that took it between creating and locking makes us start again.
        LockForWriting(fd.Get());
        struct stat mine, named;
        if (::fstat(fd.Get(), &mine) != 0) {
            const int e = errno;
            ::unlinkat(t.Dir, name.constData(), 0);
            return e;
        }
        if (::fstatat(t.Dir, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(mine, named))
            continue;
        t.Fd = std::move(fd);
        t.Name = name;
        return 0;
    }
    return EEXIST;
}

// Gives the written file the name `base`.
int Commit(TTempFile& t, const QByteArray& base, TCommit how) {
    if (t.Name.isEmpty()) {
        if (how == TCommit::NoReplace) return LinkUnnamed(t.Fd.Get(), t.Dir, base); // EEXIST: taken
        // Only a rename replaces a name in one step, and it needs a name to rename from.
        for (int attempt = 0; attempt < 100 && t.Name.isEmpty(); ++attempt) {
            const QByteArray name = RandomTempName();
            const int e = LinkUnnamed(t.Fd.Get(), t.Dir, name);
            if (e == 0)
                t.Name = name;
            else if (e != EEXIST)
                return e;
        }
        if (t.Name.isEmpty()) return EEXIST;
    }
    if (how == TCommit::Replace) {
        if (::renameat(t.Dir, t.Name.constData(), t.Dir, base.constData()) != 0) return errno;
        t.Name.clear();
        return 0;
    }
    if (::renameat2(t.Dir, t.Name.constData(), t.Dir, base.constData(), RENAME_NOREPLACE) == 0) {
        t.Name.clear();
        return 0;
    }
    const int e = errno;
    if (e != EINVAL && e != ENOSYS && e != EOPNOTSUPP) return e;
    // No no-replace rename on this file system: link() refuses an existing name just as
    // atomically. Our second name goes afterwards (the cleaner takes it if that fails).
    if (::linkat(t.Dir, t.Name.constData(), t.Dir, base.constData(), 0) != 0) return errno;
    ::unlinkat(t.Dir, t.Name.constData(), 0);
    t.Name.clear();
    return 0;
}

// The file handed to a piece-by-piece writer: every write goes straight to the descriptor
// and is checked, so a full disk fails the very write that meets it. Random access, for
// encoders that go back to fill in a header.
class TFdDevice : public QIODevice {
  public:
    explicit TFdDevice(int fd) : FFd(fd) {}
    int Error() const { return FError; }

    bool isSequential() const override { return false; }
    qint64 size() const override {
        struct stat st;
        return ::fstat(FFd, &st) == 0 ? st.st_size : 0;
    }
    bool seek(qint64 pos) override {
        if (!QIODevice::seek(pos)) return false;
        if (::lseek(FFd, pos, SEEK_SET) == pos) return true;
        Fail(errno);
        return false;
    }

  protected:
    qint64 readData(char* data, qint64 maxSize) override {
        for (;;) {
            const ssize_t got = ::read(FFd, data, static_cast<size_t>(maxSize));
            if (got >= 0) return got;
            if (errno != EINTR) {
                Fail(errno);
                return -1;
            }
        }
    }
    qint64 writeData(const char* data, qint64 size) override {
        const int e = WriteAll(FFd, data, static_cast<size_t>(size));
        if (e == 0) return size;
        Fail(e);
        return -1;
    }

  private:
    void Fail(int e) {
        if (FError == 0) FError = e ? e : EIO;
        setErrorString(SysErrorText(FError));
    }

    int FFd;
    int FError = 0;
};

// A symbolic link under the name stays a link: the file it points to is what is written.
QString ResolvedTarget(const QString& fileName) {
    QFileInfo info(fileName);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? fileName : info.filePath();
}

} // namespace

TWriteOutcome WriteFileWhole(const QByteArray& fileName, TCommit commit, TFileMode mode,
                             const TFillFile& fill) {
    TWriteOutcome out;
    const qsizetype slash = fileName.lastIndexOf('/');
    const QByteArray folder = slash < 0    ? QByteArray(".")
                              : slash == 0 ? QByteArray("/")
                                           : fileName.left(slash);
    const QByteArray base = fileName.mid(slash + 1);
    if (base.isEmpty() || base == "." || base == "..") {
        out.Code = EISDIR;
        return out;
    }
    bool canSyncFolder = true;
    TUniqueFd dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.Valid() && errno == EACCES) {
        // A folder we may write into but not list: no folder sync then, the rest works.
        dir.Reset(::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        canSyncFolder = false;
    }
    if (!dir.Valid()) {
        out.Code = errno;
        return out;
    }

    struct stat old;
    // Anything under the name, even a folder or a dangling link, makes the name taken.
    if (commit == TCommit::NoReplace &&
        ::fstatat(dir.Get(), base.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
        out.Code = EEXIST; // nothing to write
        return out;
    }
    const bool exists = ::fstatat(dir.Get(), base.constData(), &old, 0) == 0;
    if (exists && S_ISDIR(old.st_mode)) {
        out.Code = EISDIR;
        return out;
    }

    // Private while being written when it replaces a file (whose mode may be private too)
    // or is a copy; a new file of ours is born with its final mode.
    const bool newOwnFile = mode == TFileMode::Writer && !exists;
    TTempFile temp(dir.Get());
    if ((out.Code = OpenTemp(temp, newOwnFile ? 0644 : 0600)) != 0) return out;
    const int fd = temp.Fd.Get();
    if ((out.Code = fill(fd)) != 0) return out;
    if (mode == TFileMode::Writer && exists) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // not ours to give away (we are not root): the new file is the user's own
        }
        if (::fchmod(fd, old.st_mode & 07777) != 0) {
            out.Code = errno;
            return out;
        }
    }
    // The data must be on disk before the name points at it, or a power cut could leave
    // the name on an empty file. A full disk that the writes did not see shows here.
    if (::fsync(fd) != 0) {
        out.Code = errno;
        return out;
    }
    if ((out.Code = Commit(temp, base, commit)) != 0) return out;
    out.Placed = true;
    // The rename itself lives in the folder: until the folder is synced a power cut may
    // bring back the old name. A failure is reported although the new file is already in
    // place (the old one cannot be brought back): the caller must not take a step that
    // relies on the write surviving, such as removing a source. EINVAL: the file system
    // has nothing to sync for folders.
    if (canSyncFolder && ::fsync(dir.Get()) != 0 && errno != EINVAL) out.Code = errno;
    return out;
}

QString WriteOutcomeText(const TWriteOutcome& outcome) {
    if (outcome.Code == 0) return {};
    const QString reason = SysErrorText(outcome.Code == kFillRefused ? EIO : outcome.Code);
    if (outcome.Placed) return QStringLiteral("文件已写入，但无法确认已保存到磁盘：") + reason;
    return reason;
}

bool WriteFileAtomic(const QString& fileName, const QByteArray& bytes, QString& err, bool* placed) {
    err.clear();
    const TWriteOutcome out = WriteFileWhole(
        QFile::encodeName(ResolvedTarget(fileName)), TCommit::Replace, TFileMode::Writer,
        [&bytes](int fd) { return WriteAll(fd, bytes.constData(), static_cast<size_t>(bytes.size())); });
    err = WriteOutcomeText(out);
    if (placed) *placed = out.Placed;
    return out.Code == 0;
}

bool WriteFileAtomic(const QString& fileName, const TWriteContent& write, QString& err) {
    err.clear();
    QString why;
    const auto fill = [&write, &why](int fd) {
        TFdDevice device(fd);
        device.open(QIODevice::ReadWrite | QIODevice::Unbuffered);
        const bool ok = write(device, why);
        // The system's reason comes first: an encoder that meets a full disk only knows
        // that its write failed.
        if (device.Error() != 0) return device.Error();
        if (ok) return 0;
        if (why.isEmpty()) why = QStringLiteral("无法写入文件内容");
        return kFillRefused;
    };
    const TWriteOutcome out = WriteFileWhole(QFile::encodeName(ResolvedTarget(fileName)), TCommit::Replace,
                                             TFileMode::Writer, fill);
    err = out.Code == kFillRefused ? why : WriteOutcomeText(out);
    return out.Code == 0;
}

bool WriteFileNoReplace(const QString& fileName, const QByteArray& bytes, bool& taken, QString& err,
                        bool* placed) {
    err.clear();
    const TWriteOutcome out =
        WriteFileWhole(QFile::encodeName(fileName), TCommit::NoReplace, TFileMode::Writer, [&bytes](int fd) {
            return WriteAll(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
        });
    taken = out.Code == EEXIST && !out.Placed;
    err = WriteOutcomeText(out);
    if (placed) *placed = out.Placed;
    return out.Code == 0;
}

// ---- Leftovers ----

namespace {

// Removes `name` if it is a regular file that nobody holds locked, checking that the name
// still is the file we locked (a writer that finished has renamed it away).
bool RemoveIfStale(int dir, const char* name) {
    struct stat named, opened;
    if (::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)) return false;
    const TUniqueFd fd(::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.Valid() || ::fstat(fd.Get(), &opened) != 0 || !SameFile(named, opened)) return false;
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return false; // a live writer's
    if (::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(named, opened)) return false;
    return ::unlinkat(dir, name, 0) == 0;
}

struct TDirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

} // namespace

int RemoveStaleTempFiles(const QString& folder) {
    const TUniqueFd dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.Valid()) return 0;
    std::vector<QByteArray> names;
    {
        const int listFd = ::openat(dir.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (listFd < 0) return 0;
        const std::unique_ptr<DIR, TDirCloser> list(::fdopendir(listFd));
        if (!list) {
            ::close(listFd);
            return 0;
        }
        while (const dirent* entry = ::readdir(list.get()))
            if (IsOwnTempName(entry->d_name)) names.emplace_back(entry->d_name);
    }
    int removed = 0;
    for (const QByteArray& name : names)
        if (RemoveIfStale(dir.Get(), name.constData())) ++removed;
    return removed;
}

void RemoveStaleTempFilesOnce(const QString& folder) {
    static QMutex lock;
    static QSet<QString> done;
    {
        QMutexLocker hold(&lock);
        if (done.contains(folder)) return;
        done.insert(folder);
    }
    RemoveStaleTempFiles(folder);
}

void UseNamedTempFilesOnly(bool on) {
    GNamedOnly = on;
}
