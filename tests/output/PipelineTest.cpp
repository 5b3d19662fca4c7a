// The canvas of a source: working sizes and scale factors, the white ground, which marks
// are drawn in which mode, the border, and the preview's source cache.
#include "output/Pipeline.h"
#include "output/PreviewCache.h"
#include "render/DrawSurface.h"
#include "support/ImageDecode.h"
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// One row of the canvas-size table: the source picture size, the process mode, whether the size
// limits are switched on, which limit rule applies, and the canvas size expected from BaseFactors
// followed by CanvasSize.
struct TSizeCase {
    const char* name;
    QSize source;
    int mode;
    bool ratio;
    int ratioMode;
    QSize canvas;
};

class CanvasSizeTest : public ::testing::TestWithParam<TSizeCase> {};

// Builds canvas options with only the size limits set; the 800 by 600 defaults are the limits
// every expected size in the table is worked from.
TCanvasOptions Limits(bool on, int mode, int w = 800, int h = 600) {
    TCanvasOptions o;
    o.UDRatio = on;
    o.RatioMode = mode;
    o.RatioWidth = w;
    o.RatioHeight = h;
    return o;
}

} // namespace

TEST_P(CanvasSizeTest, Size) {
    const TSizeCase& c = GetParam();
    // Every row uses the default 800 by 600 limits; only the switch and the rule change from row
    // to row.
    const TCanvasOptions o = Limits(c.ratio, c.ratioMode);
    EXPECT_EQ(CanvasSize(c.source, BaseFactors(c.source, c.mode, o)), c.canvas);
}

