#include "support/JpegSegments.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uchar kSoi = 0xD8, kEoi = 0xD9, kSos = 0xDA, kTem = 0x01, kCom = 0xFE;

// Markers that stand alone, without a length: TEM and the restart markers.
bool IsStandalone(uchar marker) {
    return marker == kTem || (marker >= 0xD0 && marker <= 0xD7);
}

bool IsAppOrCom(uchar marker) {
    return (marker >= 0xE0 && marker <= 0xEF) || marker == kCom;
}

// Bytes from a TJpegReadAt through a window, so that walking the markers of a large file
// costs a few reads instead of one per byte.
class TWindow {
  public:
    explicit TWindow(const TJpegReadAt& read) : FRead(read) {}
    // The byte at `pos`, or -1 past the end.
    int At(qint64 pos) {
        if (pos < FStart || pos >= FStart + FLength) {
            FStart = pos;
            FLength = std::max<qint64>(0, FRead(pos, kSize, FData));
            if (FLength == 0) return -1;
        }
        return FData[pos - FStart];
    }

  private:
    static constexpr qint64 kSize = 16 * 1024;
    const TJpegReadAt& FRead;
    uchar FData[kSize];
    qint64 FStart = 0, FLength = 0;
};

// The segments from `pos` on, until the scan, the end of the data or the visitor says.
TJpegHeadEnd WalkFrom(TWindow& w, qint64 pos, const TJpegVisit& visit) {
    for (;;) {
        int b = w.At(pos);
        if (b < 0) return TJpegHeadEnd::Truncated;
        if (b != 0xFF) return TJpegHeadEnd::Malformed; // garbage where a marker belongs
        // Any number of FF fill bytes may precede a marker; the segment starts at the last.
        while ((b = w.At(pos + 1)) == 0xFF)
            ++pos;
        if (b < 0) return TJpegHeadEnd::Truncated;
        const uchar marker = uchar(b);
        if (marker == 0x00 || marker == kSoi || marker == kEoi) return TJpegHeadEnd::Malformed;
        if (marker == kSos) return TJpegHeadEnd::Scan;
        if (IsStandalone(marker)) {
            pos += 2;
            continue;
        }
        const int high = w.At(pos + 2), low = w.At(pos + 3);
        if (high < 0 || low < 0) return TJpegHeadEnd::Truncated;
        const int length = (high << 8) | low;
        if (length < 2) return TJpegHeadEnd::Malformed;
        const TJpegSegment segment{pos, 2 + qint64(length), marker};
        // The last byte of the segment is there, so is the rest; the window then holds
        // the next marker as well.
        if (w.At(pos + segment.Size - 1) < 0) return TJpegHeadEnd::Truncated;
        if (!visit(segment)) return TJpegHeadEnd::Stopped;
        pos += segment.Size;
    }
}

TJpegReadAt ReaderOf(QByteArrayView data) {
    return [data](qint64 pos, qint64 length, uchar* out) -> qint64 {
        const qint64 n = std::clamp<qint64>(data.size() - pos, 0, length);
        if (n > 0) std::memcpy(out, data.data() + pos, size_t(n));
        return n;
    };
}

} // namespace

TJpegHeadEnd WalkJpegSegments(const TJpegReadAt& read, const TJpegVisit& visit) {
    TWindow w(read);
    const int first = w.At(0), second = w.At(1);
    if ((first >= 0 && first != 0xFF) || (second >= 0 && second != kSoi)) return TJpegHeadEnd::Malformed;
    if (second < 0) return TJpegHeadEnd::Truncated;
    return WalkFrom(w, 2, visit);
}

TJpegHeadEnd WalkJpegSegments(QByteArrayView data, const TJpegVisit& visit) {
    return WalkJpegSegments(ReaderOf(data), visit);
}

TJpegHead WalkJpegHead(QByteArrayView data) {
    TJpegHead head;
    head.End = WalkJpegSegments(data, [&](const TJpegSegment& s) {
        head.Segments.append(s);
        return true;
    });
    return head;
}

QList<TJpegSegment> WholeAppSegments(QByteArrayView segments) {
    const TJpegReadAt read = ReaderOf(segments);
    TWindow w(read);
    QList<TJpegSegment> found;
    qint64 next = 0;
    // Fill bytes or a marker that stands alone would leave a gap before the next segment.
    const TJpegHeadEnd end = WalkFrom(w, 0, [&](const TJpegSegment& s) {
        if (s.Offset != next || !IsAppOrCom(s.Marker)) return false;
        found.append(s);
        next = s.Offset + s.Size;
        return true;
    });
    if (end != TJpegHeadEnd::Truncated || next != segments.size()) return {};
    return found;
}
