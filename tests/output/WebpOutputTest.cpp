// WebP output: the format chosen (by the list, by the source's kind, from a settings file),
// the file read back with libwebp's own decoder (size, pixels, quality), and the EXIF and
// colour profile in its container.
#include "output/OutputFormat.h"
#include "output/OutputOptions.h"
#include "render/DrawSurface.h"
#include "settings/OptionsFile.h"
#include "support/ImageDecode.h"
#include "testsupport/TempHome.h"

#include "support/ImageMetadata.h"
#include <QColorSpace>
#include <QFile>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <webp/decode.h>
#include <webp/mux.h>

namespace {

// The size is passed explicitly because these literals hold NULs, where a length taken from the
// text would stop at the first one.
QByteArray Bytes(const char* text, int size) {
    return QByteArray(text, size);
}

// A literal with the NULs inside it.
template <size_t N> QByteArray Lit(const char (&text)[N]) {
    // N counts the NUL the compiler appends, so N - 1 keeps every byte of the literal, embedded
    // NULs included, and drops only that one.
    return QByteArray(text, N - 1);
}

// The first bytes of files of each kind.
const QByteArray kWebpHead = Bytes("RIFF\x24\x00\x00\x00WEBPVP8 ", 16);
// The literal is split after the length because a hex escape runs on through any hex digit, so an
// unsplit "\x18f" would swallow the 'f'.
const QByteArray kHeicHead = Bytes("\x00\x00\x00\x18"
                                   "ftypheic\x00\x00\x00\x00",
                                   16);
const QByteArray kAvifHead = Bytes("\x00\x00\x00\x1c"
                                   "ftypavif\x00\x00\x00\x00",
                                   16);
const QByteArray kJpegHead = Bytes("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01", 12);
const QByteArray kPngHead = Bytes("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16);
// Split for the same reason, since 'A' is a hex digit; a RIFF container like WebP's but of another
// kind, which must not pass for WebP.
const QByteArray kAviHead = Bytes("RIFF\x24\x00\x00\x00"
                                  "AVI LIST",
                                  16);

// Source supplies the extension used when the contents do not decide, Head the first bytes of the
// file, Format the expected output format.
struct TKindCase {
    const char* Name;
    const char* Source;
    QByteArray Head;
    int Format;
};

// Lets gtest name a failing case by Name instead of dumping its bytes.
void PrintTo(const TKindCase& c, std::ostream* os) {
    *os << c.Name;
}

class FormatFromSourceTest : public ::testing::TestWithParam<TKindCase> {};

} // namespace

// Each case is checked three ways: the source alone, ChooseOutputFormat keeping the source's
// format, and ChooseOutputFormat with a fixed list choice.
TEST_P(FormatFromSourceTest, KeepFormat) {
    const TKindCase& c = GetParam();
    EXPECT_EQ(FormatFromSource(QString::fromUtf8(c.Source), c.Head), c.Format);
    TOutputOptions o;
    o.UDSelFormat = true;
    EXPECT_EQ(ChooseOutputFormat(QString::fromUtf8(c.Source), c.Head, o), c.Format);
    o.UDSelFormat = false; // a chosen format whatever the source
    o.UDFormat = 3;
    // With UDSelFormat false, list index 3 gives PNG whatever the source's name or bytes.
    EXPECT_EQ(ChooseOutputFormat(QString::fromUtf8(c.Source), c.Head, o), ofPng);
}

// WebP, HEIC and AVIF contents decide over the name, with HEIC and AVIF giving JPEG; other
// contents, or too few bytes to tell, fall back to the extension, and no bytes at all gives JPEG
// even for a .webp name.
INSTANTIATE_TEST_SUITE_P(Kinds, FormatFromSourceTest,
                         ::testing::Values(TKindCase{"Webp", "/p/a.webp", kWebpHead, ofWebp},
                                           TKindCase{"WebpUnderAnotherName", "/p/a.JPG", kWebpHead, ofWebp},
                                           TKindCase{"WebpHeadOnly", "/p/a.webp", kWebpHead.first(12),
                                                     ofWebp},
                                           TKindCase{"HeicIsJpeg", "/p/a.heic", kHeicHead, ofJpeg},
                                           TKindCase{"HeicNamedPngIsJpeg", "/p/a.png", kHeicHead, ofJpeg},
                                           TKindCase{"AvifIsJpeg", "/p/a.AVIF", kAvifHead, ofJpeg},
                                           // Other contents: by the name, as before.
                                           TKindCase{"NotWebpNamedWebp", "/p/a.webp", kJpegHead, ofJpeg},
                                           TKindCase{"RiffOtherThanWebp", "/p/a.gif", kAviHead, ofGif},
                                           TKindCase{"PngByName", "/p/a.png", kPngHead, ofPng},
                                           TKindCase{"JpegContentNamedTiff", "/p/a.tiff", kJpegHead, ofTiff},
                                           TKindCase{"TooShortToTell", "/p/a.bmp", QByteArray("RIFF"), ofBmp},
                                           TKindCase{"NoBytes", "/p/a.webp", QByteArray(), ofJpeg}),
                         [](const auto& info) { return std::string(info.param.Name); });

namespace {

// The format a run takes from a settings file (the main group, as a run reads it), with
// the source's bytes at hand.
int FormatFromSettings(const QByteArray& ini, const QByteArray& sourceHead) {
    // The home and the file written into it last only for this call, so each call loads only the
    // ini it was given.
    TempHome home;
    const QString file = home.file("settings_wm.ini");
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ini);
    f.close();
    TOptions options = DefaultOptions();
    QString err;
    // Keys the ini leaves out keep the values from DefaultOptions, which the cases without
    // UDFormat rely on.
    EXPECT_TRUE(LoadOptionGroup(options, TOptionGroup::Main, file, err)) << err.toStdString();
    // The source is always named a.png, so only sourceHead can make a kept source format differ
    // from PNG.
    return ChooseOutputFormat(QStringLiteral("/p/a.png"), sourceHead, TOutputOptions(options));
}

} // namespace

