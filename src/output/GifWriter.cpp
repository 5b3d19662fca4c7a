#include "output/GifWriter.h"
#include "render/DrawSurface.h"
#include <algorithm>
#include <gif_lib.h>
#include <libimagequant.h>
#include <memory>
#include <vector>

namespace {

struct TLiqAttrFree {
    void operator()(liq_attr* a) const { liq_attr_destroy(a); }
};
struct TLiqImageFree {
    void operator()(liq_image* i) const { liq_image_destroy(i); }
};
struct TLiqHistogramFree {
    void operator()(liq_histogram* h) const { liq_histogram_destroy(h); }
};
struct TLiqResultFree {
    void operator()(liq_result* r) const { liq_result_destroy(r); }
};
struct TGifMapFree {
    void operator()(ColorMapObject* m) const { GifFreeMapObject(m); }
};
// Closing also writes the trailer; on the success path the file is closed by hand so that
// its result is checked, and this only cleans up after a failure.
struct TGifClose {
    void operator()(GifFileType* g) const { EGifCloseFile(g, nullptr); }
};

[[noreturn]] void Fail(const QString& why) {
    throw TRenderError(QStringLiteral("无法编码为GIF格式：%1").arg(why));
}

QString GifError(int code) {
    const char* text = GifErrorString(code);
    return text ? QString::fromLatin1(text) : QStringLiteral("giflib 错误 %1").arg(code);
}

// The quantiser reads the canvas a row at a time, so no RGBA copy of the whole picture
// is made; `Step` > 1 shows it every Step-th pixel of every Step-th row. It may call this
// from several threads; it only reads.
struct TRowSource {
    const QImage* Image = nullptr;
    int Step = 1;
};

void ReadRow(liq_color out[], int row, int width, void* user) {
    const auto* source = static_cast<const TRowSource*>(user);
    const auto* line = reinterpret_cast<const QRgb*>(source->Image->constScanLine(row * source->Step));
    for (int x = 0; x < width; ++x) {
        const QRgb c = line[x * source->Step];
        out[x] = liq_color{static_cast<unsigned char>(qRed(c)), static_cast<unsigned char>(qGreen(c)),
                           static_cast<unsigned char>(qBlue(c)), 255};
    }
}

// The palette is chosen from about this many pixels: choosing it costs far more per pixel
// than dithering onto it, and a sample of a million points of a photo gives the same
// colours as all twelve million.
constexpr qint64 kPaletteSamplePixels = 1024 * 1024;

struct TSink {
    QByteArray* Out = nullptr;
    bool Failed = false;
};

int WriteToSink(GifFileType* gif, const GifByteType* data, int length) {
    auto* sink = static_cast<TSink*>(gif->UserData);
    try {
        sink->Out->append(reinterpret_cast<const char*>(data), length);
        return length;
    } catch (...) { // nothing may unwind through the C library
        sink->Failed = true;
        return 0;
    }
}

// A picture reduced to at most 256 colours: the colour table and one index per pixel.
struct TGifPicture {
    std::unique_ptr<ColorMapObject, TGifMapFree> Map;
    int Bits = 1; // the table holds 2^Bits entries
    std::vector<unsigned char> Indices;
};

TGifPicture Quantize(const QImage& rgb32) {
    const int w = rgb32.width(), h = rgb32.height();
    if (rgb32.isNull() || rgb32.format() != QImage::Format_RGB32) Fail(QStringLiteral("图片为空或格式不对"));
    if (w > 65535 || h > 65535) Fail(QStringLiteral("图片大于 65535×65535"));

    std::unique_ptr<liq_attr, TLiqAttrFree> attr(liq_attr_create());
    if (!attr) Fail(QStringLiteral("内存不足"));
    liq_set_max_colors(attr.get(), 256);
    TRowSource whole{&rgb32, 1};
    std::unique_ptr<liq_image, TLiqImageFree> image(
        liq_image_create_custom(attr.get(), ReadRow, &whole, w, h, 0));
    if (!image) Fail(QStringLiteral("无法建立调色板"));

    TRowSource sample{&rgb32, 1};
    while (qint64(w / (sample.Step + 1)) * (h / (sample.Step + 1)) >= kPaletteSamplePixels)
        ++sample.Step;
    std::unique_ptr<liq_histogram, TLiqHistogramFree> histogram(liq_histogram_create(attr.get()));
    std::unique_ptr<liq_image, TLiqImageFree> sampled(liq_image_create_custom(
        attr.get(), ReadRow, &sample, std::max(1, w / sample.Step), std::max(1, h / sample.Step), 0));
    if (!histogram || !sampled ||
        liq_histogram_add_image(histogram.get(), attr.get(), sampled.get()) != LIQ_OK)
        Fail(QStringLiteral("无法建立调色板"));
    liq_result* rawResult = nullptr;
    if (liq_histogram_quantize(histogram.get(), attr.get(), &rawResult) != LIQ_OK || !rawResult)
        Fail(QStringLiteral("无法建立调色板"));
    std::unique_ptr<liq_result, TLiqResultFree> result(rawResult);
    liq_set_dithering_level(result.get(), 1.0f);

    TGifPicture out;
    out.Indices.resize(size_t(w) * size_t(h));
    if (liq_write_remapped_image(result.get(), image.get(), out.Indices.data(), out.Indices.size()) != LIQ_OK)
        Fail(QStringLiteral("无法映射到调色板"));
    const liq_palette* palette = liq_get_palette(result.get());
    if (!palette || palette->count == 0 || palette->count > 256) Fail(QStringLiteral("调色板无效"));

    // A GIF colour table holds a power of two entries; the rest stay black and unused.
    out.Bits = GifBitSize(int(palette->count));
    std::vector<GifColorType> colours(size_t(1) << out.Bits, GifColorType{0, 0, 0});
    for (unsigned i = 0; i < palette->count; ++i)
        colours[i] = GifColorType{palette->entries[i].r, palette->entries[i].g, palette->entries[i].b};
    out.Map.reset(GifMakeMapObject(int(colours.size()), colours.data()));
    if (!out.Map) Fail(QStringLiteral("内存不足"));
    return out;
}

void PutLines(GifFileType* gif, TGifPicture& picture, int w, int h) {
    for (int y = 0; y < h; ++y)
        if (EGifPutLine(gif, picture.Indices.data() + size_t(y) * size_t(w), w) == GIF_ERROR)
            Fail(GifError(gif->Error));
}

// Closes the file (writing its trailer) and checks that all of it reached the sink.
void Close(std::unique_ptr<GifFileType, TGifClose>& gif, const TSink& sink, const QByteArray& out) {
    int error = 0;
    if (EGifCloseFile(gif.release(), &error) == GIF_ERROR) Fail(GifError(error));
    // The trailer's write is not checked by giflib; the sink knows.
    if (sink.Failed || !out.endsWith(';')) Fail(QStringLiteral("内存不足"));
}

} // namespace

