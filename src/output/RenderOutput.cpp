#include "output/RenderOutput.h"
#include "output/JpegSegments.h"
#include "output/OutputFormat.h"
#include "output/Pipeline.h"
#include "render/DrawSurface.h"
#include "support/ImageDecode.h"

TEncodedImage RenderOutputImage(const QString& source, const TRunPlan& plan, std::uint32_t seed,
                                TImageFileStamp* stamp, QThreadPool* pool) {
    const TOutputOptions& o = plan.Options;
    const int mode = plan.Kind == TRunKind::Viewer ? ProcessViewer : ProcessOutput;
    TEncodedImage out;
    out.Format = ChooseOutputFormat(source, o);
    QByteArray app1;
    TBaseCanvas base;
    {
        QByteArray data;
        try {
            data = ReadImageFileBytes(source, stamp);
        } catch (const TImageDecodeError& e) {
            throw TRenderError(e.Message());
        }
        if (o.SaveExif && out.Format == ofJpeg) app1 = CollectApp1Segments(data);
        base = MakeBaseCanvasFromData(data, source, mode, o.Canvas);
    } // the file's bytes go before the drawing starts
    const TMarkScale scale = MarkScale(base.Factors, base.Canvas.size(), mode, o.Canvas);
    {
        QPainter p;
        BeginPainter(p, base.Canvas, "处理图片");
        TMarkRandom rng(seed);
        DrawTemplate(p, base.Canvas.size(), plan.State, scale, rng, pool);
    }
    out.Size = base.Canvas.size();
    out.Bytes = EncodeCanvas(base.Canvas, EncodeOptionsFor(out.Format, o), app1);
    return out;
}
