// The APP1 segments (EXIF, XMP) of a JPEG source: found by walking the segments, never by
// a byte search; damaged heads give none; inserted after the JFIF header of the output,
// byte for byte, as a run with SaveExif writes it; a source without them changes nothing.
#include "output/OutputFormat.h"
#include "output/RenderOutput.h"
#include "testsupport/ByteBlocks.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A minimal EXIF block: one IFD with the orientation tag (6: rotate 90) and a stand-in
// for a thumbnail after it, so that a byte-for-byte copy can be told apart.
QByteArray ExifPayload() {
    QByteArray p("Exif\0\0", 6);
    p += RawBytes({'I',  'I',  0x2A, 0, 8, 0, 0, 0,             // TIFF header, IFD0 at 8
                   1,    0,                                     // one entry
                   0x12, 0x01, 3,    0, 1, 0, 0, 0, 6, 0, 0, 0, // Orientation SHORT 1 = 6
                   0,    0,    0,    0});                       // no next IFD
    p += QByteArray("thumbnail-bytes\xFF\xD8\xFF\xE1", 19);
    return p;
}

const QByteArray kSoi = RawBytes({0xFF, 0xD8});
const QByteArray kApp0 = JpegSegment(0xE0, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
const QByteArray kExif = JpegSegment(0xE1, ExifPayload());
// The same segment as an output carries it: the picture is written upright, so its
// Orientation (the low byte of the value, little-endian) says 1; nothing else changes.
const QByteArray kExifUpright = [] {
    QByteArray s = kExif;
    s[4 + 6 + 8 + 2 + 8] = 1;
    return s;
}();
const QByteArray kXmp = JpegSegment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>", 42));
const QByteArray kApp2 = JpegSegment(0xE2, QByteArray("ICC_PROFILE\0\1\1fake", 18));
const QByteArray kDqt = JpegSegment(0xDB, QByteArray(65, '\1'));
const QByteArray kSos =
    JpegSegment(0xDA, RawBytes({1, 1, 0, 0, 63, 0})) + RawBytes({0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD9});

struct TCollectCase {
    const char* name;
    QByteArray jpeg;
    QByteArray expected;
};

void PrintTo(const TCollectCase& c, std::ostream* os) {
    *os << c.name;
}

class CollectApp1Test : public ::testing::TestWithParam<TCollectCase> {};

} // namespace

