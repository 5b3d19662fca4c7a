// Enumerating a large stored list: one folder row over 20,000 images in 200 sub-folders
// (20 folders of 9 sub-folders each, 100 images per folder), built in a temporary folder.
#include "filelist/FileRows.h"
#include "filelist/Imgfile.h"
#include "store/DataMod.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

constexpr int kFilesPerFolder = 100;
const char* const kExts[] = {".jpg", ".JPG", ".png", ".gif", ".jpeg"};

// The tree and a database listing it, made once for every benchmark.
struct TBenchList {
    QTemporaryDir Dir;
    QString Images;
    TDm Dm;
    int Files = 0;
    int Folders = 0;

    TBenchList() {
        Images = Dir.path() + "/images";
        for (int a = 0; a < 20; ++a) {
            const QString first = Images + QStringLiteral("/set%1").arg(a);
            MakeFolder(first);
            for (int b = 0; b < 9; ++b)
                MakeFolder(first + QStringLiteral("/part%1").arg(b));
        }
        QString err;
        if (!Dm.PrepareDatabase(Dir.path() + "/DB4.MDB", err) ||
            AddFileRow(Dm.Connection(), Images, Images, err, true, false) == 0)
            std::fprintf(stderr, "database: %s\n", qPrintable(err));
    }

    void MakeFolder(const QString& folder) {
        QDir().mkpath(folder);
        ++Folders;
        for (int i = 0; i < kFilesPerFolder; ++i) {
            QFile f(folder + QStringLiteral("/photo_%1%2").arg(i).arg(kExts[i % 5]));
            if (f.open(QIODevice::WriteOnly)) ++Files;
        }
    }
};

TBenchList* List = nullptr;

void BM_GetFileListFromDB_All(benchmark::State& state) {
    TImgFileList list;
    QString err;
    int total = 0;
    for (auto _ : state) {
        if (!list.GetFileListFromDB(List->Dm.Connection(), true, true, false, 0, total, err))
            state.SkipWithError(qPrintable(err));
        benchmark::DoNotOptimize(list.GetFileCount());
    }
    state.counters["images"] = list.GetFileCount();
}
BENCHMARK(BM_GetFileListFromDB_All)->Unit(benchmark::kMillisecond);

void BM_GetFileCountFromDB(benchmark::State& state) {
    TImgFileList list;
    QString err;
    int count = 0;
    for (auto _ : state) {
        count = list.GetFileCountFromDB(List->Dm.Connection(), true, err);
        if (!err.isEmpty()) state.SkipWithError(qPrintable(err));
        benchmark::DoNotOptimize(count);
    }
    state.counters["images"] = count;
}
BENCHMARK(BM_GetFileCountFromDB)->Unit(benchmark::kMillisecond);

// The preview list of every LoadDir: the first five images only.
void BM_GetFileListFromDB_First5(benchmark::State& state) {
    TImgFileList list;
    QString err;
    int total = 0;
    for (auto _ : state) {
        if (!list.GetFileListFromDB(List->Dm.Connection(), true, false, false, 5, total, err))
            state.SkipWithError(qPrintable(err));
        benchmark::DoNotOptimize(list.GetFileCount());
    }
}
BENCHMARK(BM_GetFileListFromDB_First5)->Unit(benchmark::kMillisecond);

void BM_GetFileListFromDir_All(benchmark::State& state) {
    TImgFileList list;
    list.AddExt("*.jpg;*.jpeg");
    list.AddExt("*.png");
    list.AddExt("*.gif");
    QString err;
    for (auto _ : state) {
        if (!list.GetFileListFromDir(List->Images, true, true, 0, err)) state.SkipWithError(qPrintable(err));
        benchmark::DoNotOptimize(list.GetFileCount());
    }
    state.counters["images"] = list.GetFileCount();
}
BENCHMARK(BM_GetFileListFromDir_All)->Unit(benchmark::kMillisecond);

// Adding the whole tree as file rows (the add-folder dialog's file mode), into an empty list.
void BM_ScanFolderToRows(benchmark::State& state) {
    QTemporaryDir dir;
    TDm dm;
    QString err;
    if (!dm.PrepareDatabase(dir.path() + "/DB4.MDB", err)) state.SkipWithError(qPrintable(err));
    for (auto _ : state) {
        state.PauseTiming();
        DeleteAllFileRows(dm.Connection(), err);
        state.ResumeTiming();
        if (!ScanFolderToRows(dm.Connection(), List->Images, QString(), "*.jpg;*.jpeg;*.png;*.gif", 0, true,
                              err))
            state.SkipWithError(qPrintable(err));
    }
    state.counters["rows"] = GetMaxFileId(dm.Connection(), err) > 0 ? List->Files : 0;
}
BENCHMARK(BM_ScanFolderToRows)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    auto list = std::make_unique<TBenchList>();
    std::fprintf(stderr, "tree: %d images in %d folders below the listed one\n", list->Files, list->Folders);
    List = list.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    List = nullptr;
    return 0;
}
