#pragma once
// The template border: everything outside a kept rectangle covered with one translucent
// colour. The rectangle is two corners plus the size of the picture they were taken on.
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <array>

// Point 0 and 1: opposite corners; point 2: the reference size (width, height).
using TBorderPoints = std::array<QPointF, 3>;

// Stretches the points to a W by H canvas in place (point 2 becomes (W, H)); points
// with a zero reference side, or already measured against this canvas, stay as they are.
void RescaleBorderPoints(TBorderPoints& points, int W, int H);

// The kept rectangle of the points, corners in either order.
QRectF BorderRect(const TBorderPoints& points);

// Rescales the points in place and covers the four bands around the kept rectangle with
// the ARGB colour. Nothing is drawn when the rectangle has neither width nor height.
void RenderBorder(QPainter& canvas, int W, int H, TBorderPoints& points, QRgb color);
