#include "support/FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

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
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        err = out.errorString();
        return false;
    }
    QByteArray chunk;
    while (!in.atEnd()) {
        chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
            err = in.errorString();
            return false; // QSaveFile drops its temporary file
        }
        if (out.write(chunk) != chunk.size()) {
            err = out.errorString();
            return false;
        }
    }
    if (!out.commit()) {
        err = out.errorString();
        return false;
    }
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
