#include "support/ImageFrames.h"
#include "support/ImageCodecs.h"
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

qint64 Pixels(const QSize& s) {
    return qint64(s.width()) * s.height();
}

} // namespace

qint64 FramesPixelLimit() {
    return 2 * DecodePixelBudget();
}

qint64 FramePixelCost(const QSize& frame) {
    return std::max(Pixels(frame), kFramePixelFloor);
}

QString TooManyFramesReason(int frames, bool pages) {
    const QString unit = pages ? QStringLiteral("页") : QStringLiteral("帧");
    return QStringLiteral(
               "共 %1 %2，帧数或各%2合计像素超过上限（合计不超过 %3 亿像素，每%2至少按 %4 万像素计）")
        .arg(frames)
        .arg(unit)
        .arg(QString::number(double(FramesPixelLimit()) / 1e8, 'g', 4))
        .arg(QString::number(double(kFramePixelFloor) / 1e4, 'g', 4));
}

TGifInfo WalkGif(const QByteArray& data) {
    TGifInfo info;
    const auto* d = reinterpret_cast<const uchar*>(data.constData());
    const qsizetype n = data.size();
    if (n < 13 || !(data.startsWith("GIF87a") || data.startsWith("GIF89a"))) return info;
    info.Screen = QSize(d[6] | d[7] << 8, d[8] | d[9] << 8);
    qsizetype pos = 13;
    if (d[10] & 0x80) pos += 3 * (qsizetype(1) << ((d[10] & 7) + 1));
    // Past a chain of sub-blocks and its terminator; -1 when the data ends first.
    const auto skipSubBlocks = [&](qsizetype p) -> qsizetype {
        while (p < n) {
            const int length = d[p++];
            if (length == 0) return p;
            p += length;
        }
        return -1;
    };
    while (pos < n) {
        switch (d[pos]) {
        case 0x3B: // trailer
            info.Complete = info.Frames > 0;
            return info;
        case 0x21: // extension: label, then sub-blocks
            pos = pos + 2 <= n ? skipSubBlocks(pos + 2) : -1;
            break;
        case 0x2C: { // image descriptor, local colour table, LZW code size, sub-blocks
            if (pos + 10 > n) return info;
            const uchar flags = d[pos + 9];
            pos += 10;
            if (flags & 0x80) pos += 3 * (qsizetype(1) << ((flags & 7) + 1));
            pos = pos + 1 <= n ? skipSubBlocks(pos + 1) : -1;
            if (pos >= 0) ++info.Frames;
            break;
        }
        default: // bytes after the last frame that are no block: the frames are whole
            info.Complete = info.Frames > 0;
            return info;
        }
        if (pos < 0) return info; // cut inside a block
    }
    // Whole blocks up to the end: many writers leave the trailer out.
    info.Complete = info.Frames > 0;
    return info;
}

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
    if (FKind == TFramesKind::Gif) {
        FGifScreen = GifScreen(data);
        // Walked before Qt's reader sees it: a frame cut short is a damaged file (Qt would
        // make up the rest), and a file of more frames than allowed is refused at once.
        const TGifInfo gif = WalkGif(data);
        if (!gif.Complete) throw TImageDecodeError(name, DamagedImageReason());
        // (A screen beyond the budget on its own is for Next to report as such.)
        if (Pixels(gif.Screen) <= DecodePixelBudget() &&
            qint64(gif.Frames) * FramePixelCost(gif.Screen) > FramesPixelLimit())
            throw TImageDecodeError(name, TooManyFramesReason(gif.Frames, false));
    }
    // Counted first: Qt's TIFF reader, once asked for a size, counts one page only.
    FCount = std::max(1, FReader.imageCount());
    if (qint64(FCount) * kFramePixelFloor > FramesPixelLimit())
        throw TImageDecodeError(name, TooManyFramesReason(FCount, FKind == TFramesKind::Tiff));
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
    FPixels += FramePixelCost(declared);
    if (FPixels > FramesPixelLimit())
        throw TImageDecodeError(FName, TooManyFramesReason(FCount, FKind == TFramesKind::Tiff));
    // Qt's GIF reader keeps the screen so far beside the frame it hands out.
    const qint64 need = Pixels(declared) * 4 * (FKind == TFramesKind::Gif ? 2 : 1);
    if (need > FTaken) {
        std::optional<TDecodeTicket> more = TakeDecodeMemory(need - FTaken, DecodeCancelRequested);
        if (!more) throw TImageDecodeError(FName, CancelledImageReason());
        FTicket.Merge(std::move(*more));
        FTaken = need;
    }
    TImageFrame frame;
    if (!FReader.read(&frame.Image) || frame.Image.isNull()) FailFrame(DamagedImageReason());
    // A frame larger than it declared would have slipped past the budget.
    if (qint64(frame.Image.width()) * frame.Image.height() > DecodePixelBudget())
        FailFrame(OversizedImageReason(frame.Image.size()));
    frame.DelayMs = FKind == TFramesKind::Gif ? FReader.nextImageDelay() : 0;
    ++FNext;
    return frame;
}
