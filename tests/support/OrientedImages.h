#pragma once
// Photos stored turned or mirrored, made in code for the orientation tests: a picture
// whose four quadrants have four colours is stored as a camera would store it for each
// EXIF orientation (the stored pixels made with Qt's own turns and mirrors), and tagged
// in the way of each kind: a JPEG APP1, a PNG eXIf chunk, a TIFF directory, a WebP EXIF
// chunk, HEIF's own irot and imir boxes.
#include "testsupport/ByteBlocks.h"

#include <QBuffer>
#include <QByteArray>
#include <QColorSpace>
#include <QImage>
#include <QImageWriter>
#include <QTransform>
#include <QtEndian>
#include <libheif/heif.h>
#include <memory>
#include <string>
#include <zlib.h>

namespace oriented {

// Red top-left, green top-right, blue bottom-left, yellow bottom-right.
inline QImage Corners(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y,
                         y < h / 2 ? (x < w / 2 ? qRgb(220, 30, 30) : qRgb(30, 200, 30))
                                   : (x < w / 2 ? qRgb(30, 30, 220) : qRgb(230, 220, 30)));
    return img;
}

// The pixels a camera stores for a picture meant to be shown as `upright` under EXIF
// orientation o: shown turned clockwise (6) means stored a quarter turn anticlockwise.
inline QImage StoredFor(const QImage& upright, int o) {
    const QImage cw = upright.transformed(QTransform().rotate(90));
    QImage stored;
    switch (o) {
    case 2:
        stored = upright.mirrored(true, false);
        break;
    case 3:
        stored = upright.mirrored(true, true);
        break;
    case 4:
        stored = upright.mirrored(false, true);
        break;
    case 5:
        stored = cw.mirrored(true, false); // the falling diagonal
        break;
    case 6:
        stored = upright.transformed(QTransform().rotate(-90));
        break;
    case 7:
        stored = cw.mirrored(false, true); // the rising diagonal
        break;
    case 8:
        stored = cw;
        break;
    default:
        return upright;
    }
    stored.setColorSpace(upright.colorSpace()); // Qt's turns leave it behind
    return stored;
}

// The colour names of the four corners as seen, "TL TR / BL BR", by nearest colour.
inline std::string CornerNames(const QImage& img) {
    if (img.isNull()) return "null";
    auto name = [&](int x, int y) {
        const QRgb p = img.pixel(x, y);
        struct {
            char Name;
            QRgb Colour;
        } known[] = {{'R', qRgb(220, 30, 30)},
                     {'G', qRgb(30, 200, 30)},
                     {'B', qRgb(30, 30, 220)},
                     {'Y', qRgb(230, 220, 30)}};
        char best = '?';
        int bestDistance = 3 * 60 * 60; // farther than that: no colour of ours
        for (const auto& k : known) {
            const int dr = qRed(p) - qRed(k.Colour), dg = qGreen(p) - qGreen(k.Colour),
                      db = qBlue(p) - qBlue(k.Colour);
            if (dr * dr + dg * dg + db * db < bestDistance) {
                bestDistance = dr * dr + dg * dg + db * db;
                best = k.Name;
            }
        }
        return best;
    };
    const int w = img.width(), h = img.height();
    const int l = w / 8, r = w - 1 - w / 8, t = h / 8, b = h - 1 - h / 8;
    return std::string{name(l, t), ' ', name(r, t), ' ', '/', ' ', name(l, b), ' ', name(r, b)};
}

// An EXIF block: IFD0 with Make "Cam" and Orientation, then bytes standing in for a
// thumbnail, so that a copy byte for byte can be told apart.
inline QByteArray TiffBlock(int orientation, bool bigEndian = true) {
    auto u16 = [&](int v) { return bigEndian ? RawBytes({v >> 8, v & 0xFF}) : RawBytes({v & 0xFF, v >> 8}); };
    auto u32 = [&](int v) { return bigEndian ? u16(0) + u16(v) : u16(v) + u16(0); };
    QByteArray t = bigEndian ? QByteArray("MM\0*", 4) : QByteArray("II*\0", 4);
    t += u32(8) + u16(2);
    t += u16(0x010F) + u16(2) + u32(4) + QByteArray("Cam", 4);
    t += u16(0x0112) + u16(3) + u32(1) + u16(orientation) + u16(0);
    t += u32(0);
    t += QByteArray("thumbnail\xFF\xD8", 11);
    return t;
}

