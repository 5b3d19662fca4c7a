/*
 * Picks the output format of an image from its source bytes, its name, or an option index, and
 * maps that format to an extension and to encoder settings. EncodeCanvas encodes one opaque
 * canvas: GIF and WebP go to their own writers, and the other formats go through Qt's image
 * writer. TFramesEncoder writes several frames into one TIFF or animated GIF. The APP1 helpers
 * take EXIF and XMP from the source, mark them upright, and splice them into the JPEG head.
 */
#include "output/OutputFormat.h"
#include "output/GifWriter.h"
#include "output/OutputOptions.h"
#include "output/TiffWriter.h"
#include "output/WebpWriter.h"
#include "render/DrawSurface.h"
#include "support/ImageMetadata.h"
#include "support/JpegSegments.h"
#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <algorithm>

namespace {

// ASCII letters only: a non-ASCII letter never folds into an extension we know.
QString AsciiLower(QStringView text) {
    QString lower = text.toString();
    // Example: ".TIFF" becomes ".tiff", while non-ASCII letters are left as they are.
    for (QChar& c : lower)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + ('a' - 'A'));
    return lower;
}

QString FormatName(int format) {
    switch (format) {
    case ofJpeg:
        return QStringLiteral("JPEG");
    case ofGif:
        return QStringLiteral("GIF");
    case ofBmp:
        return QStringLiteral("BMP");
    case ofPng:
        return QStringLiteral("PNG");
    case ofTiff:
        return QStringLiteral("TIFF");
    case ofWebp:
        return QStringLiteral("WEBP");
    }
    // An unknown format falls back to its number, so error messages still name it, for example
    // "7".
    return QString::number(format);
}

// The canvas's pixels seen as opaque RGB32 without copying them: the canvas is opaque
// everywhere, so the alpha byte carries nothing, and writers that would otherwise keep
// an alpha channel (PNG, TIFF, BMP) or convert the whole picture first write plain RGB.
QImage OpaqueView(const QImage& canvas) {
    QImage view;
    switch (canvas.format()) {
    case QImage::Format_RGB32:
        return canvas;
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        // This view wraps the canvas's own buffer without a copy, so it is only valid while the
        // canvas lives and stays unchanged.
        view = QImage(canvas.constBits(), canvas.width(), canvas.height(), canvas.bytesPerLine(),
                      QImage::Format_RGB32);
        break;
    default:
        view = canvas.convertToFormat(QImage::Format_RGB32);
        break;
    }
    // A QImage built over a raw buffer starts with no colour space and the default resolution, so
    // both are copied over for the encoder to write out.
    view.setColorSpace(canvas.colorSpace());
    view.setDotsPerMeterX(canvas.dotsPerMeterX());
    view.setDotsPerMeterY(canvas.dotsPerMeterY());
    return view;
}

QByteArray EncodeWithQt(const QImage& image, const TEncodeOptions& o) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "");
    switch (o.Format) {
    case ofJpeg:
        writer.setFormat("jpeg");
        // GIF and WebP never reach this switch, because EncodeCanvas sends them to their own
        // writers first.
        writer.setQuality(std::clamp(o.Quality, 0, 100));
        break;
    case ofBmp:
        writer.setFormat("bmp");
        break;
    case ofPng:
        writer.setFormat("png");
        break;
    case ofTiff:
        writer.setFormat("tiff");
        writer.setCompression(o.TiffLzw ? 1 : 0); // the TIFF writer's values: 0 none, 1 LZW
        break;
    }
    if (!writer.write(image))
        throw TRenderError(
            QStringLiteral("无法编码为%1格式：%2").arg(FormatName(o.Format), writer.errorString()));
    return out;
}

} // namespace

