// Where the copies of a watermark go: anchors, fill, tiles and their guard, random.
#include "render/Placement.h"
#include "render/DrawSurface.h"
#include <gtest/gtest.h>

namespace {

TPlacement Mode(int position) {
    TPlacement p;
    p.Position = position;
    return p;
}

struct TAnchorCase {
    const char* name;
    int anchor;
    double w, h; // copy size on a 100 by 60 canvas
    int offX, offY;
    double ux, uy;
    QPointF corner;
};

class AnchorTest : public ::testing::TestWithParam<TAnchorCase> {};

} // namespace

TEST_P(AnchorTest, Corner) {
    const TAnchorCase& c = GetParam();
    TPlacement p = Mode(pmFixed);
    p.Orient = c.anchor;
    p.OffsetX = c.offX;
    p.OffsetY = c.offY;
    TMarkRandom rng(1);
    const auto copies = WatermarkCopies(100, 60, c.w, c.h, p, c.w, c.h, c.ux, c.uy, rng);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_DOUBLE_EQ(copies[0].x(), c.corner.x());
    EXPECT_DOUBLE_EQ(copies[0].y(), c.corner.y());
    EXPECT_DOUBLE_EQ(copies[0].width(), c.w);
    EXPECT_DOUBLE_EQ(copies[0].height(), c.h);
}

INSTANTIATE_TEST_SUITE_P(
    Anchors, AnchorTest,
    ::testing::Values(TAnchorCase{"TopLeft", 1, 20, 10, 0, 0, 1, 1, {0, 0}},
                      TAnchorCase{"TopCentre", 2, 20, 10, 0, 0, 1, 1, {40, 0}},
                      TAnchorCase{"TopRight", 3, 20, 10, 0, 0, 1, 1, {80, 0}},
                      TAnchorCase{"CentreLeft", 4, 20, 10, 0, 0, 1, 1, {0, 25}},
                      TAnchorCase{"Centre", 5, 20, 10, 0, 0, 1, 1, {40, 25}},
                      TAnchorCase{"CentreRight", 6, 20, 10, 0, 0, 1, 1, {80, 25}},
                      TAnchorCase{"BottomLeft", 7, 20, 10, 0, 0, 1, 1, {0, 50}},
                      TAnchorCase{"BottomCentre", 8, 20, 10, 0, 0, 1, 1, {40, 50}},
                      TAnchorCase{"BottomRight", 9, 20, 10, 0, 0, 1, 1, {80, 50}},
                      TAnchorCase{"ZeroActsAsOne", 0, 20, 10, 0, 0, 1, 1, {0, 0}},
                      TAnchorCase{"TenActsAsOne", 10, 20, 10, 0, 0, 1, 1, {0, 0}},
                      TAnchorCase{"CentreOfLargerCopy", 5, 300, 100, 0, 0, 1, 1, {-100, -20}},
                      TAnchorCase{"OffsetsInUnits", 9, 20, 10, -10, 4, 0.5, 2, {75, 58}},
                      TAnchorCase{"OffsetsNotClamped", 1, 20, 10, 500, -300, 1, 1, {500, -300}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Placement, FillScalesUniformlyToTheSmallerRatio) {
    TMarkRandom rng(1);
    TPlacement p = Mode(pmFill);
    p.Orient = 9;
    p.OffsetX = 33; // ignored in fill mode
    const auto copies = WatermarkCopies(1000, 500, 100, 100, p, 7, 7, 3, 3, rng);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0], QRectF(0, 0, 500, 500));
}

TEST(Placement, TileWithoutCountsCoversTheCanvasFromTheCorner) {
    TMarkRandom rng(1);
    const auto copies = WatermarkCopies(100, 50, 30, 20, Mode(pmTile), 30, 20, 1, 1, rng);
    // Columns at 0, 30, 60, 90; rows at 0, 20, 40.
    ASSERT_EQ(copies.size(), 12u);
    EXPECT_EQ(copies.front(), QRectF(0, 0, 30, 20));
    EXPECT_EQ(copies[3], QRectF(90, 0, 30, 20));
    EXPECT_EQ(copies.back(), QRectF(90, 40, 30, 20));
}

TEST(Placement, TileCountsCentreTheBlockAndGapsUseUnits) {
    TMarkRandom rng(1);
    TPlacement p = Mode(pmTile);
    p.ColumnN = 2;
    p.RowN = 2;
    p.Hpx = 10;
    p.Vpx = 4;
    // Units 2: gaps 20 and 8. Block 2*30+20 = 80 wide, 2*10+8 = 28 high.
    const auto copies = WatermarkCopies(200, 100, 30, 10, p, 30, 10, 2, 2, rng);
    ASSERT_EQ(copies.size(), 4u);
    EXPECT_EQ(copies[0].topLeft(), QPointF(60, 36));
    EXPECT_EQ(copies[1].topLeft(), QPointF(110, 36));
    EXPECT_EQ(copies[2].topLeft(), QPointF(60, 54));
    EXPECT_EQ(copies[3].topLeft(), QPointF(110, 54));
}

