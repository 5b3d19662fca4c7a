// PNG: the chunk walk that tells the size and whether the file is whole, and libpng
// driven directly for the kind Qt's reader decodes wrongly.
#include "support/ImageCodecs.h"

#include <QColorSpace>
#include <csetjmp>
#include <cstring>
#include <vector>

#include <png.h>

namespace {

quint32 Be32(const uchar* p) {
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
}

const uchar kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct TPngSource {
    const uchar* Data;
    size_t Size, Pos;
};

void ReadData(png_structp png, png_bytep out, size_t length) {
    auto* src = static_cast<TPngSource*>(png_get_io_ptr(png));
    if (length > src->Size - src->Pos) png_error(png, "cut short");
    std::memcpy(out, src->Data + src->Pos, length);
    src->Pos += length;
}

void OnError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

// Everything libpng may have allocated is reachable from here after a jump back.
struct TPngRun {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    TCodecStatus Status = TCodecStatus::Damaged;
    QByteArray Icc;
    bool Srgb = false;
    double Gamma = 0;
};

TCodecStatus Run(TPngRun& r, TPngSource& src, std::vector<png_bytep>& rows, qint64 budget, QImage& out) {
    r.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!r.Png) return TCodecStatus::NoMemory;
    r.Info = png_create_info_struct(r.Png);
    if (!r.Info) return TCodecStatus::NoMemory;
    if (setjmp(png_jmpbuf(r.Png))) {
        out = QImage();
        return r.Status;
    }
    png_set_read_fn(r.Png, &src, ReadData);
    // The pixel budget is ours; libpng's own side limit (a million) would only get in its way.
    png_set_user_limits(r.Png, 0x7fffffff, 0x7fffffff);
    png_read_info(r.Png, r.Info);
    const png_uint_32 w = png_get_image_width(r.Png, r.Info), h = png_get_image_height(r.Png, r.Info);
    if (qint64(w) * h > budget) {
        r.Status = TCodecStatus::Unsupported;
        png_longjmp(r.Png, 1);
    }
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileLength = 0;
    if (png_get_iCCP(r.Png, r.Info, &name, &compression, &profile, &profileLength) && profile)
        r.Icc = QByteArray(reinterpret_cast<const char*>(profile), int(profileLength));
    int intent = 0;
    r.Srgb = png_get_sRGB(r.Png, r.Info, &intent) != 0;
    png_get_gAMA(r.Png, r.Info, &r.Gamma);

    png_set_expand(r.Png);      // palette and low grey depths to 8 bits, tRNS to alpha
    png_set_gray_to_rgb(r.Png); // grey to RGB
    png_set_add_alpha(r.Png, 0xFFFF, PNG_FILLER_AFTER); // RGB without alpha gets an opaque one
    if (png_get_bit_depth(r.Png, r.Info) < 16) png_set_expand_16(r.Png);
    if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) png_set_swap(r.Png); // PNG stores 16-bit big-endian
    png_set_interlace_handling(r.Png);
    png_read_update_info(r.Png, r.Info);
    if (png_get_rowbytes(r.Png, r.Info) != size_t(w) * 8) png_longjmp(r.Png, 1);

    out = QImage(int(w), int(h), QImage::Format_RGBA64);
    if (out.isNull()) {
        r.Status = TCodecStatus::NoMemory;
        png_longjmp(r.Png, 1);
    }
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = out.scanLine(int(y));
    png_read_image(r.Png, rows.data());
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
        if (std::memcmp(type, "IEND", 4) == 0) {
            info.Complete = seenData;
            return info;
        }
        pos += 12 + qsizetype(length);
    }
    if (info.Head.State != THeadInfo::Found) info.Head.State = THeadInfo::NeedMore;
    return info;
}

bool PngNeedsOwnDecoder(const TPngInfo& info) {
    return info.BitDepth == 16 && info.ColorType == 2 && info.HasTrns;
}

TCodecStatus DecodePngRgba64(const QByteArray& data, qint64 budget, QImage& out) {
    TPngSource src{reinterpret_cast<const uchar*>(data.constData()), size_t(data.size()), 0};
    std::vector<png_bytep> rows;
    TPngRun run;
    const TCodecStatus status = Run(run, src, rows, budget, out);
    png_destroy_read_struct(&run.Png, run.Info ? &run.Info : nullptr, nullptr);
    if (status != TCodecStatus::Ok) return status;
    QColorSpace space;
    if (!run.Icc.isEmpty()) space = QColorSpace::fromIccProfile(run.Icc);
    if (!space.isValid() && run.Srgb) space = QColorSpace(QColorSpace::SRgb);
    if (!space.isValid() && run.Gamma > 0)
        space = QColorSpace(QColorSpace::Primaries::SRgb, float(1.0 / run.Gamma));
    if (space.isValid()) out.setColorSpace(space);
    return status;
}
