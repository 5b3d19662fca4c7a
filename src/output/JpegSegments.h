#pragma once
// A bounds-checked walk over the marker segments at the head of a JPEG stream, from the
// start of image up to the start of scan. Every length is checked against the data, so
// a damaged or hostile file can only end the walk, never send it outside the buffer.
#include <QByteArrayView>
#include <QList>

enum class TJpegHeadEnd {
    Scan,      // reached the start of scan: the head is complete
    Truncated, // the data ends (or a length runs past its end) before the scan
    Malformed  // not a JPEG, or bytes that cannot stand in a JPEG head
};

struct TJpegSegment {
    qsizetype Offset = 0; // of the FF of the marker (after any fill bytes)
    qsizetype Size = 0;   // marker, length and data: 2 + the declared length
    unsigned char Marker = 0;
};

struct TJpegHead {
    TJpegHeadEnd End = TJpegHeadEnd::Malformed;
    QList<TJpegSegment> Segments; // the segments that carry a length, in file order
};

TJpegHead WalkJpegHead(QByteArrayView data);

// True when the bytes are one or more whole APPn or COM segments back to back, with
// nothing left over: what may be spliced into another JPEG's head.
bool AreWholeAppSegments(QByteArrayView segments);
