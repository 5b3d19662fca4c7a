#pragma once
// Where the copies of a watermark bitmap go on a canvas, and how large they are.
#include "store/AllType.h"
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <random>
#include <vector>

// The one generator of random placements. Seed it once (the pipeline owns one); tests
// pass a fixed seed.
using TMarkRandom = std::mt19937;
TMarkRandom MakeMarkRandom();

// A rendered watermark of logical size w0 by h0. The full bitmap is Size =
// BitmapSide(w0) by BitmapSide(h0) pixels; only the part that can hold visible pixels is
// kept (Image at Offset, premultiplied ARGB), the rest is transparent by definition. A
// text mark is mostly empty margin, and making and scaling megapixels of nothing is what
// would make a preview refresh slow.
struct TMarkBitmap {
    QImage Image;
    QPoint Offset;
    QSize Size;
    double w0 = 0, h0 = 0;
    bool isNull() const { return Size.isEmpty(); }
    // The whole bitmap, transparent around Image (for tests and small marks).
    QImage Full() const;
};

// The placement fields of a text or image watermark.
struct TPlacement {
    int Position = pmFixed;
    int Orient = 1;
    int OffsetX = 0, OffsetY = 0;
    int Hpx = 0, Vpx = 0;
    int RowN = 0, ColumnN = 0;
};
TPlacement FontPlacement(const TFontInfo& f);
TPlacement ImagePlacement(const TImagesInfo& i);

// Top-left corner of a fixed copy of w by h; the offsets are in canvas pixels (already
// multiplied by the units). Anchors outside 1..9 act as 1. Nothing is clamped.
QPointF AnchorPoint(int W, int H, int anchor, double w, double h, double offsetX, double offsetY);

// The copies of a tiling: Columns by Rows copies of w by h, the first at (X0, Y0), each
// next one StepX to the right or StepY lower. Counted, not listed: a tiny copy on a large
// canvas makes millions of them. A step that is not positive gives one copy.
struct TTileGrid {
    double X0 = 0, Y0 = 0;
    double StepX = 0, StepY = 0;
    double w = 0, h = 0;
    qint64 Columns = 0, Rows = 0;
    qint64 Count() const { return Columns * Rows; }
    QRectF Copy(qint64 column, qint64 row) const { return {X0 + column * StepX, Y0 + row * StepY, w, h}; }
};
TTileGrid TileGrid(int W, int H, const TPlacement& p, double w, double h, double ux, double uy);

// The destination boxes of every copy, in drawing order (tiles row by row). A tile step
// that is not positive yields one copy; an unknown position mode yields none. Lists every
// tile, so it is for modes and grids of a sensible size; drawing uses TileGrid.
std::vector<QRectF> WatermarkCopies(int W, int H, double w0, double h0, const TPlacement& p, double w,
                                    double h, double ux, double uy, TMarkRandom& rng);

// Draws the copies of the whole bitmap (source box 0, 0, w0, h0) onto the canvas. Many
// tiles that do not overlap are drawn as one fill with a pattern of one cell (copy and
// gaps), so any number of them costs one pass over the canvas.
void PlaceWatermark(QPainter& canvas, int W, int H, const TMarkBitmap& mark, const TPlacement& p, double w,
                    double h, double ux, double uy, TMarkRandom& rng);
