#pragma once
// The one walk over the marker segments at the head of a JPEG, from the start of image up
// to the start of scan: the decoder finds the frame header with it, the metadata reader
// the EXIF, the EXIF copy the APP1 segments and the encoder where they go in. Every
// length is checked against the data, so a damaged or hostile file can only end the walk,
// never send it outside the data.
#include <QByteArrayView>
#include <QList>
#include <QtGlobal>
#include <functional>

enum class TJpegHeadEnd {
    Scan,      // reached the start of scan: the head is complete
    Stopped,   // the visitor ended the walk
    Truncated, // the data ends (or a length runs past its end) before the scan
    Malformed  // not a JPEG, or bytes that cannot stand in a JPEG head
};

struct TJpegSegment {
    qint64 Offset = 0; // of the FF of the marker (after any fill bytes)
    qint64 Size = 0;   // marker, length and data: 2 + the declared length
    uchar Marker = 0;
};

// Fills `out` with up to `length` bytes from `pos` and returns how many it gave (fewer at
// the end of the data). The walk reads through a window, so a segment behind megabytes
// of metadata costs a few reads, not one per byte.
using TJpegReadAt = std::function<qint64(qint64 pos, qint64 length, uchar* out)>;
// Sees each segment that carries a length, only once the data holds all of it, in file
// order; false ends the walk there.
using TJpegVisit = std::function<bool(const TJpegSegment&)>;

// From FF D8 up to the start of scan. Fill bytes before a marker and the markers that
// stand alone (TEM, RSTn) are passed over.
TJpegHeadEnd WalkJpegSegments(const TJpegReadAt& read, const TJpegVisit& visit);
// The same over data in memory.
TJpegHeadEnd WalkJpegSegments(QByteArrayView data, const TJpegVisit& visit);

// The walk over data in memory, with every segment it saw.
struct TJpegHead {
    TJpegHeadEnd End = TJpegHeadEnd::Malformed;
    QList<TJpegSegment> Segments; // the segments that carry a length, in file order
};
TJpegHead WalkJpegHead(QByteArrayView data);

// The segments of bytes that are one or more whole APPn or COM segments back to back,
// with nothing before, between or after them: what may be spliced into another JPEG's
// head. Empty for anything else.
QList<TJpegSegment> WholeAppSegments(QByteArrayView segments);
