// Enumerating a large stored list: one folder row over 20,000 images in 200 sub-folders
// (20 folders of 9 sub-folders each, 100 images per folder), built in a temporary folder;
// and the mark commands over 20,000 chosen rows.
#include "filelist/FileRows.h"
#include "filelist/Imgfile.h"
#include "store/DataMod.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

// The five extensions are taken in turn (i % 5), so each folder gets 20 files of each, with ".JPG"
// and ".jpeg" beside ".jpg".
constexpr int kFilesPerFolder = 100;
const char* const kExts[] = {".jpg", ".JPG", ".png", ".gif", ".jpeg"};

// The tree and a database listing it, made once for every benchmark.
struct TBenchList {
    // Destroying this at the end of main removes the whole tree and the database with it.
    QTemporaryDir Dir;
    QString Images;
    TDm Dm;
    int Files = 0;
    int Folders = 0;

    // Twenty set folders each hold 9 part folders, giving 200 folders of 100 files, 20,000 files
    // in all; the images folder itself holds none. A database failure is only printed, and the
    // benchmarks then run on whatever exists.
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

    // The files are created empty. Files counts only those that opened, so the printed total shows
    // any that could not be made.
    void MakeFolder(const QString& folder) {
        QDir().mkpath(folder);
        ++Folders;
        for (int i = 0; i < kFilesPerFolder; ++i) {
            QFile f(folder + QStringLiteral("/photo_%1%2").arg(i).arg(kExts[i % 5]));
            if (f.open(QIODevice::WriteOnly)) ++Files;
        }
    }
};

// This is set in main before any benchmark runs and cleared after; each benchmark that reads it
// dereferences it without a check.
TBenchList* List = nullptr;

void BM_GetFileListFromDB_All(benchmark::State& state) {
    TImgFileList list;
    QString err;
    int total = 0;
    for (auto _ : state) {
        if (!list.GetFileListFromDB(List->Dm.Connection(), TListQuery{true, true, false, 0}, total, err))
            state.SkipWithError(qPrintable(err));
        benchmark::DoNotOptimize(list.GetFileCount());
    }
    // The counter comes from the list left by the last iteration.
    state.counters["images"] = list.GetFileCount();
}
BENCHMARK(BM_GetFileListFromDB_All)->Unit(benchmark::kMillisecond);

void BM_GetFileCountFromDB(benchmark::State& state) {
    TImgFileList list;
    QString err;
    int count = 0;
    for (auto _ : state) {
        count = list.GetFileCountFromDB(List->Dm.Connection(), true, err);
        // Errors come back through err rather than through a return value.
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
        if (!list.GetFileListFromDB(List->Dm.Connection(), TListQuery{true, false, false, 5}, total, err))
            state.SkipWithError(qPrintable(err));
        benchmark::DoNotOptimize(list.GetFileCount());
    }
}
BENCHMARK(BM_GetFileListFromDB_First5)->Unit(benchmark::kMillisecond);

void BM_GetFileListFromDir_All(benchmark::State& state) {
    TImgFileList list;
    // The filter is set once, outside the timed loop, so every listing uses the same three
    // patterns.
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
    // The benchmark uses its own empty database, so the shared one is never written.
    if (!dm.PrepareDatabase(dir.path() + "/DB4.MDB", err)) state.SkipWithError(qPrintable(err));
    for (auto _ : state) {
        // Emptying the rows is untimed, so every timed scan starts on an empty list.
        state.PauseTiming();
        DeleteAllFileRows(dm.Connection(), err);
        state.ResumeTiming();
        if (!ScanFolderToRows(dm.Connection(), List->Images, QString(), "*.jpg;*.jpeg;*.png;*.gif", 0, true,
                              err))
            state.SkipWithError(qPrintable(err));
    }
    // This is not counted from the table: it reports the tree's file count when at least one row
    // exists, and 0 otherwise.
    state.counters["rows"] = GetMaxFileId(dm.Connection(), err) > 0 ? List->Files : 0;
}
BENCHMARK(BM_ScanFolderToRows)->Unit(benchmark::kMillisecond)->Iterations(3);