TEST_P(CollectApp1Test, Segments) {
    EXPECT_EQ(CollectApp1Segments(GetParam().jpeg).toHex(' ').toStdString(),
              GetParam().expected.toHex(' ').toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CollectApp1Test,
    ::testing::Values(
        TCollectCase{"FollowedByDqt", kSoi + kApp0 + kExif + kDqt + kSos, kExif},
        // Most camera files: the EXIF is followed by other APPn segments, not by the tables.
        TCollectCase{"FollowedByApp2", kSoi + kExif + kApp2 + kDqt + kSos, kExif},
        TCollectCase{"StraightToScan", kSoi + kExif + kSos, kExif},
        TCollectCase{"ExifAndXmpInOrder", kSoi + kApp0 + kExif + kApp2 + kXmp + kDqt + kSos, kExif + kXmp},
        TCollectCase{"FillBytesBeforeMarkers",
                     kSoi + RawBytes({0xFF, 0xFF}) + kExif + RawBytes({0xFF, 0xFF, 0xFF}) + kDqt + kSos,
                     kExif},
        TCollectCase{"StandaloneMarkerSkipped", kSoi + RawBytes({0xFF, 0x01}) + kExif + kSos, kExif},
        // An FF E1 pair inside another segment's data is data, not a marker.
        TCollectCase{"MarkerPairInsideData",
                     kSoi + JpegSegment(0xFE, RawBytes({0xFF, 0xE1, 0x00, 0x08}) + "fake!!") + kDqt + kSos,
                     {}},
        TCollectCase{"MarkerPairInsideDataThenRealOne",
                     kSoi + kApp0 + JpegSegment(0xFE, RawBytes({0xFF, 0xE1, 0x00, 0x04, 1, 2})) + kXmp + kSos,
                     kXmp},
        TCollectCase{"NoApp1", kSoi + kApp0 + kDqt + kSos, {}},
        TCollectCase{"TruncatedInsideApp1", kSoi + kApp0 + kExif.left(20), {}},
        TCollectCase{"TruncatedBeforeScan", kSoi + kExif + kDqt, {}},
        TCollectCase{"TruncatedInsideMarker", kSoi + kExif + RawBytes({0xFF}), {}},
        TCollectCase{
            "LyingLengthPastTheEnd", kSoi + RawBytes({0xFF, 0xE1, 0x40, 0x00}) + ExifPayload() + kSos, {}},
        TCollectCase{"LengthBelowTwo", kSoi + RawBytes({0xFF, 0xE1, 0x00, 0x01}) + kSos, {}},
        TCollectCase{"GarbageBetweenSegments", kSoi + kExif + RawBytes({0x00, 0x00}) + kDqt + kSos, {}},
        TCollectCase{"EndOfImageBeforeScan", kSoi + kExif + RawBytes({0xFF, 0xD9}), {}},
        TCollectCase{"NotAJpeg", QByteArray("\x89PNG\r\n\x1a\n", 8) + kExif + kSos, {}},
        TCollectCase{"Empty", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InsertApp1Segments, AfterApp0OrAfterStartOfImage) {
    const QByteArray rest = kDqt + kSos;
    QByteArray withApp0 = kSoi + kApp0 + rest;
    ASSERT_TRUE(InsertApp1Segments(withApp0, kExif + kXmp));
    EXPECT_EQ(withApp0, kSoi + kApp0 + kExif + kXmp + rest);

    QByteArray noApp0 = kSoi + kApp2 + rest;
    ASSERT_TRUE(InsertApp1Segments(noApp0, kExif));
    EXPECT_EQ(noApp0, kSoi + kExif + kApp2 + rest);
}

TEST(InsertApp1Segments, RefusesAndLeavesTheDataAlone) {
    const QByteArray jpeg = kSoi + kApp0 + kDqt + kSos;
    struct {
        const char* name;
        QByteArray target, segments;
    } cases[] = {
        {"NotAJpeg", QByteArray("\x89PNG\r\n\x1a\n0000", 12), kExif},
        {"NoSegments", jpeg, {}},
        {"SegmentsCutShort", jpeg, kExif.left(kExif.size() - 1)},
        {"TrailingBytes", jpeg, kExif + "x"},
        {"NotAnAppSegment", jpeg, kDqt},
        {"App0LengthRunsPastTheEnd", kSoi + RawBytes({0xFF, 0xE0, 0x7F, 0x00, 'J'}), kExif},
    };
    for (auto& c : cases) {
        QByteArray target = c.target;
        EXPECT_FALSE(InsertApp1Segments(target, c.segments)) << c.name;
        EXPECT_EQ(target, c.target) << c.name;
    }
}

namespace {

QImage Canvas() {
    QImage img(40, 30, QImage::Format_ARGB32_Premultiplied);
    img.fill(qRgb(90, 140, 200));
    return img;
}

QByteArray Encoded(int format, const QByteArray& app1 = {}) {
    return EncodeCanvas(Canvas(), {format, 90, false}, app1);
}

// The offset just after the APP0 segment of our own JPEG output.
qsizetype AfterApp0(const QByteArray& jpeg) {
    EXPECT_EQ(uchar(jpeg[2]), 0xFF);
    EXPECT_EQ(uchar(jpeg[3]), 0xE0);
    return 4 + ((uchar(jpeg[4]) << 8) | uchar(jpeg[5]));
}

bool WriteFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// A camera-like source: JFIF header, EXIF, then an APP2 before the tables.
QByteArray CameraJpeg(const QByteArray& extra = {}) {
    QByteArray jpeg = Encoded(ofJpeg);
    jpeg.insert(AfterApp0(jpeg), kExif + kApp2 + extra);
    return jpeg;
}

} // namespace

TEST(EncodeCanvas, JpegGetsApp1AfterJfifWithProfileKept) {
    QImage canvas = Canvas();
    canvas.setColorSpace(QColorSpace::DisplayP3);
    const QByteArray jpeg = EncodeCanvas(canvas, {ofJpeg, 90, false}, kExif + kXmp);
    EXPECT_EQ(jpeg.mid(AfterApp0(jpeg), kExif.size() + kXmp.size()), kExif + kXmp);
    EXPECT_EQ(CollectApp1Segments(jpeg), kExif + kXmp);
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    EXPECT_EQ(reader.transformation(), QImageIOHandler::TransformationRotate90) << "the tag is the source's";
    reader.setAutoTransform(false);
    const QImage back = reader.read();
    EXPECT_EQ(back.size(), canvas.size());
    EXPECT_EQ(back.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
}

TEST(EncodeCanvas, App1OnlyForJpeg) {
    const QByteArray png = Encoded(ofPng, kExif);
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    EXPECT_FALSE(png.contains("Exif"));
    EXPECT_EQ(png, Encoded(ofPng));
    // Damaged segments handed in are left out; the output stays a good JPEG.
    const QByteArray jpeg = Encoded(ofJpeg, kExif.left(30));
    EXPECT_EQ(jpeg, Encoded(ofJpeg));
}

namespace {

// A run's render with SaveExif on, written as JPEG unless told otherwise; the template is
// empty, so the output is the source's picture re-encoded.
TEncodedImage RenderWithExif(const QString& source, bool saveExif = true, int formatItem = 0) {
    TRunPlan plan;
    plan.Options.UDSelFormat = false;
    plan.Options.UDFormat = formatItem;
    plan.Options.CQuality = 90;
    plan.Options.SaveExif = saveExif;
    return RenderOutputImage(source, plan, 1);
}

} // namespace

TEST(SaveExif, CameraSourceIntoJpegOutput) {
    QTemporaryDir dir;
    // Large segments after the EXIF put the scan far behind the first window of the walk.
    const QByteArray bigXmp =
        JpegSegment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) + QByteArray(65000, 'x'));
    const QByteArray source = CameraJpeg(JpegSegment(0xE2, QByteArray(65000, 'i')) + bigXmp);
    const QString src = dir.filePath("camera.jpg");
    ASSERT_TRUE(WriteFile(src, source));

    const TEncodedImage out = RenderWithExif(src);
    ASSERT_EQ(out.Format, ofJpeg);
    // The EXIF says turn 90°: the output is the picture upright.
    EXPECT_EQ(out.Size, QSize(Canvas().height(), Canvas().width()));
    const qsizetype at = AfterApp0(out.Bytes);
    EXPECT_EQ(out.Bytes.mid(at, kExifUpright.size() + bigXmp.size()), kExifUpright + bigXmp)
        << "inserted whole after the JFIF header, byte for byte, marked upright";
    EXPECT_EQ(CollectApp1Segments(out.Bytes), kExifUpright + bigXmp) << "the source's APP2 stays behind";
    QByteArray without = out.Bytes;
    without.remove(at, kExifUpright.size() + bigXmp.size());
    EXPECT_EQ(without, RenderWithExif(src, false).Bytes) << "nothing else of the output changes";
    EXPECT_EQ(QImage::fromData(out.Bytes).size(), out.Size);
}

TEST(SaveExif, NothingToCarryLeavesTheOutputAsWithout) {
    QTemporaryDir dir;
    const QString camera = dir.filePath("camera.jpg");
    ASSERT_TRUE(WriteFile(camera, CameraJpeg()));
    const QString plain = dir.filePath("plain.jpg");
    ASSERT_TRUE(WriteFile(plain, Encoded(ofJpeg)));

    const struct {
        const char* name;
        QString source;
        int formatItem;
    } cases[] = {
        {"SourceWithoutExif", plain, 0},
        {"PngOutput", camera, 3},
    };
    for (const auto& c : cases) {
        const QByteArray with = RenderWithExif(c.source, true, c.formatItem).Bytes;
        EXPECT_EQ(with, RenderWithExif(c.source, false, c.formatItem).Bytes) << c.name;
        EXPECT_FALSE(with.contains("Exif")) << c.name;
    }
}
