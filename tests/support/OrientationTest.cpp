// Pictures come out the right way up: every kind, all eight orientations, whole and at a
// reduced size, with the size from the header already upright. The EXIF block of each
// kind is found, its Orientation read and set in place, and HEIF and AVIF are decoded
// under the same rules as every other kind.
#include "support/ExifOrientation.h"
#include "support/ImageCodecs.h"
#include "support/ImageDecode.h"
#include "support/ImageMetadata.h"
#include "support/OrientedImages.h"
#include <QColorSpace>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <png.h>
#include <vector>

using namespace oriented;

namespace {

const char* const kUpright = "R G / B Y";

// An Adam7-interlaced RGB PNG through libpng (Qt writes none).
QByteArray InterlacedPng(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t n) {
            static_cast<QByteArray*>(png_get_io_ptr(p))
                ->append(reinterpret_cast<const char*>(data), qsizetype(n));
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(rgb.width()), png_uint_32(rgb.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_bytep> rows;
    for (int y = 0; y < rgb.height(); ++y)
        rows.push_back(const_cast<png_bytep>(rgb.constScanLine(y)));
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

struct TKindCase {
    const char* Name;
    std::function<QByteArray(const QImage&, int)> Make;
};

struct TOrientedCase {
    TKindCase Kind;
    int Orientation;
};

void PrintTo(const TOrientedCase& c, std::ostream* os) {
    *os << c.Kind.Name << c.Orientation;
}

class OrientedDecodeTest : public ::testing::TestWithParam<TOrientedCase> {
  protected:
    void SetUp() override {
        FData = GetParam().Kind.Make(Corners(64, 48), GetParam().Orientation);
        if (FData.isEmpty()) GTEST_SKIP() << "no encoder for this kind here";
    }
    QByteArray FData;
};

const TKindCase kJpeg{"Jpeg", [](const QImage& u, int o) { return Jpeg(u, o); }};
const TKindCase kPng{"Png", [](const QImage& u, int o) { return Png(u, o); }};
const TKindCase kTiff{"Tiff", [](const QImage& u, int o) { return Tiff(u, o); }};
const TKindCase kWebp{"Webp", [](const QImage& u, int o) { return Webp(u, o); }};
// The container turns; an EXIF item saying otherwise must not turn it again.
const TKindCase kHeic{"Heic", [](const QImage& u, int o) { return Heif(u, o, heif_compression_HEVC, 6); }};
const TKindCase kAvif{"Avif", [](const QImage& u, int o) { return Heif(u, o, heif_compression_AV1); }};

std::vector<TOrientedCase> AllCases() {
    std::vector<TOrientedCase> out;
    for (const TKindCase& k : {kJpeg, kPng, kTiff, kWebp, kHeic, kAvif})
        for (int o = 1; o <= 8; ++o)
            out.push_back({k, o});
    return out;
}

} // namespace

TEST_P(OrientedDecodeTest, ComesOutUprightWholeScaledAndFromAFile) {
    EXPECT_EQ(DecodeImageSize(FData, "x"), QSize(64, 48));
    const QImage whole = DecodeImage(FData, "x");
    EXPECT_EQ(whole.size(), QSize(64, 48));
    EXPECT_EQ(CornerNames(whole), kUpright);
    // Reduced scale: shrunk as stored, then turned; the size asked for is the upright one.
    const QImage small = DecodeImage(FData, "x", QSize(32, 24));
    EXPECT_EQ(small.size(), QSize(32, 24));
    EXPECT_EQ(CornerNames(small), kUpright);

    QTemporaryDir dir;
    const QString path = dir.filePath("photo");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(FData) == FData.size());
    f.close();
    EXPECT_EQ(ReadImageFileSize(path), QSize(64, 48));
    EXPECT_EQ(CornerNames(DecodeImageFile(path)), kUpright);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OrientedDecodeTest, ::testing::ValuesIn(AllCases()), [](const auto& info) {
    return std::string(info.param.Kind.Name) + std::to_string(info.param.Orientation);
});

TEST(OrientedDecode, TheTagOfEachKindIsWhatTheFixturesSay) {
    const QImage u = Corners(16, 12);
    for (int o = 1; o <= 8; ++o) {
        EXPECT_EQ(StoredOrientation(Jpeg(u, o)), o);
        EXPECT_EQ(StoredOrientation(Png(u, o)), o);
        EXPECT_EQ(StoredOrientation(Tiff(u, o)), o) << "Qt's TIFF writer";
        EXPECT_EQ(StoredOrientation(Webp(u, o)), o);
        EXPECT_EQ(StoredOrientation(Heif(u, o, heif_compression_HEVC, 6)), 1) << "HEIF turns itself";
    }
}

// A large oriented JPEG asked for a small size, as the preview and the thumbnails ask:
// decoded at 1/8 scale, then turned, exactly the upright size asked for.
TEST(OrientedDecode, ReducedScaleJpegGivesTheUprightSizeAskedFor) {
    const QByteArray jpeg = Jpeg(Corners(1600, 1200), 6, 90);
    EXPECT_EQ(DecodeImageSize(jpeg, "x"), QSize(1600, 1200));
    const QImage thumb = DecodeImage(jpeg, "x", QSize(200, 150));
    EXPECT_EQ(thumb.size(), QSize(200, 150));
    EXPECT_EQ(CornerNames(thumb), kUpright);
    QImage direct;
    ASSERT_EQ(DecodeJpeg(jpeg, QSize(150, 200), DecodePixelBudget(), direct, 6), TCodecStatus::Ok);
    EXPECT_EQ(direct.size(), QSize(200, 150)) << "1/8 of 1200x1600 stored, turned";
}

// Missing, zero and out-of-range values mean "as stored"; a grey JPEG and an interlaced
// PNG go their own ways through the decoders.
TEST(OrientedDecode, UnknownValuesAreAsStoredAndOtherPixelKindsTurnToo) {
    const QImage u = Corners(40, 30);
    for (int o : {0, 9, 255}) {
        const QByteArray jpeg = JpegWithSegments(u, ExifApp1(TiffBlock(o)));
        EXPECT_EQ(StoredOrientation(jpeg), 1) << o;
        EXPECT_EQ(CornerNames(DecodeImage(jpeg, "x")), kUpright) << o;
    }
    EXPECT_EQ(CornerNames(DecodeImage(Encode(u, "JPEG"), "x")), kUpright) << "no EXIF at all";

    // Grey: one byte a pixel. The quadrants differ in brightness.
    const QImage grey = Corners(40, 30).convertToFormat(QImage::Format_Grayscale8);
    const QImage greyBack = DecodeImage(JpegWithSegments(StoredFor(grey, 8), ExifApp1(TiffBlock(8))), "x");
    ASSERT_EQ(greyBack.size(), QSize(40, 30));
    EXPECT_EQ(greyBack.format(), QImage::Format_Grayscale8);
    EXPECT_NEAR(qGray(greyBack.pixel(2, 2)), qGray(grey.pixel(2, 2)), 8);
    EXPECT_NEAR(qGray(greyBack.pixel(37, 27)), qGray(grey.pixel(37, 27)), 8);

    // Interlaced: the rows come in seven passes, so the picture is turned once whole.
    QByteArray png = InterlacedPng(StoredFor(u, 6));
    png.insert(8 + 25, PngChunk("eXIf", TiffBlock(6)));
    EXPECT_EQ(CornerNames(DecodeImage(png, "x")), kUpright);
    EXPECT_EQ(CornerNames(DecodeImage(png, "x", QSize(20, 15))), kUpright);
}

// The turn itself, on every pixel size Qt has, against Qt's own turns and mirrors.
TEST(OrientImage, EveryPixelOfEveryFormatLandsWhereQtPutsIt) {
    // 13 by 10: blocks of four with some left over either way.
    QImage base(13, 10, QImage::Format_ARGB32);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 13; ++x)
            base.setPixel(x, y, qRgba(x * 19, y * 25, (x + y) * 11, 255 - x * 10));
    for (QImage::Format f :
         {QImage::Format_ARGB32, QImage::Format_RGB888, QImage::Format_Grayscale8, QImage::Format_RGB16,
          QImage::Format_RGBA64, QImage::Format_Indexed8, QImage::Format_Mono}) {
        const QImage stored = base.convertToFormat(f);
        for (int o = 1; o <= 8; ++o) {
            // The upright picture is what StoredFor undoes.
            const QImage upright = OrientImage(stored, o);
            ASSERT_EQ(upright.size(), UprightSize(stored.size(), o)) << f << " " << o;
            const QImage restored = StoredFor(upright.convertToFormat(QImage::Format_ARGB32), o);
            EXPECT_EQ(restored, stored.convertToFormat(QImage::Format_ARGB32))
                << "format " << f << " o " << o;
        }
    }
}

