#include "output/Pipeline.h"
#include "output/PreviewCache.h"
#include "render/Colors.h"
#include "render/DrawSurface.h"
#include "render/ImageMark.h"
#include "render/TextMark.h"
#include "render/TextTokens.h"
#include "support/DecodeBudget.h"
#include "support/ImageDecode.h"
#include "support/Rounding.h"
#include <QColorSpace>
#include <algorithm>

TBaseFactors BaseFactors(const QSize& source, int mode, const TCanvasOptions& o) {
    const double W = source.width(), H = source.height();
    if (W <= 0 || H <= 0) return {};
    if (mode == ProcessDisplay) {
        const float f = float(std::min({o.PreviewBox.width() / W, o.PreviewBox.height() / H, 1.0}));
        return {f, f};
    }
    if (!o.UDRatio) return {};
    const double Lw = o.RatioWidth, Lh = o.RatioHeight;
    switch (o.RatioMode) {
    case 1: {
        const float f = float(std::min({Lw / W, Lh / H, 1.0}));
        return {f, f};
    }
    case 2: {
        const float f = float(std::min(Lh / H, 1.0));
        return {f, f};
    }
    case 3: {
        const float f = float(std::min(Lw / W, 1.0));
        return {f, f};
    }
    default:
        return {float(std::min(Lw / W, 1.0)), float(std::min(Lh / H, 1.0))};
    }
}

QSize CanvasSize(const QSize& source, const TBaseFactors& f) {
    return {int(RoundHalfAway(source.width() * double(f.bx))),
            int(RoundHalfAway(source.height() * double(f.by)))};
}

TMarkScale MarkScale(const TBaseFactors& f, const QSize& canvas, int mode, const TCanvasOptions& o) {
    if (o.UDWaterMode) return {f.bx, f.by};
    if (mode == ProcessDisplay) return {1, 1};
    // Marks cover the same share of the output as of the preview: k undoes the factor by
    // which this canvas would be fitted into the preview box.
    const double W = canvas.width(), H = canvas.height();
    const double k = std::max(W / std::min<double>(o.PreviewBox.width(), W),
                              H / std::min<double>(o.PreviewBox.height(), H));
    return {float(f.bx * k), float(f.by * k)};
}

TBorderPoints DrawTemplate(QPainter& canvas, const QSize& size, const TTemplateState& state,
                           const TMarkScale& s, TMarkRandom& rng, QThreadPool* pool) {
    const int W = size.width(), H = size.height();
    auto text = [&](const TFontInfo* f) {
        if (f) RenderTextMark(canvas, *f, W, H, s.Sx, s.Sy, rng, pool);
    };
    auto image = [&](const TImagesInfo* i) {
        if (i) RenderImageMark(canvas, *i, W, H, s.Sx, s.Sy, rng);
    };
    switch (state.MarkDrawMode) {
    case mdCurrentFont:
        if (state.CurFontIndex >= 0 && std::size_t(state.CurFontIndex) < state.FontInfoList.size())
            text(state.FontInfoList[std::size_t(state.CurFontIndex)].get());
        break;
    case mdCurrentImage:
        if (state.CurImageIndex >= 0 && std::size_t(state.CurImageIndex) < state.ImagesInfoList.size())
            image(state.ImagesInfoList[std::size_t(state.CurImageIndex)].get());
        break;
    case mdAll:
        // Image marks lie above text marks.
        for (const auto& f : state.FontInfoList)
            if (f && f->FIsDis) text(f.get());
        for (const auto& i : state.ImagesInfoList)
            if (i && i->IIsDis) image(i.get());
        break;
    default:
        break;
    }
    TBorderPoints points = state.FPointDatas;
    if (state.Templet.Border)
        RenderBorder(canvas, W, H, points, MakeArgb(state.Templet.BColor, state.Templet.BAlpha));
    return points;
}

