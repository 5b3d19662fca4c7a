/*
 * Encodes a QImage as WebP with libwebp. Quality 100 selects lossless and any lower value selects
 * lossy. When EXIF or ICC bytes are given, the bitstream is rebuilt through a mux that adds those
 * chunks. Small RAII wrappers free the picture, the memory writer, the mux and the assembled data
 * on every throw path. Encoder and mux error codes are turned into message texts and thrown as
 * TRenderError. A stop request ends the encode through the progress hook and is reported with the
 * cancellation reason.
 */
#include "output/WebpWriter.h"
#include "render/DrawSurface.h"
#include "support/ImageDecode.h"
#include <QSysInfo>
#include <algorithm>
#include <memory>
#include <webp/encode.h>
#include <webp/mux.h>

namespace {

[[noreturn]] void Fail(const QString& reason) {
    throw TRenderError(QStringLiteral("无法编码为WEBP格式：%1").arg(reason));
}

class TWebpPicture {
  public:
    TWebpPicture() {
        // WebPPictureInit checks the ABI version, so it fails when the header and the linked
        // library disagree.
        if (!WebPPictureInit(&FPicture)) Fail(QStringLiteral("编码库版本不符"));
    }
    ~TWebpPicture() { WebPPictureFree(&FPicture); }
    TWebpPicture(const TWebpPicture&) = delete;
    TWebpPicture& operator=(const TWebpPicture&) = delete;
    WebPPicture* operator->() { return &FPicture; }
    WebPPicture* get() { return &FPicture; }

  private:
    WebPPicture FPicture;
};

class TWebpMemory {
  public:
    TWebpMemory() { WebPMemoryWriterInit(&FWriter); }
    ~TWebpMemory() { WebPMemoryWriterClear(&FWriter); }
    TWebpMemory(const TWebpMemory&) = delete;
    TWebpMemory& operator=(const TWebpMemory&) = delete;
    WebPMemoryWriter* get() { return &FWriter; }

  private:
    WebPMemoryWriter FWriter;
};

struct TWebpDataClear {
    void operator()(WebPData* d) const { WebPDataClear(d); }
};

using TMux = std::unique_ptr<WebPMux, decltype(&WebPMuxDelete)>;

// A stop asked for while a large picture is encoded ends the encode (the run is over).
int StopRequested(int, const WebPPicture*) {
    // A zero return from the progress hook makes WebPEncode stop with VP8_ENC_ERROR_USER_ABORT.
    return DecodeCancelRequested() ? 0 : 1;
}

QString EncodeErrorText(WebPEncodingError code) {
    switch (code) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY:
        return QStringLiteral("内存不足");
    case VP8_ENC_ERROR_PARTITION0_OVERFLOW:
    case VP8_ENC_ERROR_PARTITION_OVERFLOW:
        return QStringLiteral("图片内容过多，请降低压缩品质后重试");
    case VP8_ENC_ERROR_FILE_TOO_BIG:
        return QStringLiteral("文件超过WEBP格式的4GB上限");
    case VP8_ENC_ERROR_USER_ABORT:
        return CancelledImageReason();
    default:
        return QStringLiteral("编码器错误 %1").arg(int(code));
    }
}

QString MuxErrorText(WebPMuxError code) {
    return code == WEBP_MUX_MEMORY_ERROR ? QStringLiteral("内存不足")
                                         : QStringLiteral("无法写入元数据（错误 %1）").arg(int(code));
}

// The encoded picture with the EXIF and ICC chunks added (the container gains its
// extended header for them).
QByteArray WithChunks(const WebPMemoryWriter& bitstream, const QByteArray& exif, const QByteArray& icc) {
    TMux mux(WebPMuxNew(), &WebPMuxDelete);
    if (!mux) Fail(QStringLiteral("内存不足"));
    const WebPData image{bitstream.mem, bitstream.size};
    // With copy_data 0 the mux points into the writer's memory and copies nothing. The caller's
    // TWebpMemory outlives the mux.
    WebPMuxError e = WebPMuxSetImage(mux.get(), &image, 0);
    const auto chunk = [&](const char* fourcc, const QByteArray& bytes) {
        // After the first error, later chunks are skipped and e keeps that error. An empty array
        // adds no chunk.
        if (e != WEBP_MUX_OK || bytes.isEmpty()) return;
        const WebPData data{reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())};
        e = WebPMuxSetChunk(mux.get(), fourcc, &data, 0);
    };
    chunk("ICCP", icc);
    chunk("EXIF", exif);
    WebPData out;
    WebPDataInit(&out);
    if (e == WEBP_MUX_OK) e = WebPMuxAssemble(mux.get(), &out);
    // Ownership is taken after assembly so the output is freed on success and on failure alike.
    // WebPDataInit left it empty, so clearing still works when assembly was skipped.
    const std::unique_ptr<WebPData, TWebpDataClear> owned(&out);
    if (e != WEBP_MUX_OK) Fail(MuxErrorText(e));
    // The bytes are copied before owned frees the assembled data on return.
    return QByteArray(reinterpret_cast<const char*>(out.bytes), qsizetype(out.size));
}

} // namespace

