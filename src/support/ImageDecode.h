#pragma once
// The one way this program reads a picture file: sources of runs and previews, preview
// strip thumbnails and watermark pictures all come through here, so every fix and every
// guard (regular files only, one pixel budget checked from the header before any pixel is
// decoded, damaged data refused) holds everywhere. Safe to call from any thread.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <stdexcept>

// A picture that could not be read; the message names the file and says why, in Chinese.
class TImageDecodeError : public std::runtime_error {
  public:
    explicit TImageDecodeError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// The most pixels one decoded picture may have (width x height).
qint64 DecodePixelBudget();

// The whole file, read only when it is a regular file (not a folder, FIFO or device).
// Throws TImageDecodeError naming the file otherwise, or when it cannot be read.
QByteArray ReadImageFileBytes(const QString& path);

// The picture size from the data's header (decoding only when the header does not tell).
// Throws when the data is no picture we read or declares more than the pixel budget.
QSize DecodeImageSize(const QByteArray& data, const QString& name);

// The first frame, without colour conversion or orientation changes, its colour space
// (ICC profile) kept on the image. With a valid scaledTo the picture comes out at exactly
// that size (decoded at reduced scale where the decoder can). Throws when the data cannot
// be decoded, declares more than the pixel budget, or the decoder reports damaged or
// missing data (a JPEG cut short). `name` is only for messages.
QImage DecodeImage(const QByteArray& data, const QString& name, const QSize& scaledTo = QSize());

// ReadImageFileBytes + DecodeImage.
QImage DecodeImageFile(const QString& path, const QSize& scaledTo = QSize());
