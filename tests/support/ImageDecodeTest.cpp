// The one decoding routine: PNG kinds Qt gets wrong, the pixel budget read from the
// header, files that are no regular files, damaged data, JPEG decoding (colour, grey,
// CMYK, reduced scale, colour profile) and the head-only size read.
#include "support/ImageDecode.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <jpeglib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// --- PNGs written chunk by chunk, for the kinds no Qt writer makes -------------------

QByteArray Chunk(const char* type, const QByteArray& data) {
    QByteArray c(4, 0);
    qToBigEndian<quint32>(quint32(data.size()), c.data());
    c += QByteArray(type, 4) + data;
    QByteArray crc(4, 0);
    const QByteArray body = c.mid(4);
    qToBigEndian<quint32>(
        quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))), crc.data());
    return c + crc;
}

QByteArray Png(int w, int h, int depth, int colourType, const QByteArray& rawRows,
               const QByteArray& extra = {}) {
    QByteArray ihdr(13, 0);
    qToBigEndian<quint32>(quint32(w), ihdr.data());
    qToBigEndian<quint32>(quint32(h), ihdr.data() + 4);
    ihdr[8] = char(depth);
    ihdr[9] = char(colourType);
    QByteArray z(int(compressBound(uLong(rawRows.size()))), 0);
    uLongf zlen = uLongf(z.size());
    compress(reinterpret_cast<Bytef*>(z.data()), &zlen, reinterpret_cast<const Bytef*>(rawRows.constData()),
             uLong(rawRows.size()));
    z.truncate(int(zlen));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + extra + Chunk("IDAT", z) +
           Chunk("IEND", {});
}

void Put16(QByteArray& row, quint16 v) {
    row += char(v >> 8);
    row += char(v & 0xFF);
}

// 16-bit RGB, 8 by 4: the left half red, the right half pure green, which tRNS makes
// transparent.
QByteArray Rgb16WithTrns() {
    QByteArray rows;
    for (int y = 0; y < 4; ++y) {
        rows += '\0';
        for (int x = 0; x < 8; ++x)
            for (quint16 v :
                 x < 4 ? std::array<quint16, 3>{0xFFFF, 0x1234, 0} : std::array<quint16, 3>{0, 0xFFFF, 0})
                Put16(rows, v);
    }
    QByteArray trns;
    for (quint16 v : {0, 0xFFFF, 0})
        Put16(trns, v);
    return Png(8, 4, 16, 2, rows, Chunk("tRNS", trns));
}

// 1-bit palette, 400 by 200: stripes 50 wide, red then blue.
QByteArray Palette1Bit() {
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
    return Png(w, h, 8, 2, QByteArray(16, '\0'));
}

// The smallest JPEG head that declares a size: SOI, SOF0, EOI.
QByteArray JpegDeclaring(int w, int h) {
    QByteArray d("\xFF\xD8\xFF\xC0\x00\x11\x08", 7);
    QByteArray size(4, 0);
    qToBigEndian<quint16>(quint16(h), size.data());
    qToBigEndian<quint16>(quint16(w), size.data() + 2);
    d += size + QByteArray("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10) + QByteArray("\xFF\xD9", 2);
    return d;
}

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
    QImage img(w, h, QImage::Format_RGB32);
    quint32 s = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            s = s * 1664525 + 1013904223;
            img.setPixel(x, y, 0xFF000000 | (s >> 8));
        }
    return img;
}

QImage QtDecode(const QByteArray& data) {
    QImage img;
    img.loadFromData(data);
    return img;
}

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
    const QImage half = DecodeImage(Rgb16WithTrns(), QStringLiteral("t.png"), QSize(4, 2));
    ASSERT_EQ(half.size(), QSize(4, 2));
    EXPECT_EQ(half.pixel(0, 0), qRgba(255, 0x12, 0, 255));
    EXPECT_EQ(qAlpha(half.pixel(3, 1)), 0);
}

TEST(ImageDecode, OneBitPaletteKeepsItsColoursWhenScaled) {
    const QImage small = DecodeImage(Palette1Bit(), QStringLiteral("p.png"), QSize(100, 50));
    ASSERT_EQ(small.size(), QSize(100, 50));
    // Stripes 12.5 wide at this size; probe their middles.
    EXPECT_EQ(small.pixel(6, 25), 0xFFFF0000u);
    EXPECT_EQ(small.pixel(18, 25), 0xFF0000FFu);
    EXPECT_EQ(small.pixel(93, 25), 0xFF0000FFu);
}

