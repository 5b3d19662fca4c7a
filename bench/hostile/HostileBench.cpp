// Hostile files: pictures that claim far more than they hold, and the largest ones the
// pixel budget lets through. Each is decoded the way a run decodes a source
// (DecodeImageFile) in a fresh process of its own, so that its peak resident memory
// (ru_maxrss of that process) is the decode's alone plus the process's fixed start-up.
// Targets: at most 5 s and 600 MB each. Some cases also stop their decode on purpose
// after a while, to show how long a stop takes.
#include "../../tests/support/HostileImages.h" // the same files the tests make
#include "support/ImageDecode.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A case whose seconds or peak megabytes go above these gets a label starting with "OVER TARGET ".
constexpr double kTargetSeconds = 5;
constexpr double kTargetMegabytes = 600;

struct TCase {
    std::string Name;
    // Writes the case's file at the given path and returns false if it could not; main then exits
    // before running anything.
    std::function<bool(const QString& path)> Make;
    int StopAfterMs = 0; // 0: decode to the end
};

// Returns false when the file cannot be opened or when fewer bytes are written than were given.
bool WriteBytes(const QString& path, const QByteArray& data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Builds a header-only BMP. The little-endian fields give a file size of 58, pixel data at offset
// 54 and a 40-byte info header, followed by the declared width and height. Six zero fields and
// four zero bytes close it, so the file really holds 58 bytes while its dimensions claim far more
// pixels.
QByteArray Bmp(int w, int h) {
    QByteArray bmp("BM", 2);
    const auto le32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            bmp += char((v >> (8 * i)) & 0xFF);
    };
    le32(58);
    le32(0);
    le32(54);
    le32(40);
    le32(quint32(w));
    le32(quint32(h));
    bmp += QByteArray::fromHex("01001800");
    for (int i = 0; i < 6; ++i)
        le32(0);
    return bmp + QByteArray(4, '\0');
}

