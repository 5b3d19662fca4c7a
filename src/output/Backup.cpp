// BackupSource: the copy of an untouched source kept before a run changes anything. A
// backup never replaces a file: the bytes go to a temporary file in the backup folder,
// which is then given its name only if that name is still free, so even a file that
// appears between choosing the name and placing the copy is left alone.
#include "output/Backup.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>
#include <cerrno>

#if defined(Q_OS_UNIX)
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString WithSlash(const QString& folder) {
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

#if defined(Q_OS_UNIX)

// Closes a descriptor on every way out.
class TFd {
  public:
    explicit TFd(int fd = -1) : FFd(fd) {}
    ~TFd() { Close(); }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }
    // 0 or the error number of the close itself (a late write error shows here).
    int Close() {
        if (FFd < 0) return 0;
        const int rc = ::close(FFd);
        FFd = -1;
        return rc == 0 ? 0 : errno;
    }

  private:
    int FFd;
};

// Removes the temporary file unless it was given its name.
class TTempName {
  public:
    explicit TTempName(QByteArray name) : FName(std::move(name)) {}
    ~TTempName() {
        if (!FName.isEmpty()) ::unlink(FName.constData());
    }
    TTempName(const TTempName&) = delete;
    TTempName& operator=(const TTempName&) = delete;
    const char* Get() const { return FName.constData(); }
    void Release() { FName.clear(); }

  private:
    QByteArray FName;
};

// Makes the folder and its missing parents: 0, or the error number of the step that failed
// (ENOTDIR when a plain file stands where a folder is needed).
int MakeFolders(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    for (qsizetype i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        const QByteArray part = path.left(i);
        if (part.endsWith('/')) continue; // "//" in the middle
        if (::mkdir(part.constData(), 0777) == 0) continue;
        const int err = errno;
        struct stat st;
        if (err == EEXIST && ::stat(part.constData(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) continue;
            return ENOTDIR;
        }
        return err;
    }
    return 0;
}

int WriteAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += n;
        size -= n;
    }
    return 0;
}

// Gives the temporary file the target's name only when no file has that name: 0, EEXIST
// when the name is taken, or another error number.
int PlaceWithoutReplacing(const char* temp, const char* target) {
#if defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, temp, AT_FDCWD, target, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP) return errno;
#endif
    // File systems without the atomic rename: a hard link fails as well on a taken name.
    if (::link(temp, target) != 0) return errno;
    ::unlink(temp);
    return 0;
}

// Copies source to the free name target: 0 or the system's error number.
int CopyWithoutReplacing(const QString& source, const QString& target) {
    TFd in(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0) return errno;
    struct stat st;
    if (::fstat(in.Get(), &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;

    const qsizetype slash = target.lastIndexOf(u'/');
    QByteArray pattern = QFile::encodeName(target.left(slash + 1)) + ".qm-backup-XXXXXX";
    TFd out(::mkostemp(pattern.data(), O_CLOEXEC));
    if (out.Get() < 0) return errno;
    TTempName temp(pattern);

    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in.Get(), buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (const int err = WriteAll(out.Get(), buffer, n)) return err;
    }
    // Keep what a plain copy keeps; failing here does not spoil the copied bytes.
    (void)::fchmod(out.Get(), st.st_mode & 07777);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    (void)::futimens(out.Get(), times);
    // On disk before it counts as the backup: the run may delete the source afterwards.
    if (::fsync(out.Get()) != 0) return errno;
    if (const int err = out.Close()) return err;

    if (const int err = PlaceWithoutReplacing(temp.Get(), QFile::encodeName(target).constData())) return err;
    temp.Release();
    return 0;
}

#else

// Elsewhere Qt's copy does the same without replacing; its error code stands in for the
// system's number.
int MakeFolders(const QString& folder) {
    return QDir().mkpath(folder) ? 0 : int(QFileDevice::OpenError);
}

int CopyWithoutReplacing(const QString& source, const QString& target) {
    QFile in(source);
    if (in.copy(target)) return 0;
    return QFile::exists(target) ? EEXIST : int(in.error());
}

#endif

} // namespace

bool BackupSourceWith(const QString& source, const QString& baseFolder, bool batch, const TOutputOptions& o,
                      const TPathExists& exists, QString& message) {
    message.clear();
    const QString root = WithSlash(o.BakDir);
    const QString shownFolder = batch ? root : o.BakDir;
    auto failed = [&](int err) {
        message = QStringLiteral("备份原来文件到文件夹： ") + shownFolder + QStringLiteral(" 失败，错误号:") +
                  QString::number(err);
        return false;
    };

    // The folder is the same for every name the plan may pick.
    const QString first = PlanBackupPath(source, baseFolder, batch, o, [](const QString&) { return false; });
    if (const int err = MakeFolders(first.left(first.lastIndexOf(u'/') + 1))) return failed(err);

    // A name taken between planning and placing makes the plan run again.
    int err = EEXIST;
    for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt)
        err = CopyWithoutReplacing(source, PlanBackupPath(source, baseFolder, batch, o, exists));
    return err == 0 ? true : failed(err);
}

bool BackupSource(const QString& source, const QString& baseFolder, bool batch, const TOutputOptions& o,
                  QString& message) {
    return BackupSourceWith(source, baseFolder, batch, o, PathExistsOnDisk, message);
}