TEST(ImageDecode, DeclaredSizeBeyondTheBudgetIsRefusedBeforeDecoding) {
    const QString name = QStringLiteral("huge.png");
    for (const QByteArray& data : {PngDeclaring(20000, 20000), JpegDeclaring(20000, 20000)}) {
        try {
            DecodeImage(data, name, QSize(180, 180));
            FAIL() << "no error";
        } catch (const TImageDecodeError& e) {
            EXPECT_TRUE(e.Message().contains(name)) << e.what();
            EXPECT_TRUE(e.reason().contains(QStringLiteral("20000×20000"))) << e.what();
            EXPECT_EQ(e.reason(), OversizedImageReason(QSize(20000, 20000)));
        }
        EXPECT_THROW(DecodeImageSize(data, name), TImageDecodeError);
    }
    EXPECT_EQ(OversizedImageReason(QSize(20000, 20000)),
              QStringLiteral("图片尺寸过大（20000×20000，超过 2.5 亿像素的上限）"));
    // Exactly at the budget the header is accepted; real camera files are far below.
    EXPECT_EQ(DecodePixelBudget(), 250'000'000);
    EXPECT_EQ(DecodeImageSize(PngDeclaring(20000, 12500), name), QSize(20000, 12500));
    EXPECT_EQ(DecodeImageSize(JpegDeclaring(12000, 9000), name), QSize(12000, 9000));
}

struct TDamageCase {
    const char* Name;
    std::function<QByteArray()> Data;
    bool Good;
};

void PrintTo(const TDamageCase& c, std::ostream* os) {
    *os << c.Name;
}

class ImageDamageTest : public ::testing::TestWithParam<TDamageCase> {};

TEST_P(ImageDamageTest, DamagedDataIsAnErrorAndWholeDataIsNot) {
    const QByteArray data = GetParam().Data();
    for (const QSize& to : {QSize(), QSize(40, 30)}) {
        if (GetParam().Good) {
            EXPECT_FALSE(DecodeImage(data, QStringLiteral("x"), to).isNull());
        } else {
            EXPECT_EQ(Reason([&] { DecodeImage(data, QStringLiteral("x"), to); }), DamagedImageReason());
        }
    }
}

QByteArray NoiseJpeg() {
    static const QByteArray jpeg = Encode(Noise(320, 240), "jpeg");
    return jpeg;
}
QByteArray NoisePng() {
    static const QByteArray png = Encode(Noise(320, 240), "png");
    return png;
}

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
        TDamageCase{"SixteenBitPngCut", [] { return Rgb16WithTrns().chopped(20); }, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ImageDecode, UnknownOrEmptyDataSaysSo) {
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
}

TEST(ImageDecode, JpegMatchesQtsOwnDecodingAndKeepsItsProfile) {
    QImage photo = Noise(300, 200);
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
    const QByteArray jpeg(reinterpret_cast<const char*>(out), int(size));
    std::free(out);

    const QImage ours = DecodeImage(jpeg, QStringLiteral("cmyk.jpg"));
    ASSERT_EQ(ours.size(), QSize(16, 8));
    EXPECT_LE(MaxDiff(ours, QtDecode(jpeg)), 1);
    EXPECT_NEAR(qRed(ours.pixel(2, 4)), 255, 3);
    EXPECT_NEAR(qGreen(ours.pixel(2, 4)), 0, 3);
    EXPECT_NEAR(qBlue(ours.pixel(2, 4)), 128, 3);
}

class ImageFileTest : public ::testing::Test {
  protected:
    QTemporaryDir FDir;
    QString Write(const QString& name, const QByteArray& data) {
        const QString path = FDir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return path;
    }
};

TEST_F(ImageFileTest, OnlyRegularFilesAreRead) {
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
    EXPECT_TRUE(Reason([&] { ReadImageFileBytes(FDir.path()); }).contains(QStringLiteral("文件夹")));
    EXPECT_TRUE(Reason([&] { ReadImageFileBytes(fifo); }).contains(QStringLiteral("管道")));
    EXPECT_TRUE(
        Reason([&] { ReadImageFileBytes(QStringLiteral("/dev/zero")); }).contains(QStringLiteral("设备")));
    EXPECT_EQ(Reason([&] { ReadImageFileBytes(FDir.filePath(QStringLiteral("none.jpg"))); }),
              QStringLiteral("文件不存在"));
}

TEST_F(ImageFileTest, StampFollowsTheFileAndSizeComesFromTheHead) {
    const QString path = Write(QStringLiteral("a.jpg"), NoiseJpeg());
    TImageFileStamp stamp;
    EXPECT_EQ(ReadImageFileBytes(path, &stamp), NoiseJpeg());
    EXPECT_EQ(stamp, StatImageFile(path));
    EXPECT_EQ(stamp.Size, NoiseJpeg().size());
    EXPECT_EQ(ReadImageFileSize(path), QSize(320, 240));
    EXPECT_EQ(DecodeImageFile(path).size(), QSize(320, 240));

    // A frame header behind 300 KB of application data: the first look falls short.
    QByteArray padded("\xFF\xD8", 2);
    for (int i = 0; i < 5; ++i)
        padded += QByteArray("\xFF\xEF\xFF\xFF", 4) + QByteArray(0xFFFD, 'x');
    padded += NoiseJpeg().mid(2);
    const QString far = Write(QStringLiteral("far.jpg"), padded);
    EXPECT_EQ(ReadImageFileSize(far), QSize(320, 240));
    EXPECT_EQ(DecodeImageFile(far).size(), QSize(320, 240));

    const QString huge = Write(QStringLiteral("huge.png"), PngDeclaring(20000, 20000));
    EXPECT_EQ(Reason([&] { ReadImageFileSize(huge); }), OversizedImageReason(QSize(20000, 20000)));
}
