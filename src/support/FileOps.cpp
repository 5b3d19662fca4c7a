#include "support/FileOps.h"
#include "support/SaveFile.h"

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

    if (!QDir().mkpath(dst.absolutePath())) {
        err = QStringLiteral("无法创建文件夹【") + dst.absolutePath() + QStringLiteral("】");
        return false;
    }
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        err = in.errorString();
        return false;
    }
    const auto copy = [&in](QIODevice& out, QString& why) {
        QByteArray chunk;
        while (!in.atEnd()) {
            chunk = in.read(1 << 20);
            if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
                why = in.errorString();
                return false;
            }
            if (out.write(chunk) != chunk.size()) return false;
        }
        return true;
    };
    if (!WriteFileAtomic(target, copy, err)) return false;
    // Keep what a plain copy keeps; a failure here does not spoil the copied bytes.
    QFile::setPermissions(target, src.permissions());
    QFile done(target);
    if (done.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        done.setFileTime(src.lastModified(), QFileDevice::FileModificationTime);
    return true;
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
    err = f.errorString();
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
    err = f.errorString();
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
        err = QStringLiteral("无法打开文件【") + fileName + QStringLiteral("】：") + f.errorString();
        return false;
    }
    QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        err = QStringLiteral("读取文件【") + fileName + QStringLiteral("】失败：") + f.errorString();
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
        err = QStringLiteral("无法打开文件【") + fileName + QStringLiteral("】：") + f.errorString();
        return ikUnknown;
    }
    return DetectImageKind(&f);
}

// ---- Moves and copies at the system level, with errno ----

namespace {

// Closes a descriptor on every way out.
class TFd {
  public:
    explicit TFd(int fd = -1) : FFd(fd) {}
    ~TFd() { Close(); }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }
    bool Valid() const { return FFd >= 0; }
    // Closes now and tells whether the close itself went well (a late write error shows here).
    bool Close() {
        if (FFd < 0) return true;
        const int fd = FFd;
        FFd = -1;
        return ::close(fd) == 0 || errno == EINTR;
    }

  private:
    int FFd;
};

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

// Copies every byte of `in` to `out` from their current positions.
bool CopyBytes(int in, int out, int& code) {
    std::vector<char> buf(1 << 20);
    for (;;) {
        const ssize_t got = ::read(in, buf.data(), buf.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return Fail(code, errno);
        }
        if (got == 0) return true;
        ssize_t done = 0;
        while (done < got) {
            const ssize_t put = ::write(out, buf.data() + done, static_cast<size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                return Fail(code, errno);
            }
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

// The bytes, mode and times of `source` in a new temporary file in the folder of `target`
// (closed, named in `temp`). `replacing`: the same file named twice is nothing to do
// (returns true with `temp` empty). Without `replacing` the copy is synced to disk: it
// counts as the backup of a file a run may delete next.
bool CopyToTemp(const QByteArray& src, const QByteArray& dst, bool replacing, QByteArray& temp, int& code) {
    temp.clear();
    TFd in(::open(src.constData(), O_RDONLY | O_CLOEXEC));
    if (!in.Valid()) return Fail(code, errno);
    struct stat st;
    if (::fstat(in.Get(), &st) != 0) return Fail(code, errno);
    if (!S_ISREG(st.st_mode)) return Fail(code, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    struct stat old;
    if (replacing && ::stat(dst.constData(), &old) == 0) {
        if (SameFile(st, old)) return true;
        if (S_ISDIR(old.st_mode)) return Fail(code, EISDIR);
    }
    const qsizetype slash = dst.lastIndexOf('/');
    QByteArray name = (slash < 0 ? QByteArray() : dst.left(slash + 1)) + ".qm-copy-XXXXXX";
    TFd out(::mkostemp(name.data(), O_CLOEXEC));
    if (!out.Valid()) return Fail(code, errno);
    auto drop = [&](int e) {
        out.Close();
        ::unlink(name.constData());
        return Fail(code, e);
    };
    if (!CopyBytes(in.Get(), out.Get(), code)) return drop(code);
    CopyAttributes(out.Get(), st);
    if (!replacing && ::fsync(out.Get()) != 0) return drop(errno);
    if (!out.Close()) return drop(errno);
    temp = name;
    return true;
}

} // namespace

bool CopyFileReplace(const QString& source, const QString& target, int& code) {
    code = 0;
    const QByteArray dst = Native(target);
    QByteArray temp;
    if (!CopyToTemp(Native(source), dst, true, temp, code)) return false;
    if (temp.isEmpty()) return true; // the same file
    if (::rename(temp.constData(), dst.constData()) != 0) {
        const int e = errno;
        ::unlink(temp.constData());
        return Fail(code, e);
    }
    return true;
}

bool CopyFileNoReplace(const QString& source, const QString& target, int& code) {
    code = 0;
    const QByteArray dst = Native(target);
    QByteArray temp;
    if (!CopyToTemp(Native(source), dst, false, temp, code)) return false;
    int e = RenameNoReplace(temp, dst);
    if (e == EINVAL || e == ENOSYS || e == EOPNOTSUPP) e = MoveByLink(temp, dst);
    if (e != 0) {
        ::unlink(temp.constData());
        return Fail(code, e);
    }
    return true;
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
        if (::symlink(link.constData(), dst.constData()) != 0) return Fail(code, errno);
        if (::unlink(src.constData()) != 0) {
            const int e = errno;
            ::unlink(dst.constData());
            return Fail(code, e);
        }
        return true;
    }
    if (!S_ISREG(st.st_mode)) return Fail(code, S_ISDIR(st.st_mode) ? EISDIR : EXDEV);

    TFd in(::open(src.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!in.Valid()) return Fail(code, errno);
    // O_EXCL: a file that appears at newName meanwhile is never written into.
    TFd out(::open(dst.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!out.Valid()) return Fail(code, errno);
    auto dropCopy = [&](int e) {
        out.Close();
        ::unlink(dst.constData()); // the file we created above, nobody else's
        return Fail(code, e);
    };
    if (!CopyBytes(in.Get(), out.Get(), code)) return dropCopy(code);
    CopyAttributes(out.Get(), st);
    // The source goes next, so the copy must really be on disk first.
    if (::fsync(out.Get()) != 0) return dropCopy(errno);
    if (!out.Close()) return dropCopy(errno);
    if (::unlink(src.constData()) != 0) return dropCopy(errno);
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