// The mark commands on a list of 20,000 file rows, every one chosen. A command is the
// store's change, the reload of the file view the grid shows (the grid's reset and the
// choice put back come on top) and the list work of LoadDir.
struct TMarkList {
    static constexpr int kRows = 20000;
    QTemporaryDir Dir;
    TDm Dm;
    QList<qint32> Ids;

    // The rows go in one transaction with ids 1 to 20,000 and IsSel -1. The same ids are kept in
    // Ids, so the mark commands name every row.
    TMarkList() {
        QString err;
        if (!Dm.PrepareDatabase(Dir.path() + "/DB4.MDB", err))
            std::fprintf(stderr, "database: %s\n", qPrintable(err));
        QSqlDatabase db = Dm.Connection();
        db.transaction();
        QSqlQuery q(db);
        q.prepare("INSERT INTO file(ID, path, ppath, type, Ext, OriSize, IsSel) VALUES(?, ?, ?, 0, '.jpg', "
                  "'1.2 MB', -1)");
        for (int id = 1; id <= kRows; ++id) {
            q.addBindValue(id);
            q.addBindValue(QStringLiteral("/data/photos/set/photo_%1.jpg").arg(id));
            q.addBindValue(QStringLiteral("/data/photos/set/"));
            q.exec();
            Ids << id;
        }
        db.commit();
        // The file view is loaded once after the commit, outside any timing.
        Dm.RefreshView(vkFile, 0);
    }
};

// The store is built on the first call only, so the 20,000-row store is made just when a mark
// benchmark runs, and all three then share it.
TMarkList& Marks() {
    static TMarkList marks;
    return marks;
}

// Each iteration flips every mark, so the marks it leaves depend on whether the run had an odd or
// an even number of iterations.
void BM_SetRowMarks_Invert20000(benchmark::State& state) {
    TMarkList& m = Marks();
    QString err;
    for (auto _ : state)
        if (!SetRowMarks(m.Dm.Connection(), err, TMarkTable::File, m.Ids, TMarkChange::Invert))
            state.SkipWithError(qPrintable(err));
}
BENCHMARK(BM_SetRowMarks_Invert20000)->Unit(benchmark::kMillisecond);

void BM_FileViewReload20000(benchmark::State& state) {
    TMarkList& m = Marks();
    for (auto _ : state)
        m.Dm.RefreshView(vkFile, 1);
    // This is the row count of the file view after the last reload.
    state.counters["rows"] = m.Dm.AdqFile().RecordCount();
}
BENCHMARK(BM_FileViewReload20000)->Unit(benchmark::kMillisecond);

// LoadDir after a mark command: the first five images and the count.
void BM_LoadDirLists20000(benchmark::State& state) {
    TMarkList& m = Marks();
    QString err;
    int total = 0;
    TImgFileList list;
    // Turning every mark on first, untimed, gives the same starting state whatever the invert
    // benchmark left behind.
    SetRowMarks(m.Dm.Connection(), err, TMarkTable::File, m.Ids, TMarkChange::On);
    for (auto _ : state) {
        if (!list.GetFileListFromDB(m.Dm.Connection(), TListQuery{true, false, false, 5}, total, err))
            state.SkipWithError(qPrintable(err));
        // The count overwrites total, so the counter reports the count rather than the list's
        // total.
        total = list.GetFileCountFromDB(m.Dm.Connection(), true, err);
    }
    state.counters["images"] = total;
}
BENCHMARK(BM_LoadDirLists20000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The tree is built before the benchmarks run, so its cost never lands in a timing.
    auto list = std::make_unique<TBenchList>();
    std::fprintf(stderr, "tree: %d images in %d folders below the listed one\n", list->Files, list->Folders);
    List = list.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    List = nullptr;
    return 0;
}
