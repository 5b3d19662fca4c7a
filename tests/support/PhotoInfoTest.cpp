// Shooting data read from an EXIF block as cameras write it, and blocks that say nothing.
#include "support/PhotoInfo.h"
#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

namespace {

// An EXIF block (TIFF structure) holding the given tags, written by the same library a
// camera's files are read with.
QByteArray Block(const std::vector<std::pair<const char*, const char*>>& tags) {
    // Each tag is set from its text alone, so this helper suits string tags; the test below builds
    // its own data for rational and short values.
    Exiv2::ExifData d;
    for (const auto& [key, value] : tags)
        d[key] = std::string(value);
    Exiv2::Blob blob;
    // Little-endian here and big-endian in the test below, so both byte orders of the block are
    // read.
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, d);
    return QByteArray(reinterpret_cast<const char*>(blob.data()), qsizetype(blob.size()));
}

} // namespace

TEST(PhotoInfo, ReadsTheTagsACameraWrites) {
    Exiv2::ExifData d;
    d["Exif.Image.Make"] = std::string("Canon");
    d["Exif.Image.Model"] = std::string("Canon EOS R6");
    d["Exif.Photo.LensModel"] = std::string("RF24-105mm F4 L IS USM");
    d["Exif.Photo.DateTimeOriginal"] = std::string("2026:10:03 14:07:55");
    // DateTime is set a month later than DateTimeOriginal, so the check on Taken shows which of
    // the two wins.
    d["Exif.Image.DateTime"] = std::string("2026:11:01 09:00:00");
    // Rationals: 28/10 should read as 2.8 and 1/250 as 0.004 seconds.
    d["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
    d["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
    d["Exif.Photo.ISOSpeedRatings"] = uint16_t(400);
    d["Exif.Photo.FocalLength"] = Exiv2::URational(50, 1);
    // 80 differs from the focal length of 50, so the two fields cannot be mixed up unnoticed.
    d["Exif.Photo.FocalLengthIn35mmFilm"] = uint16_t(80);
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::bigEndian, d);
    TPhotoInfo i;
    ReadExifFields(QByteArray(reinterpret_cast<const char*>(blob.data()), qsizetype(blob.size())), i);
    EXPECT_EQ(i.Make, "Canon");
    EXPECT_EQ(i.Model, "Canon EOS R6");
    EXPECT_EQ(i.Lens, "RF24-105mm F4 L IS USM");
    EXPECT_EQ(i.Taken, QDateTime(QDate(2026, 10, 3), QTime(14, 7, 55))) << "the original, not DateTime";
    EXPECT_DOUBLE_EQ(i.FNumber, 2.8);
    EXPECT_DOUBLE_EQ(i.Exposure, 1.0 / 250);
    EXPECT_EQ(i.Iso, 400);
    EXPECT_DOUBLE_EQ(i.FocalMm, 50);
    EXPECT_EQ(i.Focal35Mm, 80);
}

TEST(PhotoInfo, DateTimeStandsInAndBrokenBlocksSayNothing) {
    TPhotoInfo i;
    // No DateTimeOriginal here, so DateTime fills Taken; Make carries trailing spaces to be
    // trimmed.
    ReadExifFields(Block({{"Exif.Image.DateTime", "2020:01:02 03:04:05"}, {"Exif.Image.Make", "NIKON  "}}),
                   i);
    EXPECT_EQ(i.Taken, QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
    EXPECT_EQ(i.Make, "NIKON") << "padding trimmed";
    // An empty block, a TIFF header followed by garbage, and 5000 bytes of 0xFF: each must leave
    // every field at its default.
    for (const QByteArray& junk : {QByteArray(), QByteArray("II*\0garbage", 11), QByteArray(5000, '\xFF')}) {
        TPhotoInfo empty;
        ReadExifFields(junk, empty);
        EXPECT_TRUE(empty.Make.isEmpty() && !empty.Taken.isValid() && empty.Iso == 0);
    }
}
