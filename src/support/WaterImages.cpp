/*
 * Copies a chosen watermark picture into the WaterImages folder under a name that overwrites no
 * different picture, and reuses a byte-identical copy already found there; SameBytes compares
 * sizes first, then both files in 64 KiB chunks.
 */
#include "support/WaterImages.h"

#include "support/AppPaths.h"
#include "support/FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

bool SameBytes(const QString& a, const QString& b) {
    QFile fa(a), fb(b);
    if (fa.size() != fb.size()) return false;
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly)) return false;
    constexpr qint64 kChunk = 1 << 16;
    while (!fa.atEnd()) {
        if (fa.read(kChunk) != fb.read(kChunk)) return false;
    }
    return fb.atEnd();
}

} // namespace

QString WaterImagesDir() {
    return GetAppDir() + QStringLiteral("WaterImages/");
}

bool CopyToWaterImages(const QString& chosen, QString& target, QString& err) {
    err.clear();
    target.clear();
    const QFileInfo src(chosen);
    if (!src.isFile()) {
        err = QStringLiteral("文件【%1】不存在，无法打开！").arg(QDir::toNativeSeparators(chosen));
        return false;
    }
    const QString dir = WaterImagesDir();
    if (!QDir().mkpath(dir)) {
        err = QStringLiteral("无法创建文件夹【%1】").arg(QDir::toNativeSeparators(dir));
        return false;
    }
    // Canonical paths let another spelling of the folder, such as one through a symbolic link,
    // still count as inside it.
    if (src.canonicalPath() == QFileInfo(dir).canonicalFilePath()) {
        target = dir + src.fileName();
        return true;
    }
    const QString base = src.completeBaseName();
    const QString suffix = src.suffix().isEmpty() ? QString() : QLatin1Char('.') + src.suffix();
    // Example: for a.b.png it tries a.b.png, a.b(1).png, a.b(2).png and so on, stopping at a free
    // name or an identical file; a folder with the name is passed over.
    for (int n = 0;; ++n) {
        const QString candidate =
            dir + (n == 0 ? src.fileName() : base + QStringLiteral("(%1)").arg(n) + suffix);
        const QFileInfo existing(candidate);
        if (existing.exists()) {
            if (existing.isFile() && SameBytes(chosen, candidate)) {
                target = candidate;
                return true;
            }
            continue;
        }
        if (!CopyFileForce(chosen, candidate, err)) return false;
        target = candidate;
        return true;
    }
}