TEST(WebpFormatSetting, ChosenByItsListIndexOthersAsBefore) {
    // UDSelFormat=0 means a choice from the list, and index 5 is WebP.
    EXPECT_EQ(FormatFromSettings("[UPDATAINFO]\r\nUDSelFormat=0\r\nUDFormat=5\r\n", kPngHead), ofWebp);
    // Files written before the item existed keep their meaning.
    EXPECT_EQ(FormatFromSettings("[UPDATAINFO]\r\nUDSelFormat=0\r\nUDFormat=4\r\n", kPngHead), ofTiff);
    // A list choice ignores the WebP source: index 0 is JPEG.
    EXPECT_EQ(FormatFromSettings("[UPDATAINFO]\r\nUDSelFormat=0\r\nUDFormat=0\r\n", kWebpHead), ofJpeg);
    // Without UDFormat the default index applies, giving JPEG for a PNG source.
    EXPECT_EQ(FormatFromSettings("[UPDATAINFO]\r\nUDSelFormat=0\r\n", kPngHead), ofJpeg);
    // UDSelFormat=1 keeps the source's format, so UDFormat=5 is ignored and the PNG head gives
    // PNG.
    EXPECT_EQ(FormatFromSettings("[UPDATAINFO]\r\nUDSelFormat=1\r\nUDFormat=5\r\n", kPngHead), ofPng);
    // The source is named a.png, but its WebP head decides.
    EXPECT_EQ(FormatFromSettings("[UPDATAINFO]\r\nUDSelFormat=1\r\n", kWebpHead), ofWebp);
}

