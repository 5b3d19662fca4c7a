// Choosing the output format, and every encoder read back: size, pixels, options (JPEG
// quality, TIFF compression), the GIF palette, the colour profile, and readable failures.
#include "output/OutputFormat.h"
#include "output/OutputOptions.h"
#include "render/DrawSurface.h"
#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QSet>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// name is the test's name suffix, source a path, and format the expected of* value for it.
struct TNameCase {
    const char* name;
    const char* source;
    int format;
};

class FormatFromSourceNameTest : public ::testing::TestWithParam<TNameCase> {};

} // namespace

TEST_P(FormatFromSourceNameTest, Format) {
    EXPECT_EQ(FormatFromSourceName(QString::fromUtf8(GetParam().source)), GetParam().format);
}

// The cases pin the rule: only the last dot of the last path component counts, letters fold to
// lower case, and a missing or unknown extension (WebP included) gives ofJpeg, as do .tbi and
// .ali.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatFromSourceNameTest,
    ::testing::Values(TNameCase{"TbiIsJpeg", "/p/photo.tbi", ofJpeg},
                      TNameCase{"AliIsJpeg", "/p/photo.ali", ofJpeg},
                      TNameCase{"UpperTiff", "/p/a.TIFF", ofTiff}, TNameCase{"Tif", "/p/a.tif", ofTiff},
                      TNameCase{"UnknownIsJpeg", "/p/a.webp", ofJpeg}, TNameCase{"Gif", "/p/x.Gif", ofGif},
                      TNameCase{"Bmp", "/p/a.bmp", ofBmp}, TNameCase{"Png", "/p/A.PNG", ofPng},
                      TNameCase{"Jpeg", "/p/a.jpeg", ofJpeg}, TNameCase{"NoExtension", "/p/readme", ofJpeg},
                      TNameCase{"DotInFolderOnly", "/p/set.png/picture", ofJpeg},
                      TNameCase{"LastDotCounts", "/p/a.png.bmp", ofBmp},
                      // Only ASCII letters fold: a Turkish capital I never becomes "i".
                      TNameCase{"NonAsciiLetterNotFolded",
                                "/p/a.g\xC4\xB0"
                                "f",
                                ofJpeg}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OutputFormat, ItemsOptionsAndExtensions) {
    const int expected[] = {ofJpeg, ofGif, ofBmp, ofPng, ofTiff, ofWebp};
    for (int item = 0; item < 6; ++item)
        EXPECT_EQ(FormatFromItem(item), expected[item]) << item;
    EXPECT_EQ(FormatFromItem(-1), ofJpeg);
    EXPECT_EQ(FormatFromItem(6), ofJpeg);

    TOutputOptions o;
    // With UDSelFormat true the source's own format wins and UDFormat is ignored; with it false,
    // item 3 is taken, which is PNG.
    o.UDSelFormat = true;
    o.UDFormat = 3;
    EXPECT_EQ(ChooseOutputFormat("/p/a.gif", o), ofGif);
    o.UDSelFormat = false;
    EXPECT_EQ(ChooseOutputFormat("/p/a.gif", o), ofPng);

    EXPECT_EQ(FormatExtension(ofJpeg), ".jpg");
    EXPECT_EQ(FormatExtension(ofGif), ".gif");
    EXPECT_EQ(FormatExtension(ofBmp), ".bmp");
    EXPECT_EQ(FormatExtension(ofPng), ".png");
    EXPECT_EQ(FormatExtension(ofTiff), ".tif");
    EXPECT_EQ(FormatExtension(ofWebp), ".webp");

    // Quality is copied even for TIFF, and CLevel 1 turns on LZW.
    o.CQuality = 20;
    o.CLevel = 1;
    TEncodeOptions e = EncodeOptionsFor(ofTiff, o);
    EXPECT_EQ(e.Format, ofTiff);
    EXPECT_EQ(e.Quality, 20);
    EXPECT_TRUE(e.TiffLzw);
    o.CQuality = 0;
    o.CLevel = 0;
    e = EncodeOptionsFor(ofJpeg, o);
    EXPECT_EQ(e.Quality, 0);
    EXPECT_FALSE(e.TiffLzw);
    o.CQuality = 250; // never handed on beyond what the encoder takes
    EXPECT_EQ(EncodeOptionsFor(ofJpeg, o).Quality, 100);
}