TEST(ExifOrientation, ReadAndSetInPlace) {
    for (bool big : {true, false})
        for (int o = 1; o <= 8; ++o) {
            QByteArray block = TiffBlock(o, big);
            EXPECT_EQ(ExifOrientation(block), o);
            const QByteArray before = block;
            ASSERT_TRUE(SetExifOrientation(block, 1));
            EXPECT_EQ(ExifOrientation(block), 1);
            ASSERT_EQ(block.size(), before.size());
            int changed = 0;
            for (qsizetype i = 0; i < block.size(); ++i)
                changed += block[i] != before[i];
            EXPECT_EQ(changed, o == 1 ? 0 : 1) << "only the low byte of the value";
        }
    // No tag, damaged blocks: as stored, nothing set.
    QByteArray none = TiffBlock(6);
    none[8 + 2 + 13] = 0x13; // the second entry becomes tag 0x0113
    EXPECT_EQ(ExifOrientation(none), 1);
    EXPECT_FALSE(SetExifOrientation(none, 1));
    const struct {
        const char* Name;
        QByteArray Block;
    } damaged[] = {{"Empty", {}},
                   {"HeaderOnly", TiffBlock(6).left(8)},
                   {"DirectoryCut", TiffBlock(6).left(20)},
                   {"DirectoryPastTheEnd", QByteArray("MM\0*\x7F\0\0\0", 8)},
                   {"NotTiff", QByteArray("Exif\0\0MM\0*", 10)}};
    for (const auto& d : damaged) {
        QByteArray b = d.Block;
        EXPECT_EQ(ExifOrientation(b), 1) << d.Name;
        EXPECT_FALSE(SetExifOrientation(b, 1)) << d.Name;
        EXPECT_EQ(b, d.Block) << d.Name;
    }
}

