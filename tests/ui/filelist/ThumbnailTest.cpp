// Thumbnails: the fitted size, the white square, decoding by content, and the job that
// makes them on worker threads and hands them out in list order.
#include "filelist/Thumbnail.h"
#include "filelist/ThumbnailJob.h"

#include "testsupport/ByteBlocks.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtEndian>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

struct FitCase {
    const char* Name;
    QSize Picture, Expected;
};

class FitThumbSizeTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitThumbSizeTest, LongerSideBecomes180AndTheOtherFollowsByIntegerDivision) {
    EXPECT_EQ(FitThumbSize(GetParam().Picture), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FitThumbSizeTest,
                         ::testing::Values(FitCase{"Landscape", {4000, 3000}, {180, 135}},
                                           FitCase{"Portrait", {3000, 4000}, {135, 180}},
                                           FitCase{"Square", {500, 500}, {180, 180}},
                                           FitCase{"SmallIsEnlarged", {100, 50}, {180, 90}},
                                           FitCase{"RoundsDown", {7, 3}, {180, 77}},
                                           FitCase{"ThinLineKeepsOnePixel", {5000, 1}, {180, 1}},
                                           FitCase{"Empty", {0, 0}, {}}),
                         [](const auto& info) { return std::string(info.param.Name); });

QString Save(const QTemporaryDir& dir, const QString& name, const QImage& img, const char* format) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(img.save(path, format)) << path.toStdString();
    return path;
}

