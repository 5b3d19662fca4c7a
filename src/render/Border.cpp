#include "render/Border.h"
#include <algorithm>

void RescaleBorderPoints(TBorderPoints& points, int W, int H) {
    if (points[2].x() == 0 || points[2].y() == 0) return;
    if (points[2] == QPointF(W, H)) return;
    // Point 2 is read afresh for each point, so it is itself rescaled last.
    for (QPointF& p : points)
        p = QPointF(p.x() * W / points[2].x(), p.y() * H / points[2].y());
}

QRectF BorderRect(const TBorderPoints& points) {
    const double left = std::min(points[0].x(), points[1].x());
    const double top = std::min(points[0].y(), points[1].y());
    return QRectF(left, top, std::max(points[0].x(), points[1].x()) - left,
                  std::max(points[0].y(), points[1].y()) - top);
}

void RenderBorder(QPainter& canvas, int W, int H, TBorderPoints& points, QRgb color) {
    RescaleBorderPoints(points, W, H);
    const QRectF r = BorderRect(points);
    if (r.width() <= 0 && r.height() <= 0) return;
    const QColor fill = QColor::fromRgba(color);
    // Bands share edges; without anti-aliasing every pixel belongs to exactly one band,
    // so no edge is blended twice.
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const double left = r.left(), top = r.top(), rw = r.width(), rh = r.height();
    const QRectF bands[] = {
        {0, 0, double(W), top},
        {0, top, left, rh},
        {left + rw, top, W - left - rw, rh},
        {0, top + rh, double(W), H - top - rh},
    };
    for (const QRectF& band : bands)
        if (band.width() > 0 && band.height() > 0) canvas.fillRect(band, fill);
    canvas.restore();
}
