#pragma once
// The one way this program reads a picture file: sources of runs and previews, preview
// strip thumbnails and watermark pictures all come through here, so every fix and every
// guard (regular files only, one pixel budget checked from the header before any pixel is
// decoded, damaged data refused) holds everywhere, and every picture comes out the right
// way up (see ExifOrientation.h): sizes and pixels are those the user sees. The kind is
// told by the data (JPEG, PNG, GIF, BMP, TIFF, WebP, HEIF and AVIF), never by the name.
// Safe to call from any thread.
#include "support/Error.h"
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <atomic>

// A picture that could not be read; the message names the file and says why, in Chinese.
class TImageDecodeError : public TError {
  public:
    explicit TImageDecodeError(const QString& message) : TError(message) {}
    // "无法读取图片“name”：reason"; reason() gives the part after the name alone.
    TImageDecodeError(const QString& name, const QString& reason);
    QString reason() const { return FReason.isEmpty() ? Message() : FReason; }

  private:
    QString FReason;
};

// The most pixels one decoded picture may have (width x height). One decode takes at most
// about four bytes for each of them plus a fixed amount, whatever the file claims.
qint64 DecodePixelBudget();

// The reasons users see (also the tails of TImageDecodeError messages).
QString DamagedImageReason();     // "文件已损坏或不完整"
QString UnsupportedImageReason(); // "不支持的图片格式"
QString OversizedImageReason(const QSize& declared);
QString CancelledImageReason(); // "已停止": the run was stopped, the picture may be fine

// While one lives, every decode and file read on this thread checks `*cancel` and, soon
// after it turns true (well within a second), throws TImageDecodeError with
// CancelledImageReason(). JPEG stops between two rows of blocks, PNG between two rows,
// file reads between two blocks; pictures left to Qt's plugins (GIF, BMP, TIFF, WebP) and
// to libheif (HEIF, AVIF) stop only before or after their one read, which the pixel
// budget keeps short. Scopes
// nest: the one before comes back when this one ends (nullptr: nothing stops the decodes).
// Whether the scope of this thread asks to stop now (false without one): for code that
// decodes in several steps of its own, such as the frames of an animation.
bool DecodeCancelRequested();

class TDecodeCancelScope {
  public:
    explicit TDecodeCancelScope(const std::atomic_bool* cancel);
    ~TDecodeCancelScope();
    TDecodeCancelScope(const TDecodeCancelScope&) = delete;
    TDecodeCancelScope& operator=(const TDecodeCancelScope&) = delete;

  private:
    const std::atomic_bool* FPrevious;
};

// What identifies one version of a file on disk: a picture decoded from it stays good
// while these stay the same.
struct TImageFileStamp {
    quint64 Device = 0, Inode = 0;
    qint64 Size = -1, ModifiedNs = 0, ChangedNs = 0;
    bool operator==(const TImageFileStamp&) const = default;
};

// The stamp of a regular file, without opening it. Throws TImageDecodeError naming the
// file when it is missing or is no regular file (a folder, FIFO or device).
TImageFileStamp StatImageFile(const QString& path);

// The whole file, read only when it is a regular file (not a folder, FIFO or device).
// Throws TImageDecodeError naming the file otherwise, or when it cannot be read. A file
// larger than the fixed amount of a decode is read whole only when its head is a picture
// within the pixel budget and the file is no larger than such a picture can be (otherwise
// it is refused after reading its head alone). With a stamp, it receives the stamp of
// the file that was read.
QByteArray ReadImageFileBytes(const QString& path);
QByteArray ReadImageFileBytes(const QString& path, TImageFileStamp* stamp);

// The picture size from the data's header, as shown: width and height exchanged when the
// picture is stored a quarter turn round. Throws when the data is no picture we read, its
// header is damaged, or it declares more than the pixel budget.
QSize DecodeImageSize(const QByteArray& data, const QString& name);

// The same for a file, reading only its head (and, for a JPEG, the heads of the markers
// before its frame header; for the kinds left to Qt, what their reader asks for; for
// HEIF, the boxes that describe it; for the orientation, the EXIF's first directory).
QSize ReadImageFileSize(const QString& path);

// The first frame (a HEIF's primary picture) the right way up, without colour conversion,
// its colour space (ICC profile) kept on the image. With a valid scaledTo (upright) the
// picture comes out at exactly that size (decoded at reduced scale where the decoder can,
// then turned). Throws when the data cannot be decoded, declares more than the pixel
// budget, or the decoder reports damaged or missing data (a JPEG or PNG cut short).
// `name` is only for messages.
QImage DecodeImage(const QByteArray& data, const QString& name, const QSize& scaledTo = QSize());

// ReadImageFileBytes + DecodeImage.
QImage DecodeImageFile(const QString& path, const QSize& scaledTo = QSize());