QImage Solid(int w, int h, QColor c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

bool Near(QRgb a, QColor b, int tol = 24) {
    return qAbs(qRed(a) - b.red()) <= tol && qAbs(qGreen(a) - b.green()) <= tol &&
           qAbs(qBlue(a) - b.blue()) <= tol;
}

TEST(LoadThumbnail, PictureIsFittedAndCentredOnAWhiteSquare) {
    QTemporaryDir dir;
    // 400x200 gives a 180x90 box at (5, 50). JPEG blurs colour edges, so the probes keep
    // two pixels away from every edge and allow a small tolerance.
    const QImage t = LoadThumbnail(Save(dir, "wide.jpg", Solid(400, 200, Qt::red), "JPG"));
    ASSERT_EQ(t.size(), QSize(kThumbSide, kThumbSide));
    EXPECT_TRUE(Near(t.pixel(2, 95), Qt::white));
    EXPECT_TRUE(Near(t.pixel(7, 95), Qt::red));
    EXPECT_TRUE(Near(t.pixel(182, 95), Qt::red));
    EXPECT_TRUE(Near(t.pixel(187, 95), Qt::white));
    EXPECT_TRUE(Near(t.pixel(95, 47), Qt::white));
    EXPECT_TRUE(Near(t.pixel(95, 52), Qt::red));
    EXPECT_TRUE(Near(t.pixel(95, 137), Qt::red));
    EXPECT_TRUE(Near(t.pixel(95, 142), Qt::white));

    // A tiny portrait PNG grows to 180 high: box 90x180 at (50, 5). Exact colours: PNG is lossless.
    const QImage p = LoadThumbnail(Save(dir, "tall.png", Solid(10, 20, Qt::blue), "PNG"));
    EXPECT_EQ(p.pixel(48, 95), QColor(Qt::white).rgb());
    EXPECT_EQ(p.pixel(52, 95), QColor(Qt::blue).rgb());
    EXPECT_EQ(p.pixel(95, 3), QColor(Qt::white).rgb());
    EXPECT_EQ(p.pixel(95, 7), QColor(Qt::blue).rgb());
}

TEST(LoadThumbnail, TransparencyLandsOnWhite) {
    QTemporaryDir dir;
    QImage img(50, 50, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    const QImage t = LoadThumbnail(Save(dir, "clear.png", img, "PNG"));
    EXPECT_EQ(t.pixel(95, 95), QColor(Qt::white).rgb());
}

TEST(LoadThumbnail, KindComesFromTheContentNotTheName) {
    QTemporaryDir dir;
    // Shop pictures are JPEGs under their own extension; a PNG named .jpg is still a PNG.
    EXPECT_NO_THROW(LoadThumbnail(Save(dir, "shop.tbi", Solid(60, 40, Qt::green), "JPG")));
    EXPECT_NO_THROW(LoadThumbnail(Save(dir, "renamed.jpg", Solid(60, 40, Qt::green), "PNG")));
    EXPECT_NO_THROW(LoadThumbnail(Save(dir, "plain.bmp", Solid(60, 40, Qt::green), "BMP")));
    // Qt writes no GIF; this is a 1x1 red one, byte by byte.
    const QString gif = dir.filePath("dot.gif");
    QFile f(gif);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromHex("474946383961010001008000"
                                "00ff0000000000"
                                "2c00000000010001000002024401003b"));
    f.close();
    const QImage t = LoadThumbnail(gif);
    EXPECT_EQ(t.pixel(95, 95), QColor(Qt::red).rgb()) << "a 1x1 picture fills the whole box";
    EXPECT_EQ(t.pixel(2, 2), QColor(Qt::white).rgb());
}

TEST(LoadThumbnail, GarbageAndMissingFilesThrowWithAReason) {
    QTemporaryDir dir;
    QFile f(dir.filePath("bad.jpg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(3000, 'q'));
    f.close();
    for (const QString& name : {dir.filePath("bad.jpg"), dir.filePath("missing.png")}) {
        try {
            LoadThumbnail(name);
            ADD_FAILURE() << "no error for " << name.toStdString();
        } catch (const TImageDecodeError& e) {
            EXPECT_FALSE(e.reason().isEmpty());
        }
    }
}

QString WritePng(const QTemporaryDir& dir, const char* name, int w, int h, int depth, int colourType,
                 const QByteArray& rows, const QByteArray& extra = {}) {
    QByteArray ihdr(13, 0);
    qToBigEndian<quint32>(quint32(w), ihdr.data());
    qToBigEndian<quint32>(quint32(h), ihdr.data() + 4);
    ihdr[8] = char(depth);
    ihdr[9] = char(colourType);
    QByteArray z(int(compressBound(uLong(rows.size()))), 0);
    uLongf zlen = uLongf(z.size());
    compress(reinterpret_cast<Bytef*>(z.data()), &zlen, reinterpret_cast<const Bytef*>(rows.constData()),
             uLong(rows.size()));
    z.truncate(int(zlen));
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) + extra + PngChunk("IDAT", z) +
            PngChunk("IEND", {}));
    return path;
}

// Two kinds Qt's reader got wrong in the strip: a 1-bit palette PNG lost its colours when
// shrunk (black and white noise), a 16-bit RGB PNG with a transparent colour came out as
// stripes.
TEST(LoadThumbnail, PngKindsKeepTheirColours) {
    QTemporaryDir dir;
    QByteArray mono;
    for (int y = 0; y < 200; ++y) {
        mono += '\0';
        for (int x = 0; x < 400; x += 8)
            mono += char((x / 50) % 2 ? 0xFF : 0x00); // 50-wide stripes
    }
    const QImage stripes = LoadThumbnail(WritePng(
        dir, "mono.png", 400, 200, 1, 3, mono, PngChunk("PLTE", QByteArray("\xFF\x00\x00\x00\x00\xFF", 6))));
    // 180x90 at (5, 50): stripes 22.5 wide, red first.
    EXPECT_TRUE(Near(stripes.pixel(5 + 11, 95), Qt::red)) << std::hex << stripes.pixel(16, 95);
    EXPECT_TRUE(Near(stripes.pixel(5 + 33, 95), Qt::blue)) << std::hex << stripes.pixel(38, 95);

    QByteArray rgb16, trns;
    for (int y = 0; y < 40; ++y) {
        rgb16 += '\0';
        for (int x = 0; x < 80; ++x)
            rgb16 += x < 40 ? QByteArray("\xFF\xFF\x00\x00\x00\x00", 6)
                            : QByteArray("\x00\x00\xFF\xFF\x00\x00", 6);
    }
    trns = QByteArray("\x00\x00\xFF\xFF\x00\x00", 6); // the green half is transparent
    const QImage half =
        LoadThumbnail(WritePng(dir, "deep.png", 80, 40, 16, 2, rgb16, PngChunk("tRNS", trns)));
    // 180x90 at (5, 50): red on the left, white (the square behind the clear half) on the right.
    for (int x : {10, 40, 80})
        EXPECT_EQ(half.pixel(x, 95), 0xFFFF0000u) << x;
    for (int x : {110, 150, 180})
        EXPECT_EQ(half.pixel(x, 95), 0xFFFFFFFFu) << x;
}

// A small file declaring a huge picture is refused from its header, not decoded for
// half a minute; the reason gives the declared size (the strip's box names the file).
TEST(LoadThumbnail, HugeDeclaredSizeIsRefusedWithTheSize) {
    QTemporaryDir dir;
    const QString path = WritePng(dir, "huge.png", 20000, 20000, 8, 2, QByteArray(64, '\0'));
    try {
        LoadThumbnail(path);
        FAIL() << "no error";
    } catch (const TImageDecodeError& e) {
        EXPECT_TRUE(e.reason().contains(QStringLiteral("20000×20000"))) << e.what();
        EXPECT_FALSE(e.reason().contains(path));
    }
}

TEST(LoadThumbnail, JpegCutShortIsAnError) {
    QTemporaryDir dir;
    QImage noise(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            noise.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x ^ y) % 256));
    const QString path = Save(dir, "cut.jpg", noise, "JPG");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.resize(f.size() / 2));
    f.close();
    try {
        LoadThumbnail(path);
        FAIL() << "a cut JPEG made a thumbnail";
    } catch (const TImageDecodeError& e) {
        EXPECT_EQ(e.reason(), QStringLiteral("文件已损坏或不完整"));
    }
}

