#include "support/FileOps.h"
#include "support/SaveFile.h"
#include "support/SysErrorText.h"
#include "support/UniqueFd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

QString MissingFileText(const QString& fileName) {
    return QStringLiteral("文件【") + fileName + QStringLiteral("】不存在，无法打开！");
}

ImageFileKind KindOf(const char* head) {
    const auto b0 = static_cast<unsigned char>(head[0]);
    const auto b1 = static_cast<unsigned char>(head[1]);
    if (b0 == 0xFF && b1 == 0xD8) return ikJpeg;
    if (b0 == 'G' && b1 == 'I') return ikGif;
    if (b0 == 'B' && b1 == 'M') return ikBmp;
    if (b0 == 0x89 && b1 == 'P') return ikPng;
    if (b0 == 'R' && b1 == 'I') return ikRiff;
    return ikUnknown;
}

} // namespace

bool CopyFileForce(const QString& source, const QString& target, QString& err) {
    err.clear();
    const QFileInfo src(source);
    if (!src.exists()) return true;
    const QFileInfo dst(target);
    if (dst.exists() && src.canonicalFilePath() == dst.canonicalFilePath()) return true;

    int code = 0;
    if (!MakeFolderPath(dst.absolutePath(), code)) {
        err = QStringLiteral("无法创建文件夹【") + dst.absolutePath() + QStringLiteral("】：") +
              SysErrorText(code);
        return false;
    }
    if (CopyFileReplace(source, target, code)) return true;
    err = SysErrorText(code);
    return false;
}

bool CopyFileForce(const QString& source, const QString& target) {
    QString err;
    return CopyFileForce(source, target, err);
}

bool DeleteFileIfExists(const QString& fileName, QString& err) {
    err.clear();
    if (fileName.isEmpty()) return true;
    const QFileInfo info(fileName);
    if (!info.exists() && !info.isSymLink()) return true;
    QFile f(fileName);
    if (f.remove()) return true;
    err = FileErrorText(f, errno);
    return false;
}

bool DeleteFileIfExists(const QString& fileName) {
    QString err;
    return DeleteFileIfExists(fileName, err);
}

bool MoveFileIfExists(const QString& oldName, const QString& newName, QString& err) {
    err.clear();
    if (!QFileInfo::exists(oldName)) return true;
    // QFile::rename refuses an existing target rather than replacing it.
    QFile f(oldName);
    if (f.rename(newName)) return true;
    err = FileErrorText(f, errno);
    return false;
}

bool MoveFileIfExists(const QString& oldName, const QString& newName) {
    QString err;
    return MoveFileIfExists(oldName, newName, err);
}

bool LoadFileToStream(QByteArray& stream, const QString& fileName, QString& err) {
    err.clear();
    if (!QFileInfo::exists(fileName)) {
        err = MissingFileText(fileName);
        return false;
    }
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        const int code = errno;
        err = QStringLiteral("无法打开文件【") + fileName + QStringLiteral("】：") + FileErrorText(f, code);
        return false;
    }
    QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        const int code = errno;
        err = QStringLiteral("读取文件【") + fileName + QStringLiteral("】失败：") + FileErrorText(f, code);
        return false;
    }
    stream = std::move(data);
    return true;
}

ImageFileKind DetectImageKind(const QByteArray& stream) {
    return stream.size() < 2 ? ikUnknown : KindOf(stream.constData());
}

ImageFileKind DetectImageKind(QIODevice* stream) {
    if (!stream || !stream->isReadable()) return ikUnknown;
    if (!stream->isSequential() && !stream->seek(0)) return ikUnknown;
    const QByteArray head = stream->peek(2);
    return DetectImageKind(head);
}

ImageFileKind GetImageFileKind(const QString& fileName, QString& err) {
    err.clear();
    if (!QFileInfo::exists(fileName)) {
        err = MissingFileText(fileName);
        return ikUnknown;
    }
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        const int code = errno;
        err = QStringLiteral("无法打开文件【") + fileName + QStringLiteral("】：") + FileErrorText(f, code);
        return ikUnknown;
    }
    return DetectImageKind(&f);
}

// ---- Moves and copies at the system level, with errno ----

