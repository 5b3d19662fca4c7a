/*
 * Walks the head of a JPEG one segment at a time, checking every read against the data size, and
 * checks that a run of bytes is made only of whole APPn or COM segments. The walk records each
 * segment that carries a length until it meets the start of scan, the end of the data, or a byte
 * that cannot start a marker, and reports which of these ended it.
 */
#include "output/JpegSegments.h"

namespace {

constexpr unsigned char kSoi = 0xD8, kEoi = 0xD9, kSos = 0xDA, kTem = 0x01, kCom = 0xFE;

unsigned char At(QByteArrayView data, qsizetype i) {
    return static_cast<unsigned char>(data[i]);
}

int Be16(QByteArrayView data, qsizetype i) {
    return (At(data, i) << 8) | At(data, i + 1);
}

// Markers that stand alone, without a length: TEM and the restart markers.
bool IsStandalone(unsigned char marker) {
    return marker == kTem || (marker >= 0xD0 && marker <= 0xD7);
}

} // namespace

TJpegHead WalkJpegHead(QByteArrayView data) {
    TJpegHead head;
    // Without FF D8 at the start, the result stays Malformed and has no segments.
    if (data.size() < 2 || At(data, 0) != 0xFF || At(data, 1) != kSoi) return head;
    qsizetype pos = 2;
    for (;;) {
        if (pos >= data.size()) {
            head.End = TJpegHeadEnd::Truncated;
            return head;
        }
        if (At(data, pos) != 0xFF) return head; // garbage where a marker belongs
        // Any number of FF fill bytes may precede a marker; the segment starts at the last.
        while (pos + 1 < data.size() && At(data, pos + 1) == 0xFF)
            ++pos;
        if (pos + 1 >= data.size()) {
            head.End = TJpegHeadEnd::Truncated;
            return head;
        }
        const unsigned char marker = At(data, pos + 1);
        if (marker == 0x00 || marker == kSoi || marker == kEoi) return head; // no image follows
        if (marker == kSos) {
            head.End = TJpegHeadEnd::Scan;
            return head;
        }
        if (IsStandalone(marker)) {
            pos += 2;
            continue;
        }
        if (pos + 4 > data.size()) {
            head.End = TJpegHeadEnd::Truncated;
            return head;
        }
        const int length = Be16(data, pos + 2);
        // A declared length counts its own two bytes, so a value below 2 is impossible and the
        // walk ends as Malformed.
        if (length < 2) return head;
        // Example: FF E1 00 10 declares 16, so the segment spans 18 bytes from its FF.
        const qsizetype size = 2 + qsizetype(length);
        if (size > data.size() - pos) {
            head.End = TJpegHeadEnd::Truncated;
            return head;
        }
        head.Segments.append({pos, size, marker});
        pos += size;
    }
}

bool AreWholeAppSegments(QByteArrayView segments) {
    qsizetype pos = 0;
    while (pos < segments.size()) {
        if (segments.size() - pos < 4 || At(segments, pos) != 0xFF) return false;
        const unsigned char marker = At(segments, pos + 1);
        // Only E0 to EF (APP0 to APP15) and COM are accepted; any other marker fails the whole
        // run.
        if ((marker < 0xE0 || marker > 0xEF) && marker != kCom) return false;
        const int length = Be16(segments, pos + 2);
        if (length < 2 || 2 + qsizetype(length) > segments.size() - pos) return false;
        pos += 2 + length;
    }
    // Empty input does not count as whole segments.
    return pos > 0;
}
