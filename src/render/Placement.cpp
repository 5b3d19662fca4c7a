#include "render/Placement.h"
#include "render/DrawSurface.h"
#include "support/Rounding.h"
#include <algorithm>
#include <cmath>

namespace {
// Copies beyond this count are sub-pixel specks (a tiny picture at a tiny scale); stop
// there rather than keep the window busy for minutes.
constexpr qint64 kMaxCopies = 1'000'000;

// Uniform in 0 .. n - 1 with n = RoundHalfAway(span + 0.5); 0 when there is no room.
double RandomStart(double span, TMarkRandom& rng) {
    const int64_t n = RoundHalfAway(span + 0.5);
    if (n <= 0) return 0;
    return double(std::uniform_int_distribution<int64_t>(0, n - 1)(rng));
}

void TileCopies(std::vector<QRectF>& out, int W, int H, const TPlacement& p, double w, double h, double ux,
                double uy) {
    const double gx = p.Hpx * ux, gy = p.Vpx * uy;
    const int C = p.ColumnN, R = p.RowN;
    const double x0 = C >= 1 ? W / 2.0 - (gx * (C - 1) + C * w) / 2 : 0;
    const double y0 = R >= 1 ? H / 2.0 - (gy * (R - 1) + R * h) / 2 : 0;
    const double stepX = w + gx, stepY = h + gy;
    if (!(stepX > 0) || !(stepY > 0)) {
        // Zero-size copies with no gap would repeat at one place forever.
        out.emplace_back(x0, y0, w, h);
        return;
    }
    // Positions are x0 + i * step rather than running sums, so a tiny step can never
    // stall on rounding.
    for (qint64 row = 0;; ++row) {
        const double y = y0 + row * stepY;
        for (qint64 col = 0;; ++col) {
            const double x = x0 + col * stepX;
            out.emplace_back(x, y, w, h);
            if (qint64(out.size()) >= kMaxCopies) return;
            if (!(x + stepX < W)) break;
            if (C != 0 && col + 2 > C) break;
        }
        if (y + stepY >= H) break;
        if (R != 0 && row + 2 > R) break;
    }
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
    case pmTile:
        TileCopies(out, W, H, p, w, h, ux, uy);
        break;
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
    const std::vector<QRectF> copies = WatermarkCopies(W, H, mark.w0, mark.h0, p, w, h, ux, uy, rng);
    if (copies.empty() || mark.Image.isNull() || !(mark.w0 > 0) || !(mark.h0 > 0)) return;

    // The kept part, limited to the source box (0, 0, w0, h0) that every copy shows.
    const QRectF kept = QRectF(mark.Offset, mark.Image.size()).intersected(QRectF(0, 0, mark.w0, mark.h0));
    if (kept.isEmpty()) return;
    QImage source = mark.Image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QRectF sourceBox = kept.translated(-QPointF(mark.Offset));
    // Sampling a much larger bitmap straight onto small copies drops thin strokes; shrink
    // it once with an averaging filter and let the painter do only the last bit.
    const double kx = copies.front().width() / mark.w0, ky = copies.front().height() / mark.h0;
    if (kx < 0.5 || ky < 0.5) {
        const int sw = std::max(1, int(std::ceil(source.width() * kx)));
        const int sh = std::max(1, int(std::ceil(source.height() * ky)));
        const double fx = double(sw) / source.width(), fy = double(sh) / source.height();
        source = source.scaled(sw, sh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        sourceBox =
            QRectF(sourceBox.x() * fx, sourceBox.y() * fy, sourceBox.width() * fx, sourceBox.height() * fy);
    }
    for (const QRectF& box : copies) {
        const double sx = box.width() / mark.w0, sy = box.height() / mark.h0;
        const QRectF target(box.x() + kept.x() * sx, box.y() + kept.y() * sy, kept.width() * sx,
                            kept.height() * sy);
        canvas.drawImage(target, source, sourceBox);
    }
}