namespace {

QByteArray Native(const QString& name) {
    return QFile::encodeName(name);
}

bool Fail(int& code, int value) {
    code = value ? value : EIO;
    return false;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Copies every byte of `in` to `out` from their current positions. 0 or an errno.
int CopyBytes(int in, int out) {
    std::vector<char> buf(1 << 20);
    for (;;) {
        const ssize_t got = ::read(in, buf.data(), buf.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (got == 0) return 0;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buf.data() + done, static_cast<size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            if (put == 0) return EIO;
            done += put;
        }
    }
}

// What a copy keeps of the source besides its bytes. Ownership is kept where the system
// lets us (as root); elsewhere the copy belongs to the user, as with any copy.
void CopyAttributes(int out, const struct stat& st) {
    if (::fchown(out, st.st_uid, st.st_gid) != 0) {
        // not ours to give away; the copy stays the user's
    }
    ::fchmod(out, st.st_mode & 07777);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
}

// A rename that fails with EEXIST when newName exists. EINVAL/ENOSYS: the file system
// (or the system) cannot do it this way.
int RenameNoReplace(const QByteArray& oldName, const QByteArray& newName) {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, oldName.constData(), AT_FDCWD, newName.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    return errno;
#else
    (void)oldName;
    (void)newName;
    return ENOSYS;
#endif
}

// The same move on file systems without a no-replace rename: link() refuses an existing
// name just as atomically; the old name goes only once the new one stands.
int MoveByLink(const QByteArray& oldName, const QByteArray& newName) {
    if (::link(oldName.constData(), newName.constData()) != 0) return errno;
    if (::unlink(oldName.constData()) != 0) {
        const int e = errno;
        ::unlink(newName.constData()); // our own second name for the same file
        return e;
    }
    return 0;
}

// A unique, unused name in the folder of `name`, for a step in between.
QByteArray SpareName(const QByteArray& name) {
    const qsizetype slash = name.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray() : name.left(slash + 1);
    for (int i = 0; i < 1000; ++i) {
        const QByteArray candidate =
            folder + ".qm-rename-" + QByteArray::number(::getpid()) + '-' + QByteArray::number(i);
        struct stat st;
        if (::lstat(candidate.constData(), &st) != 0 && errno == ENOENT) return candidate;
    }
    return {};
}

// newName names the file itself (a case-blind file system, or a second hard link on a
// case-keeping one): step aside through a spare name. If newName is still there after the
// first step it was a link of its own, and the file goes back.
int MoveThroughSpareName(const QByteArray& oldName, const QByteArray& newName) {
    const QByteArray spare = SpareName(oldName);
    if (spare.isEmpty()) return EEXIST;
    int e = RenameNoReplace(oldName, spare);
    if (e == EINVAL || e == ENOSYS) e = MoveByLink(oldName, spare);
    if (e != 0) return e;
    e = RenameNoReplace(spare, newName);
    if (e == EINVAL || e == ENOSYS) e = MoveByLink(spare, newName);
    if (e == 0) return 0;
    if (RenameNoReplace(spare, oldName) != 0) MoveByLink(spare, oldName);
    return e;
}

} // namespace

bool MakeFolderPath(const QString& folder, int& code) {
    code = 0;
    const QByteArray path = Native(folder);
    if (path.isEmpty()) return Fail(code, ENOENT);
    struct stat st;
    if (::stat(path.constData(), &st) == 0) return S_ISDIR(st.st_mode) || Fail(code, ENOTDIR);
    // Each prefix ending before a '/', then the whole path.
    for (qsizetype i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        if (path[i - 1] == '/') continue; // doubled '/'
        const QByteArray part = path.left(i);
        if (::mkdir(part.constData(), 0777) == 0) continue;
        const int e = errno;
        if (e != EEXIST) return Fail(code, e);
        if (::stat(part.constData(), &st) != 0) return Fail(code, errno);
        if (!S_ISDIR(st.st_mode)) return Fail(code, ENOTDIR);
    }
    return true;
}

namespace {

// Copies the open regular file `in` (described by `st`) to `target` through the writer:
// the target's name shows the whole copy or nothing.
TWriteOutcome CopyThroughWriter(int in, const struct stat& st, const QByteArray& target, TCommit commit) {
    return WriteFileWhole(target, commit, TFileMode::Fill, [in, &st](int out) {
        if (const int e = CopyBytes(in, out)) return e;
        CopyAttributes(out, st);
        return 0;
    });
}

// Opens `source` for a copy: a regular file, else the reason. O_NONBLOCK: a pipe under the
// name must not hang the run (it is refused next).
int OpenSource(const QByteArray& source, int flags, TUniqueFd& in, struct stat& st) {
    in.Reset(::open(source.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | flags));
    if (!in.Valid()) return errno;
    if (::fstat(in.Get(), &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return 0;
}

// Syncs the folder of `name`, so that a removal there lasts; best effort.
void SyncFolderOf(const QByteArray& name) {
    const qsizetype slash = name.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : name.left(slash);
    const TUniqueFd dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Valid()) ::fsync(dir.Get());
}

} // namespace

bool CopyFileReplace(const QString& source, const QString& target, int& code) {
    code = 0;
    const QByteArray dst = Native(target);
    TUniqueFd in;
    struct stat st;
    if (const int e = OpenSource(Native(source), 0, in, st)) return Fail(code, e);
    struct stat old;
    if (::stat(dst.constData(), &old) == 0 && SameFile(st, old)) return true; // the same file
    const TWriteOutcome out = CopyThroughWriter(in.Get(), st, dst, TCommit::Replace);
    return out.Code == 0 || Fail(code, out.Code);
}

bool CopyFileNoReplace(const QString& source, const QString& target, int& code) {
    code = 0;
    TUniqueFd in;
    struct stat st;
    if (const int e = OpenSource(Native(source), 0, in, st)) return Fail(code, e);
    const TWriteOutcome out = CopyThroughWriter(in.Get(), st, Native(target), TCommit::NoReplace);
    return out.Code == 0 || Fail(code, out.Code);
}

bool MoveFileByCopy(const QString& oldName, const QString& newName, int& code) {
    code = 0;
    const QByteArray src = Native(oldName), dst = Native(newName);
    struct stat st;
    if (::lstat(src.constData(), &st) != 0) return Fail(code, errno);

    if (S_ISLNK(st.st_mode)) {
        QByteArray link(static_cast<qsizetype>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(src.constData(), link.data(), static_cast<size_t>(link.size()));
        if (n < 0) return Fail(code, errno);
        if (n >= link.size()) return Fail(code, ENAMETOOLONG); // changed under us
        link.truncate(n);
        // A link is made whole in one step; it refuses an existing name.
        if (::symlink(link.constData(), dst.constData()) != 0) return Fail(code, errno);
        if (::unlink(src.constData()) != 0) {
            const int e = errno;
            ::unlink(dst.constData());
            return Fail(code, e);
        }
        return true;
    }
    if (!S_ISREG(st.st_mode)) return Fail(code, S_ISDIR(st.st_mode) ? EISDIR : EXDEV);

    TUniqueFd in;
    if (const int e = OpenSource(src, O_NOFOLLOW, in, st)) return Fail(code, e);
    // The copy takes the new name only whole and synced, and never over an existing file: a
    // kill meanwhile leaves the source alone and nothing under the new name.
    const TWriteOutcome out = CopyThroughWriter(in.Get(), st, dst, TCommit::NoReplace);
    if (out.Code != 0) {
        // Placed but its folder not synced: the source stays, so the copy must go again.
        if (out.Placed) ::unlink(dst.constData());
        return Fail(code, out.Code);
    }
    if (::unlink(src.constData()) != 0) {
        const int e = errno;
        ::unlink(dst.constData()); // the copy we placed above, nobody else's
        return Fail(code, e);
    }
    SyncFolderOf(src);
    return true;
}

bool MoveFileNoReplace(const QString& oldName, const QString& newName, int& code) {
    code = 0;
    const QByteArray src = Native(oldName), dst = Native(newName);
    struct stat st;
    if (::lstat(src.constData(), &st) != 0) return Fail(code, errno);

    int e = RenameNoReplace(src, dst);
    if (e == EINVAL || e == ENOSYS || e == ENOTSUP) {
        e = MoveByLink(src, dst);
        // No hard links on this file system (or the system's hard-link protection).
        if (e == EPERM || e == ENOTSUP || e == EMLINK) return MoveFileByCopy(oldName, newName, code);
    }
    if (e == 0) return true;
    if (e == EXDEV) return MoveFileByCopy(oldName, newName, code);
    if (e == EEXIST && src != dst) {
        struct stat other;
        if (::lstat(dst.constData(), &other) == 0 && SameFile(st, other)) {
            e = MoveThroughSpareName(src, dst);
            if (e == 0) return true;
        }
    }
    return Fail(code, e);
}