// Traced for 1000 by 1000 under 800 by 600: rule 0 caps each side on its own (800 by 600), rule 1
// keeps proportion with the smaller factor 0.6 (600 by 600), rule 2 scales by the height 600/1000,
// rule 3 by the width 800/1000 (800 by 800), and rule 7 gives the same result as rule 0. Display
// mode fits the preview box whatever the limits, never enlarging, and a 640 by 480 source already
// inside the limits keeps its size under every rule.
INSTANTIATE_TEST_SUITE_P(
    Cases, CanvasSizeTest,
    ::testing::Values(TSizeCase{"DisplayFitsTheBox", {1000, 1000}, ProcessDisplay, false, 0, {358, 358}},
                      TSizeCase{"DisplayTall", {1000, 2000}, ProcessDisplay, false, 0, {259, 518}},
                      TSizeCase{"DisplayNeverEnlarges", {200, 100}, ProcessDisplay, false, 0, {200, 100}},
                      TSizeCase{"DisplayIgnoresTheLimits", {1000, 1000}, ProcessDisplay, true, 0, {358, 358}},
                      TSizeCase{"OutputUnconstrained", {1000, 1000}, ProcessOutput, false, 0, {1000, 1000}},
                      TSizeCase{"BothLimits", {1000, 1000}, ProcessOutput, true, 0, {800, 600}},
                      TSizeCase{"BothInProportion", {1000, 1000}, ProcessOutput, true, 1, {600, 600}},
                      TSizeCase{"Height", {1000, 1000}, ProcessViewer, true, 2, {600, 600}},
                      TSizeCase{"Width", {1000, 1000}, ProcessOutput, true, 3, {800, 800}},
                      TSizeCase{"UnknownModeAsBoth", {1000, 1000}, ProcessOutput, true, 7, {800, 600}},
                      TSizeCase{"SmallStaysMode0", {640, 480}, ProcessOutput, true, 0, {640, 480}},
                      TSizeCase{"SmallStaysMode1", {640, 480}, ProcessOutput, true, 1, {640, 480}},
                      TSizeCase{"SmallStaysMode2", {640, 480}, ProcessOutput, true, 2, {640, 480}},
                      TSizeCase{"SmallStaysMode3", {640, 480}, ProcessOutput, true, 3, {640, 480}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MarkScale, FixedAndAdaptingSizes) {
    TCanvasOptions o;
    // Preview factors of a 4000 by 3000 source fitted to the 358 wide preview box, so the
    // horizontal factor is 358/4000.
    const TBaseFactors preview = BaseFactors({4000, 3000}, ProcessDisplay, o);
    o.UDWaterMode = true;
    // With UDWaterMode set, the mark scale equals the base factors; without it, a preview draws
    // marks at their own size, scale 1.
    TMarkScale s = MarkScale(preview, {358, 269}, ProcessDisplay, o);
    EXPECT_FLOAT_EQ(s.Sx, 358.0f / 4000);
    o.UDWaterMode = false;
    s = MarkScale(preview, {358, 269}, ProcessDisplay, o);
    EXPECT_FLOAT_EQ(s.Sx, 1);
    // An output canvas ten times the preview box: marks ten times their preview size.
    s = MarkScale({1, 1}, {3580, 1000}, ProcessOutput, o);
    EXPECT_FLOAT_EQ(s.Sx, 10);
    EXPECT_FLOAT_EQ(s.Sy, 10);
    // No larger than the box: k is 1.
    s = MarkScale({0.5f, 0.5f}, {300, 200}, ProcessOutput, o);
    EXPECT_FLOAT_EQ(s.Sx, 0.5f);
    o.UDWaterMode = true;
    // In fixed mode on output, the mark scale is the base factors themselves, 0.8 and 0.6, with no
    // box factor applied.
    s = MarkScale({0.8f, 0.6f}, {800, 600}, ProcessOutput, o);
    EXPECT_FLOAT_EQ(s.Sx, 0.8f);
    EXPECT_FLOAT_EQ(s.Sy, 0.6f);
}

// Fixture giving each test its own temporary folder for source and mark files, plus helpers that
// build template marks and count pixels of a rendered canvas.
class PipelineTest : public ::testing::Test {
  protected:
    // Removed together with the fixture, so files written by one test are not seen by another.
    QTemporaryDir FDir;
    // Seeded with 7 and passed to every render in these tests, so each run of a test starts from
    // the same seed.
    TMarkRandom FRng{7};

    // Saves into the temporary folder and returns the full path; a failed save is reported as a
    // test failure, but the path is still returned.
    QString Save(const QImage& img, const QString& name, const char* format = "PNG") {
        const QString path = FDir.filePath(name);
        EXPECT_TRUE(img.save(path, format));
        return path;
    }
    // ARGB32, so the fill colour keeps its alpha when saved.
    QString Solid(int w, int h, QRgb c, const QString& name, const char* format = "PNG") {
        QImage img(w, h, QImage::Format_ARGB32);
        img.fill(c);
        return Save(img, name, format);
    }
    // A red 20 by 20 square picture used as an image watermark.
    TImagesInfo* AddImage(TTemplateState& s, QRgb colour, int anchor, bool shown = true) {
        auto i = std::make_unique<TImagesInfo>();
        // The file name carries the list's current size, so each added mark gets its own file and
        // earlier mark files are not overwritten.
        i->IPath = Solid(20, 20, colour, QStringLiteral("mark%1.png").arg(s.ImagesInfoList.size()));
        i->IOrient = anchor;
        i->IIsDis = shown;
        s.ImagesInfoList.push_back(std::move(i));
        // The returned pointer is owned by the state's list and stays valid only while that entry
        // remains in the list.
        return s.ImagesInfoList.back().get();
    }
    TFontInfo* AddText(TTemplateState& s, const QString& text, int anchor, bool shown = true) {
        auto f = std::make_unique<TFontInfo>();
        f->FText = text;
        f->FSize = 30;
        f->FOrient = anchor;
        f->FIsDis = shown;
        f->FColor = 0xFF0000; // blue
        s.FontInfoList.push_back(std::move(f));
        return s.FontInfoList.back().get();
    }
    // Visits every pixel of the image and returns how many of them pass the given test.
    static int Count(const QImage& img, const std::function<bool(QRgb)>& pick) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += pick(img.pixel(x, y));
        return n;
    }
};

// Only one opaque pixel is set; every transparent pixel must come out opaque white. The 50 by 40
// source is smaller than the preview box, so the canvas keeps its size and pixel positions line up
// with the source.
TEST_F(PipelineTest, TransparentSourceLandsOnWhite) {
    QImage img(50, 40, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    img.setPixel(10, 10, 0xFF00FF00);
    const QString path = Save(img, QStringLiteral("clear.png"));
    TTemplateState state;
    TCanvasOptions o;
    const TCanvasResult r = RenderCanvas(path, state, ProcessDisplay, o, FRng);
    EXPECT_EQ(r.Canvas.size(), QSize(50, 40));
    EXPECT_EQ(r.Canvas.pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(r.Canvas.pixel(10, 10), 0xFF00FF00u);
    EXPECT_EQ(r.SourceSize, QSize(50, 40));
}

TEST_F(PipelineTest, DrawModesPickTheMarks) {
    const QString src = Solid(100, 100, 0xFFFFFFFF, QStringLiteral("white.png"));
    TTemplateState state;
    // Font index 0; mdAll leaves it out because it is hidden, but mdCurrentFont still draws it.
    AddText(state, QStringLiteral("■"), 1, false); // hidden text mark
    AddImage(state, 0xFFFF0000, 5);                // red in the centre
    AddImage(state, 0xFF00FF01, 9, false);         // hidden, bottom-right
    state.CurFontIndex = 0;
    // Index 1 is the hidden green mark, so the current-image mode shows that a hidden current mark
    // is drawn anyway.
    state.CurImageIndex = 1;
    const TCanvasOptions o;
    auto red = [](QRgb p) { return p == 0xFFFF0000; };
    auto green = [](QRgb p) { return p == 0xFF00FF01; };
    auto blue = [](QRgb p) { return qBlue(p) > 200 && qRed(p) < 100; };

    state.MarkDrawMode = mdAll; // shown ones only
    QImage c = RenderCanvas(src, state, ProcessDisplay, o, FRng).Canvas;
    // 400 pixels is one whole 20 by 20 mark at its own size; the 100 by 100 source is not scaled
    // for the preview.
    EXPECT_EQ(Count(c, red), 400);
    EXPECT_EQ(Count(c, green), 0);
    EXPECT_EQ(Count(c, blue), 0);

    state.MarkDrawMode = mdCurrentImage; // the current one, shown or not
    c = RenderCanvas(src, state, ProcessDisplay, o, FRng).Canvas;
    EXPECT_EQ(Count(c, red), 0);
    EXPECT_EQ(Count(c, green), 400);

    state.MarkDrawMode = mdCurrentFont;
    c = RenderCanvas(src, state, ProcessDisplay, o, FRng).Canvas;
    // Text edges are antialiased, so only a lower bound on strongly blue pixels is checked.
    EXPECT_GT(Count(c, blue), 50);
    EXPECT_EQ(Count(c, red) + Count(c, green), 0);

    state.CurFontIndex = -1; // nothing current: nothing drawn
    c = RenderCanvas(src, state, ProcessDisplay, o, FRng).Canvas;
    // An index of -1 selects no font, so the canvas stays the plain white source.
    EXPECT_EQ(Count(c, [](QRgb p) { return p != 0xFFFFFFFF; }), 0);
}

// Text and image both sit at anchor 5 on a 60 by 60 canvas, the text at size 60 so it covers the
// middle; a red centre pixel shows the image mark was drawn after the text.
TEST_F(PipelineTest, ImageMarksLieAboveTextMarks) {
    const QString src = Solid(60, 60, 0xFFFFFFFF, QStringLiteral("white.png"));
    TTemplateState state;
    TFontInfo* text = AddText(state, QStringLiteral("■"), 5);
    text->FSize = 60;
    AddImage(state, 0xFFFF0000, 5);
    const TCanvasResult r = RenderCanvas(src, state, ProcessDisplay, TCanvasOptions(), FRng);
    EXPECT_EQ(r.Canvas.pixel(30, 30), 0xFFFF0000u);
}

TEST_F(PipelineTest, BorderOnlyWhenTheTemplateHasOneAndInEveryMode) {
    const QString src = Solid(300, 200, 0xFFFFFFFF, QStringLiteral("white.png"));
    TTemplateState state;
    // With no fonts present, this mode draws no marks, so every black pixel counted below comes
    // from the border.
    state.MarkDrawMode = mdCurrentFont; // no text marks at all
    // The first two points bound a 240 by 160 opening; the third equals the canvas size in this
    // case.
    state.FPointDatas = {QPointF(30, 20), QPointF(270, 180), QPointF(300, 200)};
    state.Templet.BColor = 0x000000;
    state.Templet.BAlpha = 255;
    TCanvasOptions o;
    auto black = [](QRgb p) { return p == 0xFF000000; };
    // Colour and alpha are set, but with Templet.Border off no black pixel appears.
    EXPECT_EQ(Count(RenderCanvas(src, state, ProcessOutput, o, FRng).Canvas, black), 0);
    state.Templet.Border = true;
    const TCanvasResult r = RenderCanvas(src, state, ProcessOutput, o, FRng);
    // 60000 minus 38400 gives 21600 black pixels between the canvas edge and the inner rectangle
    // from (30, 20) to (270, 180).
    EXPECT_EQ(Count(r.Canvas, black), 300 * 200 - 240 * 160);
    // The state keeps its points; the result carries them for this canvas.
    EXPECT_EQ(state.FPointDatas[2], QPointF(300, 200));
    EXPECT_EQ(r.BorderPoints[2], QPointF(300, 200));

    // The same points on a larger output follow the picture.
    const QString big = Solid(600, 400, 0xFFFFFFFF, QStringLiteral("big.png"));
    // On a 600 by 400 source the points double, so the inner edge moves from x 30 to 60: column 59
    // is border and column 60 is inside.
    const TCanvasResult b = RenderCanvas(big, state, ProcessOutput, o, FRng);
    EXPECT_EQ(b.Canvas.pixel(59, 200), 0xFF000000u);
    EXPECT_EQ(b.Canvas.pixel(60, 200), 0xFFFFFFFFu);
    EXPECT_EQ(b.BorderPoints[0], QPointF(60, 40));
}

TEST_F(PipelineTest, ConstrainedOutputIsResizedAndMarksFollowTheChoice) {
    const QString src = Solid(1000, 500, 0xFFFFFFFF, QStringLiteral("wide.png"));
    TTemplateState state;
    AddImage(state, 0xFFFF0000, 1);
    // Rule 1 with 500 by 500 limits takes the smaller factor, 0.5, so 1000 by 500 becomes 500 by
    // 250.
    TCanvasOptions o = Limits(true, 1, 500, 500);
    o.UDWaterMode = true; // fixed: the mark shrinks with the image
    TCanvasResult r = RenderCanvas(src, state, ProcessOutput, o, FRng);
    EXPECT_EQ(r.Canvas.size(), QSize(500, 250));
    // In fixed mode the 20 by 20 red mark shrinks by the same 0.5 to 10 by 10, which is 100
    // pixels.
    EXPECT_EQ(Count(r.Canvas, [](QRgb p) { return p == 0xFFFF0000; }), 100);
    o.UDWaterMode = false; // adapting: 500 / 358 times its preview size
    r = RenderCanvas(src, state, ProcessOutput, o, FRng);
    // The base factor 0.5 times the box factor 500/358, because the 500 wide canvas is wider than
    // the preview box.
    EXPECT_FLOAT_EQ(r.Scale.Sx, 0.5f * 500 / 358);
}

TEST_F(PipelineTest, CanvasRoundedToNothingIsAnError) {
    const QString src = Solid(1001, 1, 0xFFFFFFFF, QStringLiteral("line.png"));
    TTemplateState state;
    // Rule 3 scales by the width factor 500/1001, about 0.4995, so the 1 pixel height rounds to 0
    // and the render must throw rather than return an empty canvas.
    EXPECT_THROW(RenderCanvas(src, state, ProcessOutput, Limits(true, 3, 500, 600), FRng), TRenderError);
}

TEST_F(PipelineTest, CanvasRoundedToNothingSaysSo) {
    const QString src = Solid(1001, 1, 0xFFFFFFFF, QStringLiteral("line.png"));
    TTemplateState state;
    try {
        RenderCanvas(src, state, ProcessOutput, Limits(true, 3, 500, 600), FRng);
        FAIL() << "no error";
    } catch (const TRenderError& e) {
        // The message must hold the source path and both expected phrases about the constraint and
        // the zero size.
        EXPECT_TRUE(e.Message().contains(src)) << e.what();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("约束尺寸"))) << e.what();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("0 像素"))) << e.what();
    }
}