TEST(ExifOrientation, XmpSaysUprightWithItsLengthKept) {
    const struct {
        QByteArray In, Out;
        bool Changed;
    } cases[] = {
        {"<rdf:Description tiff:Orientation=\"6\"/>", "<rdf:Description tiff:Orientation=\"1\"/>", true},
        {"<d tiff:Orientation = '8' />", "<d tiff:Orientation = '1' />", true},
        {"<tiff:Orientation>3</tiff:Orientation>", "<tiff:Orientation>1</tiff:Orientation>", true},
        {"<tiff:Orientation>1</tiff:Orientation>", "<tiff:Orientation>1</tiff:Orientation>", false},
        {"<d tiff:Orientation=\"12\"/>", "<d tiff:Orientation=\"12\"/>", false},
        {"<d exif:Flash=\"6\"/>", "<d exif:Flash=\"6\"/>", false},
        {"tiff:Orientation", "tiff:Orientation", false},
    };
    for (const auto& c : cases) {
        QByteArray x = c.In;
        EXPECT_EQ(SetXmpOrientationUpright(x), c.Changed) << c.In.constData();
        EXPECT_EQ(x, c.Out);
    }
}

TEST(ExifOfImageData, EveryKindGivesItsTiffBlock) {
    const QImage u = Corners(16, 12);
    EXPECT_EQ(ExifOfImageData(Jpeg(u, 6)), TiffBlock(6));
    EXPECT_EQ(ExifOfImageData(Png(u, 6)), TiffBlock(6, false));
    EXPECT_EQ(ExifOfImageData(Webp(u, 6)), TiffBlock(6));
    // Some writers put the JPEG marker text in the WebP chunk as well.
    EXPECT_EQ(ExifOfImageData(Webp(u, 3, QByteArray("Exif\0\0", 6) + TiffBlock(3))), TiffBlock(3));
    const QByteArray heic = Heif(u, 1, heif_compression_HEVC, 6);
    if (!heic.isEmpty()) {
        EXPECT_EQ(ExifOfImageData(heic).left(TiffBlock(6).size()), TiffBlock(6));
    }
    EXPECT_TRUE(ExifOfImageData(Encode(u, "JPEG")).isEmpty());
    EXPECT_TRUE(ExifOfImageData(Encode(u, "PNG")).isEmpty());
    EXPECT_TRUE(ExifOfImageData(Encode(u, "BMP")).isEmpty());
    EXPECT_TRUE(ExifOfImageData({}).isEmpty());

    // A TIFF: the photo's tags of its first directory and its EXIF directory, rebuilt
    // without the tags of its pixels. Without an EXIF directory a TIFF has none to give.
    const QByteArray camera = CameraTiff(8);
    EXPECT_EQ(DecodeImageSize(camera, "x"), QSize(2, 2));
    const QByteArray tiffExif = ExifOfImageData(camera);
    ASSERT_FALSE(tiffExif.isEmpty());
    EXPECT_EQ(ExifOrientation(tiffExif), 8);
    EXPECT_TRUE(tiffExif.contains("Cam"));
    EXPECT_TRUE(tiffExif.contains("2024:01:02 03:04:05"));
    EXPECT_FALSE(tiffExif.contains(QByteArray("\x11\x01\x04\x00", 4))) << "no strip offsets";
    EXPECT_FALSE(tiffExif.contains(QByteArray("\xDC\x1E\x1E", 3))) << "no pixels";
    QByteArray upright = tiffExif;
    EXPECT_TRUE(SetExifOrientation(upright, 1));
    EXPECT_TRUE(ExifOfImageData(Tiff(u, 8)).isEmpty()) << "Qt's TIFF has no EXIF directory";
}

