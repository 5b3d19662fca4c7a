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

namespace {

// A mark whose whole bitmap is one colour: logical w0 by h0, bitmap one pixel more.
TMarkBitmap SolidMark(int w0, int h0, QRgb color) {
    TMarkBitmap mark;
    mark.w0 = w0;
    mark.h0 = h0;
    mark.Size = QSize(w0 + 1, h0 + 1);
    mark.Image = NewBitmap(w0 + 1, h0 + 1, QImage::Format_ARGB32_Premultiplied);
    mark.Image.fill(color);
    return mark;
}

QImage WhiteCanvas(int W, int H) {
    QImage canvas = NewBitmap(W, H, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    return canvas;
}

void Place(QImage& canvas, const TMarkBitmap& mark, const TPlacement& p, double w, double h, double u = 1) {
    QPainter painter;
    BeginPainter(painter, canvas, "test");
    TMarkRandom rng(1);
    PlaceWatermark(painter, canvas.width(), canvas.height(), mark, p, w, h, u, u, rng);
}

// Every copy drawn on its own, as a plain walk over the tiles would: the reference the
// pattern fill is held to.
QImage CopyByCopy(int W, int H, const TMarkBitmap& mark, const TPlacement& p, double w, double h) {
    QImage canvas = WhiteCanvas(W, H);
    QPainter painter;
    BeginPainter(painter, canvas, "test");
    TMarkRandom rng(1);
    const QRectF source(0, 0, mark.w0, mark.h0);
    for (const QRectF& box : WatermarkCopies(W, H, mark.w0, mark.h0, p, w, h, 1, 1, rng))
        painter.drawImage(box, mark.Full(), source);
    return canvas;
}

int MaxChannelDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return worst;
}

struct TCoverCase {
    const char* name;
    int W, H;
    int w0, h0; // whole pixels, drawn one to one
    int gap;
};

class TileCoverTest : public ::testing::TestWithParam<TCoverCase> {};

} // namespace

// However many copies it takes, a tiling reaches the right and bottom edges: the last
// column and row of the canvas carry ink exactly where a copy starts before the edge.
TEST_P(TileCoverTest, LastRowAndColumnGetInk) {
    const TCoverCase& c = GetParam();
    QImage canvas = WhiteCanvas(c.W, c.H);
    TPlacement p = Mode(pmTile);
    p.Hpx = p.Vpx = c.gap;
    Place(canvas, SolidMark(c.w0, c.h0, 0xFFFF0000), p, c.w0, c.h0);
    const int stepX = c.w0 + c.gap, stepY = c.h0 + c.gap;
    auto inked = [&](int x, int y) { return x % stepX < c.w0 && y % stepY < c.h0; };
    for (int x : {0, c.W / 2, c.W - 2, c.W - 1})
        for (int y : {0, c.H / 2, c.H - 2, c.H - 1})
            EXPECT_EQ(canvas.pixel(x, y), inked(x, y) ? 0xFFFF0000u : 0xFFFFFFFFu) << x << "," << y;
    // A whole last row, pixel by pixel.
    for (int x = 0; x < c.W; ++x)
        ASSERT_EQ(canvas.pixel(x, c.H - 1), inked(x, c.H - 1) ? 0xFFFF0000u : 0xFFFFFFFFu) << x;
}