QByteArray EncodeWebp(const QImage& canvas, int quality, const QByteArray& exifTiffBlock,
                      const QByteArray& icc) {
    if (canvas.isNull()) Fail(QStringLiteral("图片为空"));
    // The size is checked before encoding so the message can name both sides and the limit.
    if (canvas.width() > WEBP_MAX_DIMENSION || canvas.height() > WEBP_MAX_DIMENSION)
        Fail(QStringLiteral("图片为 %1×%2 像素，WEBP格式的宽和高最多 %3 像素，请选择其它格式或缩小图片")
                 .arg(canvas.width())
                 .arg(canvas.height())
                 .arg(WEBP_MAX_DIMENSION));
    // For example, 150 becomes 100 (lossless) and -5 becomes 0.
    quality = std::clamp(quality, 0, 100);
    const bool lossless = quality == 100;

    // Any failure of the config calls here is read as a mismatch between header and library.
    WebPConfig config;
    // Lossless at effort 3 of 9: the encoder's usual 6 took twice as long for no smaller
    // file on a 12-megapixel photo-like picture, and a batch writes many. Lossy with the
    // encoder's defaults.
    if (!(lossless ? WebPConfigInit(&config) && WebPConfigLosslessPreset(&config, 3)
                   : WebPConfigPreset(&config, WEBP_PRESET_DEFAULT, float(quality))) ||
        !WebPValidateConfig(&config))
        Fail(QStringLiteral("编码库版本不符"));

    TWebpPicture picture;
    // The lossless encoder works on ARGB pixels. With use_argb 0, the import converts to YUV for
    // the lossy encoder instead.
    picture->use_argb = lossless ? 1 : 0;
    picture->width = canvas.width();
    picture->height = canvas.height();
    // RGB32 holds 0xffRRGGBB words: B, G, R, X in memory on this byte order.
    int imported = 0;
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        const QImage rgb32 =
            canvas.format() == QImage::Format_RGB32 ? canvas : canvas.convertToFormat(QImage::Format_RGB32);
        // The image is converted only when its format differs. The BGRX import ignores the fourth
        // byte.
        imported = WebPPictureImportBGRX(picture.get(), rgb32.constBits(), int(rgb32.bytesPerLine()));
    } else {
        // RGBX8888 stores R, G, B, X in memory on any byte order, which matches the RGBX import.
        const QImage rgbx = canvas.convertToFormat(QImage::Format_RGBX8888);
        imported = WebPPictureImportRGBX(picture.get(), rgbx.constBits(), int(rgbx.bytesPerLine()));
    }
    if (!imported) Fail(EncodeErrorText(picture->error_code));

    TWebpMemory memory;
    // WebPMemoryWrite appends each encoded piece to the buffer that custom_ptr points at.
    picture->writer = WebPMemoryWrite;
    picture->custom_ptr = memory.get();
    picture->progress_hook = StopRequested;
    if (!WebPEncode(&config, picture.get())) {
        // An abort is thrown with the plain cancellation reason, without the encoding-failure
        // prefix, so it reads as a stop.
        if (picture->error_code == VP8_ENC_ERROR_USER_ABORT) throw TRenderError(CancelledImageReason());
        Fail(EncodeErrorText(picture->error_code));
    }
    // With no metadata, the bitstream is returned as it is, as a simple file without the extended
    // header.
    if (exifTiffBlock.isEmpty() && icc.isEmpty())
        return QByteArray(reinterpret_cast<const char*>(memory.get()->mem), qsizetype(memory.get()->size));
    return WithChunks(*memory.get(), exifTiffBlock, icc);
}
