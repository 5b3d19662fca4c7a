// Preview-strip thumbnails of large photos: one thumbnail (reduced-scale decode + fit),
// the decoder alone at full and at quarter scale for comparison, and a strip of 50 made
// on the worker threads the way the window makes it.
#include "filelist/Thumbnail.h"
#include "filelist/ThumbnailJob.h"
#include "support/WorkPools.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// A 4000x3000 JPEG that looks like a photo to the decoder: smooth colour fields with
// fine grain, quality 90. The 50 strip files are copies under their own names.
struct TPhotos {
    QTemporaryDir Dir;
    QString Photo;
    QStringList Strip;

    TPhotos() {
        QImage img(4000, 3000, QImage::Format_RGB32);
        QRandomGenerator rng(7);
        for (int y = 0; y < img.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                const int grain = static_cast<int>(rng.bounded(24u)) - 12;
                line[x] = qRgb(qBound(0, x * 255 / 4000 + grain, 255), qBound(0, y * 255 / 3000 + grain, 255),
                               qBound(0, 128 + ((x / 97 + y / 61) % 7) * 12 + grain, 255));
            }
        }
        Photo = Dir.filePath("photo.jpg");
        img.save(Photo, "JPG", 90);
        for (int i = 0; i < 50; ++i) {
            const QString copy = Dir.filePath(QStringLiteral("strip%1.jpg").arg(i));
            QFile::copy(Photo, copy);
            Strip << copy;
        }
    }
};

TPhotos& Photos() {
    static TPhotos photos;
    return photos;
}

void BM_Thumbnail_4000x3000(benchmark::State& state) {
    const QString photo = Photos().Photo;
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadThumbnail(photo));
}
BENCHMARK(BM_Thumbnail_4000x3000)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true);

void Decode(benchmark::State& state, int denominator) {
    const QString photo = Photos().Photo;
    for (auto _ : state) {
        QImageReader r(photo);
        if (denominator > 1) r.setScaledSize(QSize(4000 / denominator, 3000 / denominator));
        benchmark::DoNotOptimize(r.read());
    }
}
void BM_Decode_FullScale(benchmark::State& state) {
    Decode(state, 1);
}
void BM_Decode_QuarterScale(benchmark::State& state) {
    Decode(state, 4);
}
BENCHMARK(BM_Decode_FullScale)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true);
BENCHMARK(BM_Decode_QuarterScale)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true);

// Wall time from the start of the job to the last thumbnail taken, with the events of
// the owner's thread running as they do in the window. workers:0 is what the window
// uses (every thread of its strip pool: one per core but one, at least one); workers:1
// shows what a second thread adds.
void BM_Strip50(benchmark::State& state) {
    const QStringList files = Photos().Strip;
    TWorkPools pools;
    for (auto _ : state) {
        TThumbnailJob job(files);
        QEventLoop loop;
        int taken = 0;
        QObject::connect(&job, &TThumbnailJob::ResultsReady, [&] {
            taken += static_cast<int>(job.TakeReady().size());
            if (job.IsDone()) loop.quit();
        });
        job.Start(pools.Strip, static_cast<int>(state.range(0)));
        loop.exec();
        if (taken != files.size()) state.SkipWithError("thumbnails missing");
    }
    state.counters["cores"] = QThread::idealThreadCount();
}
BENCHMARK(BM_Strip50)
    ->ArgName("workers")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(3);

} // namespace
