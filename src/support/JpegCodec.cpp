// JPEG through libjpeg-turbo, with an error manager of our own: errors jump back here
// instead of ending the process, and warnings about cut or corrupt scan data are counted
// per call (Qt only prints them and hands back a half-grey picture).
#include "support/ImageCodecs.h"
#include "support/PixelBuffers.h"

#include <QColorSpace>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

// clang-format off
#include <jpeglib.h> // before jerror.h: its list depends on the library's settings
#include <jerror.h>
// clang-format on

namespace {

quint16 Be16(const uchar* p) {
    return quint16((p[0] << 8) | p[1]);
}

bool IsFrameMarker(uchar m) {
    // SOF0..SOF15 less DHT (C4), JPG (C8) and DAC (CC).
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

struct TJpegErrors {
    jpeg_error_mgr Pub; // first: libjpeg hands back a pointer to it
    std::jmp_buf Jump;
    TCodecStatus Status;
};

void ErrorExit(j_common_ptr c) {
    auto* e = reinterpret_cast<TJpegErrors*>(c->err);
    if (e->Pub.msg_code == JERR_OUT_OF_MEMORY) e->Status = TCodecStatus::NoMemory;
    std::longjmp(e->Jump, 1);
}

// Warnings that mean the picture is not all there. Harmless ones (extra bytes between
// markers, an unknown JFIF revision) leave the pixels whole and are let through.
void EmitMessage(j_common_ptr c, int level) {
    if (level >= 0) return; // trace messages
    auto* e = reinterpret_cast<TJpegErrors*>(c->err);
    switch (e->Pub.msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
#if JPEG_LIB_VERSION >= 70 || defined(D_ARITH_CODING_SUPPORTED)
    case JWRN_ARITH_BAD_CODE:
#endif
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
        e->Status = TCodecStatus::Damaged;
        std::longjmp(e->Jump, 1);
    default:
        break;
    }
}

void OutputMessage(j_common_ptr) {}

// Everything that may hold a libjpeg allocation lives in the caller's frame, so the jump
// back skips no destructor; this function holds plain data only.
struct TJpegRun {
    jpeg_decompress_struct Info;
    TJpegErrors Errors;
    JOCTET* Icc = nullptr;
    unsigned int IccLength = 0;
};

TCodecStatus Run(TJpegRun& r, const QByteArray& data, const QSize& atLeast, qint64 budget, QImage& out) {
    r.Info.err = jpeg_std_error(&r.Errors.Pub);
    r.Errors.Pub.error_exit = ErrorExit;
    r.Errors.Pub.emit_message = EmitMessage;
    r.Errors.Pub.output_message = OutputMessage;
    r.Errors.Status = TCodecStatus::Damaged;
    if (setjmp(r.Errors.Jump)) {
        jpeg_destroy_decompress(&r.Info);
        out = QImage();
        return r.Errors.Status;
    }
    jpeg_create_decompress(&r.Info);
    jpeg_mem_src(&r.Info, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_save_markers(&r.Info, JPEG_APP0 + 2, 0xFFFF); // ICC profile
    if (jpeg_read_header(&r.Info, TRUE) != JPEG_HEADER_OK) std::longjmp(r.Errors.Jump, 1);
    const qint64 w = r.Info.image_width, h = r.Info.image_height;
    if (w <= 0 || h <= 0) std::longjmp(r.Errors.Jump, 1);
    if (w * h > budget) {
        r.Errors.Status = TCodecStatus::Unsupported;
        std::longjmp(r.Errors.Jump, 1);
    }
    jpeg_read_icc_profile(&r.Info, &r.Icc, &r.IccLength);

    // Reduced-scale decoding: M/8 with the smallest M that still covers the wanted size.
    if (!atLeast.isEmpty()) {
        const double f = std::min(double(w) / atLeast.width(), double(h) / atLeast.height());
        int m = f > 0 ? int(std::ceil(8 / f)) : 8;
        r.Info.scale_num = unsigned(std::clamp(m, 1, 8));
        r.Info.scale_denom = 8;
    }
    QImage::Format format = QImage::Format_RGB32;
    switch (r.Info.jpeg_color_space) {
    case JCS_GRAYSCALE:
        r.Info.out_color_space = JCS_GRAYSCALE;
        format = QImage::Format_Grayscale8;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        r.Info.out_color_space = JCS_CMYK;
        break;
    default:
        // Straight into QImage's 0xAARRGGBB words: no conversion pass afterwards.
        r.Info.out_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB;
        break;
    }
    jpeg_start_decompress(&r.Info);
    out = NewReusableImage(int(r.Info.output_width), int(r.Info.output_height), format);
    if (out.isNull()) {
        r.Errors.Status = TCodecStatus::NoMemory;
        std::longjmp(r.Errors.Jump, 1);
    }
    const bool cmyk = r.Info.out_color_space == JCS_CMYK;
    JSAMPARRAY cmykRow = cmyk ? (*r.Info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&r.Info),
                                                            JPOOL_IMAGE, r.Info.output_width * 4, 1)
                              : nullptr;
    while (r.Info.output_scanline < r.Info.output_height) {
        const int y = int(r.Info.output_scanline);
        if (!cmyk) {
            JSAMPROW rows[16];
            const int n = std::min<int>(16, int(r.Info.output_height) - y);
            for (int i = 0; i < n; ++i)
                rows[i] = out.scanLine(y + i);
            jpeg_read_scanlines(&r.Info, rows, JDIMENSION(n));
            continue;
        }
        jpeg_read_scanlines(&r.Info, cmykRow, 1);
        // Adobe writes CMYK inverted; each channel times K gives the RGB value.
        const uchar* in = cmykRow[0];
        auto* px = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (JDIMENSION x = 0; x < r.Info.output_width; ++x, in += 4)
            px[x] = qRgb(in[3] * in[0] / 255, in[3] * in[1] / 255, in[3] * in[2] / 255);
    }
    jpeg_finish_decompress(&r.Info); // reads on to EOI: a file cut after the scan shows here
    jpeg_destroy_decompress(&r.Info);
    return TCodecStatus::Ok;
}

} // namespace

THeadInfo JpegHead(const QByteArray& data) {
    const auto* d = reinterpret_cast<const uchar*>(data.constData());
    const qsizetype n = data.size();
    THeadInfo info;
    if (n < 2 || d[0] != 0xFF || d[1] != 0xD8) return info;
    qsizetype pos = 2;
    for (;;) {
        if (pos >= n) return {THeadInfo::NeedMore, {}};
        if (d[pos] != 0xFF) return info;
        while (pos < n && d[pos] == 0xFF)
            ++pos; // fill bytes
        if (pos >= n) return {THeadInfo::NeedMore, {}};
        const uchar marker = d[pos++];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue; // no length
        if (marker == 0xD9 || marker == 0xDA) return info;                  // no frame before
        if (pos + 2 > n) return {THeadInfo::NeedMore, {}};
        const int length = Be16(d + pos);
        if (length < 2) return info;
        if (IsFrameMarker(marker)) {
            if (pos + 7 > n) return {THeadInfo::NeedMore, {}};
            const QSize size(Be16(d + pos + 5), Be16(d + pos + 3));
            if (size.isEmpty()) return info; // a height given later (DNL) is not supported
            return {THeadInfo::Found, size};
        }
        pos += length;
    }
}

TCodecStatus DecodeJpeg(const QByteArray& data, const QSize& atLeast, qint64 budget, QImage& out) {
    TJpegRun run;
    const TCodecStatus status = Run(run, data, atLeast, budget, out);
    if (status == TCodecStatus::Ok && run.Icc) {
        const QColorSpace space = QColorSpace::fromIccProfile(
            QByteArray(reinterpret_cast<const char*>(run.Icc), int(run.IccLength)));
        if (space.isValid()) out.setColorSpace(space);
    }
    std::free(run.Icc);
    return status;
}