namespace {

// A picture with detail everywhere (a ramp with grain), so that quality shows in the size.
QImage DetailedCanvas(int w = 200, int h = 150) {
    QImage img(w, h, QImage::Format_RGB32);
    quint32 seed = 777;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A linear congruential step, wrapping modulo 2^32 through unsigned overflow; the
            // fixed seed makes every call draw the same picture.
            seed = seed * 1664525u + 1013904223u;
            // The top five bits give 0..31, so grain lies in -16..15.
            const int grain = int(seed >> 27) - 16;
            // Red follows x and green follows y, clamped to 0..255; at x 150 red is 150 plus
            // grain, the spot the quality test checks within 40.
            img.setPixel(
                x, y,
                qRgb(qBound(0, x + grain, 255), qBound(0, y + grain, 255), qBound(0, 128 - grain, 255)));
        }
    return img;
}

struct TWebpInfo {
    int Width = 0, Height = 0;
    bool Lossless = false;
    bool Alpha = false;
};

// When libwebp cannot parse the data every field stays zero or false, so the size checks fail
// instead of reading garbage.
TWebpInfo Info(const QByteArray& webp) {
    WebPBitstreamFeatures f;
    TWebpInfo info;
    if (WebPGetFeatures(reinterpret_cast<const uint8_t*>(webp.constData()), size_t(webp.size()), &f) !=
        VP8_STATUS_OK)
        return info;
    info.Width = f.width;
    info.Height = f.height;
    // In WebPBitstreamFeatures a format of 2 means lossless, 1 lossy and 0 mixed or undefined.
    info.Lossless = f.format == 2;
    info.Alpha = f.has_alpha != 0;
    return info;
}

// Decoded by libwebp itself, as RGB32.
QImage DecodeWebp(const QByteArray& webp) {
    int w = 0, h = 0;
    // libwebp allocates the pixel buffer; the unique_ptr frees it with WebPFree on every return,
    // including the null case.
    std::unique_ptr<uint8_t, decltype(&WebPFree)> pixels(
        WebPDecodeBGRA(reinterpret_cast<const uint8_t*>(webp.constData()), size_t(webp.size()), &w, &h),
        &WebPFree);
    if (!pixels) return {};
    // The QImage only wraps the buffer; convertToFormat makes the copy that outlives it, and
    // libwebp's BGRA order is Format_ARGB32's byte order on a little-endian machine.
    return QImage(pixels.get(), w, h, w * 4, QImage::Format_ARGB32).convertToFormat(QImage::Format_RGB32);
}

// A chunk of the container ("EXIF", "ICCP"), empty when it has none.
QByteArray Chunk(const QByteArray& webp, const char* fourcc) {
    const WebPData data{reinterpret_cast<const uint8_t*>(webp.constData()), size_t(webp.size())};
    std::unique_ptr<WebPMux, decltype(&WebPMuxDelete)> mux(WebPMuxCreate(&data, 0), &WebPMuxDelete);
    // A parse failure returns marker text instead of empty data, so it can neither pass an isEmpty
    // check nor equal an expected chunk.
    if (!mux) return QByteArray("not a WebP container");
    WebPData chunk;
    // With copy_data 0 the chunk points into webp's own bytes; the QByteArray copies them before
    // the mux is deleted.
    if (WebPMuxGetChunk(mux.get(), fourcc, &chunk) != WEBP_MUX_OK) return {};
    return QByteArray(reinterpret_cast<const char*>(chunk.bytes), qsizetype(chunk.size));
}

// A little-endian TIFF block with one IFD: Orientation (6) and a camera make.
QByteArray ExifBlock() {
    QByteArray b("II*\x00\x08\x00\x00\x00", 8);
    const auto u16 = [&](int v) { b.append(char(v & 0xFF)).append(char(v >> 8)); };
    // The comma operator runs the low half first, then the high half, keeping little-endian order.
    const auto u32 = [&](quint32 v) { u16(int(v & 0xFFFF)), u16(int(v >> 16)); };
    // Two entries in the one IFD.
    u16(2);
    // Type 3 with count 1, its value and two padding bytes filling the four-byte value field.
    u16(0x0112), u16(3), u32(1), u16(6), u16(0); // Orientation
    // Type 2 with count 6, stored at offset 38: 8 header bytes, 2 for the count, 24 for the two
    // 12-byte entries and 4 for the next-IFD offset.
    u16(0x010F), u16(2), u32(6), u32(8 + 2 + 24 + 4);
    // A next-IFD offset of 0 ends the chain after this one directory.
    u32(0);
    b.append("Canon\0", 6);
    return b;
}

