// HEIF and AVIF through libheif: the primary picture of a collection, decoded with the
// container's own turns, mirrors and crops (irot, imir, clap) applied by the library, into
// 8-bit RGBA that becomes the QImage in place. libheif cannot be stopped halfway: a
// decode stops only before or after its one call, which the pixel budget keeps short.
#include "support/ImageCodecs.h"

#include <QColorSpace>
#include <QtEndian>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <libheif/heif.h>

namespace {

struct TContextFree {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct THandleRelease {
    void operator()(const heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct TImageRelease {
    void operator()(const heif_image* i) const { heif_image_release(i); }
};
struct TOptionsFree {
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};
struct TNclxFree {
    void operator()(heif_color_profile_nclx* n) const { heif_nclx_color_profile_free(n); }
};
using TContext = std::unique_ptr<heif_context, TContextFree>;
using THandle = std::unique_ptr<heif_image_handle, THandleRelease>;
using THeifImage = std::unique_ptr<heif_image, TImageRelease>;

void InitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); }); // kept for the life of the program
}

// Reads through a TReadAt, so that only the boxes libheif asks for are read from a file.
struct TReaderState {
    const TReadAt* Read = nullptr;
    qint64 Size = 0, Pos = 0;
};

int64_t GetPosition(void* user) {
    return static_cast<TReaderState*>(user)->Pos;
}
int ReadBytes(void* data, size_t size, void* user) {
    auto* s = static_cast<TReaderState*>(user);
    if (qint64(size) > s->Size - s->Pos) return 1;
    if ((*s->Read)(s->Pos, qint64(size), static_cast<uchar*>(data)) != qint64(size)) return 1;
    s->Pos += qint64(size);
    return 0;
}
int Seek(int64_t position, void* user) {
    auto* s = static_cast<TReaderState*>(user);
    if (position < 0 || position > s->Size) return 1;
    s->Pos = position;
    return 0;
}
heif_reader_grow_status WaitForFileSize(int64_t target, void* user) {
    return target > static_cast<TReaderState*>(user)->Size ? heif_reader_grow_status_size_beyond_eof
                                                           : heif_reader_grow_status_size_reached;
}

const heif_reader kReader = {1, GetPosition, ReadBytes, Seek, WaitForFileSize};

// The context and its primary picture; null handle when the data is no readable HEIF.
struct TPrimary {
    TContext Context;
    THandle Handle;
};

TPrimary OpenMemory(const QByteArray& data) {
    InitOnce();
    TPrimary p{TContext(heif_context_alloc()), nullptr};
    if (!p.Context) return p;
    if (heif_context_read_from_memory_without_copy(p.Context.get(), data.constData(), size_t(data.size()),
                                                   nullptr)
            .code != heif_error_Ok)
        return p;
    heif_image_handle* h = nullptr;
    if (heif_context_get_primary_image_handle(p.Context.get(), &h).code == heif_error_Ok) p.Handle.reset(h);
    return p;
}

THeadInfo HeadOf(const TPrimary& p) {
    if (!p.Handle) return {};
    const QSize size(heif_image_handle_get_width(p.Handle.get()),
                     heif_image_handle_get_height(p.Handle.get()));
    if (size.isEmpty()) return {};
    return {THeadInfo::Found, size, 0};
}

