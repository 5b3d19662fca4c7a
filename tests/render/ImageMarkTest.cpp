// Image watermarks: scaling and units, the green key, alpha, turning and mirrors, files
// too short to be pictures, undecodable files, and the thumbnail's size rule.
#include "render/ImageMark.h"
#include "render/Colors.h"
#include "render/DrawSurface.h"
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test gets its own temporary directory, so files written by Picture, Save and Bytes never
// leak between tests.
class ImageMarkTest : public ::testing::Test {
  protected:
    QTemporaryDir FDir;

    // A 200 by 100 picture: red, with a blue 20 by 10 block in its top-left corner.
    QString Picture(const QString& name = QStringLiteral("mark.png")) {
        QImage img(200, 100, QImage::Format_ARGB32);
        img.fill(0xFFFF0000);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x)
                img.setPixel(x, y, 0xFF0000FF);
        return Save(img, name);
    }
    // A failed save is recorded as a test failure, but the path is still returned so the test
    // carries on.
    QString Save(const QImage& img, const QString& name) {
        const QString path = FDir.filePath(name);
        EXPECT_TRUE(img.save(path, "PNG"));
        return path;
    }
    // Writes raw bytes unchanged, which is how the empty, one-byte and undecodable files are made.
    QString Bytes(const QByteArray& data, const QString& name) {
        const QString path = FDir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return path;
    }
    // Only the path is set; every other watermark setting keeps its default.
    static TImagesInfo Mark(const QString& path) {
        TImagesInfo i;
        i.IPath = path;
        return i;
    }
    static QImage Canvas(int w, int h) {
        QImage c(w, h, QImage::Format_ARGB32_Premultiplied);
        c.fill(Qt::white);
        return c;
    }
    // Draws over the whole canvas with the given scale factors; the generator is seeded with 1, so
    // any random choice repeats from run to run.
    static void Render(QImage& canvas, const TImagesInfo& i, float Sx, float Sy) {
        QPainter p;
        BeginPainter(p, canvas, "test");
        TMarkRandom rng(1);
        RenderImageMark(p, i, canvas.width(), canvas.height(), Sx, Sy, rng);
    }
    // Exact colour match only, so blended edge pixels are left out of the box.
    static QRect Box(const QImage& img, QRgb colour) {
        QRect box;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) == colour) box |= QRect(x, y, 1, 1);
        return box;
    }
};

} // namespace

// A scaling of 50 halves the 200 by 100 picture to 100 by 50 and the offsets from (40, 10) to (20,
// 5); the 20 by 10 blue block becomes 10 by 5.
TEST_F(ImageMarkTest, ScalingHalvesTheMarkAndItsOffsetUnits) {
    TImagesInfo i = Mark(Picture());
    i.IScaling = 50;
    i.IOffsetX = 40;
    i.IOffsetY = 10;
    QImage canvas = Canvas(300, 200);
    Render(canvas, i, 1, 1);
    // 100 by 50 at (20, 5); the corner block 10 by 5.
    EXPECT_EQ(Box(canvas, 0xFFFF0000) | Box(canvas, 0xFF0000FF), QRect(20, 5, 100, 50));
    EXPECT_EQ(Box(canvas, 0xFF0000FF), QRect(20, 5, 10, 5));
    // Column 19 is the last one before the mark's left edge at 20.
    EXPECT_EQ(canvas.pixel(19, 30), 0xFFFFFFFFu);
}

TEST_F(ImageMarkTest, ScalingZeroActsAsAHundred) {
    TImagesInfo i = Mark(Picture());
    i.IScaling = 0;
    const auto zero = BuildImageMark(i, 1, 1);
    ASSERT_TRUE(zero);
    QImage canvas = Canvas(300, 200);
    Render(canvas, i, 1, 1);
    EXPECT_EQ(Box(canvas, 0xFFFF0000) | Box(canvas, 0xFF0000FF), QRect(0, 0, 200, 100));
    // The mark's size w0 stays 200, but the bitmap Size is one pixel larger than the picture in
    // each direction.
    EXPECT_DOUBLE_EQ(zero->w0, 200);
    EXPECT_EQ(zero->Size, QSize(201, 101));
}