TEST(Placement, TileColumnsPastTheRightEdgeAreNotDrawn) {
    TMarkRandom rng(1);
    TPlacement p = Mode(pmTile);
    p.ColumnN = 3;
    p.RowN = 1;
    // 3 columns of 40 on a 70-wide canvas: x0 = 35 - 60 = -25; columns at -25, 15, 55.
    auto copies = WatermarkCopies(70, 40, 40, 10, p, 40, 10, 1, 1, rng);
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_DOUBLE_EQ(copies[0].x(), -25);
    EXPECT_DOUBLE_EQ(copies[2].x(), 55);
    // On a 50-wide canvas: x0 = -35; columns at -35, 5; the third would start at 45 < 50.
    copies = WatermarkCopies(50, 40, 40, 10, p, 40, 10, 1, 1, rng);
    EXPECT_EQ(copies.size(), 3u);
    // With 5 px gaps: x0 = -40; columns at -40, 5; the third would start at 50, the edge.
    p.Hpx = 5;
    copies = WatermarkCopies(50, 40, 40, 10, p, 40, 10, 1, 1, rng);
    EXPECT_EQ(copies.size(), 2u);
}

TEST(Placement, TileStepThatIsNotPositiveDrawsOneCopy) {
    TMarkRandom rng(1);
    const auto copies = WatermarkCopies(100, 100, 10, 10, Mode(pmTile), 0, 0, 1, 1, rng);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].topLeft(), QPointF(0, 0));
    // A zero-width copy with a vertical step still ends.
    EXPECT_EQ(WatermarkCopies(100, 100, 10, 10, Mode(pmTile), 0, 5, 1, 1, rng).size(), 1u);
}

TEST(Placement, UnknownModeDrawsNothing) {
    TMarkRandom rng(1);
    EXPECT_TRUE(WatermarkCopies(100, 100, 10, 10, Mode(0), 10, 10, 1, 1, rng).empty());
    EXPECT_TRUE(WatermarkCopies(100, 100, 10, 10, Mode(5), 10, 10, 1, 1, rng).empty());
}

TEST(Placement, RandomStaysWithinTheFreeRoom) {
    TMarkRandom rng(42);
    bool sawLeft = false, sawRight = false;
    for (int i = 0; i < 2000; ++i) {
        const auto c = WatermarkCopies(50, 30, 10, 10, Mode(pmRandom), 10.4, 20, 1, 1, rng);
        ASSERT_EQ(c.size(), 1u);
        // x over 0 .. floor(50 - 10.4) = 39, y over 0 .. 10; whole numbers.
        ASSERT_GE(c[0].x(), 0);
        ASSERT_LE(c[0].x(), 39);
        ASSERT_LE(c[0].y(), 10);
        ASSERT_EQ(c[0].x(), std::floor(c[0].x()));
        sawLeft |= c[0].x() == 0;
        sawRight |= c[0].x() == 39;
    }
    EXPECT_TRUE(sawLeft && sawRight);
    // A copy as wide as (or wider than) the canvas always sits at x = 0.
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(WatermarkCopies(50, 30, 1, 1, Mode(pmRandom), 50, 5, 1, 1, rng)[0].x(), 0);
        EXPECT_EQ(WatermarkCopies(50, 30, 1, 1, Mode(pmRandom), 80, 5, 1, 1, rng)[0].x(), 0);
    }
}

TEST(Placement, RandomIsReproducibleFromTheSeedAndNotRepeatedWithinARun) {
    TMarkRandom a(99), b(99);
    std::vector<double> xs;
    for (int i = 0; i < 5; ++i) {
        const double x = WatermarkCopies(1000, 1000, 1, 1, Mode(pmRandom), 10, 10, 1, 1, a)[0].x();
        EXPECT_EQ(x, WatermarkCopies(1000, 1000, 1, 1, Mode(pmRandom), 10, 10, 1, 1, b)[0].x());
        xs.push_back(x);
    }
    // One generator seeded once: consecutive marks do not share a position.
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(std::unique(xs.begin(), xs.end()), xs.end());
}

TEST(Placement, PlaceWatermarkDrawsOpaqueCopiesOnePixelToOne) {
    // A 4 by 3 red mark (bitmap 5 by 4, logical 4 by 3) tiled twice with a 2-pixel gap.
    TMarkBitmap mark;
    mark.w0 = 4;
    mark.h0 = 3;
    mark.Size = QSize(5, 4);
    mark.Image = NewBitmap(5, 4, QImage::Format_ARGB32_Premultiplied);
    mark.Image.fill(0xFFFF0000);
    QImage canvas(12, 5, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    TPlacement p = Mode(pmTile);
    p.ColumnN = 2;
    p.RowN = 1;
    p.Hpx = 2;
    TMarkRandom rng(1);
    {
        QPainter painter;
        BeginPainter(painter, canvas, "test");
        PlaceWatermark(painter, 12, 5, mark, p, 4, 3, 1, 1, rng);
    }
    // Block of 10 centred: x0 = 1, second copy at 7; y0 = 1.
    QString row;
    for (int x = 0; x < 12; ++x)
        row += canvas.pixel(x, 2) == 0xFFFF0000 ? 'R' : canvas.pixel(x, 2) == 0xFFFFFFFF ? '.' : '?';
    EXPECT_EQ(row, QStringLiteral(".RRRR..RRRR."));
    EXPECT_EQ(canvas.pixel(2, 0), 0xFFFFFFFFu);
    EXPECT_EQ(canvas.pixel(2, 1), 0xFFFF0000u);
    EXPECT_EQ(canvas.pixel(2, 3), 0xFFFF0000u);
    EXPECT_EQ(canvas.pixel(2, 4), 0xFFFFFFFFu);
}