namespace {
// A canvas the drawing code can work on: a side of 0 pixels (the preview box or a size
// limit that rounds a side away, named as the one that did) or a size past the bitmap
// limits fails with the file named.
void CheckCanvasSize(const QString& source, const QSize& picture, const QSize& size, int mode,
                     const TCanvasOptions& o) {
    if (size.width() <= 0 || size.height() <= 0)
        throw TRenderError(QStringLiteral("图片“%1”（%2×%3）%4缩小后为 %5×%6 像素，边长为 0，无法处理。")
                               .arg(source)
                               .arg(picture.width())
                               .arg(picture.height())
                               .arg(mode == ProcessDisplay ? QStringLiteral("按预览框（%1×%2）")
                                                                 .arg(o.PreviewBox.width())
                                                                 .arg(o.PreviewBox.height())
                                                           : QStringLiteral("按约束尺寸"))
                               .arg(size.width())
                               .arg(size.height()));
    try {
        CheckBitmapSize(size.width(), size.height());
    } catch (const TRenderError& e) {
        throw TRenderError(QStringLiteral("图片“%1”：%2").arg(source, e.Message()));
    }
}

// Memory for a copy the canvas needs, from the decode allowance (see DecodeBudget.h).
void TakeCanvasMemory(qint64 bytes, const QString& source) {
    if (!TakeDecodeMemory(bytes, DecodeCancelRequested))
        throw TImageDecodeError(source, CancelledImageReason());
}

bool Is32Bit(QImage::Format f) {
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
           f == QImage::Format_ARGB32_Premultiplied;
}

// The same pixels, premultiplied where they lie. Qt converts in place only pictures whose
// buffer it allocated itself; a decoded one lives in a reusable buffer and would be copied.
QImage PremultipliedInPlace(QImage picture) {
    if (picture.format() == QImage::Format_ARGB32_Premultiplied) return picture;
    auto* keep = new QImage(std::move(picture)); // owns the buffer while the view lives
    const int w = keep->width(), h = keep->height();
    uchar* bits = keep->bits(); // a copy only when the pixels are shared (a reader's screen)
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(bits + qsizetype(y) * keep->bytesPerLine());
        for (int x = 0; x < w; ++x)
            line[x] = qPremultiply(line[x]);
    }
    QImage view(
        bits, w, h, keep->bytesPerLine(), QImage::Format_ARGB32_Premultiplied,
        [](void* info) { delete static_cast<QImage*>(info); }, keep);
    if (view.isNull()) {
        delete keep;
        return view;
    }
    view.setColorSpace(keep->colorSpace());
    view.setDotsPerMeterX(keep->dotsPerMeterX());
    view.setDotsPerMeterY(keep->dotsPerMeterY());
    return view;
}

// The canvas from a picture decoded at `size` or whole. A photo's pixels are the canvas,
// and so are those of a picture with transparent parts, laid on white where it lies: a
// canvas beside the picture would hold a large picture twice.
TBaseCanvas CanvasFromPicture(QImage picture, const QSize& size, const QString& source) {
    const qint64 canvasBytes = qint64(size.width()) * size.height() * 4;
    if (picture.size() != size) {
        // Indexed, 1-bit and deeper pictures go to 32 bits first: Qt's scaling would lose
        // a colour table.
        if (!Is32Bit(picture.format())) {
            TakeCanvasMemory(qint64(picture.width()) * picture.height() * 4, source);
            picture.convertTo(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        }
        TakeCanvasMemory(canvasBytes, source);
        picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (picture.isNull()) throw TRenderError(QStringLiteral("内存不足"));
    }
    TBaseCanvas b;
    const QColorSpace space = picture.colorSpace();
    if (!picture.hasAlphaChannel()) {
        // A photo: the decoded pixels are the canvas. Transparent parts cannot exist, so
        // the white fill would be painted over entirely.
        if (picture.format() != QImage::Format_RGB32) {
            TakeCanvasMemory(canvasBytes, source);
            picture.convertTo(QImage::Format_RGB32);
        }
        b.Canvas = std::move(picture);
    } else {
        // White behind the picture, in its own pixels: the same sum as the picture drawn
        // over a white canvas. Premultiplied in place when it is 32 bits already.
        if (!Is32Bit(picture.format())) {
            TakeCanvasMemory(canvasBytes, source);
            picture.convertTo(QImage::Format_ARGB32);
        }
        b.Canvas = PremultipliedInPlace(std::move(picture));
        if (b.Canvas.isNull()) throw TRenderError(QStringLiteral("内存不足"));
        QPainter p;
        BeginPainter(p, b.Canvas, "处理图片");
        p.setCompositionMode(QPainter::CompositionMode_DestinationOver);
        p.fillRect(b.Canvas.rect(), Qt::white);
    }
    b.Canvas.setColorSpace(space);
    return b;
}

} // namespace

