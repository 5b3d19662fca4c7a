#include "render/DrawSurface.h"
#include "support/Rounding.h"
#include <algorithm>
#include <cmath>

QImage NewBitmap(int width, int height, QImage::Format format) {
    if (width <= 0 || height <= 0)
        throw TRenderError(QStringLiteral("无法创建 %1x%2 的位图：尺寸为空").arg(width).arg(height));
    if (width > kMaxBitmapSide || height > kMaxBitmapSide || qint64(width) * height > kMaxBitmapPixels)
        throw TRenderError(QStringLiteral("无法创建 %1x%2 的位图：尺寸过大").arg(width).arg(height));
    QImage bitmap(width, height, format);
    if (bitmap.isNull())
        throw TRenderError(QStringLiteral("无法创建 %1x%2 的位图：内存不足").arg(width).arg(height));
    bitmap.fill(Qt::transparent);
    return bitmap;
}

int BitmapSide(double s) {
    const double side = double(RoundHalfAway(s + 0.5));
    // Anything beyond the allocation limits is refused by NewBitmap with a message.
    return side > kMaxBitmapSide ? kMaxBitmapSide + 1 : int(side);
}

void BeginPainter(QPainter& painter, QImage& bitmap, const char* operation) {
    if (!painter.begin(&bitmap))
        throw TRenderError(QStringLiteral("%1：无法在 %2x%3 的位图上绘图")
                               .arg(QString::fromUtf8(operation))
                               .arg(bitmap.width())
                               .arg(bitmap.height()));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

QTransform RotationAbout(double degrees, QPointF centre) {
    // A whole turn must be the identity, not a rotation by rounding noise that would make
    // the painter resample a straight copy.
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0) degrees += 360;
    QTransform t;
    if (degrees == 0) return t;
    t.translate(centre.x(), centre.y());
    t.rotate(degrees);
    t.translate(-centre.x(), -centre.y());
    return t;
}

void MirrorBitmap(QImage& bitmap, bool leftRight, bool topBottom) {
    if (leftRight) bitmap.mirror(true, false);
    if (topBottom) bitmap.mirror(false, true);
}

void ApplyColorKey(QImage& bitmap, QRgb key) {
    Q_ASSERT(bitmap.format() == QImage::Format_ARGB32);
    const QRgb rgb = key & 0xFFFFFF;
    for (int y = 0; y < bitmap.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
        for (int x = 0; x < bitmap.width(); ++x)
            if ((line[x] & 0xFFFFFF) == rgb) line[x] = rgb; // alpha 0, colour kept
    }
}

void ScaleAlpha(QImage& bitmap, int alpha) {
    Q_ASSERT(bitmap.format() == QImage::Format_ARGB32);
    if (alpha >= 255) return;
    const quint32 k = quint32(std::max(alpha, 0));
    for (int y = 0; y < bitmap.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
        for (int x = 0; x < bitmap.width(); ++x) {
            const quint32 a = (qAlpha(line[x]) * k + 127) / 255;
            line[x] = (line[x] & 0xFFFFFF) | (a << 24);
        }
    }
}
