#include "render/Placement.h"
#include "render/DrawSurface.h"
#include "support/Rounding.h"
#include <QBrush>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace {
// Overlapping tiles (a negative gap, which only a hand-edited store can hold) cannot be
// drawn as a pattern; past this many of them the rest are left out rather than keep the
// window busy for minutes. Tiles that do not overlap are never cut short.
constexpr qint64 kMaxOverlappingCopies = 1'000'000;

// Up to this many tiles are drawn one by one; more become one pattern fill.
constexpr qint64 kPatternFrom = 64;

// Counts and positions stay far inside what doubles and 64-bit products hold.
constexpr qint64 kMaxTileCount = qint64(1) << 31;

// Uniform in 0 .. n - 1 with n = RoundHalfAway(span + 0.5); 0 when there is no room.
double RandomStart(double span, TMarkRandom& rng) {
    const int64_t n = RoundHalfAway(span + 0.5);
    if (n <= 0) return 0;
    return double(std::uniform_int_distribution<int64_t>(0, n - 1)(rng));
}

// How many tiles one line holds: the first always; each next one while the running
// position (previous start plus step) is still before the edge; and at most `count` when
// a count is set. Worked out from the quotient, then settled on the very comparison a
// walk over the tiles makes, so rounding cannot add or drop an edge tile.
qint64 TileCount(double start, double step, double limit, int count) {
    auto drawn = [&](qint64 i) { return start + double(i - 1) * step + step < limit; }; // i >= 1
    const double estimate = std::ceil((limit - start) / step);
    qint64 n = !(estimate > 1) ? 1 : estimate >= double(kMaxTileCount) ? kMaxTileCount : qint64(estimate);
    while (n > 1 && !drawn(n - 1))
        --n;
    while (n < kMaxTileCount && drawn(n))
        ++n;
    if (count != 0) n = std::min<qint64>(n, std::max(count, 1));
    return n;
}

// The picture every copy shows: the kept part of the mark bitmap, shrunk beforehand when
// the copies are much smaller than the bitmap.
struct TCopySource {
    QImage Image;
    QRectF Box;  // in Image
    QRectF Kept; // the kept part in mark coordinates (0, 0, w0, h0)
    double w0 = 0, h0 = 0;
};

TCopySource CopySource(const TMarkBitmap& mark, double copyW, double copyH) {
    TCopySource s;
    s.w0 = mark.w0;
    s.h0 = mark.h0;
    // The kept part, limited to the source box (0, 0, w0, h0) that every copy shows.
    s.Kept = QRectF(mark.Offset, mark.Image.size()).intersected(QRectF(0, 0, mark.w0, mark.h0));
    if (s.Kept.isEmpty()) return s;
    s.Image = mark.Image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    s.Box = s.Kept.translated(-QPointF(mark.Offset));
    // Sampling a much larger bitmap straight onto small copies drops thin strokes; shrink
    // it once with an averaging filter and let the painter do only the last bit.
    const double kx = copyW / mark.w0, ky = copyH / mark.h0;
    if (kx < 0.5 || ky < 0.5) {
        const int sw = std::max(1, int(std::ceil(s.Image.width() * kx)));
        const int sh = std::max(1, int(std::ceil(s.Image.height() * ky)));
        const double fx = double(sw) / s.Image.width(), fy = double(sh) / s.Image.height();
        s.Image = s.Image.scaled(sw, sh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        s.Box = QRectF(s.Box.x() * fx, s.Box.y() * fy, s.Box.width() * fx, s.Box.height() * fy);
    }
    return s;
}

void DrawCopy(QPainter& painter, const QRectF& box, const TCopySource& s) {
    const double sx = box.width() / s.w0, sy = box.height() / s.h0;
    const QRectF target(box.x() + s.Kept.x() * sx, box.y() + s.Kept.y() * sy, s.Kept.width() * sx,
                        s.Kept.height() * sy);
    painter.drawImage(target, s.Image, s.Box);
}

// One cell (a copy and the gaps to its right and below) repeated over the block of tiles.
// The cell has about one pixel per canvas pixel; the brush stretches it to the exact step
// and starts it at the first tile, so tile k lands at X0 + k * StepX like a copy drawn on
// its own, and steps of whole pixels repeat the cell pixel for pixel.
void DrawTilePattern(QPainter& canvas, int W, int H, const TTileGrid& g, const TCopySource& s) {
    const QRectF block =
        QRectF(g.X0, g.Y0, double(g.Columns - 1) * g.StepX + g.w, double(g.Rows - 1) * g.StepY + g.h) &
        QRectF(0, 0, W, H);
    if (block.isEmpty()) return;
    const int cw = int(std::max<int64_t>(1, RoundHalfAway(g.StepX)));
    const int ch = int(std::max<int64_t>(1, RoundHalfAway(g.StepY)));
    const double fx = cw / g.StepX, fy = ch / g.StepY;
    QImage cell = NewBitmap(cw, ch, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p;
        BeginPainter(p, cell, "平铺水印");
        DrawCopy(p, QRectF(0, 0, g.w * fx, g.h * fy), s);
    }
    QBrush brush(cell);
    brush.setTransform(QTransform(1 / fx, 0, 0, 1 / fy, g.X0, g.Y0));
    canvas.fillRect(block, brush);
}
} // namespace

