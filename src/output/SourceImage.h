#pragma once
// Reading the image a run or a preview decorates: its size from the header, and its
// first frame, at a reduced size where the decoder can do that cheaply (JPEG).
#include <QImage>
#include <QSize>
#include <QString>

// The pixel size from the file's header. Throws TRenderError (naming the file) when it is
// no regular file, no picture we read, or declares more pixels than DecodePixelBudget().
QSize ReadSourceSize(const QString& path);

// The first frame, without colour management or orientation changes. With a valid
// scaledTo the picture comes out at that size (decoded at reduced scale where possible).
// Throws TRenderError naming the file when it is missing, cannot be decoded, or the
// decoder finds its data damaged or cut short.
QImage LoadSourceImage(const QString& path, const QSize& scaledTo = QSize());
