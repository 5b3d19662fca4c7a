// The border: the four bands around the kept rectangle, stretched to each canvas.
#include "render/Border.h"
#include "render/DrawSurface.h"
#include <gtest/gtest.h>

namespace {

// Draws the border over an opaque white canvas and returns it; the points are passed by reference
// because RenderBorder rewrites them to this canvas's scale.
QImage Bordered(int W, int H, TBorderPoints& points, QRgb colour = 0xFF000000) {
    QImage canvas(W, H, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter p;
    BeginPainter(p, canvas, "test");
    RenderBorder(p, W, H, points, colour);
    return canvas;
}

// Bounding box of the pixels left white.
QRect White(const QImage& img) {
    // Starts empty and grows by one-pixel rectangles, so a canvas with no white left gives an
    // empty box.
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == 0xFFFFFFFF) box |= QRect(x, y, 1, 1);
    return box;
}

// Counts every pixel that is no longer opaque white, whatever its colour.
int Changed(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += img.pixel(x, y) != 0xFFFFFFFF;
    return n;
}

} // namespace

TEST(Border, RectangleFromAPreviewStretchesToTheImage) {
    // Points 0 and 1 are opposite corners and point 2 is the size they were taken on; 3000 by 2000
    // is ten times 300 by 200, so the corners map to (300, 200) and (2700, 1800).
    TBorderPoints points{QPointF(30, 20), QPointF(270, 180), QPointF(300, 200)};
    const QImage canvas = Bordered(3000, 2000, points);
    EXPECT_EQ(White(canvas), QRect(300, 200, 2400, 1600));
    EXPECT_EQ(Changed(canvas), 3000 * 2000 - 2400 * 1600);
    // Columns 299 and 2700 lie just outside the kept area on the left and right, since the white
    // box ends before column 2700.
    EXPECT_EQ(canvas.pixel(299, 1000), 0xFF000000u);
    EXPECT_EQ(canvas.pixel(2700, 1000), 0xFF000000u);
    EXPECT_EQ(canvas.pixel(1500, 199), 0xFF000000u);
    EXPECT_EQ(canvas.pixel(1500, 1800), 0xFF000000u);
    // The points now belong to this canvas.
    EXPECT_EQ(points[0], QPointF(300, 200));
    EXPECT_EQ(points[1], QPointF(2700, 1800));
    EXPECT_EQ(points[2], QPointF(3000, 2000));
}

TEST(Border, CornersInEitherOrderGiveTheSameFrame) {
    // All three name the same rectangle with its corners given in another order; each scales by
    // two onto the 60 by 40 canvas.
    TBorderPoints a{QPointF(3, 2), QPointF(27, 18), QPointF(30, 20)};
    TBorderPoints b{QPointF(27, 2), QPointF(3, 18), QPointF(30, 20)};
    TBorderPoints c{QPointF(27, 18), QPointF(3, 2), QPointF(30, 20)};
    const QImage expected = Bordered(60, 40, a);
    EXPECT_EQ(Bordered(60, 40, b), expected);
    EXPECT_EQ(Bordered(60, 40, c), expected);
}

TEST(Border, WholeCanvasRectangleDrawsNothingVisible) {
    // The corners span the full reference size, so every band has zero thickness.
    TBorderPoints points{QPointF(0, 0), QPointF(50, 40), QPointF(50, 40)};
    EXPECT_EQ(Changed(Bordered(50, 40, points)), 0);
}

TEST(Border, EmptyRectangleDrawsNothingButAFlatOneStillDraws) {
    TBorderPoints none{QPointF(10, 10), QPointF(10, 10), QPointF(0, 0)};
    EXPECT_EQ(Changed(Bordered(50, 40, none)), 0);
    // Zero width, positive height: everything but nothing is covered.
    TBorderPoints flat{QPointF(10, 5), QPointF(10, 30), QPointF(0, 0)};
    // Every pixel, 50 * 40 of them, changes: with no kept area the bands cover the whole canvas.
    EXPECT_EQ(Changed(Bordered(50, 40, flat)), 50 * 40);
}

TEST(Border, ZeroReferenceSizeUsesThePointsAsTheyStand) {
    // A reference size of (0, 0) turns the scaling off rather than dividing by zero.
    TBorderPoints points{QPointF(5, 5), QPointF(15, 10), QPointF(0, 0)};
    const QImage canvas = Bordered(40, 30, points);
    EXPECT_EQ(White(canvas), QRect(5, 5, 10, 5));
    EXPECT_EQ(points[1], QPointF(15, 10));
}

// Only the one-pixel ring outside (1, 1)-(3, 3) is bordered; with alpha 128, red over white comes
// out near 255 * (1 - 128 / 255) = 127.
TEST(Border, ColourCarriesTheBorderAlpha) {
    TBorderPoints points{QPointF(1, 1), QPointF(3, 3), QPointF(4, 4)};
    const QImage canvas = Bordered(4, 4, points, qRgba(0, 0, 255, 128));
    // Half-transparent blue over white.
    const QRgb px = canvas.pixel(0, 0);
    EXPECT_NEAR(qRed(px), 127, 1);
    EXPECT_NEAR(qBlue(px), 255, 1);
    EXPECT_EQ(canvas.pixel(1, 1), 0xFFFFFFFFu);
}