namespace {

// Four flat quadrants (so lossy formats keep their centres) over a smooth ramp in the
// lower right, opaque, in the canvas's own format.
QImage TestCanvas(QImage::Format format, int w = 96, int h = 64) {
    // For the default 96 by 64 the quadrant centres are (24,16), (72,16) and (24,48). The ramp's
    // far corner (95,63) is 95*255/96 = 252, 63*255/64 = 251 and 158*255/160 = 251.
    QImage img(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            QRgb c;
            if (x < w / 2 && y < h / 2)
                c = qRgb(200, 30, 40);
            else if (y < h / 2)
                c = qRgb(20, 160, 60);
            else if (x < w / 2)
                c = qRgb(30, 40, 220);
            else
                c = qRgb(x * 255 / w, y * 255 / h, (x + y) * 255 / (w + h));
            img.setPixel(x, y, c);
        }
    return img;
}

// Alpha is left out, since every canvas here is opaque.
int MaxChannelDiff(QRgb a, QRgb b) {
    return std::max(
        {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// Auto-transform is off, so the pixels come back as stored. format is taken from the reader before
// it reads, which is how the tests check which reader Qt picked.
QImage Decode(const QByteArray& data, QByteArray* format = nullptr) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    if (format) *format = reader.format();
    return reader.read();
}

struct TEncodeCase {
    const char* name;
    TEncodeOptions options;
    const char* readerFormat;
    int tolerance; // per channel at the quadrant centres
};

// Each case runs on an RGB32 canvas and on a premultiplied ARGB32 one; the second checks that an
// alpha channel holding only opaque pixels is not written out.
class EncodeCanvasTest : public ::testing::TestWithParam<std::tuple<TEncodeCase, QImage::Format>> {};

// Gives names such as Jpeg_Rgb32 or Tiff_Premultiplied.
std::string EncodeCaseName(const ::testing::TestParamInfo<std::tuple<TEncodeCase, QImage::Format>>& info) {
    return std::string(std::get<0>(info.param).name) +
           (std::get<1>(info.param) == QImage::Format_RGB32 ? "_Rgb32" : "_Premultiplied");
}

} // namespace

TEST_P(EncodeCanvasTest, ReadsBack) {
    const auto& [c, canvasFormat] = GetParam();
    const QImage canvas = TestCanvas(canvasFormat);
    const QByteArray data = EncodeCanvas(canvas, c.options);
    QByteArray format;
    const QImage back = Decode(data, &format);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(format, c.readerFormat);
    EXPECT_EQ(back.size(), canvas.size());
    EXPECT_FALSE(back.hasAlphaChannel()) << "an opaque canvas is written without alpha";
    // Only the three flat-quadrant centres are compared, because lossy formats blur edges and the
    // ramp.
    for (QPoint p : {QPoint(24, 16), QPoint(72, 16), QPoint(24, 48)})
        EXPECT_LE(MaxChannelDiff(back.pixel(p), canvas.pixel(p)), c.tolerance) << p.x() << "," << p.y();
    if (c.tolerance == 0) { // lossless: the ramp too, pixel for pixel
        EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), canvas.convertToFormat(QImage::Format_RGB32));
    }
}