int FormatFromSourceName(const QString& source) {
    // Only the part after the last '/' is searched for a dot, so "a.b/photo" has no extension.
    const QStringView name = QStringView(source).mid(source.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // The extension keeps its dot: "IMG.Tif" gives ".tif".
    const QString ext = dot < 0 ? QString() : AsciiLower(name.mid(dot));
    if (ext == u".gif") return ofGif;
    if (ext == u".bmp") return ofBmp;
    if (ext == u".png") return ofPng;
    if (ext == u".tif" || ext == u".tiff") return ofTiff;
    // No extension, or any other extension including ".webp", gives JPEG; WebP is only found by
    // its header.
    return ofJpeg;
}

int FormatFromSource(const QString& source, QByteArrayView head) {
    // A WebP file starts with "RIFF", four size bytes, then "WEBP", so 12 bytes are needed to test
    // it.
    if (head.size() >= 12) {
        if (head.first(4) == "RIFF" && head.sliced(8, 4) == "WEBP") return ofWebp;
        // A first box of type "ftyp" marks an ISO base media container; such a source is written
        // as JPEG.
        if (head.sliced(4, 4) == "ftyp") return ofJpeg;
    }
    return FormatFromSourceName(source);
}

int FormatFromItem(int item) {
    // The item is an index into this order: 3 gives PNG, and any value out of range gives JPEG.
    static constexpr int kFormats[] = {ofJpeg, ofGif, ofBmp, ofPng, ofTiff, ofWebp};
    return item >= 0 && item < int(std::size(kFormats)) ? kFormats[item] : ofJpeg;
}

int ChooseOutputFormat(const QString& source, QByteArrayView head, const TOutputOptions& o) {
    return o.UDSelFormat ? FormatFromSource(source, head) : FormatFromItem(o.UDFormat);
}

int ChooseOutputFormat(const QString& source, const TOutputOptions& o) {
    // With no header bytes, only the name decides, so a WebP or ftyp source is written as JPEG
    // here.
    return ChooseOutputFormat(source, QByteArrayView(), o);
}

QString FormatExtension(int format) {
    switch (format) {
    case ofGif:
        return QStringLiteral(".gif");
    case ofBmp:
        return QStringLiteral(".bmp");
    case ofPng:
        return QStringLiteral(".png");
    case ofTiff:
        return QStringLiteral(".tif");
    case ofWebp:
        return QStringLiteral(".webp");
    }
    return QStringLiteral(".jpg");
}

TEncodeOptions EncodeOptionsFor(int format, const TOutputOptions& o) {
    TEncodeOptions e;
    e.Format = format;
    e.Quality = std::clamp(o.CQuality, 0, 100);
    // LZW is used only when CLevel is exactly 1; every other level writes uncompressed TIFF.
    e.TiffLzw = o.CLevel == 1;
    return e;
}

QByteArray EncodeCanvas(const QImage& canvas, const TEncodeOptions& o, const QByteArray& app1,
                        const QByteArray& exifTiffBlock) {
    const QString name = FormatName(o.Format);
    if (o.Format != ofJpeg && o.Format != ofGif && o.Format != ofBmp && o.Format != ofPng &&
        o.Format != ofTiff && o.Format != ofWebp)
        throw TRenderError(QStringLiteral("不支持的输出格式：%1").arg(name));
    if (canvas.isNull()) throw TRenderError(QStringLiteral("无法编码为%1格式：图片为空").arg(name));
    const QImage view = OpaqueView(canvas);
    // A null view means the conversion to RGB32 could not allocate its copy.
    if (view.isNull()) throw TRenderError(QStringLiteral("无法编码为%1格式：内存不足").arg(name));
    if (o.Format == ofGif) return EncodeGif(view);
    if (o.Format == ofWebp) {
        // The WebP writer receives the ICC profile and the EXIF block directly, since it builds
        // its own container.
        const QByteArray icc = view.colorSpace().isValid() ? view.colorSpace().iccProfile() : QByteArray();
        return EncodeWebp(view, o.Quality, exifTiffBlock, icc);
    }
    QByteArray out = EncodeWithQt(view, o);
    // Segments that are not whole APPn segments are refused: the output stays valid,
    // only without them.
    if (o.Format == ofJpeg && !app1.isEmpty()) InsertApp1Segments(out, app1);
    return out;
}

TFramesEncoder::TFramesEncoder(const TEncodeOptions& o, int frameCount, int loopCount)
    : FOptions(o), FLoopCount(loopCount) {
    // The format is checked at construction, so a format that cannot hold several frames throws
    // before any frame is encoded.
    if (o.Format == ofTiff)
        FTiff = std::make_unique<TTiffPages>(o.TiffLzw, frameCount);
    else if (o.Format != ofGif)
        throw TRenderError(QStringLiteral("无法编码为%1格式：不能写入多帧").arg(FormatName(o.Format)));
}

TFramesEncoder::~TFramesEncoder() = default;

void TFramesEncoder::Add(const QImage& canvas, int delayMs) {
    const QString name = FormatName(FOptions.Format);
    if (canvas.isNull()) throw TRenderError(QStringLiteral("无法编码为%1格式：图片为空").arg(name));
    const QImage view = OpaqueView(canvas);
    if (view.isNull()) throw TRenderError(QStringLiteral("无法编码为%1格式：内存不足").arg(name));
    if (FTiff) return FTiff->AddPage(view);
    if (!FGif)
        FGif = std::make_unique<TGifAnimation>(view.size(), FLoopCount); // the screen is the first frame's
    FGif->AddFrame(view, delayMs);
}

QByteArray TFramesEncoder::Finish() {
    if (FTiff) return FTiff->Finish();
    // A TIFF with no pages is left to TTiffPages to handle; a GIF needs a first frame, because
    // that frame sets the screen size.
    if (!FGif) throw TRenderError(QStringLiteral("无法编码为GIF格式：没有帧"));
    return FGif->Finish();
}

QByteArray ExifBlockOfSource(const QByteArray& sourceData) {
    // Whatever kind the source is, its EXIF goes out marked upright: the pixels are.
    QByteArray tiff = ExifOfImageData(sourceData);
    if (!tiff.isEmpty()) SetExifOrientation(tiff, 1);
    return tiff;
}

QByteArray CollectApp1Segments(const QByteArray& jpeg) {
    const TJpegHead head = WalkJpegHead(jpeg);
    QByteArray segments;
    // A head that is truncated or damaged gives no segments at all, rather than only some of them.
    if (head.End != TJpegHeadEnd::Scan) return segments;
    for (const TJpegSegment& s : head.Segments)
        if (s.Marker == 0xE1) segments.append(jpeg.constData() + s.Offset, s.Size);
    return segments;
}

bool InsertApp1Segments(QByteArray& jpeg, const QByteArray& segments) {
    if (WholeAppSegments(segments).isEmpty()) return false;
    // After the JFIF header when the head starts with one, else right after FF D8.
    qint64 at = -1;
    const TJpegHeadEnd end = WalkJpegSegments(jpeg, [&](const TJpegSegment& first) {
        at = first.Marker == 0xE0 ? first.Offset + first.Size : 2;
        return false;
    });
    if (end == TJpegHeadEnd::Scan) at = 2; // no segment before the scan
    if (at < 0) return false;              // no JPEG, or its head is cut short or damaged
    jpeg.insert(at, segments);
    return true;
}

void MarkApp1Upright(QByteArray& segments) {
    // Each APP1 identifier includes its NUL terminator: 6 bytes for EXIF and 29 for the XMP
    // namespace.
    static const QByteArray kExif("Exif\0\0", 6);
    static const QByteArray kXmp("http://ns.adobe.com/xap/1.0/\0", 29);
    for (const TJpegSegment& s : WholeAppSegments(segments)) {
        if (s.Marker != 0xE1) continue;
        // The payload starts after the marker and the length field, 4 bytes in all, and its size
        // excludes them.
        const qsizetype data = s.Offset + 4, size = s.Size - 4;
        const QByteArrayView payload(segments.constData() + data, size);
        const qsizetype head = payload.startsWith(kExif)  ? kExif.size()
                               : payload.startsWith(kXmp) ? kXmp.size()
                                                          : 0;
        if (head == 0) continue;
        QByteArray body = segments.mid(data + head, size - head);
        const bool changed =
            head == kExif.size() ? SetExifOrientation(body, 1) : SetXmpOrientationUpright(body);
        // The body keeps its length, so the offsets of later segments in the list stay valid while
        // the loop goes on.
        if (changed) segments.replace(data + head, body.size(), body); // same length
    }
}

QByteArray OutputApp1Segments(const QByteArray& source) {
    // A JPEG source gives its own APP1 segments, both EXIF and XMP; any other source can only give
    // EXIF.
    if (source.startsWith("\xFF\xD8")) {
        QByteArray segments = CollectApp1Segments(source);
        MarkApp1Upright(segments);
        return segments;
    }
    QByteArray tiff = ExifOfImageData(source);
    if (tiff.isEmpty()) return {};
    SetExifOrientation(tiff, 1);
    // The length field counts itself, the 6-byte "Exif\0\0" and the TIFF block: a 1000-byte block
    // gives 1008, written as 03 F0.
    const qsizetype length = 2 + 6 + tiff.size();
    // A length above 65535 does not fit the 16-bit field, so the output then carries no EXIF.
    if (length > 0xFFFF) return {};
    QByteArray segment;
    segment.reserve(2 + length);
    segment += char(0xFF);
    segment += char(0xE1);
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    segment += QByteArray("Exif\0\0", 6);
    segment += tiff;
    return segment;
}