// HEIF and AVIF: the same budget, damage and profile rules as every kind.
TEST(HeifDecode, DamageBudgetAndProfile) {
    const QByteArray heic = Heif(Corners(64, 48), 1);
    if (heic.isEmpty()) GTEST_SKIP() << "no HEVC encoder here";
    EXPECT_TRUE(IsHeifData(heic));
    // Cut short: the message says so, in Chinese.
    for (qsizetype keep : {heic.size() / 2, heic.size() - 10, qsizetype(40)}) {
        try {
            DecodeImage(heic.left(keep), "cut.heic");
            ADD_FAILURE() << "no error for " << keep;
        } catch (const TImageDecodeError& e) {
            EXPECT_EQ(e.reason(), DamagedImageReason()) << keep << " " << e.what();
        }
    }
    // A size far beyond the budget in its ispe box: refused from the header.
    QByteArray huge = heic;
    ASSERT_GT(huge.count("ispe"), 0);
    for (qsizetype ispe = huge.indexOf("ispe"); ispe >= 0; ispe = huge.indexOf("ispe", ispe + 4)) {
        qToBigEndian<quint32>(20000, huge.data() + ispe + 8);
        qToBigEndian<quint32>(20000, huge.data() + ispe + 12);
    }
    try {
        DecodeImage(huge, "huge.heic");
        ADD_FAILURE() << "no error";
    } catch (const TImageDecodeError& e) {
        EXPECT_EQ(e.reason(), OversizedImageReason(QSize(20000, 20000))) << e.what();
    }
    // Its profile becomes the picture's colour space.
    const QByteArray p3 =
        Heif(Corners(64, 48), 1, heif_compression_HEVC, 0, QColorSpace(QColorSpace::DisplayP3).iccProfile());
    EXPECT_EQ(DecodeImage(p3, "x").colorSpace(), QColorSpace(QColorSpace::DisplayP3));
}

// WebP goes through Qt's plugin, which keeps its ICC profile, turned or not.
TEST(OrientedDecode, WebpKeepsItsProfile) {
    QImage u = Corners(32, 24);
    u.setColorSpace(QColorSpace::DisplayP3);
    for (int o : {1, 6}) {
        const QImage back = DecodeImage(Webp(u, o), "x");
        EXPECT_EQ(back.colorSpace(), QColorSpace(QColorSpace::DisplayP3)) << o;
        EXPECT_EQ(CornerNames(back), kUpright) << o;
    }
}