QByteArray EncodeGif(const QImage& rgb32) {
    TGifPicture picture = Quantize(rgb32);
    const int w = rgb32.width(), h = rgb32.height();
    QByteArray out;
    TSink sink{&out};
    int error = 0;
    std::unique_ptr<GifFileType, TGifClose> gif(EGifOpen(&sink, WriteToSink, &error));
    if (!gif) Fail(GifError(error));
    if (EGifPutScreenDesc(gif.get(), w, h, picture.Bits, 0, picture.Map.get()) == GIF_ERROR ||
        EGifPutImageDesc(gif.get(), 0, 0, w, h, false, nullptr) == GIF_ERROR)
        Fail(GifError(gif->Error));
    PutLines(gif.get(), picture, w, h);
    Close(gif, sink, out);
    return out;
}

struct TGifAnimation::TState {
    QByteArray Out;
    TSink Sink{&Out};
    std::unique_ptr<GifFileType, TGifClose> Gif;
    QSize Size;
};

TGifAnimation::TGifAnimation(const QSize& size, int loopCount) : F(std::make_unique<TState>()) {
    if (size.width() <= 0 || size.height() <= 0) Fail(QStringLiteral("图片为空或格式不对"));
    if (size.width() > 65535 || size.height() > 65535) Fail(QStringLiteral("图片大于 65535×65535"));
    F->Size = size;
    int error = 0;
    F->Gif.reset(EGifOpen(&F->Sink, WriteToSink, &error));
    if (!F->Gif) Fail(GifError(error));
    GifFileType* gif = F->Gif.get();
    EGifSetGifVersion(gif, true); // delays and the loop count are GIF89a extensions
    // No global colour table: each frame brings the palette chosen for it.
    if (EGifPutScreenDesc(gif, size.width(), size.height(), 8, 0, nullptr) == GIF_ERROR)
        Fail(GifError(gif->Error));
    if (loopCount != 0) {                                                   // none: played once
        const int repeats = loopCount < 0 ? 0 : std::min(loopCount, 65535); // 0 in the file: forever
        const GifByteType loop[3] = {1, GifByteType(repeats & 0xFF), GifByteType(repeats >> 8)};
        if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
            EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_ERROR ||
            EGifPutExtensionBlock(gif, 3, loop) == GIF_ERROR || EGifPutExtensionTrailer(gif) == GIF_ERROR)
            Fail(GifError(gif->Error));
    }
}

TGifAnimation::~TGifAnimation() = default;

void TGifAnimation::AddFrame(const QImage& rgb32, int delayMs) {
    if (!F->Gif) Fail(QStringLiteral("文件已写完"));
    if (rgb32.size() != F->Size) Fail(QStringLiteral("各帧大小不一"));
    TGifPicture picture = Quantize(rgb32);
    GifFileType* gif = F->Gif.get();
    GraphicsControlBlock control{};
    // Every frame is whole and opaque: it is drawn over the one before, nothing shows through.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = std::clamp((delayMs + 5) / 10, 0, 65535); // hundredths of a second
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    const int w = rgb32.width(), h = rgb32.height();
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_ERROR ||
        EGifPutImageDesc(gif, 0, 0, w, h, false, picture.Map.get()) == GIF_ERROR)
        Fail(GifError(gif->Error));
    PutLines(gif, picture, w, h);
    if (F->Sink.Failed) Fail(QStringLiteral("内存不足"));
}

QByteArray TGifAnimation::Finish() {
    if (!F->Gif) Fail(QStringLiteral("文件已写完"));
    Close(F->Gif, F->Sink, F->Out);
    return std::move(F->Out);
}