QByteArray App1(const QByteArray& payload) {
    QByteArray s("\xFF\xE1", 2);
    // A JPEG segment's length counts its own two length bytes but not the marker, hence the + 2;
    // it is written high byte first.
    const int length = int(payload.size()) + 2;
    s.append(char(length >> 8)).append(char(length & 0xFF));
    return s + payload;
}

} // namespace

TEST(WebpOutput, LowerQualityGivesSmallerFilesAndHundredIsLossless) {
    const QImage canvas = DetailedCanvas();
    QList<qsizetype> sizes;
    for (const int q : {0, 30, 70, 95}) {
        const QByteArray data = EncodeCanvas(canvas, {ofWebp, q, false});
        ASSERT_TRUE(data.startsWith("RIFF")) << q;
        const TWebpInfo info = Info(data);
        EXPECT_EQ(info.Width, canvas.width()) << q;
        EXPECT_EQ(info.Height, canvas.height()) << q;
        EXPECT_FALSE(info.Lossless) << q;
        EXPECT_FALSE(info.Alpha) << q;
        // Lossy, but still the picture: a coarse look at one spot of the ramp.
        const QImage back = DecodeWebp(data);
        ASSERT_EQ(back.size(), canvas.size());
        EXPECT_NEAR(qRed(back.pixel(150, 40)), 150, 40) << q;
        if (!sizes.isEmpty()) {
            // Each quality must give a larger file than the lower one before it, from 0 up to 95.
            EXPECT_LT(sizes.back(), data.size()) << q;
        }
        sizes << data.size();
    }

    // Quality 100 switches to lossless encoding, proven by the bitstream flag and by exact pixels.
    const QByteArray lossless = EncodeCanvas(canvas, {ofWebp, 100, false});
    EXPECT_TRUE(Info(lossless).Lossless);
    EXPECT_FALSE(Info(lossless).Alpha);
    // Exact equality holds because DecodeWebp returns RGB32, the canvas's own format.
    EXPECT_EQ(DecodeWebp(lossless), canvas) << "quality 100 keeps every pixel";
    // Premultiplied canvases are opaque too: their pixels go in as they are.
    EXPECT_EQ(DecodeWebp(EncodeCanvas(canvas.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                                      {ofWebp, 100, false})),
              canvas);
}

TEST(WebpOutput, ExifAndColourProfileTravelInTheContainer) {
    QImage canvas = DetailedCanvas(64, 48);
    canvas.setColorSpace(QColorSpace::DisplayP3);
    const QByteArray exif = ExifBlock();
    for (const int q : {100, 75}) {
        // The bare EXIF block goes in the fourth argument, with the third, which takes JPEG
        // segments, left empty.
        const QByteArray data = EncodeCanvas(canvas, {ofWebp, q, false}, {}, exif);
        EXPECT_EQ(Chunk(data, "EXIF"), exif) << q;
        // The canvas's colour space becomes the ICCP chunk for both the lossless and the lossy
        // encode.
        EXPECT_EQ(QColorSpace::fromIccProfile(Chunk(data, "ICCP")), QColorSpace(QColorSpace::DisplayP3)) << q;
        EXPECT_EQ(Info(data).Width, 64) << q;
        EXPECT_EQ(DecodeWebp(data).size(), canvas.size()) << q;
    }
    // Nothing to carry: a plain file without those chunks.
    const QByteArray plain = EncodeCanvas(DetailedCanvas(64, 48), {ofWebp, 75, false});
    EXPECT_TRUE(Chunk(plain, "EXIF").isEmpty());
    EXPECT_TRUE(Chunk(plain, "ICCP").isEmpty());
    // JPEG segments meant for a JPEG are no EXIF of a WebP.
    EXPECT_TRUE(
        Chunk(EncodeCanvas(canvas, {ofWebp, 75, false}, App1(Lit("Exif\0\0") + exif)), "EXIF").isEmpty());
}

