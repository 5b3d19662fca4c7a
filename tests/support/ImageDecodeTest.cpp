// The one decoding routine: PNG kinds Qt gets wrong, the pixel budget read from the
// header, files that are no regular files, damaged data, JPEG decoding (colour, grey,
// CMYK, reduced scale, colour profile) and the head-only size read.
#include "support/ImageDecode.h"
#include "support/HostileImages.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>

namespace {

// --- PNGs written chunk by chunk, for the kinds no Qt writer makes -------------------

QByteArray Chunk(const char* type, const QByteArray& data) {
    QByteArray c(4, 0);
    qToBigEndian<quint32>(quint32(data.size()), c.data());
    c += QByteArray(type, 4) + data;
    QByteArray crc(4, 0);
    // The checksum covers the type and the data but not the four length bytes, which is why only
    // the part from offset 4 on is fed to crc32.
    const QByteArray body = c.mid(4);
    qToBigEndian<quint32>(
        quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))), crc.data());
    return c + crc;
}

// Builds a non-interlaced PNG whose rows the caller supplies already filtered: each row of rawRows
// must start with its own filter byte. Bytes 10 to 12 of IHDR stay zero, which in PNG means
// deflate compression, adaptive filtering and no interlacing.
QByteArray Png(int w, int h, int depth, int colourType, const QByteArray& rawRows,
               const QByteArray& extra = {}) {
    QByteArray ihdr(13, 0);
    qToBigEndian<quint32>(quint32(w), ihdr.data());
    qToBigEndian<quint32>(quint32(h), ihdr.data() + 4);
    ihdr[8] = char(depth);
    ihdr[9] = char(colourType);
    // compressBound gives the worst-case output size, so compress always has room; the buffer is
    // then cut down to the length compress reports in zlen.
    QByteArray z(int(compressBound(uLong(rawRows.size()))), 0);
    uLongf zlen = uLongf(z.size());
    compress(reinterpret_cast<Bytef*>(z.data()), &zlen, reinterpret_cast<const Bytef*>(rawRows.constData()),
             uLong(rawRows.size()));
    z.truncate(int(zlen));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + extra + Chunk("IDAT", z) +
           Chunk("IEND", {});
}

// PNG stores 16-bit samples high byte first.
void Put16(QByteArray& row, quint16 v) {
    row += char(v >> 8);
    row += char(v & 0xFF);
}

// 16-bit RGB, 8 by 4: the left half red, the right half pure green, which tRNS makes
// transparent.
QByteArray Rgb16WithTrns() {
    // Each row is a zero filter byte followed by 8 pixels of three 16-bit samples, 48 bytes. The
    // red half's green sample 0x1234 becomes 0x12 at 8 bits, which is what the decode test
    // expects.
    QByteArray rows;
    for (int y = 0; y < 4; ++y) {
        rows += '\0';
        for (int x = 0; x < 8; ++x)
            for (quint16 v :
                 x < 4 ? std::array<quint16, 3>{0xFFFF, 0x1234, 0} : std::array<quint16, 3>{0, 0xFFFF, 0})
                Put16(rows, v);
    }
    QByteArray trns;
    // For colour type 2 the tRNS chunk holds one 16-bit value per channel; this one matches the
    // right half's samples exactly.
    for (quint16 v : {0, 0xFFFF, 0})
        Put16(trns, v);
    return Png(8, 4, 16, 2, rows, Chunk("tRNS", trns));
}

// 1-bit palette, 400 by 200: stripes 50 wide, red then blue.
QByteArray Palette1Bit() {
    // Each row is a filter byte and 50 packed bytes, the leftmost pixel in the highest bit. The
    // bit is the stripe number modulo 2: x + b = 48 + 2 = 50 gives stripe 1, the second palette
    // entry.
    QByteArray rows;
    for (int y = 0; y < 200; ++y) {
        rows += '\0';
        for (int x = 0; x < 400; x += 8) {
            int byte = 0;
            for (int b = 0; b < 8; ++b)
                byte = (byte << 1) | (((x + b) / 50) % 2);
            rows += char(byte);
        }
    }
    return Png(400, 200, 1, 3, rows, Chunk("PLTE", QByteArray("\xFF\x00\x00\x00\x00\xFF", 6)));
}

// A header that declares w by h with next to no pixel data behind it.
QByteArray PngDeclaring(int w, int h) {
    // Sixteen zero bytes cannot fill even one row of the declared size, so a decoder that passes
    // this test must refuse on the header before it reads pixel data.
    return Png(w, h, 8, 2, QByteArray(16, '\0'));
}

// The smallest JPEG head that declares a size: SOI, SOF0, EOI.
QByteArray JpegDeclaring(int w, int h) {
    QByteArray d("\xFF\xD8\xFF\xC0\x00\x11\x08", 7);
    QByteArray size(4, 0);
    // The frame header stores the height before the width.
    qToBigEndian<quint16>(quint16(h), size.data());
    qToBigEndian<quint16>(quint16(w), size.data() + 2);
    d += size + QByteArray("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10) + QByteArray("\xFF\xD9", 2);
    return d;
}

// A failed write is recorded as a test failure but still returns whatever reached the buffer,
// possibly nothing.
QByteArray Encode(const QImage& img, const char* format, int quality = 90) {
    QByteArray data;
    QBuffer buf(&data);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, format);
    w.setQuality(quality);
    EXPECT_TRUE(w.write(img)) << format;
    return data;
}