// The colour space the file describes: an ICC profile, or the code points of its colour
// description where Qt can name them (the rest is shown as sRGB, as before).
QColorSpace ColourSpaceOf(const heif_image_handle* h) {
    const size_t iccSize = heif_image_handle_get_raw_color_profile_size(h);
    if (iccSize > 0) {
        QByteArray icc(qsizetype(iccSize), Qt::Uninitialized);
        if (heif_image_handle_get_raw_color_profile(h, icc.data()).code == heif_error_Ok) {
            const QColorSpace space = QColorSpace::fromIccProfile(icc);
            if (space.isValid()) return space;
        }
    }
    heif_color_profile_nclx* raw = nullptr;
    if (heif_image_handle_get_nclx_color_profile(h, &raw).code != heif_error_Ok || !raw) return {};
    const std::unique_ptr<heif_color_profile_nclx, TNclxFree> nclx(raw);
    QColorSpace::TransferFunction transfer;
    float gamma = 0;
    switch (nclx->transfer_characteristics) {
    case heif_transfer_characteristic_IEC_61966_2_1: // sRGB
    case heif_transfer_characteristic_ITU_R_BT_709_5:
    case heif_transfer_characteristic_ITU_R_BT_601_6:
    case heif_transfer_characteristic_ITU_R_BT_2020_2_10bit:
    case heif_transfer_characteristic_ITU_R_BT_2020_2_12bit:
        transfer = QColorSpace::TransferFunction::SRgb; // shown alike on a display
        break;
    case heif_transfer_characteristic_linear:
        transfer = QColorSpace::TransferFunction::Linear;
        break;
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_M:
        transfer = QColorSpace::TransferFunction::Gamma;
        gamma = 2.2f;
        break;
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_B_G:
        transfer = QColorSpace::TransferFunction::Gamma;
        gamma = 2.8f;
        break;
    default:
        return {}; // unspecified, or high dynamic range curves Qt has no name for
    }
    if (nclx->color_primaries == heif_color_primaries_ITU_R_BT_709_5 &&
        transfer == QColorSpace::TransferFunction::SRgb)
        return QColorSpace::SRgb;
    if (nclx->color_primaries == heif_color_primaries_SMPTE_EG_432_1 &&
        transfer == QColorSpace::TransferFunction::SRgb)
        return QColorSpace::DisplayP3;
    if (nclx->color_primaries == heif_color_primaries_unspecified) return {};
    const QColorSpace space(QPointF(nclx->color_primary_white_x, nclx->color_primary_white_y),
                            QPointF(nclx->color_primary_red_x, nclx->color_primary_red_y),
                            QPointF(nclx->color_primary_green_x, nclx->color_primary_green_y),
                            QPointF(nclx->color_primary_blue_x, nclx->color_primary_blue_y), transfer, gamma);
    return space.isValid() ? space : QColorSpace();
}

void ReleaseImage(void* image) {
    heif_image_release(static_cast<heif_image*>(image));
}

} // namespace

bool IsHeifData(const QByteArray& head) {
    if (head.size() < 16 || head.mid(4, 4) != "ftyp") return false;
    const qsizetype box = qsizetype(qFromBigEndian<quint32>(head.constData()));
    if (box < 16) return false;
    const qsizetype end = std::min(box, head.size());
    auto known = [](QByteArrayView brand) {
        return brand == "heic" || brand == "heix" || brand == "mif1" || brand == "msf1" || brand == "avif" ||
               brand == "avis";
    };
    if (known(QByteArrayView(head).sliced(8, 4))) return true;
    for (qsizetype at = 16; at + 4 <= end; at += 4)
        if (known(QByteArrayView(head).sliced(at, 4))) return true;
    return false;
}

THeadInfo HeifHeadAt(const TReadAt& read, qint64 size) {
    InitOnce();
    TReaderState state{&read, size, 0};
    TContext context(heif_context_alloc());
    if (!context) return {};
    if (heif_context_read_from_reader(context.get(), &kReader, &state, nullptr).code != heif_error_Ok)
        return {};
    heif_image_handle* h = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &h).code != heif_error_Ok) return {};
    TPrimary p{std::move(context), THandle(h)};
    return HeadOf(p);
}

THeadInfo HeifHead(const QByteArray& data) {
    return HeadOf(OpenMemory(data));
}