// A JPEG cut short decodes with a grey remainder and only a printed warning; a PNG cut
// short, or declaring a picture far beyond what one image may hold, must fail as well.
TEST_F(PipelineTest, DamagedOrHugeSourcesFailWithTheirReason) {
    // Varied pixels keep the encoded data large, so cutting the file removes real image data and
    // not just trailing bytes.
    QImage noise(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            noise.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x ^ y) % 256));
    const QString jpeg = Save(noise, QStringLiteral("cut.jpg"), "JPEG");
    const QString png = Save(noise, QStringLiteral("cut.png"), "PNG");
    for (const QString& path : {jpeg, png}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Each file is cut in place to two thirds of its length.
        ASSERT_TRUE(f.resize(f.size() * 2 / 3));
    }
    // 20000 x 20000 declared in the header of a small PNG.
    QByteArray huge;
    {
        QFile f(Solid(20, 20, 0xFF000000, QStringLiteral("huge.png")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        huge = f.readAll();
    }
    // PNG layout: after the 8-byte signature and the 4-byte chunk length, the IHDR type starts at
    // byte 12, the width at 16 and the height at 20.
    qToBigEndian<quint32>(20000, huge.data() + 16);
    qToBigEndian<quint32>(20000, huge.data() + 20);
    // The IHDR CRC covers the 4 type bytes and 13 data bytes, 17 bytes from byte 12, and is stored
    // at byte 29; recomputing it keeps the header valid, so only the declared size can cause the
    // failure.
    qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef*>(huge.constData() + 12), 17)),
                          huge.data() + 29);
    const QString hugePath = FDir.filePath(QStringLiteral("huge.png"));
    {
        QFile f(hugePath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(huge);
    }

    TTemplateState state;
    const struct {
        QString Path, Reason;
    } cases[] = {{jpeg, QStringLiteral("文件已损坏或不完整")},
                 {png, QStringLiteral("文件已损坏或不完整")},
                 {hugePath, QStringLiteral("20000×20000")}};
    for (const auto& c : cases)
        for (int mode : {ProcessOutput, ProcessDisplay}) {
            try {
                RenderCanvas(c.Path, state, mode, TCanvasOptions(), FRng);
                ADD_FAILURE() << "no error for " << c.Path.toStdString();
            } catch (const TImageDecodeError& e) {
                EXPECT_TRUE(e.Message().contains(c.Path)) << e.what();
                EXPECT_TRUE(e.Message().contains(c.Reason)) << e.what();
            }
        }
}