// A 90 degree turn swaps w0 and h0; the one-pixel tolerances allow for resampling at the block's
// edges.
TEST_F(ImageMarkTest, AngleNinetyTurnsAnticlockwise) {
    TImagesInfo i = Mark(Picture());
    i.IAngle = 90;
    const auto mark = BuildImageMark(i, 1, 1);
    ASSERT_TRUE(mark);
    EXPECT_NEAR(mark->w0, 100, 1e-9);
    EXPECT_NEAR(mark->h0, 200, 1e-9);
    const QImage full = mark->Full();
    // The top-left block goes to the bottom-left, turned: 10 wide, 20 high.
    const QRect blue = Box(full, 0xFF0000FF);
    EXPECT_LE(std::abs(blue.left() - 0), 1);
    EXPECT_LE(std::abs(blue.bottom() - 199), 1);
    EXPECT_NEAR(blue.width(), 10, 1);
    EXPECT_NEAR(blue.height(), 20, 1);
}

struct TMirrorCase {
    const char* name;
    bool h, v;
    // Expected box of exact blue on a canvas the size of the picture.
    QRect blue; // where the 20 by 10 blue block shows in the 200 by 100 copy
};

class ImageMirrorTest : public ImageMarkTest, public ::testing::WithParamInterface<TMirrorCase> {};

TEST_P(ImageMirrorTest, BlockMoves) {
    TImagesInfo i = Mark(Picture());
    i.IHMirror = GetParam().h;
    i.IVMirror = GetParam().v;
    // The canvas is exactly the picture's size, so the copy neither overflows nor leaves a white
    // margin.
    QImage canvas = Canvas(200, 100);
    Render(canvas, i, 1, 1);
    EXPECT_EQ(Box(canvas, 0xFF0000FF), GetParam().blue);
}

