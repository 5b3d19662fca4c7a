// Thumbnails: the fitted size, the white square, decoding by content, and the job that
// makes them on worker threads and hands them out in list order.
#include "filelist/Thumbnail.h"
#include "filelist/ThumbnailJob.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
        } catch (const TThumbnailError& e) {
            EXPECT_FALSE(e.Message().isEmpty());
        }
    }
}

// Runs the job's events until it is done, collecting what it hands out.
std::vector<TThumbResult> RunJob(TThumbnailJob& job, int ms = 30000) {
    std::vector<TThumbResult> all;
    QObject::connect(&job, &TThumbnailJob::ResultsReady, [&] {
        for (TThumbResult& r : job.TakeReady())
            all.push_back(std::move(r));
    });
    job.Start();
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
    QStringList files;
    for (int i = 0; i < 40; ++i)
        files << Save(dir, QStringLiteral("%1.png").arg(i), Solid(400, 300, Qt::gray), "PNG");
    {
        TThumbnailJob job(files);
        job.Start();
        job.Cancel();
        EXPECT_TRUE(job.IsDone());
        EXPECT_TRUE(job.TakeReady().empty());
    }
    {
        // Dropped while its workers run: they finish their picture and let go.
        auto job = std::make_unique<TThumbnailJob>(files);
        job->Start();
        job.reset();
    }
    TThumbnailJob empty(QStringList{});
    empty.Start();
    EXPECT_TRUE(empty.IsDone());
}

} // namespace