INSTANTIATE_TEST_SUITE_P(Tiles, TileCoverTest,
                         ::testing::Values(TCoverCase{"FourByTwoOnAPhoto", 4000, 3000, 4, 2, 0},
                                           TCoverCase{"OnePixelCopies", 2000, 1500, 1, 1, 0},
                                           TCoverCase{"OnePixelCopiesWithGaps", 1999, 1501, 1, 1, 2},
                                           TCoverCase{"SmallCopiesWithGaps", 1000, 700, 3, 2, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Placement, ManyTilesLookLikeCopiesDrawnOneByOne) {
    // A mark with structure (a dark left half) so a shifted or stretched cell shows.
    TMarkBitmap mark = SolidMark(6, 4, 0xFF0000FF);
    for (int y = 0; y < mark.Image.height(); ++y)
        for (int x = 0; x < 3; ++x)
            mark.Image.setPixel(x, y, 0xFF000000);
    TPlacement p = Mode(pmTile);
    p.Hpx = 2;
    p.Vpx = 1;
    // Whole-pixel steps from the corner: pixel for pixel the same.
    QImage tiled = WhiteCanvas(301, 203);
    Place(tiled, mark, p, 6, 4);
    EXPECT_EQ(MaxChannelDifference(tiled, CopyByCopy(301, 203, mark, p, 6, 4)), 0);

    // Copies of 4.8 by 3.2 (units 0.8) in a centred block: steps of 6.4 by 4 and a first
    // copy off the pixel grid. Every copy still lands at its own real position; what is
    // left is the blur of resampling the cell once more (edges of the dark half).
    p.ColumnN = 40;
    const double u = 0.8, w = 6 * u, h = 4 * u;
    const TTileGrid g = TileGrid(301, 203, p, w, h, u, u);
    ASSERT_DOUBLE_EQ(g.StepX, 6.4);
    ASSERT_EQ(g.Columns, 40);
    ASSERT_GT(g.Count(), 1000);
    QImage scaled = WhiteCanvas(301, 203);
    Place(scaled, mark, p, w, h, u);
    QImage walked = WhiteCanvas(301, 203);
    {
        QPainter painter;
        BeginPainter(painter, walked, "test");
        for (qint64 row = 0; row < g.Rows; ++row)
            for (qint64 col = 0; col < g.Columns; ++col)
                painter.drawImage(g.Copy(col, row), mark.Full(), QRectF(0, 0, mark.w0, mark.h0));
    }
    EXPECT_LE(MaxChannelDifference(scaled, walked), 96);
    // Left of the block and right of it stay white.
    EXPECT_EQ(scaled.pixel(int(g.X0) - 1, 100), 0xFFFFFFFFu);
    EXPECT_EQ(scaled.pixel(int(std::ceil(g.Copy(39, 0).right())) + 1, 100), 0xFFFFFFFFu);
}

TEST(Placement, TileCountsFollowTheWalkAtTheEdges) {
    // Steps that do not divide the canvas, and one that does (the copy at the edge is out).
    for (auto [W, step] :
         {std::pair{100, 30.0}, std::pair{100, 25.0}, std::pair{100, 0.1}, std::pair{7, 3.5}}) {
        const TTileGrid g = TileGrid(W, 10, Mode(pmTile), step, 10, 1, 1);
        // The walk places tile i at i * step (no running sum that could drift).
        qint64 walked = 0;
        for (qint64 i = 0;; ++i) {
            ++walked;
            if (!(i * step + step < W)) break;
        }
        EXPECT_EQ(g.Columns, walked) << W << " / " << step;
    }
}

// A copy much smaller than the mark bitmap is made from an averaged, shrunk bitmap: thin
// strokes stay visible and land where they belong in the copy, also when only a part of
// the bitmap holds ink (an offset kept image).
TEST(Placement, ShrunkCopyKeepsThinStrokesInPlace) {
    TMarkBitmap mark;
    mark.w0 = 400;
    mark.h0 = 200;
    mark.Size = QSize(401, 201);
    mark.Offset = QPoint(100, 20);
    mark.Image = NewBitmap(301, 181, QImage::Format_ARGB32_Premultiplied);
    // A 5-pixel black line about x = 300 and one about y = 50 (mark coordinates): half a
    // pixel wide in the copy.
    for (int y = 0; y < 181; ++y)
        for (int x = 0; x < 301; ++x)
            if (std::abs(x + 100 - 300) <= 2 || std::abs(y + 20 - 50) <= 2)
                mark.Image.setPixel(x, y, 0xFF000000);
    TPlacement p = Mode(pmFixed);
    p.OffsetX = 10;
    p.OffsetY = 5;
    QImage canvas = WhiteCanvas(100, 60);
    // One tenth: the copy is 40 by 20 at (10, 5); the lines at 10 + 30 and 5 + 5.
    Place(canvas, mark, p, 40, 20);
    auto darkestColumn = [&](int y) {
        int best = 0;
        for (int x = 1; x < canvas.width(); ++x)
            if (qRed(canvas.pixel(x, y)) < qRed(canvas.pixel(best, y))) best = x;
        return best;
    };
    auto darkestRow = [&](int x) {
        int best = 0;
        for (int y = 1; y < canvas.height(); ++y)
            if (qRed(canvas.pixel(x, y)) < qRed(canvas.pixel(x, best))) best = y;
        return best;
    };
    EXPECT_NEAR(darkestColumn(20), 40, 1);
    EXPECT_NEAR(darkestRow(25), 10, 1);
    EXPECT_LT(qRed(canvas.pixel(darkestColumn(20), 20)), 200) << "the stroke is averaged in, not dropped";
    // Nothing left of the kept part's start (x = 10 + 10) or outside the copy.
    EXPECT_EQ(canvas.pixel(18, 20), 0xFFFFFFFFu);
    EXPECT_EQ(canvas.pixel(52, 20), 0xFFFFFFFFu);
    EXPECT_EQ(canvas.pixel(30, 27), 0xFFFFFFFFu);
}