inline QByteArray ExifApp1(const QByteArray& tiff) {
    return JpegSegment(0xE1, QByteArray("Exif\0\0", 6) + tiff);
}

inline QByteArray Encode(const QImage& img, const char* format, int quality = 95) {
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    QImageWriter w(&b, format);
    w.setQuality(quality);
    w.write(img);
    return out;
}

// Segments inserted after the JFIF APP0 of Qt's JPEG.
inline QByteArray JpegWithSegments(const QImage& stored, const QByteArray& segments, int quality = 95) {
    QByteArray jpeg = Encode(stored, "JPEG", quality);
    jpeg.insert(4 + ((uchar(jpeg[4]) << 8) | uchar(jpeg[5])), segments);
    return jpeg;
}

inline QByteArray Jpeg(const QImage& upright, int o, int quality = 95) {
    return JpegWithSegments(StoredFor(upright, o), ExifApp1(TiffBlock(o)), quality);
}

// eXIf right after IHDR.
inline QByteArray Png(const QImage& upright, int o) {
    QByteArray png = Encode(StoredFor(upright, o), "PNG");
    png.insert(8 + 25, PngChunk("eXIf", TiffBlock(o, false)));
    return png;
}

// Qt writes the Orientation tag of a TIFF from its transformation.
inline QByteArray Tiff(const QImage& upright, int o) {
    static const QImageIOHandler::Transformations kQt[] = {
        QImageIOHandler::TransformationNone,     QImageIOHandler::TransformationNone,
        QImageIOHandler::TransformationMirror,   QImageIOHandler::TransformationRotate180,
        QImageIOHandler::TransformationFlip,     QImageIOHandler::TransformationFlipAndRotate90,
        QImageIOHandler::TransformationRotate90, QImageIOHandler::TransformationMirrorAndRotate90,
        QImageIOHandler::TransformationRotate270};
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    QImageWriter w(&b, "tiff");
    w.setTransformation(kQt[o]);
    w.write(StoredFor(upright, o));
    return out;
}

// A camera's TIFF, made by hand (Qt writes no EXIF directory): 2x2 RGB pixels, Make
// "Cam", the Orientation, and an EXIF directory with the date taken. Little-endian.
inline QByteArray CameraTiff(int o) {
    auto u16 = [](int v) { return RawBytes({v & 0xFF, (v >> 8) & 0xFF}); };
    auto u32 = [&](quint32 v) { return u16(int(v & 0xFFFF)) + u16(int(v >> 16)); };
    auto entry = [&](int tag, int type, int count, const QByteArray& value) {
        return u16(tag) + u16(type) + u32(quint32(count)) + value.leftJustified(4, '\0');
    };
    // Layout: header 8, IFD0 at 8 (13 entries: 2 + 13*12 + 4 = 162) -> 170, bits 170 (6),
    // pixels 176 (12), EXIF IFD 188 (1 entry: 18), date 206 (20).
    QByteArray t("II*\0", 4);
    t += u32(8) + u16(13);
    t += entry(0x0100, 3, 1, u16(2));
    t += entry(0x0101, 3, 1, u16(2));
    t += entry(0x0102, 3, 3, u32(170));
    t += entry(0x0103, 3, 1, u16(1));
    t += entry(0x0106, 3, 1, u16(2));
    t += entry(0x010F, 2, 4, QByteArray("Cam", 4));
    t += entry(0x0111, 4, 1, u32(176));
    t += entry(0x0112, 3, 1, u16(o));
    t += entry(0x0115, 3, 1, u16(3));
    t += entry(0x0116, 3, 1, u16(2));
    t += entry(0x0117, 4, 1, u32(12));
    t += entry(0x011C, 3, 1, u16(1));
    t += entry(0x8769, 4, 1, u32(188));
    t += u32(0);
    t += u16(8) + u16(8) + u16(8);
    t += RawBytes({220, 30, 30, 30, 200, 30, 30, 30, 220, 230, 220, 30});
    t += u16(1) + entry(0x9003, 2, 20, u32(206)) + u32(0);
    t += QByteArray("2024:01:02 03:04:05", 20);
    return t;
}

inline QByteArray RiffChunk(const char* type, const QByteArray& data) {
    QByteArray c(type, 4);
    QByteArray size(4, 0);
    qToLittleEndian<quint32>(quint32(data.size()), size.data());
    c += size + data;
    if (data.size() & 1) c += '\0';
    return c;
}

