#include "output/SourceImage.h"
#include "render/DrawSurface.h"
#include <QFileInfo>
#include <QImageReader>

namespace {
void OpenReader(QImageReader& reader, const QString& path) {
    if (!QFileInfo(path).isFile()) throw TRenderError(QStringLiteral("图片文件不存在：%1").arg(path));
    reader.setFileName(path);
    // .tbi/.ali files and misnamed ones: the content decides, not the name.
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
}

[[noreturn]] void Fail(const QString& path, const QImageReader& reader) {
    throw TRenderError(QStringLiteral("无法读取图片“%1”：%2").arg(path, reader.errorString()));
}
} // namespace

QSize ReadSourceSize(const QString& path) {
    QImageReader reader;
    OpenReader(reader, path);
    const QSize size = reader.size();
    if (size.isValid()) return size;
    QImage image;
    if (!reader.read(&image)) Fail(path, reader);
    return image.size();
}

QImage LoadSourceImage(const QString& path, const QSize& scaledTo) {
    QImageReader reader;
    OpenReader(reader, path);
    if (scaledTo.isValid() && !scaledTo.isEmpty() && reader.size() != scaledTo)
        reader.setScaledSize(scaledTo);
    QImage image;
    if (!reader.read(&image)) Fail(path, reader);
    if (scaledTo.isValid() && !scaledTo.isEmpty() && image.size() != scaledTo)
        image = image.scaled(scaledTo, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}