TMarkRandom MakeMarkRandom() {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device()};
    return TMarkRandom(seed);
}

TPlacement FontPlacement(const TFontInfo& f) {
    return {f.FPosition, f.FOrient, f.FOffsetX, f.FOffsetY, f.FHpx, f.FVpx, f.FRowN, f.FColumnN};
}

TPlacement ImagePlacement(const TImagesInfo& i) {
    return {i.IPosition, i.IOrient, i.IOffsetX, i.IOffsetY, i.IHpx, i.IVpx, i.IRowN, i.IColumnN};
}

QPointF AnchorPoint(int W, int H, int anchor, double w, double h, double offsetX, double offsetY) {
    const double dx = W - w, dy = H - h;
    if (anchor < 1 || anchor > 9) anchor = 1;
    const int col = (anchor - 1) % 3, row = (anchor - 1) / 3;
    const double x = col == 0 ? 0 : col == 1 ? dx / 2 : dx;
    const double y = row == 0 ? 0 : row == 1 ? dy / 2 : dy;
    return {x + offsetX, y + offsetY};
}

TTileGrid TileGrid(int W, int H, const TPlacement& p, double w, double h, double ux, double uy) {
    TTileGrid g;
    const double gx = p.Hpx * ux, gy = p.Vpx * uy;
    const int C = p.ColumnN, R = p.RowN;
    g.X0 = C >= 1 ? W / 2.0 - (gx * (C - 1) + C * w) / 2 : 0;
    g.Y0 = R >= 1 ? H / 2.0 - (gy * (R - 1) + R * h) / 2 : 0;
    g.StepX = w + gx;
    g.StepY = h + gy;
    g.w = w;
    g.h = h;
    if (!(g.StepX > 0) || !(g.StepY > 0)) {
        // Zero-size copies with no gap would repeat at one place forever.
        g.Columns = g.Rows = 1;
        return g;
    }
    g.Columns = TileCount(g.X0, g.StepX, W, C);
    g.Rows = TileCount(g.Y0, g.StepY, H, R);
    return g;
}

std::vector<QRectF> WatermarkCopies(int W, int H, double w0, double h0, const TPlacement& p, double w,
                                    double h, double ux, double uy, TMarkRandom& rng) {
    std::vector<QRectF> out;
    switch (p.Position) {
    case pmFixed:
        out.emplace_back(AnchorPoint(W, H, p.Orient, w, h, p.OffsetX * ux, p.OffsetY * uy), QSizeF(w, h));
        break;
    case pmFill: {
        if (!(w0 > 0) || !(h0 > 0)) break;
        const float f = float(std::min<long double>((long double)W / w0, (long double)H / h0));
        out.emplace_back(0, 0, w0 * f, h0 * f);
        break;
    }
    case pmTile: {
        const TTileGrid g = TileGrid(W, H, p, w, h, ux, uy);
        out.reserve(std::size_t(g.Count()));
        for (qint64 row = 0; row < g.Rows; ++row)
            for (qint64 col = 0; col < g.Columns; ++col)
                out.push_back(g.Copy(col, row));
        break;
    }
    case pmRandom: {
        const double x = RandomStart(W - w, rng); // x is drawn before y
        const double y = RandomStart(H - h, rng);
        out.emplace_back(x, y, w, h);
        break;
    }
    default:
        break;
    }
    return out;
}

QImage TMarkBitmap::Full() const {
    if (isNull()) return {};
    QImage full = NewBitmap(Size.width(), Size.height(), QImage::Format_ARGB32_Premultiplied);
    if (!Image.isNull()) {
        QPainter p(&full);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(Offset, Image);
    }
    return full;
}

void PlaceWatermark(QPainter& canvas, int W, int H, const TMarkBitmap& mark, const TPlacement& p, double w,
                    double h, double ux, double uy, TMarkRandom& rng) {
    if (mark.isNull()) return;
    TTileGrid g;
    if (p.Position == pmTile) {
        g = TileGrid(W, H, p, w, h, ux, uy);
    } else {
        const std::vector<QRectF> copies = WatermarkCopies(W, H, mark.w0, mark.h0, p, w, h, ux, uy, rng);
        if (copies.empty()) return;
        g.X0 = copies.front().x();
        g.Y0 = copies.front().y();
        g.w = copies.front().width();
        g.h = copies.front().height();
        g.Columns = g.Rows = 1;
    }
    // A mark of blanks still took its random position: the next marks keep theirs.
    if (mark.Image.isNull() || !(mark.w0 > 0) || !(mark.h0 > 0)) return;
    const TCopySource source = CopySource(mark, g.w, g.h);
    if (source.Kept.isEmpty()) return;

    const bool overlapping = g.StepX < g.w || g.StepY < g.h;
    if (g.Count() > kPatternFrom && !overlapping) {
        DrawTilePattern(canvas, W, H, g, source);
        return;
    }
    qint64 drawn = 0;
    for (qint64 row = 0; row < g.Rows; ++row)
        for (qint64 col = 0; col < g.Columns; ++col) {
            DrawCopy(canvas, g.Copy(col, row), source);
            if (++drawn >= kMaxOverlappingCopies) return;
        }
}
