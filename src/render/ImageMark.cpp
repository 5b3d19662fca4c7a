#include "render/ImageMark.h"
#include "render/DrawSurface.h"
#include "support/Rounding.h"
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
// Pure green, the key colour of image watermarks.
constexpr QRgb kMarkKey = 0xFF00FF00;

// A picture shrunk by more than half loses detail to plain sampling; average it first.
QImage Prescaled(const QImage& picture, double sw, double sh) {
    if (sw >= picture.width() / 2.0 && sh >= picture.height() / 2.0) return picture;
    const int w = std::max(1, int(std::ceil(sw))), h = std::max(1, int(std::ceil(sh)));
    return picture.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
} // namespace

QImage LoadMarkPicture(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw TRenderError(QStringLiteral("无法打开水印图片“%1”：%2").arg(fileName, file.errorString()));
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw TRenderError(QStringLiteral("无法读取水印图片“%1”：%2").arg(fileName, file.errorString()));
    if (data.size() < 2) return {};
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    QImage picture;
    if (!reader.read(&picture))
        throw TRenderError(QStringLiteral("无法解码水印图片“%1”：%2").arg(fileName, reader.errorString()));
    return picture;
}

std::optional<TMarkBitmap> BuildImageMark(const TImagesInfo& i, float Sx, float Sy) {
    if (i.IPath.isEmpty()) return std::nullopt;
    QImage picture = LoadMarkPicture(i.IPath);
    if (picture.isNull()) return std::nullopt;
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    ApplyColorKey(picture, kMarkKey);
    ScaleAlpha(picture, i.IAlpha);

    const double sw = picture.width() * double(Sx), sh = picture.height() * double(Sy);
    const double theta = i.IAngle * std::numbers::pi / 180;
    const double c = std::abs(std::cos(theta)), s = std::abs(std::sin(theta));
    TMarkBitmap mark;
    mark.w0 = sw * c + sh * s;
    mark.h0 = sw * s + sh * c;
    mark.Size = QSize(BitmapSide(mark.w0), BitmapSide(mark.h0));
    mark.Image = NewBitmap(mark.Size.width(), mark.Size.height(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p;
        BeginPainter(p, mark.Image, "图片水印");
        // Anticlockwise by IAngle: a clockwise turn by 360 - IAngle.
        p.setTransform(RotationAbout(360 - i.IAngle, QPointF(mark.w0 / 2, mark.h0 / 2)));
        const QImage source = Prescaled(picture.convertToFormat(QImage::Format_ARGB32_Premultiplied), sw, sh);
        p.drawImage(QRectF(mark.w0 / 2 - sw / 2, mark.h0 / 2 - sh / 2, sw, sh), source,
                    QRectF(source.rect()));
    }
    MirrorBitmap(mark.Image, i.IHMirror, i.IVMirror);
    return mark;
}

void RenderImageMark(QPainter& canvas, const TImagesInfo& i, int W, int H, float Sx, float Sy,
                     TMarkRandom& rng) {
    if (i.IPath.isEmpty()) return;
    if (i.IScaling > 0) {
        Sx = i.IScaling * Sx / 100;
        Sy = i.IScaling * Sy / 100;
    }
    const std::optional<TMarkBitmap> mark = BuildImageMark(i, Sx, Sy);
    if (!mark) return;
    PlaceWatermark(canvas, W, H, *mark, ImagePlacement(i), mark->w0, mark->h0, Sx, Sy, rng);
}

QSize WatermarkThumbnailSize(const QSize& picture, const QSize& box) {
    if (picture.isEmpty()) return {0, 0};
    const double f =
        std::min({double(box.width()) / picture.width(), double(box.height()) / picture.height(), 1.0});
    return {int(RoundHalfAway(picture.width() * f)), int(RoundHalfAway(picture.height() * f))};
}

bool MakeWatermarkThumbnail(const QString& fileName, QImage& thumb, QString& err, const QSize& box) {
    err.clear();
    thumb = QImage(box, QImage::Format_RGB32);
    thumb.fill(Qt::white);
    if (fileName.isEmpty()) return true;
    try {
        const QImage picture = LoadMarkPicture(fileName);
        if (picture.isNull()) return true;
        const QSize size = WatermarkThumbnailSize(picture.size(), box);
        QPainter p(&thumb);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(QRect(QPoint(0, 0), size),
                    picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        return true;
    } catch (const TRenderError& e) {
        err = e.text();
        return false;
    }
}
