// The reference case of the preview: a 4000 by 3000 JPEG with two text marks (one tiled,
// softened, with a softened shadow), a logo and a border; plus the blur against the
// plain loop on the layer of the tiled text.
#include "output/Pipeline.h"
#include "output/PreviewCache.h"
#include "render/DrawSurface.h"
#include "render/Fonts.h"
#include "render/Soften.h"
#include "render/TextMark.h"
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QTemporaryDir>
#include <QThreadPool>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>

namespace {

// The text has two lines, so each mark lays out multi-line text with both CJK and Latin glyphs.
const QString kText = QStringLiteral("请在这里输入文字\nQuillmark 2026");

// A photo-like picture: smooth gradients with a little grain, so the JPEG has the size
// and decoding cost of a real one (a few megabytes), not of a flat colour.
QImage Photo(int w, int h) {
    // Paints a vertical gradient over the whole picture, then a radial glow that fades to
    // transparent.
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(90, 140, 210));
    sky.setColorAt(0.6, QColor(220, 200, 160));
    sky.setColorAt(1, QColor(60, 90, 40));
    p.fillRect(img.rect(), sky);
    QRadialGradient sun(w * 0.7, h * 0.3, h * 0.25);
    sun.setColorAt(0, QColor(255, 250, 220, 230));
    sun.setColorAt(1, QColor(255, 250, 220, 0));
    p.fillRect(img.rect(), sun);
    p.end();
    // The fixed seed 5 gives the same grain on every run. Each pixel gets one value from -6 to 6,
    // added equally to all three channels and then clamped.
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> grain(-6, 6);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int d = grain(rng);
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + d, 0, 255), std::clamp(qGreen(c) + d, 0, 255),
                           std::clamp(qBlue(c) + d, 0, 255));
        }
    }
    return img;
}

// Draws a transparent 300x120 logo holding a translucent red rounded rectangle with white text
// centred on it.
QImage Logo() {
    QImage img(300, 120, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(200, 30, 30, 220));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(5, 5, 290, 110), 30, 30);
    p.setPen(Qt::white);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(60);
    p.setFont(font);
    p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("QM"));
    return img;
}

// Mark (a) is tiled 3 by 3, turned 30 degrees and blurred with radius 15, with a shadow offset by
// 6,6 that has its own blur of 15.
TFontInfo TextA() {
    TFontInfo f;
    f.FText = kText;
    f.FName = QStringLiteral("宋体");
    f.FSize = 72;
    f.FAngle = 30;
    f.FBlur = 15;
    f.FColor = 0xFFFFFF;
    f.FAlpha = 200;
    f.FShadow = true;
    f.SBlur = 15;
    f.SColor = 0x202020;
    f.SAlpha = 160;
    f.SOffsetX = 6;
    f.SOffsetY = 6;
    f.FPosition = pmTile;
    f.FRowN = 3;
    f.FColumnN = 3;
    return f;
}

// Mark (b) is one fixed placement, bold and outlined, and its font name is left at the default.
TFontInfo TextB() {
    TFontInfo f;
    f.FText = kText;
    f.FSize = 72;
    f.Overstriking = true;
    f.OutLine = true;
    f.FColor = 0x00FFFF;
    f.FPosition = pmFixed;
    f.FOrient = 9;
    return f;
}

// Made once on first use, this writes the photo and the logo into its temporary folder. It then
// builds the template state with both text marks, the logo at 50 % scale and alpha 128, and a
// border.
struct TReference {
    QTemporaryDir dir;
    QString photo;
    TTemplateState state;
    TCanvasOptions options;

    TReference() {
        photo = dir.filePath(QStringLiteral("photo.jpg"));
        Photo(4000, 3000).save(photo, "JPEG", 90);
        const QString logo = dir.filePath(QStringLiteral("logo.png"));
        Logo().save(logo, "PNG");
        state.FontInfoList.push_back(std::make_unique<TFontInfo>(TextA()));
        state.FontInfoList.push_back(std::make_unique<TFontInfo>(TextB()));
        auto image = std::make_unique<TImagesInfo>();
        image->IPath = logo;
        image->IScaling = 50;
        image->IAlpha = 128;
        image->IAngle = 15;
        image->IPosition = pmFixed;
        image->IOrient = 5;
        state.ImagesInfoList.push_back(std::move(image));
        state.CurFontIndex = 0;
        state.CurImageIndex = 0;
        state.MarkDrawMode = mdAll;
        // A rectangle of 80 % of the picture, taken on the 358 by 269 preview.
        state.Templet.Border = true;
        state.Templet.BColor = 0x000000;
        state.Templet.BAlpha = 160;
        // 35.8 and 26.9 are 10 % of 358 and 269, and 322.2 and 242.1 are 90 %, which leaves a 10 %
        // margin on each side and so a rectangle of 80 %; the third point is the preview's own
        // width and height.
        state.FPointDatas = {QPointF(35.8, 26.9), QPointF(322.2, 242.1), QPointF(358, 269)};
    }
};

