#include "support/ClearFolder.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString CannotDelete(const QString& path) {
    return QStringLiteral("无法删除“%1”").arg(QDir::toNativeSeparators(path));
}

bool ClearInside(const QString& dir, QString& err) {
    const QDir d(dir);
    if (!d.isReadable()) {
        err = QStringLiteral("无法读取文件夹“%1”").arg(QDir::toNativeSeparators(dir));
        return false;
    }
    const QFileInfoList entries =
        d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& fi : entries) {
        const QString path = fi.filePath();
        // A link goes as a link: removing it never reaches into the folder it points to.
        if (fi.isSymLink() || !fi.isDir()) {
            if (!QFile::remove(path)) {
                err = CannotDelete(path);
                return false;
            }
            continue;
        }
        // A write-protected sub-folder would keep its entries: open it up first (the
        // counterpart of clearing a read-only attribute).
        QFile::setPermissions(path, fi.permissions() | QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner);
        if (!ClearInside(path, err)) return false;
        if (!QDir().rmdir(path)) {
            err = CannotDelete(path);
            return false;
        }
    }
    return true;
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
    // A folder that is itself a link is the folder the caller named: its entries are cleared,
    // but only the link is removed, never the folder it points to.
    if (!ClearInside(path, err)) return false;
    if (keep) return true;
    if (root.isSymLink() ? !QFile::remove(path) : !QDir().rmdir(path)) {
        err = CannotDelete(folder);
        return false;
    }
    return true;
}

bool ClearFolder(const QString& folder, bool keep) {
    QString err;
    return ClearFolder(folder, keep, err);
}