// The files; the sizes at the budget are the largest that pass it (12000 by 10000).
std::vector<TCase> Cases() {
    using namespace hostile;
    // With repeats 0, the plain progressive JPEG is used unchanged.
    const auto progressive = [](int w, int h, int repeats) {
        const QByteArray jpeg = FlatJpeg(w, h, true);
        // Scan 1 is the first AC scan of Y: a few bytes of end-of-block runs, yet a pass
        // over every block of the picture.
        return repeats ? RepeatScan(jpeg, 1, repeats) : jpeg;
    };
    return {
        {"png16_trns_15000x15000",
         [](const QString& p) { return WriteBytes(p, ZeroPng(15000, 15000, 16, 2, BlackTrns16())); }},
        {"png8_15000x15000", [](const QString& p) { return WriteBytes(p, ZeroPng(15000, 15000, 8, 2)); }},
        {"png8_budget_12000x10000",
         [](const QString& p) { return WriteBytes(p, ZeroPng(12000, 10000, 8, 2)); }},
        {"png16_trns_budget_12000x10000",
         [](const QString& p) { return WriteBytes(p, ZeroPng(12000, 10000, 16, 2, BlackTrns16())); }},
        {"png16_trns_budget_stop_300ms",
         [](const QString& p) { return WriteBytes(p, ZeroPng(12000, 10000, 16, 2, BlackTrns16())); }, 300},
        {"png16_interlaced_budget_12000x10000",
         [](const QString& p) { return WriteBytes(p, ZeroPng(12000, 10000, 16, 6, {}, -1, true)); }},
        {"png_declares_60000x60000_tiny",
         [](const QString& p) { return WriteBytes(p, ZeroPng(60000, 60000, 8, 6, {}, 16)); }},
        {"sparse_2g_starting_ffd8",
         [](const QString& p) {
             // (2 << 30) - 1 is 2,147,483,647 bytes, one byte short of 2 GiB; the two 1.9 G cases
             // below use 1900 << 20, which is 1,992,294,400 bytes.
             return WriteSparseFile(p, QByteArray("\xFF\xD8", 2), (qint64(2) << 30) - 1);
         }},
        {"sparse_1_9g_behind_small_jpeg",
         [](const QString& p) { return WriteSparseFile(p, FlatJpeg(640, 480, false), qint64(1900) << 20); }},
        {"sparse_1_9g_behind_small_png",
         [](const QString& p) { return WriteSparseFile(p, ZeroPng(640, 480, 8, 2), qint64(1900) << 20); }},
        {"jpeg_progressive_scan_x20000_2000x1500",
         [=](const QString& p) { return WriteBytes(p, progressive(2000, 1500, 20000)); }},
        // The largest progressive picture whose coefficients fit a decode, with the most
        // scans it is allowed (32, ten of its own), the most costly one repeated: the DC
        // scan of all three components.
        {"jpeg_progressive_dc_scan_x22_7000x7000",
         [](const QString& p) { return WriteBytes(p, RepeatScan(FlatJpeg(7000, 7000, true), 0, 22)); }},
        {"jpeg_progressive_dc_scan_x22_stop_300ms",
         [](const QString& p) { return WriteBytes(p, RepeatScan(FlatJpeg(7000, 7000, true), 0, 22)); }, 300},
        {"jpeg_progressive_dc_scan_x23_7000x7000",
         [](const QString& p) { return WriteBytes(p, RepeatScan(FlatJpeg(7000, 7000, true), 0, 23)); }},
        {"jpeg_progressive_declares_8000x8000",
         [](const QString& p) { return WriteBytes(p, WithFrameSize(FlatJpeg(16, 16, true), 8000, 8000)); }},
        {"jpeg_baseline_budget_12000x10000",
         [](const QString& p) { return WriteBytes(p, FlatJpeg(12000, 10000, false)); }},
        {"jpeg_baseline_budget_stop_300ms",
         [](const QString& p) { return WriteBytes(p, FlatJpeg(12000, 10000, false)); }, 300},
        {"jpeg_declares_65000x65000",
         [](const QString& p) {
             return WriteBytes(p, WithFrameSize(FlatJpeg(16, 16, false), 65000, 65000));
         }},
        {"bmp_declares_100000x100000", [](const QString& p) { return WriteBytes(p, Bmp(100000, 100000)); }},
        {"bmp_declares_12000x10000_no_data",
         [](const QString& p) { return WriteBytes(p, Bmp(12000, 10000)); }},
        {"gif_screen_65535x65535",
         [](const QString& p) {
             return WriteBytes(p, QByteArray::fromHex("474946383961ffffffff800000ff0000000000"
                                                      "2c00000000010001000002024401003b"));
         }},
        {"gif_frame_65535x65535_on_small_screen",
         [](const QString& p) {
             return WriteBytes(p, QByteArray::fromHex("474946383961010001008000"
                                                      "00ff0000000000"
                                                      "2c00000000ffffffff0002024401003b"));
         }},
    };
}

// --- The child: one decode in a fresh process ------------------------------------------

int DecodeChild(const QString& path, int stopAfterMs) {
    // The decode runs on its own thread, so this thread can raise the stop flag that the thread
    // watches through TDecodeCancelScope.
    std::atomic_bool stop{false};
    QString outcome;
    QElapsedTimer timer;
    qint64 stoppedAt = -1;
    timer.start();
    std::thread worker([&] {
        TDecodeCancelScope scope(&stop);
        try {
            // A decode error becomes the outcome text instead of ending the child.
            const QImage image = DecodeImageFile(path);
            outcome = QStringLiteral("decoded %1x%2").arg(image.width()).arg(image.height());
        } catch (const TImageDecodeError& e) {
            outcome = e.reason();
        }
    });
    // The sleep runs its whole length even when the decode ends sooner, so total is then at least
    // stopAfterMs. stoppedAt stays -1 when no stop was asked for.
    if (stopAfterMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(stopAfterMs));
        stoppedAt = timer.elapsed();
        stop = true;
    }
    worker.join();
    const qint64 total = timer.elapsed();
    // Prints one tab-separated line for the parent: total ms, ms from the stop to the end (or -1),
    // and the outcome.
    std::printf("%lld\t%lld\t%s\n", static_cast<long long>(total),
                static_cast<long long>(stoppedAt < 0 ? -1 : total - stoppedAt), outcome.toUtf8().constData());
    return 0;
}