// Runs the job's events until it is done, collecting what it hands out.
std::vector<TThumbResult> RunJob(TThumbnailJob& job, int ms = 30000) {
    std::vector<TThumbResult> all;
    QObject::connect(&job, &TThumbnailJob::ResultsReady, [&] {
        for (TThumbResult& r : job.TakeReady())
            all.push_back(std::move(r));
    });
    QThreadPool pool;
    job.Start(pool);
    QElapsedTimer t;
    t.start();
    while (!job.IsDone() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return all;
}

TEST(ThumbnailJob, ResultsComeInListOrderPastTheLookaheadWindow) {
    QTemporaryDir dir;
    QStringList files;
    const int n = TThumbnailJob::kLookahead * 2 + 5;
    for (int i = 0; i < n; ++i) {
        if (i % 17 == 3) {
            files << dir.filePath(QStringLiteral("gone%1.jpg").arg(i));
            continue;
        }
        // Sizes vary so that workers finish out of order.
        files << Save(dir, QStringLiteral("%1.png").arg(i), Solid(200 + (i % 7) * 300, 200, QColor(i, 0, 0)),
                      "PNG");
    }
    TThumbnailJob job(files);
    const std::vector<TThumbResult> got = RunJob(job);
    ASSERT_EQ(static_cast<int>(got.size()), n);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(got[i].Index, i);
        EXPECT_EQ(got[i].Ok(), i % 17 != 3) << i;
        if (got[i].Ok()) {
            EXPECT_TRUE(Near(got[i].Image.pixel(95, 95), QColor(i, 0, 0), 1)) << i;
        }
    }
    EXPECT_TRUE(job.IsDone());
}

TEST(ThumbnailJob, CancelStopsHandingOutAndAnEmptyPlanIsDoneAtOnce) {
    QTemporaryDir dir;
    QThreadPool pool; // outlives the jobs below
    QStringList files;
    for (int i = 0; i < 40; ++i)
        files << Save(dir, QStringLiteral("%1.png").arg(i), Solid(400, 300, Qt::gray), "PNG");
    {
        TThumbnailJob job(files);
        job.Start(pool);
        job.Cancel();
        EXPECT_TRUE(job.IsDone());
        EXPECT_TRUE(job.TakeReady().empty());
    }
    {
        // Dropped while its workers run: they finish their picture and let go.
        auto job = std::make_unique<TThumbnailJob>(files);
        job->Start(pool);
        job.reset();
    }
    TThumbnailJob empty(QStringList{});
    empty.Start(pool);
    EXPECT_TRUE(empty.IsDone());
}

} // namespace
