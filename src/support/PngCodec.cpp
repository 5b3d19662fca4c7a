// PNG: the chunk walk that tells the size and whether the file is whole, and libpng
// driven directly, row by row: Qt's reader decodes 16-bit RGB with a transparent colour
// wrongly, holds 16-bit pictures whole at 8 bytes a pixel and cannot be stopped.
#include "support/ExifOrientation.h"
#include "support/ImageCodecs.h"
#include "support/PixelBuffers.h"

#include <QColorSpace>
#include <algorithm>
#include <csetjmp>
#include <cstring>

#include <png.h>

namespace {

quint32 Be32(const uchar* p) {
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
}

const uchar kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Everything libpng may have allocated is reachable from here after a jump back; the
// data is read from here too.
struct TPngRun {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    TCodecStatus Status = TCodecStatus::Damaged;
    const uchar* Data = nullptr;
    size_t Size = 0, Pos = 0;
    QByteArray Icc;
    bool Srgb = false;
    double Gamma = 0;
    png_uint_32 ResX = 0, ResY = 0; // dots per metre, 0 when not given in metres
    QByteArray Strip;               // rows of a turned picture on their way to their place
    QImage Stored;                  // a turned interlaced picture, before it is turned
};

// Rows of a turned picture gather here (see JpegCodec.cpp), at most 16 MB of them: a PNG
// may be far wider than a JPEG.
constexpr int kStripRows = 64;
constexpr size_t kStripBytes = size_t(16) << 20;

[[noreturn]] void Stop(png_structp png, TCodecStatus status) {
    static_cast<TPngRun*>(png_get_io_ptr(png))->Status = status;
    png_longjmp(png, 1);
}

// libpng asks for the compressed data a few kilobytes at a time, so a row of a very wide
// picture can stop here too.
void ReadData(png_structp png, png_bytep out, size_t length) {
    auto* r = static_cast<TPngRun*>(png_get_io_ptr(png));
    if (DecodeCancelRequested()) Stop(png, TCodecStatus::Cancelled);
    if (length > r->Size - r->Pos) png_error(png, "cut short");
    std::memcpy(out, r->Data + r->Pos, length);
    r->Pos += length;
}

void OnError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

TCodecStatus Run(TPngRun& r, qint64 budget, int orientation, QImage& out, const TReserveFn& reserve) {
    r.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!r.Png) return TCodecStatus::NoMemory;
    r.Info = png_create_info_struct(r.Png);
    if (!r.Info) return TCodecStatus::NoMemory;
    if (setjmp(png_jmpbuf(r.Png))) {
        out = QImage();
        return r.Status;
    }
    png_set_read_fn(r.Png, &r, ReadData);
    // The pixel budget is ours; libpng's own side limit (a million) would only get in its way.
    png_set_user_limits(r.Png, 0x7fffffff, 0x7fffffff);
    png_read_info(r.Png, r.Info);
    const png_uint_32 w = png_get_image_width(r.Png, r.Info), h = png_get_image_height(r.Png, r.Info);
    if (qint64(w) * h > budget) Stop(r.Png, TCodecStatus::Unsupported);
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileLength = 0;
    if (png_get_iCCP(r.Png, r.Info, &name, &compression, &profile, &profileLength) && profile)
        r.Icc = QByteArray(reinterpret_cast<const char*>(profile), int(profileLength));
    int intent = 0;
    r.Srgb = png_get_sRGB(r.Png, r.Info, &intent) != 0;
    png_get_gAMA(r.Png, r.Info, &r.Gamma);
    png_uint_32 resX = 0, resY = 0;
    int unit = 0;
    if (png_get_pHYs(r.Png, r.Info, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER) {
        r.ResX = resX;
        r.ResY = resY;
    }

    // Every kind to 8 bits a sample, one row at a time: a 16-bit picture never exists
    // whole at 16 bits. The transparent colour of tRNS is matched at the file's own depth
    // before the scaling, so it stays exact.
    const int colorType = png_get_color_type(r.Png, r.Info);
    const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(r.Png, r.Info, PNG_INFO_tRNS);
    const bool grey = !(colorType & PNG_COLOR_MASK_COLOR);
    png_set_scale_16(r.Png); // rounds, as Qt's own 16-to-8 conversion does
    png_set_expand(r.Png);   // palette to RGB, low grey depths to 8 bits, tRNS to alpha
    QImage::Format format = QImage::Format_Grayscale8;
    if (!grey || alpha) {
        format = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
        if (grey) png_set_gray_to_rgb(r.Png);
        // Straight into QImage's 0xAARRGGBB words.
        if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            png_set_bgr(r.Png);
            if (!alpha) png_set_filler(r.Png, 0xFF, PNG_FILLER_AFTER);
        } else {
            if (alpha)
                png_set_swap_alpha(r.Png);
            else
                png_set_filler(r.Png, 0xFF, PNG_FILLER_BEFORE);
        }
    }
    const int passes = png_set_interlace_handling(r.Png);
    png_read_update_info(r.Png, r.Info);
    const size_t pixelBytes = format == QImage::Format_Grayscale8 ? 1 : 4;
    if (png_get_rowbytes(r.Png, r.Info) != size_t(w) * pixelBytes) png_longjmp(r.Png, 1);