struct TResult {
    double Seconds = 0, PeakMb = 0, StopMs = -1;
    std::string Outcome;
};

// Forks and runs this same executable again with --decode, so each decode happens in a fresh
// process. The child's stdout goes into a pipe, and wait4 returns its resource usage. If the pipe
// cannot be made, the result keeps its defaults of 0 s, 0 MB, no stop time and an empty outcome.
TResult RunChild(const QString& path, int stopAfterMs) {
    TResult r;
    int fds[2];
    if (::pipe(fds) != 0) return r;
    const pid_t pid = ::fork();
    // In the child, stdout becomes the pipe's write end before exec, and 127 is the exit code when
    // exec fails.
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        const QByteArray file = QFile::encodeName(path);
        const std::string stop = std::to_string(stopAfterMs);
        ::execl("/proc/self/exe", "bench_hostile", "--decode", file.constData(), stop.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(fds[1]);
    // Once the parent's write end is closed, read returns 0 when the child exits, and that ends
    // the loop.
    std::string out;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, std::size_t(n));
    ::close(fds[0]);
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    // ru_maxrss is in kilobytes on Linux; multiplying by 1024 gives bytes, and dividing by 10^6
    // gives megabytes.
    r.PeakMb = double(usage.ru_maxrss) * 1024 / 1e6;
    long long ms = 0, stopMs = -1;
    char text[400] = {};
    // Two numbers are enough, because an empty outcome leaves text empty. A child that printed
    // nothing, such as one whose exec failed, takes the else branch, where status is the raw wait
    // status, not decoded.
    if (std::sscanf(out.c_str(), "%lld\t%lld\t%399[^\n]", &ms, &stopMs, text) >= 2) {
        r.Seconds = double(ms) / 1000;
        r.StopMs = double(stopMs);
        r.Outcome = text;
    } else {
        r.Outcome = "child failed (status " + std::to_string(status) + ")";
    }
    return r;
}

} // namespace

int main(int argc, char** argv) {
    // The platform is set to offscreen unless the caller chose one, so the app starts without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The limit is in megabytes. It is set before the --decode check, so each child decodes under
    // it too.
    QImageReader::setAllocationLimit(2048); // as the program itself sets it
    // The child path returns before any benchmark is registered or run.
    if (argc >= 4 && std::string(argv[1]) == "--decode")
        return DecodeChild(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));

    // The folder lives until main returns, so every case file still exists when its benchmark
    // runs.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/qm-hostile-XXXXXX"));
    for (const TCase& c : Cases()) {
        const QString path = dir.filePath(QString::fromStdString(c.Name));
        if (!c.Make(path)) {
            std::fprintf(stderr, "could not write %s\n", c.Name.c_str());
            return 1;
        }
        // path and stopAfter are copied into the lambda because c refers to the loop element and
        // the lambda runs later.
        const int stopAfter = c.StopAfterMs;
        benchmark::RegisterBenchmark(c.Name.c_str(),
                                     [path, stopAfter](benchmark::State& state) {
                                         TResult r;
                                         for (auto _ : state) {
                                             r = RunChild(path, stopAfter);
                                             // With manual time, the benchmark reports the child's
                                             // own measured time, which leaves out the fork, exec
                                             // and pipe.
                                             state.SetIterationTime(r.Seconds);
                                         }
                                         state.counters["peak_MB"] = r.PeakMb;
                                         state.counters["file_MB"] = double(QFileInfo(path).size()) / 1e6;
                                         // stop_ms is set only when the child reported a stop; a
                                         // failed child leaves StopMs at -1.
                                         if (r.StopMs >= 0) state.counters["stop_ms"] = r.StopMs;
                                         const bool over =
                                             r.Seconds > kTargetSeconds || r.PeakMb > kTargetMegabytes;
                                         state.SetLabel((over ? "OVER TARGET " : "") + r.Outcome);
                                     })
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
