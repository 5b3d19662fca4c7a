#include "output/ErrorList.h"
#include "support/AppPaths.h"
#include "support/SaveFile.h"
#include "support/SysErrorText.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString ErrorListPath() {
    return GetAppDir() + QStringLiteral("error/errorimg.txt");
}

namespace {

// Appends `bytes` to the file and syncs it. On any failure the file is cut back to the
// length it had, so a full disk never leaves half a line that the next entry would run on from.
bool AppendWhole(const QString& fileName, const QByteArray& bytes, QString& err) {
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        err = SysErrorText(errno);
        return false;
    }
    struct stat st {};
    const off_t before = ::fstat(fd, &st) == 0 ? st.st_size : -1;
    qsizetype done = 0;
    int code = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            code = n < 0 ? errno : ENOSPC;
            break;
        }
        done += n;
    }
    if (code == 0 && ::fsync(fd) != 0) code = errno;
    if (code != 0 && before >= 0 && ::ftruncate(fd, before) == 0) ::fsync(fd);
    ::close(fd);
    if (code != 0) err = SysErrorText(code);
    return code == 0;
}

} // namespace

QByteArray TErrorList::Encode(const QStringList& lines) {
    QString text;
    for (const QString& l : lines)
        text += l + QStringLiteral("\r\n");
    QByteArray bytes("\xFF\xFE", 2);
    bytes.reserve(2 + text.size() * 2);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        bytes.append(char(u & 0xFF));
        bytes.append(char(u >> 8));
    }
    return bytes;
}

QString TErrorList::Line(const QString& fullName, const QString& message) {
    // A line break in a name would split the entry: it is written as the two characters
    // "\n" (and "\r"). A name may hold '|'; the message never does, so the last '|' of a
    // line is always the one between the two.
    QString name = QDir::toNativeSeparators(fullName);
    name.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
    QString m = message;
    m.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\n', u' ').replace(u'\r', u' ');
    m.replace(u'|', u'｜');
    return name + u'|' + m;
}

bool TErrorList::ClearOld(QString& err) {
    err.clear();
    const QFileInfo info(FFileName);
    if (!info.exists() || (info.isFile() && info.size() <= 2)) return true;
    return WriteFileAtomic(FFileName, Encode({}), err);
}

bool TErrorList::Add(const QString& fullName, const QString& message, QString& err) {
    err.clear();
    FLines << Line(fullName, message);
    const auto failed = [&] {
        if (FWriteError.isEmpty()) FWriteError = err;
        return false;
    };
    // The first failure starts the file anew; later ones append what is not out yet, so a
    // batch where every image fails does not rewrite the whole list each time.
    if (FWritten == 0) {
        QDir().mkpath(QFileInfo(FFileName).absolutePath());
        RemoveStaleTempFilesOnce(QFileInfo(FFileName).absolutePath());
        if (!WriteFileAtomic(FFileName, Encode(FLines), err)) return failed();
    } else {
        const QByteArray more = Encode(FLines.mid(FWritten)).mid(2); // no second byte-order mark
        if (!AppendWhole(FFileName, more, err)) return failed();
    }
    FWritten = int(FLines.size());
    return true;
}