// The payload of the source's Exif APP1, marked upright: the output's pixels are.
TEST(WebpOutput, ExifOfAJpegSourceIsItsExifSegmentsPayloadUpright) {
    // stored carries Orientation 6; the payload expected back is the same block with Orientation
    // set to 1.
    const QByteArray stored = ExifBlock();
    QByteArray exif = stored;
    ASSERT_TRUE(SetExifOrientation(exif, 1));
    const QByteArray xmp = App1(Lit("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>"));
    const QByteArray jpeg =
        EncodeCanvas(DetailedCanvas(32, 24), {ofJpeg, 80, false}, xmp + App1(Lit("Exif\0\0") + stored));
    // The XMP APP1 placed first is passed over: only the APP1 opening with the Exif header counts,
    // and its payload comes back without that header.
    EXPECT_EQ(ExifBlockOfSource(jpeg), exif);
    // And into a WebP output, as a run hands it on.
    const QByteArray webp =
        EncodeCanvas(DetailedCanvas(32, 24), {ofWebp, 80, false}, {}, ExifBlockOfSource(jpeg));
    EXPECT_EQ(Chunk(webp, "EXIF"), exif);

    EXPECT_TRUE(ExifBlockOfSource(EncodeCanvas(DetailedCanvas(32, 24), {ofJpeg, 80, false}, xmp)).isEmpty());
    EXPECT_TRUE(ExifBlockOfSource(EncodeCanvas(DetailedCanvas(32, 24), {ofPng, 80, false})).isEmpty());
    EXPECT_TRUE(ExifBlockOfSource(jpeg.first(40)).isEmpty()) << "a JPEG cut off before its scan";
}

TEST(WebpOutput, TooLargeForWebpSaysSo) {
    // 16384 is one more than the side the error message names as WebP's largest; it is tried as
    // the width and as the height.
    for (const QSize size : {QSize(16384, 1), QSize(1, 16384)}) {
        const QImage canvas(size, QImage::Format_RGB32);
        try {
            EncodeCanvas(canvas, {ofWebp, 80, false});
            ADD_FAILURE() << "encoded " << size.width() << "x" << size.height();
        } catch (const TRenderError& e) {
            // The error names both the format and the largest side allowed.
            EXPECT_TRUE(e.Message().contains("WEBP")) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains("16383")) << e.Message().toStdString();
        }
    }
    // The largest side WebP holds is written.
    QImage edge(16383, 2, QImage::Format_RGB32);
    edge.fill(Qt::white);
    EXPECT_EQ(Info(EncodeCanvas(edge, {ofWebp, 50, false})).Width, 16383);
}

TEST(WebpOutput, AStopEndsTheEncode) {
    const QImage canvas = DetailedCanvas(400, 300);
    // The stop is set before either encode starts, so the lossless and the lossy paths must each
    // notice it.
    const std::atomic_bool stop{true};
    TDecodeCancelScope scope(&stop);
    for (const int q : {100, 60}) {
        try {
            EncodeCanvas(canvas, {ofWebp, q, false});
            ADD_FAILURE() << "not stopped at quality " << q;
        } catch (const TRenderError& e) {
            // A stop ends in a TRenderError carrying CancelledImageReason() instead of returning
            // encoded bytes.
            EXPECT_TRUE(e.Message().contains(CancelledImageReason())) << e.Message().toStdString();
        }
    }
}