TCodecStatus DecodeHeif(const QByteArray& data, qint64 budget, QImage& out, const TReserveFn& reserve) {
    out = QImage();
    if (DecodeCancelRequested()) return TCodecStatus::Cancelled;
    const TPrimary p = OpenMemory(data);
    const THeadInfo head = HeadOf(p);
    if (head.State != THeadInfo::Found) return TCodecStatus::Damaged;
    const qint64 pixels = qint64(head.Size.width()) * head.Size.height();
    if (pixels > budget) return TCodecStatus::Unsupported;
    // What the library holds at once: the coded planes (4:2:0, twice as large beyond 8
    // bits, an alpha plane besides) and the RGBA picture it converts them into, which we
    // keep. Its own turn of the planes happens before the conversion, within that.
    const int sample = heif_image_handle_get_luma_bits_per_pixel(p.Handle.get()) > 8 ? 2 : 1;
    const bool alpha = heif_image_handle_has_alpha_channel(p.Handle.get()) != 0;
    const qint64 planeBytes = pixels * sample * 3 / 2 + (alpha ? pixels * sample : 0);
    if (4 * pixels + planeBytes > DecodeMemoryLimit(budget)) return TCodecStatus::TooMuchMemory;
    if (reserve && !reserve(4 * pixels + planeBytes)) return TCodecStatus::Cancelled;

    const std::unique_ptr<heif_decoding_options, TOptionsFree> options(heif_decoding_options_alloc());
    options->convert_hdr_to_8bit = 1;
    options->ignore_transformations = 0;
    heif_image* raw = nullptr;
    const heif_error error = heif_decode_image(p.Handle.get(), &raw, heif_colorspace_RGB,
                                               heif_chroma_interleaved_RGBA, options.get());
    THeifImage image(raw);
    if (error.code == heif_error_Memory_allocation_error) return TCodecStatus::NoMemory;
    if (error.code != heif_error_Ok || !image) return TCodecStatus::Damaged;
    if (DecodeCancelRequested()) return TCodecStatus::Cancelled;
    const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    uchar* bits = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    // A picture larger than it declared would have slipped past the budget.
    if (!bits || w <= 0 || h <= 0 || stride < w * 4 || qint64(w) * h > budget) return TCodecStatus::Damaged;

    // RGBA bytes to QImage's 0xAARRGGBB words, in place.
    for (int y = 0; y < h; ++y) {
        uchar* px = bits + qsizetype(y) * stride;
        auto* word = reinterpret_cast<QRgb*>(px);
        for (int x = 0; x < w; ++x, px += 4)
            word[x] = qRgba(px[0], px[1], px[2], px[3]);
    }
    const QImage::Format format =
        !alpha ? QImage::Format_RGB32
               : (heif_image_is_premultiplied_alpha(image.get()) ? QImage::Format_ARGB32_Premultiplied
                                                                 : QImage::Format_ARGB32);
    heif_image* owned = image.release();
    out = QImage(bits, w, h, stride, format, ReleaseImage, owned); // the picture keeps the buffer
    if (out.isNull()) {
        heif_image_release(owned);
        return TCodecStatus::NoMemory;
    }
    const QColorSpace space = ColourSpaceOf(p.Handle.get());
    if (space.isValid()) out.setColorSpace(space);
    return TCodecStatus::Ok;
}

QByteArray HeifExif(const QByteArray& data) {
    const TPrimary p = OpenMemory(data);
    if (!p.Handle) return {};
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(p.Handle.get(), "Exif", &id, 1) < 1) return {};
    const size_t size = heif_image_handle_get_metadata_size(p.Handle.get(), id);
    if (size < 4 || size > (size_t(1) << 24)) return {};
    QByteArray block(qsizetype(size), Qt::Uninitialized);
    if (heif_image_handle_get_metadata(p.Handle.get(), id, block.data()).code != heif_error_Ok) return {};
    // Four bytes give the offset of the TIFF header after them.
    const quint32 offset = qFromBigEndian<quint32>(block.constData());
    if (offset > size - 4) return {};
    return block.mid(4 + qsizetype(offset));
}