// Lossy JPEG and WebP get 6 steps per channel; every lossless case must match exactly.
INSTANTIATE_TEST_SUITE_P(
    Formats, EncodeCanvasTest,
    ::testing::Combine(::testing::Values(TEncodeCase{"Jpeg", {ofJpeg, 90, false}, "jpeg", 6},
                                         TEncodeCase{"Png", {ofPng, 100, false}, "png", 0},
                                         TEncodeCase{"Bmp", {ofBmp, 100, false}, "bmp", 0},
                                         TEncodeCase{"Tiff", {ofTiff, 100, false}, "tiff", 0},
                                         TEncodeCase{"TiffLzw", {ofTiff, 100, true}, "tiff", 0},
                                         TEncodeCase{"WebpLossless", {ofWebp, 100, false}, "webp", 0},
                                         TEncodeCase{"WebpLossy", {ofWebp, 90, false}, "webp", 6},
                                         // Flat areas get a palette entry within a step or two.
                                         TEncodeCase{"Gif", {ofGif, 100, false}, "gif", 3}),
                       ::testing::Values(QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied)),
    EncodeCaseName);

namespace {

// A picture with detail everywhere, so that the JPEG quality shows in the size.
QImage DetailedCanvas() {
    // Red follows x and green follows y, each with random grain, so every block has detail that
    // JPEG quality must spend bytes on.
    QImage img(256, 192, QImage::Format_ARGB32_Premultiplied);
    quint32 seed = 12345;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            // A linear congruential generator with a fixed seed, so the picture is the same on
            // every run.
            seed = seed * 1664525u + 1013904223u;
            // The top 5 bits give 0..31, so the grain runs from -16 to 15.
            const int grain = int(seed >> 27) - 16;
            img.setPixel(
                x, y,
                qRgb(qBound(0, x + grain, 255), qBound(0, y + grain, 255), qBound(0, 128 + grain, 255)));
        }
    return img;
}

// The value of a SHORT tag in the first IFD of a TIFF file, or -1.
int TiffShortTag(const QByteArray& tiff, int tag) {
    // Shorter than the 8-byte header means there is no IFD to read.
    if (tiff.size() < 8) return -1;
    // Anything not starting "II" is read as big-endian ("MM").
    const bool little = tiff.startsWith("II");
    auto u16 = [&](qsizetype i) {
        const int a = uchar(tiff[i]), b = uchar(tiff[i + 1]);
        return little ? a | (b << 8) : (a << 8) | b;
    };
    auto u32 = [&](qsizetype i) {
        // The result is widened to qint64, so an offset with the top bit set does not turn
        // negative.
        return little ? u16(i) | (qint64(u16(i + 2)) << 16) : (qint64(u16(i)) << 16) | u16(i + 2);
    };
    // The first IFD's offset is stored at byte 4 of the header.
    const qint64 ifd = u32(4);
    if (ifd + 2 > tiff.size()) return -1;
    const int count = u16(ifd);
    for (int i = 0; i < count; ++i) {
        // After the 2-byte entry count, each entry takes 12 bytes: tag, type, count and a 4-byte
        // value field.
        const qint64 entry = ifd + 2 + 12 * i;
        if (entry + 12 > tiff.size()) return -1;
        // Type 3 is SHORT. A single SHORT is left-aligned in the value field, so the two bytes at
        // offset 8 hold it in either byte order.
        if (u16(entry) == tag && u16(entry + 2) == 3) return u16(entry + 8);
    }
    return -1;
}

} // namespace

TEST(EncodeCanvas, JpegQualityOrdersSizesAndZeroIsAccepted) {
    const QImage canvas = DetailedCanvas();
    // Quality 0 must still encode: it has to give a smaller file than 20 and decode at full size.
    const QByteArray q0 = EncodeCanvas(canvas, {ofJpeg, 0, false});
    const QByteArray q20 = EncodeCanvas(canvas, {ofJpeg, 20, false});
    const QByteArray q90 = EncodeCanvas(canvas, {ofJpeg, 90, false});
    EXPECT_LT(q0.size(), q20.size());
    EXPECT_LT(q20.size(), q90.size());
    const QImage back = Decode(q0);
    EXPECT_EQ(back.size(), canvas.size());
}

