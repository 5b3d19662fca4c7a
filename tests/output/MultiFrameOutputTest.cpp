// Animated GIFs and multi-page TIFFs: written in their own format every frame is stamped
// and kept (GIF delays and loop count too); written in another, the first frame is used
// and the result says how many the source had. One-frame sources come out as before.
#include "output/OutputFormat.h"
#include "output/Pipeline.h"
#include "output/RenderOutput.h"
#include "output/TiffWriter.h"
#include "render/DrawSurface.h"
#include "support/ImageDecode.h"
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <vector>

namespace {

int WriteGifBytes(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

// A GIF drawn by giflib itself: one global palette of up to four colours, one frame for
// each delay (in hundredths), frame i `frame` pixels of colour i (in turn) at the top
// left; a loop extension unless `loop` < 0.
QByteArray MakeGif(QSize screen, QSize frame, const std::vector<QRgb>& colours,
                   const std::vector<int>& delays, int loop) {
    QByteArray out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteGifBytes, &error);
    EXPECT_TRUE(gif);
    std::vector<GifColorType> table(4, GifColorType{0, 0, 0});
    for (size_t i = 0; i < colours.size(); ++i)
        table[i] = GifColorType{GifByteType(qRed(colours[i])), GifByteType(qGreen(colours[i])),
                                GifByteType(qBlue(colours[i]))};
    ColorMapObject* map = GifMakeMapObject(4, table.data());
    EGifSetGifVersion(gif, true);
    EXPECT_NE(EGifPutScreenDesc(gif, screen.width(), screen.height(), 2, 0, map), GIF_ERROR);
    if (loop >= 0) {
        const GifByteType sub[3] = {1, GifByteType(loop & 0xFF), GifByteType(loop >> 8)};
        EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
        EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
        EGifPutExtensionBlock(gif, 3, sub);
        EGifPutExtensionTrailer(gif);
    }
    for (size_t i = 0; i < delays.size(); ++i) {
        GraphicsControlBlock control{};
        control.DelayTime = delays[i];
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(EGifGCBToExtension(&control, extension)),
                         extension);
        EXPECT_NE(EGifPutImageDesc(gif, 0, 0, frame.width(), frame.height(), false, nullptr), GIF_ERROR);
        std::vector<GifPixelType> line(size_t(frame.width()), GifPixelType(i % colours.size()));
        for (int y = 0; y < frame.height(); ++y)
            EXPECT_NE(EGifPutLine(gif, line.data(), frame.width()), GIF_ERROR);
    }
    EXPECT_NE(EGifCloseFile(gif, &error), GIF_ERROR);
    GifFreeMapObject(map);
    return out;
}

// A TIFF with one page of one colour for each size.
QByteArray MakeTiff(const std::vector<QSize>& sizes, const std::vector<QRgb>& colours) {
    TTiffPages pages(true, int(sizes.size()));
    for (size_t i = 0; i < sizes.size(); ++i) {
        QImage page(sizes[i], QImage::Format_RGB32);
        page.fill(colours[i]);
        pages.AddPage(page);
    }
    return pages.Finish();
}

struct TFrames {
    int Count = 0, Loop = 0;
    std::vector<QImage> Images; // RGB32
    std::vector<int> DelaysMs;
};

// Every frame as Qt reads the file: a GIF reader moves on by reading, a TIFF one is sent on.
TFrames ReadFrames(const QByteArray& data) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    TFrames f;
    f.Count = reader.imageCount();
    f.Loop = reader.loopCount();
    for (int i = 0; i < f.Count; ++i) {
        if (i > 0 && !data.startsWith("GIF")) {
            EXPECT_TRUE(reader.jumpToNextImage());
        }
        QImage image;
        EXPECT_TRUE(reader.read(&image)) << "frame " << i;
        f.Images.push_back(image.convertToFormat(QImage::Format_RGB32));
        f.DelaysMs.push_back(reader.nextImageDelay());
    }
    return f;
}

