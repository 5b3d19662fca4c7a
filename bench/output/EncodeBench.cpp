// Encoding the finished 4000x3000 canvas: JPEG at quality 90 is what nearly every batch
// writes; the other formats are for comparison. The canvas is photo-like (smooth fields
// with fine grain), premultiplied ARGB as the pipeline makes it.
#include "output/OutputFormat.h"

#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

namespace {

// The canvas is built once, on the first call, from a fixed seed, so every run encodes the same
// pixels. Red ramps with x from 0 to 254 and green ramps with y, while blue steps through bands
// from 128 to 200. Each channel carries grain of -12 to 11, from bounded(24) minus 12. qRgb sets
// alpha to 255, so writing it into a premultiplied image needs no premultiplying.
const QImage& Canvas() {
    static const QImage canvas = [] {
        QImage img(4000, 3000, QImage::Format_ARGB32_Premultiplied);
        QRandomGenerator rng(7);
        for (int y = 0; y < img.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                const int grain = static_cast<int>(rng.bounded(24u)) - 12;
                line[x] = qRgb(qBound(0, x * 255 / 4000 + grain, 255), qBound(0, y * 255 / 3000 + grain, 255),
                               qBound(0, 128 + ((x / 97 + y / 61) % 7) * 12 + grain, 255));
            }
        }
        return img;
    }();
    return canvas;
}

// The byte size of the last encode feeds the MB counter, and DoNotOptimize keeps each encode from
// being dropped.
void Encode(benchmark::State& state, TEncodeOptions o) {
    const QImage& canvas = Canvas();
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray out = EncodeCanvas(canvas, o);
        bytes = out.size();
        benchmark::DoNotOptimize(out.constData());
    }
    state.counters["MB"] = double(bytes) / 1e6;
}

void BM_Jpeg_q90(benchmark::State& state) {
    Encode(state, {ofJpeg, 90, false});
}
void BM_Jpeg_q20(benchmark::State& state) {
    Encode(state, {ofJpeg, 20, false});
}
void BM_Png(benchmark::State& state) {
    Encode(state, {ofPng, 100, false});
}
void BM_Bmp(benchmark::State& state) {
    Encode(state, {ofBmp, 100, false});
}
void BM_TiffLzw(benchmark::State& state) {
    Encode(state, {ofTiff, 100, true});
}
void BM_Gif(benchmark::State& state) {
    Encode(state, {ofGif, 100, false});
}

} // namespace

// PNG, TIFF and GIF run one iteration per repetition, and every format except JPEG at quality 90
// gets three repetitions instead of five.
BENCHMARK(BM_Jpeg_q90)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true);
BENCHMARK(BM_Jpeg_q20)->Unit(benchmark::kMillisecond)->Repetitions(3)->DisplayAggregatesOnly(true);
BENCHMARK(BM_Png)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->DisplayAggregatesOnly(true);
BENCHMARK(BM_Bmp)->Unit(benchmark::kMillisecond)->Repetitions(3)->DisplayAggregatesOnly(true);
BENCHMARK(BM_TiffLzw)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->DisplayAggregatesOnly(true);
BENCHMARK(BM_Gif)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->DisplayAggregatesOnly(true);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the image plugins
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