TEST(EncodeCanvas, TiffCompressionTag) {
    const QImage canvas = DetailedCanvas();
    const QByteArray plain = EncodeCanvas(canvas, {ofTiff, 100, false});
    const QByteArray lzw = EncodeCanvas(canvas, {ofTiff, 100, true});
    // Tag 259 is Compression: 1 means none and 5 means LZW.
    EXPECT_EQ(TiffShortTag(plain, 259), 1);
    EXPECT_EQ(TiffShortTag(lzw, 259), 5);
    // LZW is lossless, so the pixels must match exactly.
    EXPECT_EQ(Decode(lzw).convertToFormat(QImage::Format_RGB32),
              canvas.convertToFormat(QImage::Format_RGB32));
}

TEST(EncodeCanvas, GifPaletteAndCloseness) {
    // A smooth two-way ramp has far more than 256 colours, so the palette must choose.
    QImage canvas(320, 240, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            canvas.setPixel(x, y, qRgb(x * 255 / 319, y * 255 / 239, 255 - (x + y) * 255 / 558));
    const QByteArray data = EncodeCanvas(canvas, {ofGif, 100, false});
    ASSERT_TRUE(data.startsWith("GIF8"));
    const QImage back = Decode(data).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(back.size(), canvas.size());
    QSet<QRgb> colours;
    double error = 0;
    for (int y = 0; y < back.height(); ++y)
        for (int x = 0; x < back.width(); ++x) {
            const QRgb a = back.pixel(x, y), b = canvas.pixel(x, y);
            colours.insert(a);
            error +=
                std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    // At most 256 distinct colours proves a palette was used; more than 64 shows it was fitted to
    // the picture.
    EXPECT_LE(colours.size(), 256);
    EXPECT_GT(colours.size(), 64) << "the palette should follow the picture";
    // Red and green run independently here, so 256 colours make roughly a 16 x 16 grid,
    // 16 levels apart: a dithered pixel sits within one step of its source, about a
    // third of a step off on average. A posterised or wrong-channel result is off by tens.
    const double meanError = error / (3.0 * back.width() * back.height());
    EXPECT_LT(meanError, 6.0);
    // Dithering keeps local averages: over 8 x 8 blocks the picture matches far more
    // closely than pixel by pixel (an undithered palette leaves bands a step wide).
    double blockError = 0;
    int blocks = 0;
    // Only whole 8 by 8 blocks are used: 320 by 240 gives 40 by 30 blocks.
    for (int by = 0; by + 8 <= back.height(); by += 8)
        for (int bx = 0; bx + 8 <= back.width(); bx += 8) {
            int sum[3] = {0, 0, 0};
            for (int y = by; y < by + 8; ++y)
                for (int x = bx; x < bx + 8; ++x) {
                    const QRgb a = back.pixel(x, y), b = canvas.pixel(x, y);
                    sum[0] += qRed(a) - qRed(b);
                    sum[1] += qGreen(a) - qGreen(b);
                    sum[2] += qBlue(a) - qBlue(b);
                }
            // Each channel's summed difference over 64 pixels is the block's mean offset. blocks
            // counts channels, three per block, so the final ratio is a mean per channel.
            for (int s : sum)
                blockError += std::abs(s) / 64.0;
            blocks += 3;
        }
    EXPECT_LT(blockError / blocks, 1.5);
}

namespace {

class ColourProfileTest : public ::testing::TestWithParam<TEncodeCase> {};

} // namespace

TEST_P(ColourProfileTest, KeptAndPixelsUnchanged) {
    for (QImage::Format f : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        QImage canvas = TestCanvas(f);
        // The Display P3 profile must be written into the file, and the pixel values must not be
        // converted into it.
        canvas.setColorSpace(QColorSpace::DisplayP3);
        const QImage back = Decode(EncodeCanvas(canvas, GetParam().options));
        ASSERT_FALSE(back.isNull());
        EXPECT_EQ(back.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
        // (24,16) is the centre of the red quadrant.
        EXPECT_LE(MaxChannelDiff(back.pixel(24, 16), qRgb(200, 30, 40)), GetParam().tolerance);
    }
}

// GIF and BMP are not listed here.
INSTANTIATE_TEST_SUITE_P(Formats, ColourProfileTest,
                         ::testing::Values(TEncodeCase{"Jpeg", {ofJpeg, 90, false}, "jpeg", 6},
                                           TEncodeCase{"Png", {ofPng, 100, false}, "png", 0},
                                           TEncodeCase{"Tiff", {ofTiff, 100, true}, "tiff", 0},
                                           TEncodeCase{"WebpLossless", {ofWebp, 100, false}, "webp", 0},
                                           TEncodeCase{"WebpLossy", {ofWebp, 80, false}, "webp", 6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EncodeCanvas, FailuresNameTheFormat) {
    // An empty string comes back when nothing throws, so each contains check then fails.
    auto message = [](const QImage& canvas, int format) {
        try {
            EncodeCanvas(canvas, {format, 90, false});
        } catch (const TRenderError& e) {
            return e.Message();
        }
        return QString();
    };
    // A null image must fail with a message naming PNG.
    EXPECT_TRUE(message(QImage(), ofPng).contains("PNG"));
    // Format number 7 is none of the known formats; the check is on the message for it.
    EXPECT_TRUE(message(TestCanvas(QImage::Format_RGB32), 7).contains(QStringLiteral("不支持的输出格式")));
    // Beyond what the file formats can hold: the encoders refuse, and we say which.
    const QImage wide(70000, 1, QImage::Format_RGB32);
    // A width of 70000 is beyond 65535, the most a JPEG or GIF header can record, and beyond
    // WebP's limit of 16383 per side.
    EXPECT_TRUE(message(wide, ofJpeg).contains("JPEG")) << message(wide, ofJpeg).toStdString();
    EXPECT_TRUE(message(wide, ofGif).contains("GIF"));
    EXPECT_TRUE(message(wide, ofWebp).contains("WEBP")) << message(wide, ofWebp).toStdString();
}

// The pages of a multi-page TIFF: each as a lone page would be written (lossless, the
// same compression, the colour profile), the sizes their own.
TEST(FramesEncoder, TiffPagesAsOnePageIs) {
    for (const bool lzw : {false, true}) {
        const TEncodeOptions o{ofTiff, 100, lzw};
        QImage first = DetailedCanvas();
        first.setColorSpace(QColorSpace::DisplayP3);
        const QImage second = TestCanvas(QImage::Format_ARGB32_Premultiplied, 50, 70);
        // The same encoder options serve both pages, so each page should come out as a lone page
        // would.
        TFramesEncoder encoder(o, 2, 0);
        encoder.Add(first, 0);
        encoder.Add(second, 0);
        const QByteArray data = encoder.Finish();
        // A multi-page file must use the same Compression value as a one-page file written with
        // the same options.
        EXPECT_EQ(TiffShortTag(data, 259), TiffShortTag(EncodeCanvas(first, o), 259)) << "lzw " << lzw;
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        // The reader is told "tiff" outright, and then imageCount must report both pages.
        QImageReader reader(&buffer, "tiff");
        ASSERT_EQ(reader.imageCount(), 2);
        const QImage page1 = reader.read();
        EXPECT_EQ(page1.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
        EXPECT_EQ(page1.convertToFormat(QImage::Format_RGB32), first.convertToFormat(QImage::Format_RGB32));
        // The TIFF reader moves to the next page only when told to, so the second read needs this
        // jump first.
        ASSERT_TRUE(reader.jumpToNextImage());
        EXPECT_EQ(reader.read().convertToFormat(QImage::Format_RGB32),
                  second.convertToFormat(QImage::Format_RGB32));
    }
}
