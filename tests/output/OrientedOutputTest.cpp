// Photos the right way up: a source whose EXIF (or its container) says it is stored turned
// or mirrored is stamped as the user sees it, written upright, and its carried EXIF says
// Orientation 1 with every other byte as it was. Sources without a turn come out as they
// always did.
#include "filelist/Thumbnail.h"
#include "output/OutputFormat.h"
#include "output/RenderOutput.h"
#include "support/ImageMetadata.h"
#include "support/OrientedImages.h"
#include "testsupport/ByteBlocks.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImageReader>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

using oriented::Corners;
using oriented::Encode;

// The EXIF block of a camera: IFD0 with Make and Orientation, a next-IFD link, and bytes
// after it standing in for a thumbnail, so that a copy byte for byte can be told apart.
QByteArray TiffBlock(int orientation, bool bigEndian) {
    auto u16 = [&](int v) { return bigEndian ? RawBytes({v >> 8, v & 0xFF}) : RawBytes({v & 0xFF, v >> 8}); };
    auto u32 = [&](int v) { return bigEndian ? u16(0) + u16(v) : u16(v) + u16(0); };
    QByteArray t = bigEndian ? QByteArray("MM\0*", 4) : QByteArray("II*\0", 4);
    t += u32(8) + u16(2);
    t += u16(0x010F) + u16(2) + u32(4) + QByteArray("Cam", 4); // Make "Cam"
    t += u16(0x0112) + u16(3) + u32(1) + u16(orientation) + u16(0);
    t += u32(0);
    t += QByteArray("thumbnail\xFF\xD8", 11);
    return t;
}

QByteArray ExifApp1(int orientation) {
    return JpegSegment(0xE1, QByteArray("Exif\0\0", 6) + TiffBlock(orientation, true));
}

QByteArray WithApp1(QByteArray jpeg, const QByteArray& app1) {
    const qsizetype at = 4 + ((uchar(jpeg[4]) << 8) | uchar(jpeg[5])); // after Qt's JFIF APP0
    jpeg.insert(at, app1);
    return jpeg;
}

QString Sha(const QByteArray& b) {
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex().left(16));
}

class OrientedOutputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A magenta square anchored at the bottom-right.
        QImage mark(8, 8, QImage::Format_RGB32);
        mark.fill(qRgb(255, 0, 255));
        const QString markPath = FDir.filePath("mark.png");
        ASSERT_TRUE(mark.save(markPath, "PNG"));
        auto i = std::make_unique<TImagesInfo>();
        i->IPath = markPath;
        i->IOrient = 9;
        i->IIsDis = true;
        FPlan.State.ImagesInfoList.push_back(std::move(i));
        FPlan.State.MarkDrawMode = mdAll;
        FPlan.Options.UDSelFormat = false;
        FPlan.Options.UDFormat = 0; // JPEG
        FPlan.Options.CQuality = 90;
        FPlan.Options.SaveExif = true;
    }
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = FDir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        return path;
    }

    QTemporaryDir FDir;
    TRunPlan FPlan;
};

} // namespace

