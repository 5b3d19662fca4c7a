#include "support/ImageFrames.h"
#include <algorithm>

namespace {

const char* QtFormat(TFramesKind kind) {
    switch (kind) {
    case TFramesKind::Gif:
        return "gif";
    case TFramesKind::Tiff:
        return "tiff";
    case TFramesKind::Webp:
        return "webp";
    default:
        return "";
    }
}

// The logical screen of a GIF, from its header: Qt's reader decodes every frame at this
// size, yet reports a frame's own size when the screen is beyond what it deems sane.
QSize GifScreen(const QByteArray& data) {
    if (data.size() < 10) return {};
    auto u16 = [&](int at) { return int(uchar(data[at])) | int(uchar(data[at + 1])) << 8; };
    return {u16(6), u16(8)};
}

} // namespace

TFramesKind FramesKindOf(const QByteArray& data) {
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a")) return TFramesKind::Gif;
    if (data.startsWith(QByteArrayLiteral("II*\0")) || data.startsWith(QByteArrayLiteral("MM\0*")))
        return TFramesKind::Tiff;
    if (data.startsWith("RIFF") && data.mid(8, 4) == "WEBP") return TFramesKind::Webp;
    return TFramesKind::Single;
}

int CountImageFrames(const QByteArray& data) {
    const TFramesKind kind = FramesKindOf(data);
    if (kind == TFramesKind::Single) return 1;
    // Qt's readers count without decoding: the GIF one walks the blocks, skipping the
    // compressed data; the TIFF one follows the chain of directories; the WebP one reads
    // the container's chunks.
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, QtFormat(kind));
    return std::max(1, reader.imageCount());
}

TImageFrameReader::TImageFrameReader(const QByteArray& data, const QString& name)
    : FName(name), FKind(FramesKindOf(data)) {
    if (FKind != TFramesKind::Gif && FKind != TFramesKind::Tiff)
        throw TImageDecodeError(name, UnsupportedImageReason());
    FBuffer.setData(data);
    FBuffer.open(QIODevice::ReadOnly);
    FReader.setDevice(&FBuffer);
    FReader.setFormat(QtFormat(FKind));
    // Each page of a TIFF the right way up by its own Orientation tag, as the first page
    // is decoded everywhere else; GIF frames have none.
    FReader.setAutoTransform(FKind == TFramesKind::Tiff);
    if (FKind == TFramesKind::Gif) FGifScreen = GifScreen(data);
    // Counted first: Qt's TIFF reader, once asked for a size, counts one page only.
    FCount = std::max(1, FReader.imageCount());
    if (FKind == TFramesKind::Gif) FLoopCount = FReader.loopCount();
    FFirstSize = DeclaredSize();
}

QSize TImageFrameReader::DeclaredSize() {
    QSize size = FReader.size();
    if (FKind == TFramesKind::Gif && size.isValid()) size = size.expandedTo(FGifScreen);
    return size;
}

void TImageFrameReader::FailFrame(const QString& reason) const {
    const QString unit = FKind == TFramesKind::Tiff ? QStringLiteral("页") : QStringLiteral("帧");
    throw TImageDecodeError(
        FName, QStringLiteral("第 %1 %2（共 %3 %2）%4").arg(FNext + 1).arg(unit).arg(FCount).arg(reason));
}

TImageFrame TImageFrameReader::Next() {
    if (AtEnd()) FailFrame(DamagedImageReason());
    // A long animation stops between two frames as a single picture stops between rows.
    if (DecodeCancelRequested()) throw TImageDecodeError(FName, CancelledImageReason());
    // A GIF reader moves on by reading; a TIFF one is sent to the next page.
    if (FNext > 0 && FKind == TFramesKind::Tiff && !FReader.jumpToNextImage())
        FailFrame(DamagedImageReason());
    // The size the frame declares, known before any of its pixels is decoded.
    const QSize declared = DeclaredSize();
    if (!declared.isValid() || declared.isEmpty()) FailFrame(DamagedImageReason());
    if (qint64(declared.width()) * declared.height() > DecodePixelBudget())
        FailFrame(OversizedImageReason(declared));
    TImageFrame frame;
    if (!FReader.read(&frame.Image) || frame.Image.isNull()) FailFrame(DamagedImageReason());
    // A frame larger than it declared would have slipped past the budget.
    if (qint64(frame.Image.width()) * frame.Image.height() > DecodePixelBudget())
        FailFrame(OversizedImageReason(frame.Image.size()));
    frame.DelayMs = FKind == TFramesKind::Gif ? FReader.nextImageDelay() : 0;
    ++FNext;
    return frame;
}
