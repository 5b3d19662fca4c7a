// The record of what made an output, in the output's own metadata: added to the files our
// encoders write (each format, animations and pages too), read back from disk exactly,
// invisible to the decoder (same frames, same pixels, EXIF kept), never made up from a
// file without one or from damaged bytes, and never read from anything but a regular file.
#include "output/StampRecord.h"
#include "output/OutputFormat.h"
#include "support/ImageDecode.h"
#include "support/ImageFrames.h"
#include "support/ImageMetadata.h"
#include "testsupport/ByteBlocks.h"
#include "testsupport/TestPhotos.h"

#include <QColorSpace>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

namespace {

const TStampRecord kRecord{QStringLiteral("照片 1;a/b\n%41 é😀.JPG"), StampDigest("source bytes"),
                           StampDigest("template")};

QImage Picture(int seed, bool icc = false) {
    QImage image = PhotoImage({24, 16}, seed);
    if (icc) image.setColorSpace(QColorSpace::SRgb);
    return image;
}

// `icc`: with a colour profile, a chunk or segment more in the head.
QByteArray Encode(int format, int quality = 90, bool icc = false, const QByteArray& app1 = {},
                  const QByteArray& exif = {}) {
    TEncodeOptions o;
    o.Format = format;
    o.Quality = quality;
    o.TiffLzw = true;
    return EncodeCanvas(Picture(1, icc), o, app1, exif);
}

QByteArray EncodeFrames(int format, int count) {
    TEncodeOptions o;
    o.Format = format;
    TFramesEncoder encoder(o, count, -1);
    for (int i = 0; i < count; ++i)
        encoder.Add(Picture(i + 1), 70 + 10 * i);
    return encoder.Finish();
}

// EXIF with one tag, in an APP1 of its own.
QByteArray ExifBlock() {
    return RawBytes(
        {'M', 'M', 0, 0x2A, 0, 0, 0, 8, 0, 1, 0x01, 0x0F, 0, 2, 0, 0, 0, 4, 'A', 'c', 'm', 0, 0, 0, 0, 0});
}
QByteArray ExifApp1() {
    return JpegSegment(0xE1, QByteArray("Exif\0\0", 6) + ExifBlock());
}

// A 2×1 grey TIFF in big-endian order, written by hand: our encoders write little-endian.
QByteArray BigEndianTiff() {
    QByteArray t = RawBytes({'M', 'M', 0, 0x2A, 0, 0, 0, 8, 0, 8});
    const auto entry = [&](int tag, int type, int value) {
        t += RawBytes({tag >> 8, tag & 0xFF, 0, type, 0, 0, 0, 1});
        t += type == 3 ? RawBytes({value >> 8, value & 0xFF, 0, 0})
                       : RawBytes({0, 0, value >> 8, value & 0xFF});
    };
    entry(256, 3, 2);   // width
    entry(257, 3, 1);   // height
    entry(258, 3, 8);   // bits per sample
    entry(259, 3, 1);   // no compression
    entry(262, 3, 1);   // black is zero
    entry(273, 4, 110); // strip offset: right after this directory
    entry(278, 3, 1);   // rows per strip
    entry(279, 4, 2);   // strip bytes
    t += RawBytes({0, 0, 0, 0});
    return t + RawBytes({0x20, 0xD0});
}

struct TFormatCase {
    const char* Name;
    int Format;
    std::function<QByteArray()> Make;
    bool HeadEnough = true; // a TIFF's record sits at its end
};

void PrintTo(const TFormatCase& c, std::ostream* os) {
    *os << c.Name;
}

struct TDecoded {
    std::vector<QImage> Frames;
    std::vector<int> Delays;
    int Loop = 0;
};

TDecoded DecodeAll(const QByteArray& bytes) {
    TDecoded d;
    const TFramesKind kind = FramesKindOf(bytes);
    if (kind != TFramesKind::Gif && kind != TFramesKind::Tiff) {
        d.Frames.push_back(DecodeImage(bytes, "x").convertToFormat(QImage::Format_ARGB32));
        return d;
    }
    TImageFrameReader reader(bytes, "x");
    d.Loop = reader.LoopCount();
    while (!reader.AtEnd()) {
        const TImageFrame f = reader.Next();
        d.Frames.push_back(f.Image.convertToFormat(QImage::Format_ARGB32));
        d.Delays.push_back(f.DelayMs);
    }
    return d;
}

class StampRecordFormatTest : public ::testing::TestWithParam<TFormatCase> {};

} // namespace

