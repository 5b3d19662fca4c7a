#pragma once
// Turning a picture stored sideways or mirrored the right way up. The values are those of
// the EXIF Orientation tag: 1 as stored, 2 mirrored left to right, 3 turned half round,
// 4 mirrored top to bottom, 5 mirrored along the falling diagonal, 6 stored a quarter turn
// anticlockwise (shown turned clockwise), 7 mirrored along the rising diagonal, 8 stored
// a quarter turn clockwise. Anything else (0, missing, out of range) is taken as 1.
#include <QImage>
#include <QSize>

// 1..8; any other value gives 1.
int NormalOrientation(int orientation);

// Whether the picture is shown with its width and height exchanged (5 to 8).
bool OrientationSwapsSides(int orientation);

// The size the user sees of a picture stored at `stored`, and back (the same exchange).
QSize UprightSize(const QSize& stored, int orientation);

// The whole picture the right way up, its colour table, colour space and resolution kept
// (the resolutions exchanged with the sides). Pictures of fewer than 8 bits a pixel go to
// 8 or 32 bits first. Returns a null image when memory runs out.
QImage OrientImage(const QImage& stored, int orientation);

// Places the rows of a stored picture, a strip at a time, into its upright form: for a
// decoder that hands out rows, so that the stored picture never exists whole beside the
// upright one. A strip of many rows (16 or so) keeps the writes of a quarter turn within
// whole cache lines.
class TUprightRows {
  public:
    // `upright` is already allocated at UprightSize(stored, orientation), with pixels of
    // `bytesPerPixel` bytes, as the stored rows have.
    TUprightRows(QImage& upright, const QSize& stored, int orientation, int bytesPerPixel);
    // Rows y0 .. y0 + count - 1 of the stored picture; rows[i] holds row y0 + i.
    void Put(int y0, int count, const uchar* const* rows);

  private:
    QImage& FUpright;
    QSize FStored;
    int FOrientation;
    int FBytes;
};