TEST_F(PipelineTest, MissingOrBrokenSourceNamesTheFile) {
    TTemplateState state;
    TPreviewCache cache;
    const QString missing = FDir.filePath(QStringLiteral("gone.jpg"));
    try {
        // The cache is passed, so a missing file is also checked on the cached preview route.
        RenderCanvas(missing, state, ProcessDisplay, TCanvasOptions(), FRng, &cache);
        FAIL();
    } catch (const TError& e) {
        EXPECT_TRUE(e.Message().contains(missing));
    }
    const QString broken = FDir.filePath(QStringLiteral("broken.jpg"));
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The first two bytes are the JPEG start marker, so the file looks like a JPEG by its content
    // but holds no picture data.
    f.write("\xFF\xD8 not really a jpeg");
    f.close();
    try {
        RenderCanvas(broken, state, ProcessOutput, TCanvasOptions(), FRng);
        FAIL();
    } catch (const TError& e) {
        EXPECT_TRUE(e.Message().contains(broken));
    }
}

TEST_F(PipelineTest, PreviewCacheDecodesOnlyChangedFiles) {
    // A 2000 by 1000 source fits the preview box at 358 by 179.
    const QString a = Solid(2000, 1000, 0xFF336699, QStringLiteral("a.jpg"), "JPEG");
    const QString b = Solid(300, 300, 0xFF996633, QStringLiteral("b.png"));
    TPreviewCache cache;
    TTemplateState state;
    const TCanvasOptions o;
    TCanvasResult r = RenderCanvas(a, state, ProcessDisplay, o, FRng, &cache);
    EXPECT_EQ(r.Canvas.size(), QSize(358, 179));
    AddImage(state, 0xFFFF0000, 5); // an edit: only the marks change
    r = RenderCanvas(a, state, ProcessDisplay, o, FRng, &cache);
    // The second render, after only a mark edit, reuses the decoded ground, so there is still one
    // decode.
    EXPECT_EQ(cache.Decodes(), 1);
    // (179, 89) is the centre of 358 by 179, where the anchor 5 mark lands.
    EXPECT_EQ(r.Canvas.pixel(179, 89), 0xFFFF0000u);
    // The cached ground stays clean: a refresh without the mark shows none.
    state.ImagesInfoList.clear();
    r = RenderCanvas(a, state, ProcessDisplay, o, FRng, &cache);
    // The mark was drawn on a copy, so the cached ground shows no red once the mark is gone.
    EXPECT_NE(r.Canvas.pixel(179, 89), 0xFFFF0000u);
    EXPECT_EQ(cache.Decodes(), 1);

    RenderCanvas(b, state, ProcessDisplay, o, FRng, &cache);
    EXPECT_EQ(cache.Decodes(), 2);
    // The same name rewritten with other content is decoded again.
    QThread::msleep(20);
    Solid(300, 300, 0xFF000000, QStringLiteral("b.png"));
    {
        QFile touched(b);
        ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
        touched.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
    }
    r = RenderCanvas(b, state, ProcessDisplay, o, FRng, &cache);
    EXPECT_EQ(cache.Decodes(), 3);
    // A black pixel shows that the new content was used, not the cached picture.
    EXPECT_EQ(r.Canvas.pixel(5, 5), 0xFF000000u);
    // Another preview box is another canvas.
    TCanvasOptions small = o;
    small.PreviewBox = QSize(100, 100);
    // 300 by 300 fitted to a 100 by 100 box; the entry for the default box is not reused, so a
    // fourth decode follows.
    EXPECT_EQ(RenderCanvas(b, state, ProcessDisplay, small, FRng, &cache).Canvas.size(), QSize(100, 100));
    EXPECT_EQ(cache.Decodes(), 4);
}