// The outputs of sources without a turn, as the program wrote them before it knew of
// orientation (hashes taken then): a stamped JPEG, one with EXIF saying 1 and XMP
// carried, a PNG, a WebP, a TIFF, and the preview canvas of a large photo.
TEST_F(OrientedOutputTest, UnturnedSourcesGiveTheSameBytesAsBefore) {
    const QByteArray jpeg = Encode(Corners(64, 48), "JPEG");
    const QByteArray xmp =
        JpegSegment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0<x tiff:Orientation=\"1\"/>", 54));
    const struct {
        QString File;
        const char* Sha;
    } cases[] = {
        {Write("plain.jpg", jpeg), "6d85e999ff00730d"},
        {Write("exif1.jpg", WithApp1(jpeg, ExifApp1(1) + xmp)), "bfcf0f42381cb459"},
        {Write("plain.png", Encode(Corners(64, 48), "PNG")), "1d1c820080248cf2"},
        {Write("plain.webp", Encode(Corners(64, 48), "WEBP")), "633196cc6d3b9cdb"},
        {Write("plain.tif", Encode(Corners(64, 48), "TIFF")), "1d1c820080248cf2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Sha(RenderOutputImage(c.File, FPlan, 1).Bytes).toStdString(), c.Sha)
            << c.File.toStdString();
    const QString big = Write("big.jpg", Encode(Corners(1600, 1200), "JPEG"));
    TMarkRandom rng(1);
    const QImage preview = RenderCanvas(big, FPlan.State, ProcessDisplay, TCanvasOptions(), rng).Canvas;
    EXPECT_EQ(Sha(QByteArray(reinterpret_cast<const char*>(preview.constBits()), preview.sizeInBytes()))
                  .toStdString(),
              "1102fdb221459f0d");
}

namespace {

struct TKindCase {
    const char* Name;
    std::function<QByteArray(const QImage&, int)> Make;
};

struct TOutputCase {
    TKindCase Kind;
    int Orientation;
};

void PrintTo(const TOutputCase& c, std::ostream* os) {
    *os << c.Kind.Name << c.Orientation;
}

std::vector<TOutputCase> OutputCases() {
    const TKindCase kinds[] = {
        {"Jpeg", [](const QImage& u, int o) { return oriented::Jpeg(u, o); }},
        {"Png", [](const QImage& u, int o) { return oriented::Png(u, o); }},
        {"Webp", [](const QImage& u, int o) { return oriented::Webp(u, o); }},
        // The container turns; its EXIF item says 6 whatever the turn, as phones write it.
        {"Heic", [](const QImage& u, int o) { return oriented::Heif(u, o, heif_compression_HEVC, 6); }},
    };
    std::vector<TOutputCase> out;
    for (const TKindCase& k : kinds)
        for (int o = 1; o <= 8; ++o)
            out.push_back({k, o});
    return out;
}

// Where the magenta ink of the mark is.
QRect Ink(const QImage& img) {
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (qRed(p) > 180 && qGreen(p) < 90 && qBlue(p) > 180) r |= QRect(x, y, 1, 1);
        }
    return r;
}

class OrientedRunTest : public OrientedOutputTest, public ::testing::WithParamInterface<TOutputCase> {};

} // namespace