bool Near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The box of pixels that are not the frame's own colour (empty when there are none).
QRect Marked(const QImage& frame, QRgb colour) {
    QRect box;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (!Near(frame.pixel(x, y), colour, 4)) box |= QRect(x, y, 1, 1);
    return box;
}

constexpr QRgb kMark = 0xFFFF00FF; // magenta, 16 by 16
const std::vector<QRgb> kColours = {qRgb(200, 40, 40), qRgb(40, 180, 60), qRgb(50, 60, 200)};

class MultiFrameOutputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QImage mark(16, 16, QImage::Format_ARGB32);
        mark.fill(kMark);
        ASSERT_TRUE(mark.save(dir.filePath("mark.png")));
        auto i = std::make_unique<TImagesInfo>();
        i->IPath = dir.filePath("mark.png");
        i->IPosition = pmRandom; // the same place in every frame, whatever the seed draws
        plan.State.ImagesInfoList.push_back(std::move(i));
        plan.State.MarkDrawMode = mdAll;
        plan.Options.SaveExif = false;
    }
    QString Write(const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    // Written in another format than the source's (the format list's first item, JPEG).
    void AsJpeg() {
        plan.Options.UDSelFormat = false;
        plan.Options.UDFormat = 0;
    }
    static QString Message(const std::function<void()>& f) {
        try {
            f();
        } catch (const TError& e) {
            return e.Message();
        }
        return {};
    }

    QTemporaryDir dir;
    TRunPlan plan;
};

// Each frame stamped at the same place, and nothing else changed.
void ExpectStampedAlike(const TFrames& back, const std::vector<QRgb>& colours) {
    QRect first;
    for (size_t i = 0; i < back.Images.size(); ++i) {
        const QImage& frame = back.Images[i];
        const QRect box = Marked(frame, colours[i]);
        ASSERT_FALSE(box.isEmpty()) << "frame " << i << " has no mark";
        EXPECT_LE(box.width(), 17) << "frame " << i;
        EXPECT_LE(box.height(), 17) << "frame " << i;
        EXPECT_TRUE(Near(frame.pixel(box.center()), kMark, 4)) << "frame " << i;
        if (i == 0) first = box;
        if (frame.size() == back.Images[0].size()) {
            EXPECT_EQ(box, first) << "frame " << i;
        }
    }
}

} // namespace

TEST_F(MultiFrameOutputTest, AnimatedGifKeepsEveryFrameItsDelaysAndLoops) {
    const QString source = Write("anim.gif", MakeGif({64, 48}, {64, 48}, kColours, {10, 25, 40}, 3));
    const TEncodedImage out = RenderOutputImage(source, plan, 5);
    EXPECT_EQ(out.Format, ofGif);
    EXPECT_EQ(out.SourceFrames, 3);
    EXPECT_EQ(out.Frames, 3);
    EXPECT_EQ(out.Size, QSize(64, 48));
    const TFrames back = ReadFrames(out.Bytes);
    ASSERT_EQ(back.Count, 3);
    EXPECT_EQ(back.Loop, 3);
    EXPECT_EQ(back.DelaysMs, (std::vector<int>{100, 250, 400}));
    ExpectStampedAlike(back, kColours);
}

TEST_F(MultiFrameOutputTest, GifLoopCountsRoundTrip) {
    // Qt's reader: -1 for the extension's "forever" (0), 0 when there is no extension.
    for (const auto& [written, read] : {std::pair{0, -1}, std::pair{-1, 0}, std::pair{1000, 1000}}) {
        const QString source = Write("loop.gif", MakeGif({8, 8}, {8, 8}, kColours, {10, 10, 10}, written));
        const TFrames back = ReadFrames(RenderOutputImage(source, plan, 5).Bytes);
        EXPECT_EQ(back.Count, 3);
        EXPECT_EQ(back.Loop, read) << "written " << written;
    }
}