TEST_P(StampRecordFormatTest, ReadBackAndDecodesAsBefore) {
    const QByteArray before = GetParam().Make();
    QByteArray after = before;
    ASSERT_TRUE(AddStampRecord(after, GetParam().Format, kRecord));

    QTemporaryDir dir;
    const QString plain = dir.filePath("plain"), stamped = dir.filePath("stamped");
    WriteBytes(plain, before);
    WriteBytes(stamped, after);
    EXPECT_EQ(ReadStampRecord(stamped), kRecord);
    EXPECT_EQ(ReadStampRecord(plain), std::nullopt);
    EXPECT_EQ(FindStampRecord(after), kRecord);
    if (GetParam().HeadEnough) {
        EXPECT_EQ(FindStampRecord(QByteArrayView(after).first(std::min<qsizetype>(after.size(), 2048))),
                  kRecord);
    }

    const TDecoded a = DecodeAll(before), b = DecodeAll(after);
    ASSERT_EQ(a.Frames.size(), b.Frames.size());
    EXPECT_EQ(CountImageFrames(after), CountImageFrames(before));
    for (size_t i = 0; i < a.Frames.size(); ++i)
        EXPECT_TRUE(a.Frames[i] == b.Frames[i]) << "frame " << i;
    EXPECT_EQ(a.Delays, b.Delays);
    EXPECT_EQ(a.Loop, b.Loop);
    EXPECT_EQ(ExifOfImageData(after), ExifOfImageData(before));
    if (GetParam().Format == ofJpeg) {
        EXPECT_EQ(CollectApp1Segments(after), CollectApp1Segments(before));
    }

    // Cut short anywhere: no crash, and never a record other than the one written.
    for (qsizetype n = 0; n < after.size(); ++n) {
        const std::optional<TStampRecord> found = FindStampRecord(QByteArrayView(after).first(n));
        if (found) {
            ASSERT_EQ(*found, kRecord) << "cut at " << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, StampRecordFormatTest,
    ::testing::Values(
        TFormatCase{"Jpeg", ofJpeg, [] { return Encode(ofJpeg); }},
        TFormatCase{"JpegWithExif", ofJpeg, [] { return Encode(ofJpeg, 90, true, ExifApp1()); }},
        TFormatCase{"Png", ofPng, [] { return Encode(ofPng); }},
        TFormatCase{"PngWithProfile", ofPng, [] { return Encode(ofPng, 90, true); }},
        TFormatCase{"Gif", ofGif, [] { return Encode(ofGif); }},
        TFormatCase{"AnimatedGif", ofGif, [] { return EncodeFrames(ofGif, 3); }},
        TFormatCase{"Tiff", ofTiff, [] { return Encode(ofTiff); }, false},
        TFormatCase{"TiffPages", ofTiff, [] { return EncodeFrames(ofTiff, 2); }, false},
        TFormatCase{"TiffBigEndian", ofTiff, [] { return BigEndianTiff(); }, false},
        TFormatCase{"WebpLossy", ofWebp, [] { return Encode(ofWebp, 80); }},
        TFormatCase{"WebpLossless", ofWebp, [] { return Encode(ofWebp, 100); }},
        TFormatCase{"WebpWithExif", ofWebp, [] { return Encode(ofWebp, 80, true, {}, ExifBlock()); }}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(StampRecord, RefusedWhereItCannotGo) {
    const QByteArray png = Encode(ofPng);
    struct {
        const char* Name;
        QByteArray Bytes;
        int Format;
    } const cases[] = {
        {"bmp", Encode(ofBmp), ofBmp},
        {"png as jpeg", png, ofJpeg},
        {"png as tiff", png, ofTiff},
        {"png as webp", png, ofWebp},
        {"png as gif", png, ofGif},
        {"jpeg cut in its head", Encode(ofJpeg).first(30), ofJpeg},
        {"webp cut short", Encode(ofWebp).chopped(5), ofWebp},
        {"gif without its blocks", Encode(ofGif).first(13), ofGif},
        {"text as png", QByteArray("not a picture at all, not at all"), ofPng},
    };
    for (const auto& c : cases) {
        QByteArray bytes = c.Bytes;
        EXPECT_FALSE(AddStampRecord(bytes, c.Format, kRecord)) << c.Name;
        EXPECT_EQ(bytes, c.Bytes) << c.Name;
    }
    QByteArray bytes = png;
    EXPECT_FALSE(
        AddStampRecord(bytes, ofPng, TStampRecord{"", kRecord.SourceDigest, kRecord.TemplateDigest}));
    EXPECT_EQ(bytes, png);
}

// The text of the record, as a later or a damaged file may hold it.
TEST(StampRecord, TextVersionsAndDamage) {
    const auto find = [](const char* text) {
        return FindStampRecord(RawBytes({0xFF, 0xD8}) +
                               JpegSegment(0xE9, QByteArray("QuillmarkStamp\0", 15) + text));
    };
    const TStampRecord plain{"a/b", QByteArray("\x00\xff", 2), "\x01"};
    EXPECT_EQ(find("1;a%2Fb;00ff;01"), plain);
    EXPECT_EQ(find("1;a%2Fb;00ff;01;added-later"), plain);
    for (const char* bad : {"2;a;00;01", "1;a;0g;01", "1;a;0;01", "1;a;00", "1;;00;01", "1;a b;00;01",
                            "1;%FF;00;01", "1;a;00;01\n", "", "QuillmarkStamp"})
        EXPECT_EQ(find(bad), std::nullopt) << bad;
    // Another program's APP9 is passed over.
    EXPECT_EQ(FindStampRecord(RawBytes({0xFF, 0xD8}) + JpegSegment(0xE9, "OtherProgram;1;a;00;01") +
                              JpegSegment(0xE9, QByteArray("QuillmarkStamp\0", 15) + "1;a%2Fb;00ff;01")),
              plain);
}

// A record is read from regular files only: a FIFO would block, a link may lead anywhere.
TEST(StampRecord, OnlyRegularFilesAreRead) {
    QTemporaryDir dir;
    const QString file = dir.filePath("a.jpg"), link = dir.filePath("link.jpg"),
                  fifo = dir.filePath("fifo.jpg");
    QByteArray jpeg = Encode(ofJpeg);
    ASSERT_TRUE(AddStampRecord(jpeg, ofJpeg, kRecord));
    WriteBytes(file, jpeg);
    ASSERT_TRUE(QFile::link(file, link));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(ReadStampRecord(file), kRecord);
    EXPECT_EQ(ReadStampRecord(link), std::nullopt);
    EXPECT_EQ(ReadStampRecord(fifo), std::nullopt);
    EXPECT_EQ(ReadStampRecord(dir.path()), std::nullopt);
    EXPECT_EQ(ReadStampRecord(dir.filePath("missing.jpg")), std::nullopt);
    EXPECT_EQ(ReadStampRecord("/dev/zero"), std::nullopt);
}

// The record of a large TIFF is at its end: found by seeking there, not by reading the file.
TEST(StampRecord, LargeTiffIsReadAtItsEnd) {
    TEncodeOptions o;
    o.Format = ofTiff;
    QByteArray tiff = EncodeCanvas(PhotoImage({2000, 1600}, 3), o);
    ASSERT_GT(tiff.size(), 9 * 1024 * 1024);
    ASSERT_TRUE(AddStampRecord(tiff, ofTiff, kRecord));
    QTemporaryDir dir;
    WriteBytes(dir.filePath("big.tif"), tiff);
    EXPECT_EQ(ReadStampRecord(dir.filePath("big.tif")), kRecord);
}