TBaseCanvas MakeBaseCanvasFromData(const QByteArray& data, const QString& source, int mode,
                                   const TCanvasOptions& o) {
    const QSize sourceSize = DecodeImageSize(data, source);
    const TBaseFactors factors = BaseFactors(sourceSize, mode, o);
    const QSize size = CanvasSize(sourceSize, factors);
    CheckCanvasSize(source, sourceSize, size, mode, o);
    // The canvas's memory is taken before the decode (waiting while other workers hold the
    // allowance); the decode draws from it. Within a run's hold it stays taken until the
    // image is encoded.
    TDecodeHold hold;
    if (!hold.Reserve(qint64(size.width()) * size.height() * 4, DecodeCancelRequested))
        throw TImageDecodeError(source, CancelledImageReason());
    // Decoded straight at the canvas size: a large JPEG is never decoded whole just to be
    // shrunk for the preview or a size limit.
    TBaseCanvas b =
        CanvasFromPicture(DecodeImage(data, source, size == sourceSize ? QSize() : size), size, source);
    b.SourceSize = sourceSize;
    b.Factors = factors;
    return b;
}

TBaseCanvas MakeBaseCanvasFromFrame(QImage frame, const QString& source, int mode, const TCanvasOptions& o) {
    const QSize sourceSize = frame.size();
    const TBaseFactors factors = BaseFactors(sourceSize, mode, o);
    const QSize size = CanvasSize(sourceSize, factors);
    CheckCanvasSize(source, sourceSize, size, mode, o);
    TBaseCanvas b = CanvasFromPicture(std::move(frame), size, source);
    b.SourceSize = sourceSize;
    b.Factors = factors;
    return b;
}

TBaseCanvas MakeBaseCanvas(const QString& source, int mode, const TCanvasOptions& o) {
    return MakeBaseCanvasFromData(ReadImageFileBytes(source), source, mode, o);
}

TCanvasResult RenderCanvas(const QString& source, const TTemplateState& state, int mode,
                           const TCanvasOptions& o, TMarkRandom& rng, TPreviewCache* cache,
                           QThreadPool* pool) {
    // The picture's memory stays taken while it is drawn on.
    const TDecodeHold hold;
    TCanvasResult r;
    if (mode == ProcessDisplay && cache) {
        const TBaseCanvas& base = cache->Base(source, o);
        r.Canvas = CopyBitmap(base.Canvas); // the cached one stays clean for the next refresh
        r.SourceSize = base.SourceSize;
        r.Factors = base.Factors;
    } else {
        TBaseCanvas base = MakeBaseCanvas(source, mode, o);
        r.Canvas = std::move(base.Canvas);
        r.SourceSize = base.SourceSize;
        r.Factors = base.Factors;
    }
    r.Scale = MarkScale(r.Factors, r.Canvas.size(), mode, o);
    QPainter p;
    BeginPainter(p, r.Canvas, "处理图片");
    // Texts that speak of the photo say it for this one; a template without tokens is drawn
    // as it stands.
    if (TemplateHasTextTokens(state)) {
        const TTemplateState own = TemplateForPhoto(state, ReadPhotoInfoOfFile(source, r.SourceSize));
        r.BorderPoints = DrawTemplate(p, r.Canvas.size(), own, r.Scale, rng, pool);
    } else {
        r.BorderPoints = DrawTemplate(p, r.Canvas.size(), state, r.Scale, rng, pool);
    }
    return r;
}
