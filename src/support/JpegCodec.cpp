// JPEG through libjpeg-turbo, with an error manager of our own: errors jump back here
// instead of ending the process, and warnings about cut or corrupt scan data are counted
// per call (Qt only prints them and hands back a half-grey picture). A progress monitor
// counts the scans and lets a decode stop when asked.
#include "support/ExifOrientation.h"
#include "support/ImageCodecs.h"
#include "support/JpegSegments.h"
#include "support/PixelBuffers.h"

#include <QColorSpace>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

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

// The frame size from the first frame header; NeedMore where the data ends first.
THeadInfo WalkJpeg(const TReadAt& read) {
    THeadInfo info; // Bad unless a frame header says otherwise
    const TJpegHeadEnd end = WalkJpegSegments(read, [&](const TJpegSegment& s) {
        if (!IsFrameMarker(s.Marker)) return true;
        // Length, precision, height, width, components.
        uchar head[8];
        if (read(s.Offset + 2, 8, head) < 8) {
            info.State = THeadInfo::NeedMore;
            return false;
        }
        const QSize size(Be16(head + 5), Be16(head + 3));
        // A height given later (DNL) is not supported.
        if (!size.isEmpty()) info = {THeadInfo::Found, size, head[7]};
        return false;
    });
    if (end == TJpegHeadEnd::Truncated) info.State = THeadInfo::NeedMore;
    return info; // a scan or an end of image before any frame is no picture
}

struct TJpegErrors {
    jpeg_error_mgr Pub; // first: libjpeg hands back a pointer to it
    std::jmp_buf Jump;
    TCodecStatus Status;
};

[[noreturn]] void Stop(j_common_ptr c, TCodecStatus status) {
    auto* e = reinterpret_cast<TJpegErrors*>(c->err);
    e->Status = status;
    std::longjmp(e->Jump, 1);
}