// Noise, so that a JPEG has real scan data all the way down.
QImage Noise(int w, int h) {
    // A linear congruential generator from a fixed seed makes the same picture on every run, which
    // the cached encodings below rely on; the state's top 24 bits become the RGB value.
    QImage img(w, h, QImage::Format_RGB32);
    quint32 s = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            s = s * 1664525 + 1013904223;
            img.setPixel(x, y, 0xFF000000 | (s >> 8));
        }
    return img;
}

// Qt's own loader serves as the reference; it leaves a null image when it cannot decode.
QImage QtDecode(const QByteArray& data) {
    QImage img;
    img.loadFromData(data);
    return img;
}

// Compares red, green and blue only, alpha ignored, over a's size; b must be at least as large.
int MaxDiff(const QImage& a, const QImage& b) {
    int d = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            d = std::max({d, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))});
        }
    return d;
}

// Only TImageDecodeError is turned into text; any other exception escapes and fails the test. The
// sentinel lets a comparison tell success apart from every real reason.
QString Reason(const std::function<void()>& f) {
    try {
        f();
    } catch (const TImageDecodeError& e) {
        return e.reason();
    }
    return QStringLiteral("(no error)");
}

} // namespace

TEST(ImageDecode, SixteenBitRgbWithTransparentColourDecodesWholeAndScaled) {
    const QImage full = DecodeImage(Rgb16WithTrns(), QStringLiteral("t.png"));
    ASSERT_EQ(full.size(), QSize(8, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            const QRgb p = full.pixel(x, y);
            if (x < 4)
                EXPECT_EQ(p, qRgba(255, 0x12, 0, 255)) << x << "," << y;
            else
                EXPECT_EQ(qAlpha(p), 0) << x << "," << y;
        }
    // Halving both sides keeps the halves apart: pixel (3, 1) of the 4 by 2 result lies wholly in
    // the transparent right half.
    const QImage half = DecodeImage(Rgb16WithTrns(), QStringLiteral("t.png"), QSize(4, 2));
    ASSERT_EQ(half.size(), QSize(4, 2));
    EXPECT_EQ(half.pixel(0, 0), qRgba(255, 0x12, 0, 255));
    EXPECT_EQ(qAlpha(half.pixel(3, 1)), 0);
}

TEST(ImageDecode, OneBitPaletteKeepsItsColoursWhenScaled) {
    // 400 by 200 down to 100 by 50 divides by four, so stripe k spans 12.5k to 12.5(k+1). Column 6
    // lies in stripe 0 (red), 18 in stripe 1 (blue), and 93 in stripe 7, odd and so blue.
    const QImage small = DecodeImage(Palette1Bit(), QStringLiteral("p.png"), QSize(100, 50));
    ASSERT_EQ(small.size(), QSize(100, 50));
    // Stripes 12.5 wide at this size; probe their middles.
    EXPECT_EQ(small.pixel(6, 25), 0xFFFF0000u);
    EXPECT_EQ(small.pixel(18, 25), 0xFF0000FFu);
    EXPECT_EQ(small.pixel(93, 25), 0xFF0000FFu);
}

TEST(ImageDecode, DeclaredSizeBeyondTheBudgetIsRefusedBeforeDecoding) {
    const QString name = QStringLiteral("huge.png");
    // Both formats are refused though the requested size is only 180 by 180: the budget is held
    // against the declared size, not the target.
    for (const QByteArray& data : {PngDeclaring(20000, 20000), JpegDeclaring(20000, 20000)}) {
        try {
            DecodeImage(data, name, QSize(180, 180));
            FAIL() << "no error";
        } catch (const TImageDecodeError& e) {
            EXPECT_TRUE(e.Message().contains(name)) << e.what();
            EXPECT_TRUE(e.reason().contains(QStringLiteral("20000×20000"))) << e.what();
            EXPECT_EQ(e.reason(), OversizedImageReason(QSize(20000, 20000)));
        }
        // The head-only size read applies the same budget as the full decode.
        EXPECT_THROW(DecodeImageSize(data, name), TImageDecodeError);
    }
    EXPECT_EQ(OversizedImageReason(QSize(20000, 20000)),
              QStringLiteral("图片尺寸过大（20000×20000，超过 1.2 亿像素的上限）"));
    // Exactly at the budget the header is accepted; real camera files are below.
    EXPECT_EQ(DecodePixelBudget(), 120'000'000);
    EXPECT_EQ(DecodeImageSize(PngDeclaring(12000, 10000), name), QSize(12000, 10000));
    EXPECT_THROW(DecodeImageSize(PngDeclaring(12000, 10001), name), TImageDecodeError);
    EXPECT_EQ(DecodeImageSize(JpegDeclaring(12000, 9000), name), QSize(12000, 9000));
}

struct TDamageCase {
    // Data is built on demand, so a case costs nothing until it runs; Good means a non-null
    // picture is expected, otherwise exactly the damaged-file reason.
    const char* Name;
    std::function<QByteArray()> Data;
    bool Good;
};

// Without this, gtest would print the case as raw bytes, std::function included.
void PrintTo(const TDamageCase& c, std::ostream* os) {
    *os << c.Name;
}

class ImageDamageTest : public ::testing::TestWithParam<TDamageCase> {};

TEST_P(ImageDamageTest, DamagedDataIsAnErrorAndWholeDataIsNot) {
    const QByteArray data = GetParam().Data();
    // Every case runs at full size and again scaled to 40 by 30, since a scaled decode may take
    // another path through the decoder.
    for (const QSize& to : {QSize(), QSize(40, 30)}) {
        if (GetParam().Good) {
            EXPECT_FALSE(DecodeImage(data, QStringLiteral("x"), to).isNull());
        } else {
            EXPECT_EQ(Reason([&] { DecodeImage(data, QStringLiteral("x"), to); }), DamagedImageReason());
        }
    }
}

QByteArray NoiseJpeg() {
    // Encoded once per process; the noise is deterministic, so every case sees the same bytes.
    static const QByteArray jpeg = Encode(Noise(320, 240), "jpeg");
    return jpeg;
}
QByteArray NoisePng() {
    static const QByteArray png = Encode(Noise(320, 240), "png");
    return png;
}

// Three fifths of a noise JPEG lands in its scan data; chopped(2) removes the two-byte end marker;
// chopped(12) removes the whole IEND chunk, which is 4 length, 4 type and 4 checksum bytes with no
// data; half a PNG lands inside IDAT.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageDamageTest,
    ::testing::Values(
        TDamageCase{"WholeJpeg", [] { return NoiseJpeg(); }, true},
        TDamageCase{"JpegCutInTheScan", [] { return NoiseJpeg().left(NoiseJpeg().size() * 3 / 5); }, false},
        TDamageCase{"JpegWithoutEndMarker", [] { return NoiseJpeg().chopped(2); }, false},
        // Extra bytes before the end marker are harmless: every pixel is there.
        TDamageCase{"JpegWithStrayBytes",
                    [] { return NoiseJpeg().chopped(2) + QByteArray("\x00\x00\xFF\xD9", 4); }, true},
        TDamageCase{"JpegWithTrailingData", [] { return NoiseJpeg() + "trailing"; }, true},
        TDamageCase{"WholePng", [] { return NoisePng(); }, true},
        TDamageCase{"PngCutInTheData", [] { return NoisePng().left(NoisePng().size() / 2); }, false},
        TDamageCase{"PngWithoutEnd", [] { return NoisePng().chopped(12); }, false},
        TDamageCase{"SixteenBitPngCut", [] { return Rgb16WithTrns().chopped(20); }, false},
        TDamageCase{"WholeBmp", [] { return Encode(Noise(30, 20), "bmp"); }, true},
        // Qt's reader makes up the missing rows of a BMP.
        TDamageCase{"BmpCutInTheRows", [] { return Encode(Noise(30, 20), "bmp").chopped(200); }, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ImageDecode, UnknownOrEmptyDataSaysSo) {
    // Text matches no known signature and is unsupported, while data that begins with the JPEG
    // start marker is taken as a JPEG and so counts as damaged. Empty data must fail, with its
    // reason left open.
    EXPECT_EQ(Reason([] { DecodeImage(QByteArray("just some text here"), QStringLiteral("a.jpg")); }),
              UnsupportedImageReason());
    EXPECT_EQ(Reason([] { DecodeImage(QByteArray("\xFF\xD8 not really", 12), QStringLiteral("a.jpg")); }),
              DamagedImageReason());
    EXPECT_NE(Reason([] { DecodeImage(QByteArray(), QStringLiteral("a.jpg")); }),
              QStringLiteral("(no error)"));
    EXPECT_EQ(
        Reason([] { DecodeImage(QByteArray("\x89PNG\r\n\x1a\n", 8) + "garbage", QStringLiteral("a.png")); }),
        DamagedImageReason());
}

TEST(ImageDecode, OtherKindsGoThroughQtByContent) {
    QImage img(30, 20, QImage::Format_RGB32);
    img.fill(0xFF336699);
    for (const char* format : {"bmp", "tiff", "png"}) {
        // Each file is named .jpg whatever it holds, so the kind must come from the content, not
        // the name.
        const QImage out = DecodeImage(Encode(img, format), QStringLiteral("x.jpg"));
        ASSERT_EQ(out.size(), QSize(30, 20)) << format;
        EXPECT_EQ(out.pixel(10, 10), 0xFF336699u) << format;
        EXPECT_EQ(DecodeImage(Encode(img, format), QStringLiteral("x"), QSize(15, 10)).size(), QSize(15, 10));
    }
    // Qt writes no GIF: a 1x1 red one, byte by byte.
    const QByteArray gif = QByteArray::fromHex("474946383961010001008000"
                                               "00ff0000000000"
                                               "2c00000000010001000002024401003b");
    EXPECT_EQ(DecodeImage(gif, QStringLiteral("dot.gif")).pixel(0, 0), 0xFFFF0000u);
    // The same frame on a 20000 x 20000 logical screen: the screen is what a decode would
    // allocate, so it is what the budget is held against.
    QByteArray huge = gif;
    // Bytes 6 to 9 of a GIF hold the logical screen's width and height, each low byte first;
    // 0x4E20 is 20000.
    huge[6] = char(0x20), huge[7] = char(0x4E), huge[8] = char(0x20), huge[9] = char(0x4E);
    EXPECT_EQ(Reason([&] { DecodeImage(huge, QStringLiteral("huge.gif")); }),
              OversizedImageReason(QSize(20000, 20000)));
}

TEST(ImageDecode, JpegMatchesQtsOwnDecodingAndKeepsItsProfile) {
    QImage photo = Noise(300, 200);
    // The Display P3 profile has to survive our decode, and our pixels must equal Qt's exactly
    // once converted to RGB32; a grey JPEG stays one byte a pixel.
    photo.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    const QByteArray jpeg = Encode(photo, "jpeg");
    const QImage ours = DecodeImage(jpeg, QStringLiteral("c.jpg"));
    EXPECT_EQ(ours.format(), QImage::Format_RGB32);
    EXPECT_EQ(ours, QtDecode(jpeg).convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(ours.colorSpace(), QColorSpace(QColorSpace::DisplayP3));

    const QByteArray grey = Encode(Noise(64, 48).convertToFormat(QImage::Format_Grayscale8), "jpeg");
    const QImage g = DecodeImage(grey, QStringLiteral("g.jpg"));
    EXPECT_EQ(g.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(g, QtDecode(grey));
}

TEST(ImageDecode, LargeJpegForASmallSizeUsesTheReducedScale) {
    // Left half red, right half grey 0x80; at 358 wide the boundary falls near column 179, so
    // column 80 is red and column 280 is grey. The tolerance of 6 allows for JPEG loss.
    QImage big(4000, 3000, QImage::Format_RGB32);
    big.fill(0xFF808080);
    for (int y = 0; y < 3000; ++y)
        for (int x = 0; x < 2000; ++x)
            big.setPixel(x, y, 0xFFFF0000);
    const QByteArray jpeg = Encode(big, "jpeg");
    const QImage small = DecodeImage(jpeg, QStringLiteral("big.jpg"), QSize(358, 269));
    ASSERT_EQ(small.size(), QSize(358, 269));
    EXPECT_NEAR(qRed(small.pixel(80, 130)), 255, 6);
    EXPECT_NEAR(qGreen(small.pixel(80, 130)), 0, 6);
    EXPECT_NEAR(qRed(small.pixel(280, 130)), 128, 6);
    // The same as Qt's reader gives for that size (it too decodes at M/8 and smooths).
    QBuffer buf;
    buf.setData(jpeg);
    QImageReader reader(&buf);
    reader.setScaledSize(QSize(358, 269));
    EXPECT_LE(MaxDiff(small, reader.read()), 2);
}

// CMYK JPEGs (Adobe, stored inverted) come out as Qt showed them: each channel times K.
TEST(ImageDecode, CmykJpegComesOutAsQtShowsIt) {
    // Written through libjpeg directly to get four CMYK components. With K at 255 the left half's
    // channels pass through unchanged: C 255, M 0 and Y 128 become red 255, green 0 and blue 128
    // at pixel (2, 4).
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = 16;
    c.image_height = 8;
    c.input_components = 4;
    c.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    // One row serves every scanline, so all eight rows are alike.
    unsigned char row[16 * 4];
    for (int x = 0; x < 16; ++x) {
        const bool left = x < 8;
        row[x * 4 + 0] = left ? 255 : 40;
        row[x * 4 + 1] = left ? 0 : 200;
        row[x * 4 + 2] = left ? 128 : 90;
        row[x * 4 + 3] = left ? 255 : 200;
    }
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = row;
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // jpeg_mem_dest allocated the output with malloc, so after it is copied into the QByteArray it
    // is freed with std::free.
    const QByteArray jpeg(reinterpret_cast<const char*>(out), int(size));
    std::free(out);

    const QImage ours = DecodeImage(jpeg, QStringLiteral("cmyk.jpg"));
    ASSERT_EQ(ours.size(), QSize(16, 8));
    EXPECT_LE(MaxDiff(ours, QtDecode(jpeg)), 1);
    EXPECT_NEAR(qRed(ours.pixel(2, 4)), 255, 3);
    EXPECT_NEAR(qGreen(ours.pixel(2, 4)), 0, 3);
    EXPECT_NEAR(qBlue(ours.pixel(2, 4)), 128, 3);
}

// A fresh temporary folder per test, removed with its files when the fixture ends.
class ImageFileTest : public ::testing::Test {
  protected:
    QTemporaryDir FDir;
    // The path is returned even if the file could not be opened; the failure is only recorded.
    QString Write(const QString& name, const QByteArray& data) {
        const QString path = FDir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return path;
    }
};

TEST_F(ImageFileTest, OnlyRegularFilesAreRead) {
    // A pipe, a folder and a device: none is a regular file, and each of the four entry points
    // must throw with the path in its message.
    const QString fifo = FDir.filePath(QStringLiteral("pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A writer holds the pipe open, so a reader that opened it would wait for data forever.
    const int writer = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    for (const QString& path : {fifo, FDir.path(), QStringLiteral("/dev/zero")}) {
        for (const auto& call : std::initializer_list<std::function<void()>>{
                 [&] { ReadImageFileBytes(path); }, [&] { DecodeImageFile(path); },
                 [&] { ReadImageFileSize(path); }, [&] { StatImageFile(path); }}) {
            try {
                call();
                ADD_FAILURE() << "read " << path.toStdString();
            } catch (const TImageDecodeError& e) {
                EXPECT_TRUE(e.Message().contains(path)) << e.what();
            }
        }
    }
    ::close(writer);
    // Each kind gets its own reason, naming a folder, a pipe or a device, and a missing file gives
    // exactly the file-does-not-exist reason.
    EXPECT_TRUE(Reason([&] { ReadImageFileBytes(FDir.path()); }).contains(QStringLiteral("文件夹")));
    EXPECT_TRUE(Reason([&] { ReadImageFileBytes(fifo); }).contains(QStringLiteral("管道")));
    EXPECT_TRUE(
        Reason([&] { ReadImageFileBytes(QStringLiteral("/dev/zero")); }).contains(QStringLiteral("设备")));
    EXPECT_EQ(Reason([&] { ReadImageFileBytes(FDir.filePath(QStringLiteral("none.jpg"))); }),
              QStringLiteral("文件不存在"));
}

TEST_F(ImageFileTest, StampFollowsTheFileAndSizeComesFromTheHead) {
    const QString path = Write(QStringLiteral("a.jpg"), NoiseJpeg());
    // The stamp filled by the read must equal a separate stat of the same file, and its Size is
    // the byte count.
    TImageFileStamp stamp;
    EXPECT_EQ(ReadImageFileBytes(path, &stamp), NoiseJpeg());
    EXPECT_EQ(stamp, StatImageFile(path));
    EXPECT_EQ(stamp.Size, NoiseJpeg().size());
    EXPECT_EQ(ReadImageFileSize(path), QSize(320, 240));
    EXPECT_EQ(DecodeImageFile(path).size(), QSize(320, 240));

    // A frame header behind 300 KB of application data: the first look falls short.
    QByteArray padded("\xFF\xD8", 2);
    // Five application segments of length field 0xFFFF each, the length counting its own two
    // bytes, so 65,537 bytes apiece and 327,685 before the frame header. mid(2) drops the real
    // JPEG's start marker, as padded already has one.
    for (int i = 0; i < 5; ++i)
        padded += QByteArray("\xFF\xEF\xFF\xFF", 4) + QByteArray(0xFFFD, 'x');
    padded += NoiseJpeg().mid(2);
    const QString far = Write(QStringLiteral("far.jpg"), padded);
    EXPECT_EQ(ReadImageFileSize(far), QSize(320, 240));
    EXPECT_EQ(DecodeImageFile(far).size(), QSize(320, 240));

    // The size-only read applies the pixel budget as the decode does.
    const QString huge = Write(QStringLiteral("huge.png"), PngDeclaring(20000, 20000));
    EXPECT_EQ(Reason([&] { ReadImageFileSize(huge); }), OversizedImageReason(QSize(20000, 20000)));
}

// --- Every PNG kind through our own row-by-row decoder -------------------------------

struct TPngKind {
    const char* Name;
    int Depth, ColourType;
    bool Trns, Interlaced;
};

void PrintTo(const TPngKind& k, std::ostream* os) {
    *os << k.Name;
}

// Noise of the given kind through libpng's writer (Qt's writes few of these kinds).
QByteArray LibpngNoise(const TPngKind& k, int w, int h) {
    // libpng writes through the callback into out; the lambda captures nothing, so it converts to
    // the plain function pointer libpng wants, and no flush function is given.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    QByteArray out;
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep d, size_t n) {
            static_cast<QByteArray*>(png_get_io_ptr(p))
                ->append(reinterpret_cast<const char*>(d), qsizetype(n));
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), k.Depth, k.ColourType,
                 k.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    quint32 seed = 777;
    const auto next = [&] { return (seed = seed * 1664525 + 1013904223) >> 24; };
    png_color palette[256];
    png_byte alphas[256];
    // A palette gets 2 to the power of the depth entries, 4 for depth 2 and 256 for depth 8, so
    // every random index is in range; the tables are filled for 256 whatever kind is made.
    const int entries = 1 << std::min(k.Depth, 8);
    for (int i = 0; i < 256; ++i) {
        palette[i] = {png_byte(next()), png_byte(next()), png_byte(next())};
        alphas[i] = png_byte(next());
    }
    if (k.ColourType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, entries);
    png_color_16 colour{};
    if (k.Trns) {
        // The colour of the first pixels of row 0 (set below), so that it does occur.
        colour.red = colour.green = colour.blue = colour.gray = 1;
        if (k.ColourType == PNG_COLOR_TYPE_PALETTE)
            png_set_tRNS(png, info, alphas, entries, nullptr);
        else
            png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    const size_t rowBytes = png_get_rowbytes(png, info) ? png_get_rowbytes(png, info) : 0;
    png_write_info(png, info);
    const int channels = png_get_channels(png, info);
    // Computed by hand as well, because libpng's row size may be zero; for 37 pixels of three
    // 16-bit samples this is (37 × 3 × 16 + 7) / 8 = 222. Each row gets the larger of the two.
    const size_t bytes = (size_t(w) * channels * k.Depth + 7) / 8;
    std::vector<std::vector<png_byte>> rows(std::size_t(h), std::vector<png_byte>(std::max(rowBytes, bytes)));
    for (auto& row : rows)
        for (auto& b : row)
            b = png_byte(next());
    // Palette kinds are skipped because their transparency comes from the random alpha table, not
    // from a colour that has to occur in the data.
    if (k.Trns && k.ColourType != PNG_COLOR_TYPE_PALETTE) {
        // A run of pixels in the transparent colour: samples of value 1.
        const int sampleBytes = k.Depth / 8 ? k.Depth / 8 : 1;
        for (int x = 0; x < std::min(w, 4) * channels; ++x) {
            for (int b = 0; b < sampleBytes; ++b)
                rows[0][std::size_t(x * sampleBytes + b)] = b == sampleBytes - 1 ? 1 : 0;
        }
    }
    std::vector<png_bytep> pointers;
    for (auto& row : rows)
        pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

class PngKindTest : public ::testing::TestWithParam<TPngKind> {};

// Qt's reader is the reference for every kind it decodes rightly; 16-bit samples may
// differ by one step where the two round differently.
TEST_P(PngKindTest, DecodesAsQtsReaderInEightBits) {
    const TPngKind& k = GetParam();
    // 37 by 23 is odd in both directions, so packed rows and Adam7 passes end part-way.
    const QByteArray png = LibpngNoise(k, 37, 23);
    const QImage ours = DecodeImage(png, QStringLiteral("k.png"));
    const QImage qt = QtDecode(png).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(ours.size(), QSize(37, 23));
    EXPECT_LE(ours.depth(), 32);
    // Bit 4 of the colour type marks an alpha channel, set in types 4 and 6; otherwise only a tRNS
    // chunk may make our result carry alpha.
    EXPECT_EQ(ours.hasAlphaChannel(), k.Trns || (k.ColourType & PNG_COLOR_MASK_ALPHA));
    const int tolerance = k.Depth == 16 ? 1 : 0;
    int worst = 0, transparent = 0;
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) {
            const QRgb a = ours.pixel(x, y), b = qt.pixel(x, y);
            worst = std::max(worst, std::abs(qAlpha(a) - qAlpha(b)));
            // Alpha is compared for every pixel, colour only where Qt's pixel is not fully
            // transparent, since such a pixel has no colour to match.
            if (qAlpha(b) == 0) {
                ++transparent;
                continue;
            }
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
        }
    EXPECT_LE(worst, tolerance);
    // Only the non-palette kinds were given a run of the transparent colour, so only there must
    // some pixel come out transparent.
    if (k.Trns && k.ColourType != PNG_COLOR_TYPE_PALETTE) {
        EXPECT_GT(transparent, 0);
    }
}

// Depths 1, 2, 4, 8 and 16 across colour types 0, 2, 3, 4 and 6, with tRNS and interlacing on some
// of them.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PngKindTest,
    ::testing::Values(TPngKind{"Grey1", 1, 0, false, false}, TPngKind{"Grey4Interlaced", 4, 0, false, true},
                      TPngKind{"Grey8Trns", 8, 0, true, false}, TPngKind{"Grey16", 16, 0, false, false},
                      TPngKind{"GreyAlpha16Interlaced", 16, 4, false, true},
                      TPngKind{"Palette2", 2, 3, false, false}, TPngKind{"Palette8Trns", 8, 3, true, false},
                      TPngKind{"Rgb8Interlaced", 8, 2, false, true}, TPngKind{"Rgb8Trns", 8, 2, true, false},
                      TPngKind{"Rgba8", 8, 6, false, false},
                      TPngKind{"Rgba16Interlaced", 16, 6, false, true}),
    [](const auto& info) { return std::string(info.param.Name); });

// --- Memory and hostile files ----------------------------------------------------------

// The resident memory `f` adds at its peak, measured in a child process so that nothing
// this process did before counts; -1 when the system cannot reset the peak.
qint64 PeakExtraBytes(const std::function<void()>& f) {
    // Reads the last line starting with the given name from /proc/self/status, a value in kB, and
    // returns bytes; with no such line the result is negative.
    const auto field = [](const char* name) -> qint64 {
        FILE* status = std::fopen("/proc/self/status", "r");
        if (!status) return -1;
        char line[256];
        qint64 kb = -1;
        while (std::fgets(line, sizeof line, status))
            if (std::strncmp(line, name, std::strlen(name)) == 0) kb = std::atoll(line + std::strlen(name));
        std::fclose(status);
        return kb * 1024;
    };
    // The child sends its measurement back through this pipe as raw bytes.
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        qint64 result = -1;
        // If clear_refs cannot be opened or written, the child reports -1, which callers take as
        // not measurable.
        const int clear = ::open("/proc/self/clear_refs", O_WRONLY);
        if (clear >= 0 && ::write(clear, "5", 1) == 1) { // the peak starts again from here
            const qint64 before = field("VmRSS:");
            // A throwing call still has a peak worth reporting, so any exception is swallowed.
            try {
                f();
            } catch (...) {
            }
            result = field("VmHWM:") - before;
        }
        // The child leaves with _exit, so the forked copy of the test process runs no exit
        // handlers or teardown.
        [[maybe_unused]] const ssize_t n = ::write(fds[1], &result, sizeof result);
        ::_exit(0);
    }
    ::close(fds[1]);
    qint64 result = -1;
    // A short read, from a child that died before writing, counts as not measurable.
    if (::read(fds[0], &result, sizeof result) != sizeof result) result = -1;
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    return result;
}

// A 16-bit picture never exists whole at 16 bits: the 8-bit result and a few rows.
TEST(ImageDecode, SixteenBitPngWithTransparentColourTakesFourBytesAPixel) {
    // At 3000 by 3000 a whole 16-bit RGB copy is 54,000,000 bytes; on top of the 36,000,000-byte
    // 8-bit result that would be 90,000,000, past the allowance of 36,000,000 plus 24 MiB
    // (61,165,824).
    const int side = 3000;
    const QByteArray png = hostile::ZeroPng(side, side, 16, 2, hostile::BlackTrns16());
    QImage image;
    const qint64 extra = PeakExtraBytes([&] { image = DecodeImage(png, QStringLiteral("t.png")); });
    // The measured decode ran in the child, whose image never reaches this process, so it is
    // decoded once more here.
    image = DecodeImage(png, QStringLiteral("t.png"));
    EXPECT_EQ(image.format(), QImage::Format_ARGB32);
    // All samples are zero, which is black, the colour tRNS makes transparent; each pixel is thus
    // fully transparent black, 0.
    EXPECT_EQ(image.pixel(0, 0), 0u);
    EXPECT_EQ(image.pixel(side - 1, side - 1), 0u);
    if (extra < 0) GTEST_SKIP() << "peak memory not measurable here";
    EXPECT_LE(extra, qint64(side) * side * 4 + (24 << 20)) << extra;
}

struct THostileCase {
    // Make writes the file and returns whether that worked; Expected is compared as a prefix,
    // since some reasons end with figures the case does not pin.
    const char* Name;
    std::function<bool(const QString& path)> Make;
    std::function<QString()> Expected; // the reason, or its start
};

void PrintTo(const THostileCase& c, std::ostream* os) {
    *os << c.Name;
}

class HostileFileTest : public ::testing::TestWithParam<THostileCase> {
  protected:
    QTemporaryDir FDir;
};

// Each refused with its reason, by the one call every caller makes and by the byte read
// the pipeline does first; whether it was refused before the costly part shows in
// bench/hostile.
TEST_P(HostileFileTest, IsRefusedWithItsReason) {
    const QString path = FDir.filePath(QStringLiteral("hostile"));
    ASSERT_TRUE(GetParam().Make(path));
    const QString expected = GetParam().Expected();
    const QString got = Reason([&] { DecodeImageFile(path); });
    EXPECT_TRUE(got.startsWith(expected)) << got.toStdString() << "\n" << expected.toStdString();
    // Reading the bytes first and decoding them must give the same reason as the one-call file
    // decode, so both routes hold the same checks.
    const QString read = Reason([&] {
        const QByteArray data = ReadImageFileBytes(path);
        DecodeImage(data, path);
    });
    EXPECT_EQ(read, got);
}

bool WriteBytes(const QString& path, const QByteArray& data) {
    QFile f(path);
    // True only if the file opened and every byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QByteArray SmallJpeg(bool progressive) {
    return hostile::Jpeg(Noise(64, 64), progressive);
}

// 15000 by 15000 is 225,000,000 pixels, beyond the 120,000,000 budget, yet with only 64 rows
// stored the files stay small.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileFileTest,
    ::testing::Values(
        // 1.3 MB on disk, 1.8 GB as 16-bit pixels.
        THostileCase{"SixteenBitTrnsPngDeclaring15000Square",
                     [](const QString& p) {
                         return WriteBytes(p,
                                           hostile::ZeroPng(15000, 15000, 16, 2, hostile::BlackTrns16(), 64));
                     },
                     [] { return OversizedImageReason(QSize(15000, 15000)); }},
        THostileCase{
            "PlainPngDeclaring15000Square",
            [](const QString& p) { return WriteBytes(p, hostile::ZeroPng(15000, 15000, 8, 2, {}, 64)); },
            [] { return OversizedImageReason(QSize(15000, 15000)); }},
        THostileCase{"SparseFileStartingLikeAJpeg",
                     [](const QString& p) {
                         // (2 << 30) − 1 is 2,147,483,647 bytes with only the JPEG start marker as
                         // real data, so it is a damaged JPEG rather than an oversized file.
                         return hostile::WriteSparseFile(p, QByteArray("\xFF\xD8", 2), (qint64(2) << 30) - 1);
                     },
                     [] { return DamagedImageReason(); }},
        THostileCase{
            "SparseFileBehindASmallJpeg",
            [](const QString& p) { return hostile::WriteSparseFile(p, SmallJpeg(false), qint64(3) << 29); },
            [] { return QStringLiteral("文件过大（1610612736 字节），64×64 的图片不会超过"); }},
        THostileCase{"SparseFileBehindASmallPng",
                     [](const QString& p) {
                         // 3 << 29 is 1,610,612,736 and 1 << 30 is 1,073,741,824, the byte counts
                         // the reasons quote; the limit they are held against comes from the small
                         // picture's declared size, 64 by 64 or 100 by 100.
                         return hostile::WriteSparseFile(p, hostile::ZeroPng(100, 100, 8, 2),
                                                         qint64(1) << 30);
                     },
                     [] { return QStringLiteral("文件过大（1073741824 字节），100×100 的图片不会超过"); }},
        THostileCase{
            "ProgressiveJpegRepeatingAScan20000Times",
            [](const QString& p) { return WriteBytes(p, hostile::RepeatScan(SmallJpeg(true), 0, 20000)); },
            [] { return QStringLiteral("渐进式 JPEG 的扫描次数过多（超过 300 次）"); }},
        // Every scan is a pass over the picture: a larger one is allowed fewer.
        THostileCase{"LargerProgressiveJpegRepeatingAScan240Times",
                     [](const QString& p) {
                         // The small picture is refused at its 300-scan limit after 20000 repeats
                         // of scan 0; the 2048 by 2048 one reports a limit of 238, so 240 repeats
                         // of scan 1 are already too many.
                         return WriteBytes(p,
                                           hostile::RepeatScan(hostile::FlatJpeg(2048, 2048, true), 1, 240));
                     },
                     [] { return QStringLiteral("渐进式 JPEG 的扫描次数过多（超过 238 次）"); }},
        // Its coefficients (6 bytes a pixel) and the picture do not fit a decode's memory.
        THostileCase{"ProgressiveJpegDeclaring8000Square",
                     [](const QString& p) {
                         // 8000 by 8000 is 64,000,000 pixels, within the pixel budget, so the
                         // refusal must come from memory: at 6 bytes a pixel the coefficients
                         // alone would be 384,000,000 bytes.
                         return WriteBytes(p, hostile::WithFrameSize(SmallJpeg(true), 8000, 8000));
                     },
                     [] { return QStringLiteral("图片解码需要的内存过多（8000×8000，"); }}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ImageDecode, RepeatedScansBelowTheLimitChangeNoPixel) {
    const QByteArray jpeg = SmallJpeg(true);
    // 250 copies stay under the small picture's 300-scan limit, and repeating the first scan
    // changes no pixel, so both decodes must be equal.
    EXPECT_EQ(DecodeImage(hostile::RepeatScan(jpeg, 0, 250), QStringLiteral("r.jpg")),
              DecodeImage(jpeg, QStringLiteral("r.jpg")));
}

// --- Stopping ------------------------------------------------------------------------

QString ReasonOnThread(const std::atomic_bool* stop, const std::function<void()>& f) {
    // The scope is made on the new thread, so only decodes there see the token; join finishes the
    // thread before the captured reason is returned.
    QString reason;
    std::thread t([&] {
        TDecodeCancelScope scope(stop);
        reason = Reason(f);
    });
    t.join();
    return reason;
}

TEST(ImageDecodeStop, EveryDecoderAndTheFileReadStopWhenAsked) {
    // The flag is set before any work, so each decoder, and the file read below, must stop at its
    // first check.
    std::atomic_bool stop{true};
    const QByteArray png = LibpngNoise({"Rgb8", 8, 2, false, false}, 64, 64);
    // Non-interlaced and interlaced PNGs are both listed, as they decode row by row in different
    // ways.
    const QByteArray interlaced = LibpngNoise({"Rgb8", 8, 2, false, true}, 64, 64);
    for (const QByteArray& data :
         {SmallJpeg(false), SmallJpeg(true), png, interlaced, Encode(Noise(8, 8), "bmp")})
        EXPECT_EQ(ReasonOnThread(&stop, [&] { DecodeImage(data, QStringLiteral("s")); }),
                  CancelledImageReason());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.jpg"));
    ASSERT_TRUE(WriteBytes(path, SmallJpeg(false)));
    EXPECT_EQ(ReasonOnThread(&stop, [&] { ReadImageFileBytes(path); }), CancelledImageReason());
    // The token belongs to the thread that set it up.
    EXPECT_FALSE(DecodeImage(png, QStringLiteral("s")).isNull());
}

TEST(ImageDecodeStop, AStopDuringDecodingEndsItAndScopesNest) {
    std::atomic_bool stop{false};
    const QByteArray jpeg = hostile::Jpeg(Noise(1200, 900), true);
    QString reason;
    std::atomic_int decodes{0};
    std::atomic_bool finished{false};
    // The worker decodes the same 1200 by 900 progressive JPEG again and again until stopped or
    // until the deadline passes.
    std::thread worker([&] {
        TDecodeCancelScope scope(&stop);
        // Bounded, so that a decoder that never stops fails the test instead of hanging it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        reason = Reason([&] {
            while (std::chrono::steady_clock::now() < end) {
                DecodeImage(jpeg, QStringLiteral("p.jpg"));
                ++decodes;
            }
        });
        finished = true;
    });
    // The flag is raised only once a decode has completed, so the decoder is busy when it is asked
    // to stop; the finished check keeps this loop from waiting on a worker that already ended.
    while (decodes == 0 && !finished)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop = true;
    worker.join();
    // A decoder that ignored the flag would run to the deadline and leave "(no error)" here.
    EXPECT_EQ(reason, CancelledImageReason());

    // The outer scope's token is already set. The inner scope with no token hides it, so that
    // decode succeeds; once the inner scope ends, the outer token applies again and the next
    // decode is cancelled.
    TDecodeCancelScope outer(&stop);
    {
        TDecodeCancelScope inner(nullptr);
        EXPECT_FALSE(DecodeImage(SmallJpeg(false), QStringLiteral("n.jpg")).isNull());
    }
    EXPECT_EQ(Reason([&] { DecodeImage(SmallJpeg(false), QStringLiteral("n.jpg")); }),
              CancelledImageReason());
}
