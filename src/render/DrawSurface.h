#pragma once
// The few drawing-surface operations the watermark code shares. Our own pixel code
// works on straight-alpha Format_ARGB32 bitmaps; QPainter draws fastest on
// Format_ARGB32_Premultiplied, so canvases use that and marks convert once.
#include "support/Error.h"
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QString>
#include <QTransform>

// A drawing step failed; the message names the file or the operation. A picture that cannot
// be read throws TImageDecodeError instead, and both are caught as TError.
class TRenderError : public TError {
  public:
    using TError::TError;
};

// Largest side and area we agree to allocate: QPainter's raster engine works in
// 16-bit coordinates, and a huge font size must fail with a message, not exhaust memory.
inline constexpr int kMaxBitmapSide = 32767;
inline constexpr qint64 kMaxBitmapPixels = qint64(256) * 1024 * 1024;

// Throws TRenderError when a bitmap of this size cannot or should not be made.
void CheckBitmapSize(int width, int height);

// A fully transparent bitmap; throws TRenderError when the size is empty or too large.
QImage NewBitmap(int width, int height, QImage::Format format = QImage::Format_ARGB32);

// A deep copy made the same way (same size and format).
QImage CopyBitmap(const QImage& source);

// The pixel length of a bitmap that holds a real length s: RoundHalfAway(s + 0.5).
int BitmapSide(double s);

// A painter on the bitmap, anti-aliased; throws when the surface cannot be opened.
void BeginPainter(QPainter& painter, QImage& bitmap, const char* operation);

// Rotation by degrees (clockwise on the image, y pointing down) about a centre.
QTransform RotationAbout(double degrees, QPointF centre);

// Mirrors in place: left-right first, then top-bottom.
void MirrorBitmap(QImage& bitmap, bool leftRight, bool topBottom);

// Pixels whose red, green and blue equal the key exactly become fully transparent
// (straight ARGB32 only).
void ApplyColorKey(QImage& bitmap, QRgb key);

// Multiplies every alpha by alpha / 255, rounded (straight ARGB32 only).
void ScaleAlpha(QImage& bitmap, int alpha);
