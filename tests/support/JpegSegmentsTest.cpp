// The walk over a JPEG head that the decoder, the metadata reader, the EXIF copy and the
// encoder share: which segments it sees, where and why it ends, and that a segment is
// seen only once the data holds all of it.
#include "support/JpegSegments.h"

#include "testsupport/ByteBlocks.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Written out raw rather than through JpegSegment. The walk ends at this marker, so 0xDA never
// appears in any expected marker list below.
const QByteArray kSoi = RawBytes({0xFF, 0xD8});
const QByteArray kApp0 = JpegSegment(0xE0, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
const QByteArray kApp1 = JpegSegment(0xE1, QByteArray("Exif\0\0II*\0", 10));
const QByteArray kDqt = JpegSegment(0xDB, QByteArray(65, '\1'));
const QByteArray kSof = JpegSegment(0xC0, RawBytes({8, 0, 16, 0, 32, 3, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1}));
const QByteArray kSos = RawBytes({0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 63, 0});

// One walk scenario: the head bytes, the reason the walk should give for ending, and the markers
// it should report.
struct TWalkCase {
    const char* Name;
    QByteArray Data;
    TJpegHeadEnd End;
    std::vector<int> Markers; // of the segments seen, in order
};

// gtest calls this to print a parameter, so a failure shows the case name instead of a dump of its
// bytes.
void PrintTo(const TWalkCase& c, std::ostream* os) {
    *os << c.Name;
}

class JpegWalkTest : public ::testing::TestWithParam<TWalkCase> {};

TEST_P(JpegWalkTest, SegmentsAndEnd) {
    const TWalkCase& c = GetParam();
    const TJpegHead head = WalkJpegHead(c.Data);
    EXPECT_EQ(head.End, c.End);
    std::vector<int> markers;
    for (const TJpegSegment& s : head.Segments) {
        markers.push_back(s.Marker);
        // Each segment seen lies whole in the data, starting at its marker.
        ASSERT_LE(s.Offset + s.Size, c.Data.size());
        // The cast to uchar is needed because QByteArray holds char, which may be signed, and 0xFF
        // would then compare as -1.
        EXPECT_EQ(uchar(c.Data[s.Offset]), 0xFF);
        EXPECT_EQ(uchar(c.Data[s.Offset + 1]), s.Marker);
    }
    EXPECT_EQ(markers, c.Markers);
}

using E = TJpegHeadEnd;

// In FillBytesAndStandaloneMarkers, the FF FF pair is fill and 0x01 and 0xD3 are markers with no
// length, so none of them is reported. LengthPastTheEnd declares a length of 0x4000, far beyond
// the data, so it ends Truncated with nothing seen. The walk stops at the first fault, so segments
// before a Malformed spot are still reported.
INSTANTIATE_TEST_SUITE_P(
    Heads, JpegWalkTest,
    ::testing::Values(
        TWalkCase{
            "UpToTheScan", kSoi + kApp0 + kApp1 + kDqt + kSof + kSos, E::Scan, {0xE0, 0xE1, 0xDB, 0xC0}},
        TWalkCase{"FillBytesAndStandaloneMarkers",
                  kSoi + RawBytes({0xFF, 0xFF}) + kApp1 + RawBytes({0xFF, 0x01, 0xFF, 0xD3}) + kDqt + kSos,
                  E::Scan,
                  {0xE1, 0xDB}},
        TWalkCase{"MarkerPairInsideDataIsData",
                  kSoi + JpegSegment(0xFE, RawBytes({0xFF, 0xC0, 0x00, 0x11})) + kSos,
                  E::Scan,
                  {0xFE}},
        TWalkCase{"CutInsideASegment", kSoi + kApp0 + kApp1.left(kApp1.size() - 1), E::Truncated, {0xE0}},
        TWalkCase{"CutInsideALength", kSoi + kApp0 + RawBytes({0xFF, 0xE1, 0x00}), E::Truncated, {0xE0}},
        TWalkCase{"CutAfterFillBytes", kSoi + kApp0 + RawBytes({0xFF, 0xFF}), E::Truncated, {0xE0}},
        TWalkCase{
            "LengthPastTheEnd", kSoi + RawBytes({0xFF, 0xE1, 0x40, 0x00}) + kDqt + kSos, E::Truncated, {}},
        TWalkCase{"Empty", {}, E::Truncated, {}}, TWalkCase{"StartOfImageOnly", kSoi, E::Truncated, {}},
        TWalkCase{"NotAJpeg", QByteArray("\x89PNG\r\n\x1a\n", 8) + kApp1 + kSos, E::Malformed, {}},
        TWalkCase{
            "LengthBelowTwo", kSoi + kApp0 + RawBytes({0xFF, 0xE1, 0x00, 0x01}) + kSos, E::Malformed, {0xE0}},
        TWalkCase{"GarbageWhereAMarkerBelongs",
                  kSoi + kApp0 + RawBytes({0x00}) + kDqt + kSos,
                  E::Malformed,
                  {0xE0}},
        TWalkCase{"StuffedZeroInTheHead", kSoi + RawBytes({0xFF, 0x00}) + kDqt + kSos, E::Malformed, {}},
        TWalkCase{"SecondStartOfImage", kSoi + kApp0 + kSoi + kDqt + kSos, E::Malformed, {0xE0}},
        TWalkCase{"EndOfImageBeforeScan", kSoi + kApp0 + RawBytes({0xFF, 0xD9}), E::Malformed, {0xE0}}),
    [](const auto& info) { return std::string(info.param.Name); });

// The decoder finds a frame header behind megabytes of metadata in a few reads, and stops
// the walk there.
TEST(JpegWalk, FewReadsBehindLargeSegmentsAndTheVisitorStops) {
    // Forty APP2 segments of 65000 bytes, each filled with 0xFF, then the frame header and scan.
    QByteArray data = kSoi;
    for (int i = 0; i < 40; ++i)
        data += JpegSegment(0xE2, QByteArray(65000, char(0xFF))); // FF bytes inside data are data
    data += kSof + kSos;
    int reads = 0;
    const TJpegReadAt read = [&](qint64 pos, qint64 length, uchar* out) -> qint64 {
        ++reads;
        // Copies whatever lies between pos and the end, up to length. A pos past the end clamps to
        // 0, so the reader reports no bytes instead of a negative count.
        const qint64 n = std::clamp<qint64>(data.size() - pos, 0, length);
        if (n > 0) std::memcpy(out, data.constData() + pos, size_t(n));
        return n;
    };
    int seen = 0;
    const TJpegHeadEnd end = WalkJpegSegments(read, [&](const TJpegSegment& s) {
        ++seen;
        // Returning false at the frame header (0xC0) stops the walk, so the scan is never reached.
        return s.Marker != 0xC0;
    });
    EXPECT_EQ(end, TJpegHeadEnd::Stopped);
    // The forty APP2 segments plus the frame header give 41 calls. The bound below is then 83
    // reads for about 2.6 MB of data.
    EXPECT_EQ(seen, 41);
    EXPECT_LE(reads, 2 * seen + 1) << "a read or two per segment, not one per byte";
}

// WholeAppSegments accepts a buffer only if it is nothing but APP and comment segments placed back
// to back. Anything else yields an empty list, not a partial one.
TEST(WholeAppSegments, OnlyAppAndCommentSegmentsBackToBack) {
    const QByteArray com = JpegSegment(0xFE, "note");
    const QList<TJpegSegment> found = WholeAppSegments(kApp0 + kApp1 + com);
    ASSERT_EQ(found.size(), 3);
    // The second segment starts at the byte right after the first one ends.
    EXPECT_EQ(found[1].Offset, kApp0.size());
    EXPECT_EQ(found[2].Marker, 0xFE);
    // Each bad buffer breaks the rule one way: it is empty, cut short, has a trailing byte, holds
    // a DQT, has a stray FF, holds a standalone marker, starts with SOI, or holds a scan.
    for (const QByteArray& bad :
         {QByteArray(), kApp1.left(kApp1.size() - 1), kApp1 + "x", kApp1 + kDqt, RawBytes({0xFF}) + kApp1,
          kApp1 + RawBytes({0xFF, 0x01}) + kApp0, kSoi + kApp1, kApp1 + kSos})
        EXPECT_TRUE(WholeAppSegments(bad).isEmpty()) << bad.toHex(' ').toStdString();
}

} // namespace