TReference& Reference() {
    static TReference reference;
    return reference;
}

void BM_PreviewRefresh(benchmark::State& st) {
    TReference& ref = Reference();
    TPreviewCache cache;
    TMarkRandom rng(1);
    QThreadPool pool; // one thread per core, as the window's preview pool
    RenderCanvas(ref.photo, ref.state, ProcessDisplay, ref.options, rng, &cache, &pool); // source now cached
    for (auto _ : st) {
        const TCanvasResult r =
            RenderCanvas(ref.photo, ref.state, ProcessDisplay, ref.options, rng, &cache, &pool);
        benchmark::DoNotOptimize(r.Canvas.constBits());
    }
    // The warm-up call above must be the only decode; any timed call that decoded again shows here
    // as a count above 1.
    if (cache.Decodes() != 1) st.SkipWithError("the source was decoded again");
}

void BM_PreviewFirstRefresh(benchmark::State& st) {
    TReference& ref = Reference();
    TPreviewCache cache;
    TMarkRandom rng(1);
    QThreadPool pool;
    for (auto _ : st) {
        // Clearing inside the timed loop makes each call decode the source again, and the clear
        // itself is timed too.
        cache.Clear();
        const TCanvasResult r =
            RenderCanvas(ref.photo, ref.state, ProcessDisplay, ref.options, rng, &cache, &pool);
        benchmark::DoNotOptimize(r.Canvas.constBits());
    }
}

void BM_OutputCanvas(benchmark::State& st) {
    TReference& ref = Reference();
    TMarkRandom rng(1);
    QThreadPool pool;
    for (auto _ : st) {
        // Unlike the preview benchmarks, this passes no cache.
        const TCanvasResult r =
            RenderCanvas(ref.photo, ref.state, ProcessOutput, ref.options, rng, nullptr, &pool);
        benchmark::DoNotOptimize(r.Canvas.constBits());
    }
}

// Each iteration builds the whole text image of mark (a) on this benchmark's own pool.
void BM_TextMarkA(benchmark::State& st) {
    const TFontInfo f = TextA();
    QThreadPool pool;
    for (auto _ : st)
        benchmark::DoNotOptimize(BuildTextImage(f, &pool).Image.constBits());
}

// The whole text layer of mark (a) before softening: the glyph bitmap in its margin.
QImage LayerOfTextA() {
    const TFontInfo f = TextA();
    const QImage glyph = BuildGlyphBitmap(f, false);
    // The margin on every side is FBlur + 1, which is 16 px for radius 15, so the layer is 32 px
    // wider and taller than the glyph.
    const int m = f.FBlur + 1;
    QImage layer(glyph.width() + 2 * m, glyph.height() + 2 * m, QImage::Format_ARGB32);
    layer.fill(0);
    QPainter p(&layer);
    // Source mode copies the glyph's pixels, alpha included, onto the cleared layer instead of
    // blending them.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(m, m, glyph);
    return layer;
}

// The pooled blur is checked against one direct convolution made before timing. Copying and
// comparing are paused, so only SoftenAlpha is timed, and any pixel difference stops the benchmark
// with an error.
void BM_SoftenAlpha_r15(benchmark::State& st) {
    const QImage layer = LayerOfTextA();
    QImage expected = layer.copy();
    SoftenAlphaDirect(expected, 15, 0xFFFFFFFF);
    QThreadPool pool;
    for (auto _ : st) {
        st.PauseTiming();
        QImage work = layer.copy();
        st.ResumeTiming();
        SoftenAlpha(work, 15, 0xFFFFFFFF, &pool);
        st.PauseTiming();
        if (work != expected) st.SkipWithError("differs from the direct convolution");
        st.ResumeTiming();
    }
    // The pixel count is set once the loop ends, as the layer's width times its height.
    st.counters["pixels"] = double(layer.width()) * layer.height();
}

// Runs the direct loop on the same layer, one iteration per repetition, for comparison with the
// pooled blur.
void BM_SoftenAlphaDirect_r15(benchmark::State& st) {
    const QImage layer = LayerOfTextA();
    for (auto _ : st) {
        st.PauseTiming();
        QImage work = layer.copy();
        st.ResumeTiming();
        SoftenAlphaDirect(work, 15, 0xFFFFFFFF);
    }
}

} // namespace

BENCHMARK(BM_PreviewRefresh)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_PreviewFirstRefresh)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_OutputCanvas)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_TextMarkA)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_SoftenAlpha_r15)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_SoftenAlphaDirect_r15)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Called before any benchmark builds a text mark.
    RegisterFontSubstitutes();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
