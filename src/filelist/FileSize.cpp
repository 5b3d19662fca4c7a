#include "filelist/FileSize.h"
#include "support/SysErrorText.h"
#include <cerrno>

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool GetFileSize64(const QString& path, qint64& size, QString& err) {
    err.clear();
    size = 0;
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (!info.exists()) {
        err = QStringLiteral("文件“%1”不存在").arg(shown);
        return false;
    }
    // Folders open fine on Linux and a named pipe would block the open: only plain files.
    if (!info.isFile()) {
        err = QStringLiteral("“%1”不是普通文件").arg(shown);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const int code = errno;
        err = QStringLiteral("无法读取文件“%1”：%2").arg(shown, FileErrorText(file, code));
        return false;
    }
    size = file.size();
    return true;
}
