#include "output/RenderOutput.h"
#include "output/OutputFormat.h"
#include "output/Pipeline.h"
#include "render/DrawSurface.h"
#include "render/TextTokens.h"
#include "support/DecodeBudget.h"
#include "support/ImageDecode.h"
#include "support/ImageFrames.h"

namespace {

// Written in its own kind, an animation or a multi-page file keeps every frame.
bool KeepsAllFrames(TFramesKind kind, int format) {
    return (kind == TFramesKind::Gif && format == ofGif) || (kind == TFramesKind::Tiff && format == ofTiff);
}

// Every frame is stamped with a generator seeded alike, so random placement stays put.
void Stamp(TBaseCanvas& base, const TRunPlan& plan, const TTemplateState& state, int mode, std::uint32_t seed,
           QThreadPool* pool) {
    const TMarkScale scale = MarkScale(base.Factors, base.Canvas.size(), mode, plan.Options.Canvas);
    QPainter p;
    BeginPainter(p, base.Canvas, "处理图片");
    TMarkRandom rng(seed);
    DrawTemplate(p, base.Canvas.size(), state, scale, rng, pool);
}

// The template as it reads for this photo: its own when no text holds a token, so such a
// template draws exactly as it always did.
TTemplateState StateFor(const TRunPlan& plan, const QString& source, const QByteArray& data,
                        const QSize& upright) {
    if (!TemplateHasTextTokens(plan.State)) return plan.State;
    return TemplateForPhoto(plan.State, ReadPhotoInfo(source, data, upright));
}

[[noreturn]] void FailTooManyPixels(const QString& source, int frames) {
    throw TRenderError(QStringLiteral("图片“%1”共 %2 帧，各帧合计超过 %3 亿像素的上限，无法保留全部帧。")
                           .arg(source)
                           .arg(frames)
                           .arg(QString::number(double(FramesPixelLimit()) / 1e8, 'g', 4)));
}

// Frame by frame: each is decoded, stamped and encoded before the next is decoded, so one
// decoded frame and its canvas are held at a time besides the source's bytes and the file
// so far.
void RenderAllFrames(const QByteArray& data, const QString& source, const TRunPlan& plan, int mode,
                     std::uint32_t seed, QThreadPool* pool, TEncodedImage& out) {
    TImageFrameReader frames(data, source);
    TFramesEncoder encoder(EncodeOptionsFor(out.Format, plan.Options), frames.Count(), frames.LoopCount());
    const QSize first = frames.FirstSize();
    // GIF frames all come at the picture's size: the whole is known before any decoding.
    // (A frame beyond the budget on its own is for the reader to report.)
    if (frames.Kind() == TFramesKind::Gif && qint64(first.width()) * first.height() <= DecodePixelBudget()) {
        const QSize canvas = CanvasSize(first, BaseFactors(first, mode, plan.Options.Canvas));
        if (qint64(canvas.width()) * canvas.height() * frames.Count() > FramesPixelLimit())
            FailTooManyPixels(source, frames.Count());
    }
    // The text of the first frame's size and the photo's data, the same on every frame.
    const TTemplateState state = StateFor(plan, source, data, first);
    qint64 pixels = 0;
    // The reader keeps the memory of its largest frame; what each frame's canvas takes
    // besides is gone when the next frame comes, and serves that one.
    TDecodeHold* hold = TDecodeHold::Current();
    while (!frames.AtEnd()) {
        TImageFrame frame = frames.Next();
        const qint64 spent = hold ? hold->Spent() : 0;
        TBaseCanvas base = MakeBaseCanvasFromFrame(std::move(frame.Image), source, mode, plan.Options.Canvas);
        pixels += qint64(base.Canvas.width()) * base.Canvas.height();
        if (pixels > FramesPixelLimit()) FailTooManyPixels(source, frames.Count());
        Stamp(base, plan, state, mode, seed, pool);
        if (out.Size.isEmpty()) out.Size = base.Canvas.size();
        encoder.Add(base.Canvas, frame.DelayMs);
        base = TBaseCanvas();
        if (hold) hold->SpentBackTo(spent);
    }
    out.Bytes = encoder.Finish();
    out.Frames = frames.Count();
}

} // namespace

TEncodedImage RenderOutputImage(const QString& source, const TRunPlan& plan, std::uint32_t seed,
                                TImageFileStamp* stamp, QThreadPool* pool) {
    const TOutputOptions& o = plan.Options;
    const int mode = plan.Kind == TRunKind::Viewer ? ProcessViewer : ProcessOutput;
    TEncodedImage out;
    // What the decode takes from the process's allowance stays taken until the image is
    // encoded: the canvas lives on while it is drawn on and written.
    const TDecodeHold hold;
    QByteArray data = ReadImageFileBytes(source, stamp);
    // Counted from the file's structure alone, so that a source written in another format,
    // which keeps only its first frame, is known to have had more.
    out.Format = ChooseOutputFormat(source, data, o); // a WebP or HEIF is told by its bytes
    out.SourceFrames = CountImageFrames(data);
    if (out.SourceFrames > 1 && KeepsAllFrames(FramesKindOf(data), out.Format)) {
        RenderAllFrames(data, source, plan, mode, seed, pool, out);
        return out;
    }
    // The pixels are written upright, so the carried EXIF says so.
    const QByteArray app1 = o.SaveExif && out.Format == ofJpeg ? OutputApp1Segments(data) : QByteArray();
    const QByteArray exif = o.SaveExif && out.Format == ofWebp ? ExifBlockOfSource(data) : QByteArray();
    TBaseCanvas base = MakeBaseCanvasFromData(data, source, mode, o.Canvas);
    const TTemplateState state = StateFor(plan, source, data, base.SourceSize);
    data = QByteArray(); // the file's bytes go before the drawing starts
    Stamp(base, plan, state, mode, seed, pool);
    out.Size = base.Canvas.size();
    out.Bytes = EncodeCanvas(base.Canvas, EncodeOptionsFor(out.Format, o), app1, exif);
    return out;
}