void ErrorExit(j_common_ptr c) {
    auto* e = reinterpret_cast<TJpegErrors*>(c->err);
    if (e->Pub.msg_code == JERR_OUT_OF_MEMORY) e->Status = TCodecStatus::NoMemory;
    // Only reached past our own estimate: the library's allowance (max_memory_to_use) ran out.
    if (e->Pub.msg_code == JERR_NO_BACKING_STORE) e->Status = TCodecStatus::TooMuchMemory;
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

// Called by the library between two rows of blocks, while it reads scans and while it
// hands out rows: the place to count scans and to stop when asked. A progressive file
// repeating one scan thousands of times would otherwise keep a worker busy for minutes.
void Progress(j_common_ptr c) {
    const auto* d = reinterpret_cast<j_decompress_ptr>(c);
    if (d->input_scan_number > JpegScanLimit(qint64(d->image_width) * d->image_height))
        Stop(c, TCodecStatus::TooManyScans);
    if (DecodeCancelRequested()) Stop(c, TCodecStatus::Cancelled);
}

// What the library keeps of the whole picture: every coefficient when the picture comes
// in more than one scan (progressive, or components in scans of their own), else a few
// rows of blocks (counted in the fixed amount).
qint64 CoefficientBytes(const jpeg_decompress_struct& d) {
    if (!d.progressive_mode && d.comps_in_scan >= d.num_components) return 0;
    qint64 bytes = 0;
    for (int i = 0; i < d.num_components; ++i) {
        const jpeg_component_info& c = d.comp_info[i];
        const qint64 w =
            (qint64(c.width_in_blocks) + c.h_samp_factor - 1) / c.h_samp_factor * c.h_samp_factor;
        const qint64 h =
            (qint64(c.height_in_blocks) + c.v_samp_factor - 1) / c.v_samp_factor * c.v_samp_factor;
        bytes += w * h * qint64(sizeof(JBLOCK));
    }
    return bytes;
}

// Everything that may hold a libjpeg allocation lives in the caller's frame, so the jump
// back skips no destructor; this function holds plain data only.
struct TJpegRun {
    jpeg_decompress_struct Info;
    TJpegErrors Errors;
    jpeg_progress_mgr ProgressMgr;
    JOCTET* Icc = nullptr;
    unsigned int IccLength = 0;
};

// Rows of a turned picture gather here until a strip is full: a quarter turn then writes
// several whole cache lines of each upright row at once. (64 rows of the widest JPEG,
// 65535 pixels, are 16 MB: within a decode's fixed amount.)
constexpr int kStripRows = 64;

TCodecStatus Run(TJpegRun& r, const QByteArray& data, const QSize& atLeast, qint64 budget, int orientation,
                 QImage& out, const TReserveFn& reserve) {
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
    r.ProgressMgr = {};
    r.ProgressMgr.progress_monitor = Progress;
    r.Info.progress = &r.ProgressMgr;
    jpeg_mem_src(&r.Info, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_save_markers(&r.Info, JPEG_APP0 + 2, 0xFFFF); // ICC profile
    if (jpeg_read_header(&r.Info, TRUE) != JPEG_HEADER_OK) std::longjmp(r.Errors.Jump, 1);
    const qint64 w = r.Info.image_width, h = r.Info.image_height;
    if (w <= 0 || h <= 0) std::longjmp(r.Errors.Jump, 1);
    if (w * h > budget) Stop(reinterpret_cast<j_common_ptr>(&r.Info), TCodecStatus::Unsupported);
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
    // The picture we fill plus what the library keeps, checked before either is allocated.
    jpeg_calc_output_dimensions(&r.Info);
    const qint64 outBytes =
        qint64(r.Info.output_width) * r.Info.output_height * (format == QImage::Format_RGB32 ? 4 : 1);
    const qint64 limit = DecodeMemoryLimit(budget);
    if (outBytes + CoefficientBytes(r.Info) > limit)
        Stop(reinterpret_cast<j_common_ptr>(&r.Info), TCodecStatus::TooMuchMemory);
    r.Info.mem->max_memory_to_use =
        long(std::min<qint64>(limit - outBytes, std::numeric_limits<long>::max()));
    if (reserve && !reserve(outBytes + CoefficientBytes(r.Info)))
        Stop(reinterpret_cast<j_common_ptr>(&r.Info), TCodecStatus::Cancelled);

    jpeg_start_decompress(&r.Info); // a progressive file is read whole here, scan by scan
    const QSize stored(int(r.Info.output_width), int(r.Info.output_height));
    const bool turned = orientation != 1;
    const QSize shown = UprightSize(stored, orientation);
    out = NewReusableImage(shown.width(), shown.height(), format);
    if (out.isNull()) Stop(reinterpret_cast<j_common_ptr>(&r.Info), TCodecStatus::NoMemory);
    const int pixelBytes = format == QImage::Format_RGB32 ? 4 : 1;
    const bool cmyk = r.Info.out_color_space == JCS_CMYK;
    JSAMPARRAY cmykRow = cmyk ? (*r.Info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&r.Info),
                                                            JPOOL_IMAGE, r.Info.output_width * 4, 1)
                              : nullptr;
    // A turned picture is decoded into a strip and placed from there; an upright one
    // straight into its rows.
    JSAMPARRAY strip = turned
                           ? (*r.Info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&r.Info), JPOOL_IMAGE,
                                                         r.Info.output_width * pixelBytes, kStripRows)
                           : nullptr;
    TUprightRows upright(out, stored, orientation, pixelBytes);
    int stripTop = 0, stripRows = 0;
    while (r.Info.output_scanline < r.Info.output_height) {
        const int y = int(r.Info.output_scanline);
        if (!cmyk) {
            JSAMPROW rows[kStripRows];
            const int n = std::min<int>(kStripRows - stripRows, stored.height() - y);
            for (int i = 0; i < n; ++i)
                rows[i] = turned ? strip[stripRows + i] : out.scanLine(y + i);
            const int got = int(jpeg_read_scanlines(&r.Info, rows, JDIMENSION(n)));
            if (turned) stripRows += got;
        } else {
            jpeg_read_scanlines(&r.Info, cmykRow, 1);
            // Adobe writes CMYK inverted; each channel times K gives the RGB value.
            const uchar* in = cmykRow[0];
            auto* px = reinterpret_cast<QRgb*>(turned ? strip[stripRows++] : out.scanLine(y));
            for (JDIMENSION x = 0; x < r.Info.output_width; ++x, in += 4)
                px[x] = qRgb(in[3] * in[0] / 255, in[3] * in[1] / 255, in[3] * in[2] / 255);
        }
        if (turned && (stripRows == kStripRows || r.Info.output_scanline == r.Info.output_height)) {
            upright.Put(stripTop, stripRows, strip);
            stripTop += stripRows;
            stripRows = 0;
        }
    }
    // Reads on to EOI: a file cut after the scan shows here.
    jpeg_finish_decompress(&r.Info);
    jpeg_destroy_decompress(&r.Info);
    return TCodecStatus::Ok;
}

} // namespace

THeadInfo JpegHead(const QByteArray& data) {
    return WalkJpeg([&](qint64 pos, qint64 length, uchar* out) -> qint64 {
        const qint64 n = std::clamp<qint64>(data.size() - pos, 0, length);
        if (n > 0) std::memcpy(out, data.constData() + pos, size_t(n));
        return n;
    });
}

THeadInfo JpegHeadAt(const TReadAt& read) {
    THeadInfo info = WalkJpeg(read);
    if (info.State == THeadInfo::NeedMore) info.State = THeadInfo::Bad; // the file ends there
    return info;
}

TCodecStatus DecodeJpeg(const QByteArray& data, const QSize& atLeast, qint64 budget, QImage& out,
                        int orientation, const TReserveFn& reserve) {
    TJpegRun run;
    const TCodecStatus status = Run(run, data, atLeast, budget, NormalOrientation(orientation), out, reserve);
    if (status == TCodecStatus::Ok && run.Icc) {
        const QColorSpace space = QColorSpace::fromIccProfile(
            QByteArray(reinterpret_cast<const char*>(run.Icc), int(run.IccLength)));
        if (space.isValid()) out.setColorSpace(space);
    }
    std::free(run.Icc);
    return status;
}