    const QSize stored{int(w), int(h)};
    // An interlaced picture to be turned is held twice for a moment.
    const qint64 pictureBytes = qint64(w) * h * qint64(pixelBytes);
    if (reserve && !reserve(pictureBytes * (orientation != 1 && passes > 1 ? 2 : 1)))
        Stop(r.Png, TCodecStatus::Cancelled);
    if (orientation == 1 || passes > 1) {
        // An interlaced picture comes in seven passes over the rows, each filling its own
        // pixels of every row it touches: it is turned once it is whole.
        QImage& target = orientation == 1 ? out : r.Stored;
        target = NewReusableImage(int(w), int(h), format);
        if (target.isNull()) Stop(r.Png, TCodecStatus::NoMemory);
        for (int pass = 0; pass < passes; ++pass)
            for (png_uint_32 y = 0; y < h; ++y) {
                if (DecodeCancelRequested()) Stop(r.Png, TCodecStatus::Cancelled);
                png_read_row(r.Png, target.scanLine(int(y)), nullptr);
            }
    } else {
        const QSize shown = UprightSize(stored, orientation);
        out = NewReusableImage(shown.width(), shown.height(), format);
        if (out.isNull()) Stop(r.Png, TCodecStatus::NoMemory);
        const size_t rowBytes = size_t(w) * pixelBytes;
        const int stripRows =
            int(std::clamp<size_t>(std::min<size_t>(kStripBytes / rowBytes, h), 1, kStripRows));
        bool allocated = true;
        try {
            r.Strip.resize(qsizetype(rowBytes * stripRows));
        } catch (const std::bad_alloc&) {
            allocated = false;
        }
        if (!allocated) Stop(r.Png, TCodecStatus::NoMemory);
        const uchar* rows[kStripRows];
        for (int i = 0; i < stripRows; ++i)
            rows[i] = reinterpret_cast<const uchar*>(r.Strip.constData()) + i * rowBytes;
        TUprightRows upright(out, stored, orientation, int(pixelBytes));
        for (png_uint_32 top = 0; top < h; top += png_uint_32(stripRows)) {
            const int n = int(std::min<png_uint_32>(png_uint_32(stripRows), h - top));
            for (int i = 0; i < n; ++i) {
                if (DecodeCancelRequested()) Stop(r.Png, TCodecStatus::Cancelled);
                png_read_row(r.Png, const_cast<uchar*>(rows[i]), nullptr);
            }
            upright.Put(int(top), n, rows);
        }
    }
    png_read_end(r.Png, nullptr);
    return TCodecStatus::Ok;
}

} // namespace

TPngInfo WalkPng(const QByteArray& data) {
    const auto* d = reinterpret_cast<const uchar*>(data.constData());
    const qsizetype n = data.size();
    TPngInfo info;
    if (n < 8 || std::memcmp(d, kSignature, 8) != 0) return info;
    qsizetype pos = 8;
    bool seenData = false;
    for (;;) {
        if (pos + 8 > n) break; // cut inside a chunk head
        const quint32 length = Be32(d + pos);
        const char* type = reinterpret_cast<const char*>(d + pos + 4);
        if (length > 0x7fffffffu) return info; // no such chunk: the data is damaged
        const bool whole = pos + 12 + qsizetype(length) <= n;
        if (pos == 8) {
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13) return info;
            if (!whole) break;
            const QSize size(int(qMin<quint32>(Be32(d + pos + 8), 0x7fffffffu)),
                             int(qMin<quint32>(Be32(d + pos + 12), 0x7fffffffu)));
            if (size.isEmpty()) return info;
            info.Head = {THeadInfo::Found, size};
            info.BitDepth = d[pos + 16];
            info.ColorType = d[pos + 17];
        }
        if (!whole) return info; // head known, the file cut short: not Complete
        if (std::memcmp(type, "IDAT", 4) == 0) seenData = true;
        if (std::memcmp(type, "tRNS", 4) == 0 && !seenData) info.HasTrns = true;
        if (std::memcmp(type, "acTL", 4) == 0 && !seenData) info.Animated = true;
        if (std::memcmp(type, "IEND", 4) == 0) {
            info.Complete = seenData;
            return info;
        }
        pos += 12 + qsizetype(length);
    }
    if (info.Head.State != THeadInfo::Found) info.Head.State = THeadInfo::NeedMore;
    return info;
}

TCodecStatus DecodePng(const QByteArray& data, qint64 budget, QImage& out, int orientation,
                       const TReserveFn& reserve) {
    TPngRun run;
    run.Data = reinterpret_cast<const uchar*>(data.constData());
    run.Size = size_t(data.size());
    orientation = NormalOrientation(orientation);
    const TCodecStatus status = Run(run, budget, orientation, out, reserve);
    png_destroy_read_struct(&run.Png, run.Info ? &run.Info : nullptr, nullptr);
    if (status != TCodecStatus::Ok) return status;
    if (!run.Stored.isNull()) {
        out = OrientImage(run.Stored, orientation);
        run.Stored = QImage();
        if (out.isNull()) return TCodecStatus::NoMemory;
    }
    QColorSpace space;
    if (!run.Icc.isEmpty()) space = QColorSpace::fromIccProfile(run.Icc);
    if (!space.isValid() && run.Srgb) space = QColorSpace(QColorSpace::SRgb);
    if (!space.isValid() && run.Gamma > 0)
        space = QColorSpace(QColorSpace::Primaries::SRgb, float(1.0 / run.Gamma));
    if (space.isValid()) out.setColorSpace(space);
    if (run.ResX > 0 && run.ResY > 0) {
        const bool swap = OrientationSwapsSides(orientation);
        out.setDotsPerMeterX(int(std::min<png_uint_32>(swap ? run.ResY : run.ResX, 0x7fffffff)));
        out.setDotsPerMeterY(int(std::min<png_uint_32>(swap ? run.ResX : run.ResY, 0x7fffffff)));
    }
    return status;
}
