// The real program on large pictures: its peak resident memory, as the kernel counts it
// for the child once it has ended, stays under one bound whatever the number of workers.
#include "TempHome.h"
#include "TestStore.h"
#include "support/DecodeBudget.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>
#include <zlib.h>

extern char** environ;

namespace {

constexpr int kSide = 10000; // 100 million pixels: 400 MB at four bytes a pixel

void Chunk(QByteArray& png, const char* type, const QByteArray& body) {
    png += QByteArray(4, 0);
    qToBigEndian<quint32>(quint32(body.size()), png.data() + png.size() - 4);
    const QByteArray typed = QByteArray(type, 4) + body;
    png += typed;
    png += QByteArray(4, 0);
    qToBigEndian<quint32>(
        quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))),
        png.data() + png.size() - 4);
}

// An all-zero RGBA PNG of kSide x kSide, deflated row by row: a few hundred kilobytes,
// made without ever holding the picture.
QByteArray ZeroPng() {
    QByteArray png("\x89PNG\r\n\x1A\n", 8);
    QByteArray ihdr(13, 0);
    qToBigEndian<quint32>(kSide, ihdr.data());
    qToBigEndian<quint32>(kSide, ihdr.data() + 4);
    ihdr[8] = 8; // bits
    ihdr[9] = 6; // RGBA
    Chunk(png, "IHDR", ihdr);
    z_stream z{};
    EXPECT_EQ(deflateInit(&z, 9), Z_OK);
    std::vector<Bytef> row(1 + size_t(kSide) * 4, 0), out(1 << 16);
    QByteArray idat;
    for (int y = 0; y <= kSide; ++y) {
        z.next_in = row.data();
        z.avail_in = y < kSide ? uInt(row.size()) : 0;
        const int flush = y < kSide ? Z_NO_FLUSH : Z_FINISH;
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            deflate(&z, flush);
            idat.append(reinterpret_cast<const char*>(out.data()), qsizetype(out.size() - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    Chunk(png, "IDAT", idat);
    Chunk(png, "IEND", {});
    return png;
}

class DecodeBudgetProcessTest : public ::testing::Test {
  protected:
    TempHome FHome;
    QTemporaryDir FData;

    void SetUp() override { MakeStoreWithTemplate(FHome.file(kDbFileName)); }

    QStringList Pictures(int n) {
        static const QByteArray png = ZeroPng();
        QStringList paths;
        for (int i = 0; i < n; ++i) {
            const QString path = FData.path() + QStringLiteral("/zero%1.png").arg(i);
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            EXPECT_EQ(f.write(png), png.size());
            paths << path;
        }
        return paths;
    }

    // Runs the program to its end; its exit code and its own peak resident size in bytes.
    static std::pair<int, qint64> RunChild(const QStringList& args) {
        std::vector<QByteArray> bytes{QByteArrayLiteral(QM_PROGRAM)};
        for (const QString& a : args)
            bytes.push_back(a.toLocal8Bit());
        std::vector<char*> argv;
        for (QByteArray& b : bytes)
            argv.push_back(b.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return {-1, 0};
        int status = 0;
        struct rusage usage {};
        while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
        }
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, qint64(usage.ru_maxrss) * 1024};
    }
};

} // namespace

// Four pictures of 400 MB each, two workers: without one allowance for the process they
// would be decoded side by side (1.5 GB). The program's own code, libraries and the
// spare buffers it keeps come on top of the allowance.
TEST_F(DecodeBudgetProcessTest, ABatchOfLargePicturesStaysUnderOneBound) {
    const QString out = FData.path() + "/out";
    QDir().mkpath(out);
    const auto [code, peak] = RunChild(QStringList{"stamp", "--jobs", "2", "-o", out} + Pictures(4));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 4);
    const qint64 bound = DefaultDecodeAllowance() + (qint64(256) << 20);
    EXPECT_LT(peak, bound) << "peak " << (peak >> 20) << " MB";
}

// One such picture is held once: its decoded pixels are its canvas.
TEST_F(DecodeBudgetProcessTest, OneLargePictureIsHeldOnce) {
    const QString out = FData.path() + "/out";
    QDir().mkpath(out);
    const auto [code, peak] = RunChild(QStringList{"stamp", "--jobs", "2", "-o", out} + Pictures(1));
    EXPECT_EQ(code, 0);
    EXPECT_LT(peak, qint64(600) << 20) << "peak " << (peak >> 20) << " MB";
}