// The preview's ground of a large JPEG comes straight from the decoder at the fitted size.
TEST_F(PipelineTest, LargeJpegIsReadStraightAtTheReducedSize) {
    const QString path = Solid(4000, 3000, 0xFF808080, QStringLiteral("large.jpg"), "JPEG");
    const TBaseCanvas base = MakeBaseCanvas(path, ProcessDisplay, TCanvasOptions());
    EXPECT_EQ(base.SourceSize, QSize(4000, 3000));
    EXPECT_EQ(base.Canvas.size(), QSize(358, 269));
    // JPEG loss allows a few levels around the 128 grey of the fill.
    EXPECT_NEAR(qRed(base.Canvas.pixel(100, 100)), 128, 3);
}

TEST_F(PipelineTest, MisnamedFilesAreReadByContent) {
    // JPEG data stored under a name whose suffix does not say JPEG.
    const QString path = Solid(30, 20, 0xFF808080, QStringLiteral("shop.tbi"), "JPEG");
    // Output with default options applies no limits, so the 30 by 20 size is kept.
    const TBaseCanvas base = MakeBaseCanvas(path, ProcessOutput, TCanvasOptions());
    EXPECT_EQ(base.SourceSize, QSize(30, 20));
    EXPECT_EQ(base.Canvas.size(), QSize(30, 20));
    EXPECT_NEAR(qRed(base.Canvas.pixel(15, 10)), 128, 3);
}
