#include "support/ClearFolder.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString CannotDelete(const QString& path) {
    return QStringLiteral("无法删除“%1”").arg(QDir::toNativeSeparators(path));
}

// Empties the folder open as `fd` (which this takes over). Every step goes through the
// folder's descriptor and never follows a link: an entry swapped for a link meanwhile is
// removed as a link, so nothing outside the folder is ever reached.
bool ClearInside(int fd, const QString& shown, QString& err) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(fd), ::closedir);
    if (!dir) {
        ::close(fd);
        err = QStringLiteral("无法读取文件夹“%1”").arg(QDir::toNativeSeparators(shown));
        return false;
    }
    for (;;) {
        errno = 0;
        const dirent* d = ::readdir(dir.get());
        if (!d) {
            if (errno == 0) return true;
            err = QStringLiteral("无法读取文件夹“%1”").arg(QDir::toNativeSeparators(shown));
            return false;
        }
        const QByteArray name(d->d_name);
        if (name == "." || name == "..") continue;
        const QString path = shown + u'/' + QFile::decodeName(name);
        struct stat st {};
        if (::fstatat(::dirfd(dir.get()), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue; // gone meanwhile
            err = CannotDelete(path);
            return false;
        }
        if (!S_ISDIR(st.st_mode)) {
            if (::unlinkat(::dirfd(dir.get()), d->d_name, 0) != 0 && errno != ENOENT) {
                err = CannotDelete(path);
                return false;
            }
            continue;
        }
        const int sub =
            ::openat(::dirfd(dir.get()), d->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) {
            err = CannotDelete(path);
            return false;
        }
        // A write-protected sub-folder would keep its entries: open it up first (the
        // counterpart of clearing a read-only attribute).
        ::fchmod(sub, (st.st_mode & 07777) | S_IRWXU);
        if (!ClearInside(sub, path, err)) return false;
        if (::unlinkat(::dirfd(dir.get()), d->d_name, AT_REMOVEDIR) != 0 && errno != ENOENT) {
            err = CannotDelete(path);
            return false;
        }
    }
}

} // namespace

bool ClearFolder(const QString& folder, bool keep, QString& err) {
    err.clear();
    // An empty or relative name would resolve against the current folder: never clear that by accident.
    const QString path = QDir::cleanPath(folder);
    const QFileInfo root(path);
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) || !root.isDir()) {
        err = QStringLiteral("文件夹不存在：%1").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    // A folder that is itself a link is never followed: what it points to is somebody
    // else's folder. Only the link goes, and only when the folder itself is to go.
    if (root.isSymLink()) {
        if (keep) {
            err = QStringLiteral("“%1”是指向别处的链接，没有清空").arg(QDir::toNativeSeparators(folder));
            return false;
        }
        if (!QFile::remove(path)) {
            err = CannotDelete(folder);
            return false;
        }
        return true;
    }
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        err = QStringLiteral("无法读取文件夹“%1”").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    if (!ClearInside(fd, path, err)) return false;
    if (keep) return true;
    if (!QDir().rmdir(path)) {
        err = CannotDelete(folder);
        return false;
    }
    return true;
}

bool ClearFolder(const QString& folder, bool keep) {
    QString err;
    return ClearFolder(folder, keep, err);
}