// The bitmap is one pixel wider and higher than the picture; mirroring moves that
// transparent spare column and row to the other side, and the copy shows the source box
// (0, 0, 200, 100), so the mirrored block loses its last column or row.
INSTANTIATE_TEST_SUITE_P(Mirrors, ImageMirrorTest,
                         ::testing::Values(TMirrorCase{"None", false, false, {0, 0, 20, 10}},
                                           TMirrorCase{"LeftRight", true, false, {181, 0, 19, 10}},
                                           TMirrorCase{"TopBottom", false, true, {0, 91, 20, 9}},
                                           TMirrorCase{"Both", true, true, {181, 91, 19, 9}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each of the three pixels after the first differs from pure green by one step in a single
// channel, and each must come through unchanged.
TEST_F(ImageMarkTest, OnlyPureGreenIsKeyedOut) {
    QImage img(4, 1, QImage::Format_ARGB32);
    img.setPixel(0, 0, 0xFF00FF00);
    img.setPixel(1, 0, 0xFF01FF00);
    img.setPixel(2, 0, 0xFF00FE00);
    img.setPixel(3, 0, 0xFF00FF01);
    QImage canvas = Canvas(4, 1);
    Render(canvas, Mark(Save(img, QStringLiteral("green.png"))), 1, 1);
    EXPECT_EQ(canvas.pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(canvas.pixel(1, 0), 0xFF01FF00u);
    EXPECT_EQ(canvas.pixel(2, 0), 0xFF00FE00u);
    EXPECT_EQ(canvas.pixel(3, 0), 0xFF00FF01u);
}

TEST_F(ImageMarkTest, AlphaScalesEveryPixel) {
    QImage img(2, 1, QImage::Format_ARGB32);
    img.setPixel(0, 0, 0xFF000000);
    img.setPixel(1, 0, qRgba(0, 0, 0, 100));
    TImagesInfo i = Mark(Save(img, QStringLiteral("alpha.png")));
    i.IAlpha = 128;
    const QImage full = BuildImageMark(i, 1, 1)->Full();
    // An opaque pixel takes IAlpha exactly: 255 * 128 / 255 = 128.
    EXPECT_EQ(qAlpha(full.pixel(0, 0)), 128);
    EXPECT_EQ(qAlpha(full.pixel(1, 0)), 50); // 100 * 128 / 255 = 50.2
    // At alpha 0 the whole mark is transparent, so the canvas stays white.
    i.IAlpha = 0;
    QImage canvas = Canvas(2, 1);
    Render(canvas, i, 1, 1);
    EXPECT_EQ(canvas.pixel(0, 0), 0xFFFFFFFFu);
}

TEST_F(ImageMarkTest, ShortFilesDrawNothingAndBrokenFilesNameTheFile) {
    QImage canvas = Canvas(10, 10);
    // Empty files, one-byte files and an empty path must each draw nothing and throw nothing; the
    // check below confirms that the whole canvas is still white.
    EXPECT_NO_THROW(Render(canvas, Mark(Bytes({}, QStringLiteral("empty.png"))), 1, 1));
    EXPECT_NO_THROW(Render(canvas, Mark(Bytes("x", QStringLiteral("one.png"))), 1, 1));
    EXPECT_NO_THROW(Render(canvas, Mark(QString()), 1, 1));
    EXPECT_EQ(Box(canvas, 0xFFFFFFFF), QRect(0, 0, 10, 10));

    // Unlike the short files, bytes that cannot be decoded must throw a TRenderError that names
    // the file; FAIL is reached only when nothing is thrown.
    const QString garbage = Bytes("this is not a picture at all", QStringLiteral("garbage.png"));
    try {
        Render(canvas, Mark(garbage), 1, 1);
        FAIL() << "no error for an undecodable picture";
    } catch (const TRenderError& e) {
        EXPECT_TRUE(e.Message().contains(garbage)) << e.what();
    }
    const QString missing = FDir.filePath(QStringLiteral("missing.png"));
    try {
        Render(canvas, Mark(missing), 1, 1);
        FAIL() << "no error for a missing picture";
    } catch (const TRenderError& e) {
        EXPECT_TRUE(e.Message().contains(missing)) << e.what();
    }
}

TEST_F(ImageMarkTest, ThumbnailFitsIntoTheBoxAndNeverEnlarges) {
    // The result fits a 270 by 270 box at the same aspect ratio: 135 by 540 scales by one half to
    // 67.5, rounded to 68, by 270; 1000 by 500 gives 270 by 135; 100 by 50 is already small enough
    // and is kept.
    EXPECT_EQ(WatermarkThumbnailSize(QSize(135, 540)), QSize(68, 270));
    EXPECT_EQ(WatermarkThumbnailSize(QSize(100, 50)), QSize(100, 50));
    EXPECT_EQ(WatermarkThumbnailSize(QSize(1000, 500)), QSize(270, 135));

    QImage thumb;
    // The error text is preset, so the check below shows that a successful call clears it.
    QString err = QStringLiteral("stale");
    ASSERT_TRUE(MakeWatermarkThumbnail(Picture(), thumb, err));
    EXPECT_TRUE(err.isEmpty());
    // The thumbnail is always the full 270 by 270 box; the 200 by 100 picture is not enlarged and
    // sits on a white fill, so (100, 200) below it is white.
    EXPECT_EQ(thumb.size(), QSize(270, 270));
    EXPECT_EQ(thumb.pixel(100, 50), 0xFFFF0000u);
    EXPECT_EQ(thumb.pixel(5, 5), 0xFF0000FFu);
    EXPECT_EQ(thumb.pixel(100, 200), 0xFFFFFFFFu);

    // An empty path still succeeds and gives a blank white thumbnail, wiping the old picture.
    EXPECT_TRUE(MakeWatermarkThumbnail(QString(), thumb, err));
    EXPECT_EQ(thumb.pixel(5, 5), 0xFFFFFFFFu);
    EXPECT_FALSE(MakeWatermarkThumbnail(Bytes("garbage!", QStringLiteral("g.png")), thumb, err));
    EXPECT_FALSE(err.isEmpty());
}

TEST_F(ImageMarkTest, PictureIsDecodedOnceUntilTheFileChanges) {
    // The cache is emptied first, so the first draw below must decode; MarkPictureDecodes is
    // compared only as a difference.
    ClearMarkPictureCache();
    const QString path = Picture(QStringLiteral("kept.png"));
    const qint64 before = MarkPictureDecodes();
    QImage canvas = Canvas(300, 200);
    for (int i = 0; i < 3; ++i)
        Render(canvas, Mark(path), 1, 1);
    EXPECT_EQ(MarkPictureDecodes() - before, 1);

    // Rewritten with other content (and another time stamp): decoded again, new pixels.
    QImage blue(200, 100, QImage::Format_ARGB32);
    blue.fill(0xFF0000FF);
    Save(blue, QStringLiteral("kept.png"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The modification time is moved five seconds ahead, so the rewritten file's stamp differs
        // from the first even where file times are coarse.
        ASSERT_TRUE(
            f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    }
    canvas = Canvas(300, 200);
    Render(canvas, Mark(path), 1, 1);
    EXPECT_EQ(MarkPictureDecodes() - before, 2);
    EXPECT_EQ(canvas.pixel(100, 50), 0xFF0000FFu);

    // A few pictures are kept, not every one ever drawn.
    for (int i = 0; i < 5; ++i)
        Render(canvas, Mark(Picture(QStringLiteral("other%1.png").arg(i))), 1, 1);
    // After five other pictures, drawing kept.png costs one more decode, so it is no longer
    // cached.
    const qint64 afterOthers = MarkPictureDecodes();
    Render(canvas, Mark(path), 1, 1);
    EXPECT_EQ(MarkPictureDecodes() - afterOthers, 1);
}

// Run workers draw the same mark at the same time: one decode, the same result for all.
TEST_F(ImageMarkTest, WorkersShareOneDecode) {
    // Six threads each draw ten times on their own canvas and copy the result into their slot only
    // once done; all of them are joined before the counter and pixels are checked.
    ClearMarkPictureCache();
    const TImagesInfo mark = Mark(Picture(QStringLiteral("shared.png")));
    const qint64 before = MarkPictureDecodes();
    std::vector<QImage> canvases(6);
    std::vector<std::thread> workers;
    for (QImage& c : canvases)
        workers.emplace_back([&c, &mark] {
            QImage own = Canvas(300, 200);
            for (int i = 0; i < 10; ++i)
                Render(own, mark, 1, 1);
            c = own;
        });
    for (std::thread& t : workers)
        t.join();
    EXPECT_EQ(MarkPictureDecodes() - before, 1);
    for (const QImage& c : canvases) {
        EXPECT_EQ(c.pixel(100, 50), 0xFFFF0000u);
        EXPECT_EQ(c.pixel(5, 5), 0xFF0000FFu);
    }
}

// A FIFO would hang the redraw and a device would fill the memory: refused with a message
// before anything is opened for reading.
TEST_F(ImageMarkTest, PicturesThatAreNoRegularFilesAreRefused) {
    const QString fifo = FDir.filePath(QStringLiteral("pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Holding a writer end open means a reader of the FIFO would block rather than see end of
    // file, so the test hangs unless the path is refused before it is read.
    const int writer = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    // A FIFO, a character device and a directory; each must throw from Render and fail in
    // MakeWatermarkThumbnail, with the path in both messages.
    for (const QString& path : {fifo, QStringLiteral("/dev/zero"), FDir.path()}) {
        QImage canvas = Canvas(10, 10);
        try {
            Render(canvas, Mark(path), 1, 1);
            ADD_FAILURE() << "drew " << path.toStdString();
        } catch (const TRenderError& e) {
            EXPECT_TRUE(e.Message().contains(path)) << e.what();
        }
        QImage thumb;
        QString err;
        EXPECT_FALSE(MakeWatermarkThumbnail(path, thumb, err));
        EXPECT_TRUE(err.contains(path));
    }
    ::close(writer);
}

TEST(Colors, StoredColourHasRedInTheLowByte) {
    // Blue in the low byte comes out as red, 0xFF0000 comes out as blue with alpha 0x80, and alpha
    // 0 still keeps the swapped colour bytes.
    EXPECT_EQ(MakeArgb(0x0000FF, 255), 0xFFFF0000u);
    EXPECT_EQ(MakeArgb(0xFF0000, 128), 0x800000FFu);
    EXPECT_EQ(MakeArgb(0x123456, 0), 0x00563412u);
    // A system colour (window background) resolves through the table.
    EXPECT_EQ(MakeArgb(qint32(0xFF000005), 255), 0xFFFFFFFFu);
}