TEST_F(MultiFrameOutputTest, MultiPageTiffKeepsEveryPageAtItsSize) {
    plan.Options.CLevel = 1; // LZW, as one page would be written
    const QString source = Write("pages.tif", MakeTiff({{64, 48}, {40, 70}}, kColours));
    const TEncodedImage out = RenderOutputImage(source, plan, 5);
    EXPECT_EQ(out.Format, ofTiff);
    EXPECT_EQ(out.SourceFrames, 2);
    EXPECT_EQ(out.Frames, 2);
    const TFrames back = ReadFrames(out.Bytes);
    ASSERT_EQ(back.Count, 2);
    EXPECT_EQ(back.Images[0].size(), QSize(64, 48));
    EXPECT_EQ(back.Images[1].size(), QSize(40, 70));
    ExpectStampedAlike(back, kColours);
}

TEST_F(MultiFrameOutputTest, InAnotherFormatTheFirstFrameAndTheCountsSaySo) {
    AsJpeg();
    for (const QString& source : {Write("anim.gif", MakeGif({64, 48}, {64, 48}, kColours, {10, 25, 40}, 0)),
                                  Write("pages.tif", MakeTiff({{64, 48}, {64, 48}, {64, 48}}, kColours))}) {
        const TEncodedImage out = RenderOutputImage(source, plan, 5);
        EXPECT_EQ(out.Format, ofJpeg);
        EXPECT_EQ(out.SourceFrames, 3) << source.toStdString();
        EXPECT_EQ(out.Frames, 1);
        const TFrames back = ReadFrames(out.Bytes);
        ASSERT_EQ(back.Count, 1);
        // JPEG: the flat colour within a few steps, away from the mark.
        EXPECT_TRUE(Near(back.Images[0].pixel(0, 0), kColours[0], 8));
    }
}

// One frame or page: the bytes of the one-frame encoding, not a one-frame animation.
TEST_F(MultiFrameOutputTest, OneFrameSourcesComeOutAsBefore) {
    QImage page(50, 30, QImage::Format_RGB32);
    page.fill(kColours[1]);
    const QString tiff = Write("one.tif", MakeTiff({{50, 30}}, {kColours[1]}));
    const QString gif = Write("one.gif", MakeGif({50, 30}, {50, 30}, {kColours[1]}, {10}, 0));
    for (const QString& source : {tiff, gif}) {
        const TEncodedImage out = RenderOutputImage(source, plan, 9);
        EXPECT_EQ(out.SourceFrames, 1);
        EXPECT_EQ(out.Frames, 1);
        TBaseCanvas base = MakeBaseCanvas(source, ProcessOutput, plan.Options.Canvas);
        QPainter p;
        BeginPainter(p, base.Canvas, "test");
        TMarkRandom rng(9);
        DrawTemplate(p, base.Canvas.size(), plan.State,
                     MarkScale(base.Factors, base.Canvas.size(), ProcessOutput, plan.Options.Canvas), rng);
        p.end();
        EXPECT_EQ(out.Bytes, EncodeCanvas(base.Canvas, EncodeOptionsFor(out.Format, plan.Options)))
            << source.toStdString();
    }
}

TEST_F(MultiFrameOutputTest, FramesBeyondTheBudgetFailWithTheirReason) {
    // Tiny files that declare huge frames: refused before any is decoded.
    const QString huge = Write("huge.gif", MakeGif({20000, 20000}, {1, 1}, kColours, {10, 10, 10}, 0));
    const QString hugeMessage = Message([&] { RenderOutputImage(huge, plan, 1); });
    EXPECT_TRUE(hugeMessage.contains(OversizedImageReason({20000, 20000}))) << hugeMessage.toStdString();
    // Each frame within the budget, all of them together far beyond it.
    const QString many =
        Write("many.gif", MakeGif({10000, 10000}, {1, 1}, kColours, {10, 10, 10, 10, 10, 10}, 0));
    const QString manyMessage = Message([&] { RenderOutputImage(many, plan, 1); });
    EXPECT_TRUE(manyMessage.contains(QStringLiteral("共 6 帧"))) << manyMessage.toStdString();
}
