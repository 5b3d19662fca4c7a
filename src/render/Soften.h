#pragma once
// Softening of a text or shadow layer: every pixel takes the layer colour and the alpha
// channel is blurred with an integer Gaussian kernel.
#include <QImage>
#include <QRectF>
#include <vector>

class QThreadPool;

// The kernel of radius r: a = r - 1, side n = 2a + 1, sigma = a / 2, weights row by row
// (dy = -a .. a, dx = -a .. a). Empty when r <= 1 (nothing is blurred).
std::vector<int> SoftenKernel(int r);

// Recolours in place (ORs the colour's red, green and blue into every pixel) and, for
// r >= 2, replaces the alpha of every pixel at least a from each edge by
// floor(sum(alpha * weight) / total). The bitmap is converted to Format_ARGB32 first.
// Skips neighbourhoods that are all transparent; a large layer takes helpers from `pool`
// when it has idle threads (none: the calling thread does it all). The result is
// identical to SoftenAlphaDirect's whatever the pool.
void SoftenAlpha(QImage& bitmap, int r, QRgb color, QThreadPool* pool = nullptr);

// The plain two-dimensional loop, kept as the reference the fast version is checked
// against (tests and the benchmark).
void SoftenAlphaDirect(QImage& bitmap, int r, QRgb color);

// A glyph bitmap in a transparent margin, softened with radius r.
struct TSoftLayer {
    QImage Image;      // Format_ARGB32, (BitmapSide(bw) + 2r + 2) by (BitmapSide(bh) + 2r + 2)
    QRectF ContentBox; // (r + 1, r + 1, bw, bh)
};
TSoftLayer MakeSoftLayer(const QImage& glyph, double bw, double bh, int r, QRgb color,
                         QThreadPool* pool = nullptr);