// Qt's lossless WebP, rewrapped in the extended form with an EXIF chunk after the image.
inline QByteArray Webp(const QImage& upright, int o, const QByteArray& tiff = {}) {
    const QImage stored = StoredFor(upright, o);
    const QByteArray simple = Encode(stored, "WEBP", 100);
    // The image chunk (VP8 or VP8L), or what follows the VP8X head when Qt wrote one
    // (with an ICC profile).
    const bool extended = simple.mid(12, 4) == "VP8X";
    const QByteArray image = simple.mid(extended ? 30 : 12);
    QByteArray vp8x = extended ? simple.mid(20, 10) : QByteArray(10, 0);
    vp8x[0] = char(vp8x[0] | 0x08); // EXIF present
    auto put24 = [&](int at, int v) {
        vp8x[at] = char(v & 0xFF);
        vp8x[at + 1] = char((v >> 8) & 0xFF);
        vp8x[at + 2] = char((v >> 16) & 0xFF);
    };
    put24(4, stored.width() - 1);
    put24(7, stored.height() - 1);
    const QByteArray body = QByteArray("WEBP") + RiffChunk("VP8X", vp8x) + image +
                            RiffChunk("EXIF", tiff.isEmpty() ? TiffBlock(o) : tiff);
    QByteArray size(4, 0);
    qToLittleEndian<quint32>(quint32(body.size()), size.data());
    return QByteArray("RIFF") + size + body;
}

struct TCtxFree {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct TEncoderFree {
    void operator()(heif_encoder* e) const { heif_encoder_release(e); }
};
struct TImgFree {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct THandleFree {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct TOptsFree {
    void operator()(heif_encoding_options* o) const { heif_encoding_options_free(o); }
};

inline bool CanEncode(heif_compression_format format) {
    return heif_have_encoder_for_format(format) != 0;
}

// A HEIC (HEVC) or AVIF (AV1) file whose container turns `upright`'s stored pixels with
// irot/imir boxes, with an EXIF item saying `exifOrientation` (0: none) and an ICC
// profile when given. Empty when
// libheif has no encoder for the kind here.
inline QByteArray Heif(const QImage& upright, int o, heif_compression_format format = heif_compression_HEVC,
                       int exifOrientation = 0, const QByteArray& icc = {}) {
    if (!CanEncode(format)) return {};
    const QImage stored = StoredFor(upright, o).convertToFormat(QImage::Format_RGB888);
    std::unique_ptr<heif_context, TCtxFree> ctx(heif_context_alloc());
    heif_encoder* rawEncoder = nullptr;
    if (heif_context_get_encoder_for_format(ctx.get(), format, &rawEncoder).code != heif_error_Ok) return {};
    std::unique_ptr<heif_encoder, TEncoderFree> encoder(rawEncoder);
    heif_encoder_set_lossy_quality(encoder.get(), 90);
    heif_image* rawImage = nullptr;
    heif_image_create(stored.width(), stored.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                      &rawImage);
    std::unique_ptr<heif_image, TImgFree> image(rawImage);
    heif_image_add_plane(image.get(), heif_channel_interleaved, stored.width(), stored.height(), 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    for (int y = 0; y < stored.height(); ++y)
        memcpy(plane + y * stride, stored.constScanLine(y), size_t(stored.width()) * 3);
    if (!icc.isEmpty())
        heif_image_set_raw_color_profile(image.get(), "prof", icc.constData(), size_t(icc.size()));
    std::unique_ptr<heif_encoding_options, TOptsFree> options(heif_encoding_options_alloc());
    options->image_orientation = heif_orientation(o);
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_encode_image(ctx.get(), image.get(), encoder.get(), options.get(), &rawHandle).code !=
        heif_error_Ok)
        return {};
    std::unique_ptr<heif_image_handle, THandleFree> handle(rawHandle);
    if (exifOrientation) {
        const QByteArray exif = QByteArray("Exif\0\0", 6) + TiffBlock(exifOrientation);
        heif_context_add_exif_metadata(ctx.get(), handle.get(), exif.constData(), int(exif.size()));
    }
    QByteArray out;
    heif_writer writer{1, [](heif_context*, const void* data, size_t size, void* user) {
                           static_cast<QByteArray*>(user)->append(static_cast<const char*>(data),
                                                                  qsizetype(size));
                           return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
                       }};
    if (heif_context_write(ctx.get(), &writer, &out).code != heif_error_Ok) return {};
    return out;
}

} // namespace oriented