// A photo stored turned comes out upright with the mark where the user put it, at the size
// limit of its upright width, and its EXIF says 1 with every other byte the source's.
TEST_P(OrientedRunTest, StampedUprightAndSaysSo) {
    const int o = GetParam().Orientation;
    const QByteArray source = GetParam().Kind.Make(oriented::Corners(96, 64), o);
    if (source.isEmpty()) GTEST_SKIP() << "no encoder for this kind here";
    const QString file = Write("photo", source);
    for (bool limited : {false, true}) {
        SCOPED_TRACE(limited ? "width limited to 48" : "full size");
        FPlan.Options.Canvas.UDRatio = limited;
        FPlan.Options.Canvas.RatioMode = 3; // the width alone
        FPlan.Options.Canvas.RatioWidth = 48;
        const TEncodedImage out = RenderOutputImage(file, FPlan, 1);
        const QSize size = limited ? QSize(48, 32) : QSize(96, 64);
        EXPECT_EQ(out.Size, size);
        QBuffer buffer;
        buffer.setData(out.Bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(false);
        const QImage back = reader.read();
        ASSERT_EQ(back.size(), size);
        const QRect ink = Ink(back);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_TRUE(QRect(size.width() * 3 / 4, size.height() * 3 / 4, size.width() / 4, size.height() / 4)
                        .contains(ink))
            << "ink at " << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
        // The corners away from the mark: the bottom-right one is under it at half size.
        EXPECT_EQ(oriented::CornerNames(back).substr(0, 7), "R G / B");

        const QByteArray sourceExif = ExifOfImageData(source);
        const QByteArray outExif = ExifOfImageData(out.Bytes);
        ASSERT_FALSE(outExif.isEmpty());
        EXPECT_EQ(ExifOrientation(outExif), 1);
        QByteArray asSource = outExif;
        SetExifOrientation(asSource, ExifOrientation(sourceExif));
        EXPECT_EQ(asSource, sourceExif) << "only the Orientation value differs";
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, OrientedRunTest, ::testing::ValuesIn(OutputCases()), [](const auto& info) {
    return std::string(info.param.Kind.Name) + std::to_string(info.param.Orientation);
});

// A JPEG source's XMP says upright too, and its other segments come along untouched.
TEST_F(OrientedOutputTest, JpegXmpSaysUprightAndTheRestIsKept) {
    const QByteArray xmp = JpegSegment(
        0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0<x tiff:Orientation=\"6\" exif:X=\"6\"/>", 65));
    const QByteArray exif = ExifApp1(6);
    const QString file =
        Write("x.jpg", WithApp1(Encode(oriented::StoredFor(Corners(64, 48), 6), "JPEG"), exif + xmp));
    const TEncodedImage out = RenderOutputImage(file, FPlan, 1);
    QByteArray expected = exif + xmp;
    expected[4 + 6 + 8 + 2 + 12 + 8 + 1] = 1; // the Orientation value, big-endian
    expected.replace("tiff:Orientation=\"6\"", "tiff:Orientation=\"1\"");
    EXPECT_EQ(CollectApp1Segments(out.Bytes), expected);
    FPlan.Options.SaveExif = false;
    EXPECT_TRUE(CollectApp1Segments(RenderOutputImage(file, FPlan, 1).Bytes).isEmpty());
}

// The preview box and the strip's thumbnails take the upright size of a large turned photo,
// decoded at reduced scale.
TEST_F(OrientedOutputTest, PreviewAndThumbnailAreUpright) {
    const QString file = Write("tall.jpg", oriented::Jpeg(Corners(1200, 1600), 6, 90));
    TMarkRandom rng(1);
    const TCanvasResult r = RenderCanvas(file, FPlan.State, ProcessDisplay, TCanvasOptions(), rng);
    EXPECT_EQ(r.SourceSize, QSize(1200, 1600));
    EXPECT_EQ(r.Canvas.size(), QSize(358, 477)) << "fitted by its upright width";
    EXPECT_EQ(oriented::CornerNames(r.Canvas).substr(0, 7), "R G / B");
    // The thumbnail: 142 wide and 190 high, centred on white.
    const QImage thumb = LoadThumbnail(file);
    EXPECT_EQ(oriented::CornerNames(thumb.copy(24, 0, 142, 190)), "R G / B Y");
    EXPECT_EQ(thumb.pixel(22, 95), 0xFFFFFFFFu);
    EXPECT_EQ(thumb.pixel(167, 95), 0xFFFFFFFFu);
}

// A watermark picture stored turned is drawn upright.
TEST_F(OrientedOutputTest, WatermarkPicturesAreUprightToo) {
    QImage mark(12, 24, QImage::Format_RGB32);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 12; ++x)
            mark.setPixel(x, y, y < 12 ? qRgb(255, 0, 255) : qRgb(0, 0, 0));
    FPlan.State.ImagesInfoList[0]->IPath = Write("mark.jpg", oriented::Jpeg(mark, 8, 100));
    FPlan.State.ImagesInfoList[0]->IOrient = 5; // the centre
    QImage white(100, 100, QImage::Format_RGB32);
    white.fill(Qt::white);
    FPlan.Options.UDFormat = 3; // PNG: no loss
    const TEncodedImage out = RenderOutputImage(Write("white.png", Encode(white, "PNG")), FPlan, 1);
    const QRect ink = Ink(QImage::fromData(out.Bytes));
    EXPECT_NEAR(ink.width(), 12, 1);
    EXPECT_NEAR(ink.height(), 12, 1);
    EXPECT_NEAR(ink.top(), 38, 1) << "the top half of a 12x24 mark centred at 50";
}
