// Text watermarks: geometry and coverage (bitmap sizes, where the ink is, symmetry under
// mirrors and turns), never exact glyph pixels.
#include "render/TextMark.h"
#include "render/DrawSurface.h"
#include "render/Fonts.h"
#include <QFontMetricsF>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The colour field is read with red in the low byte: 0x0000FF comes out as QRgb 0xFFFF0000 in the
// solid-ink check further down, and SColor 0xFF0000 comes out blue.
TFontInfo Text(const QString& text, int size = 40) {
    TFontInfo f;
    f.FText = text;
    f.FSize = size;
    f.FColor = 0x0000FF; // red
    return f;
}

// Bounding box of the pixels the predicate picks (default: alpha above a quarter).
QRect InkBox(
    const QImage& img, const std::function<bool(QRgb)>& ink = [](QRgb p) { return qAlpha(p) > 64; }) {
    // A default QRect is null, and uniting it with a 1 by 1 rect gives that rect, so an image with
    // no picked pixel returns an empty QRect; callers rely on this through isEmpty() and
    // comparisons with QRect().
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (ink(img.pixel(x, y))) box |= QRect(x, y, 1, 1);
    return box;
}

// Inclusive absolute tolerance: a difference of exactly tol still passes.
bool Near(double a, double b, double tol) {
    return std::abs(a - b) <= tol;
}

} // namespace

// RegisterFontSubstitutes runs first so the family lookups below see the substitutes; an empty
// name, an '@'-prefixed name and an unknown name must all come back as 宋体. The check then asks the
// font built from each name for a Chinese character of the mark text.
TEST(TextMark, SongFaceAndUnknownFamiliesResolveToACjkFace) {
    RegisterFontSubstitutes();
    EXPECT_EQ(MarkFamily(QString()), QStringLiteral("宋体"));
    EXPECT_EQ(MarkFamily(QStringLiteral("@宋体")), QStringLiteral("宋体"));
    EXPECT_EQ(MarkFamily(QStringLiteral("No Such Family 8731")), QStringLiteral("宋体"));
    for (const char* name : {"宋体", "SimSun"}) {
        TFontInfo f = Text(QStringLiteral("水印"));
        f.FName = QString::fromUtf8(name);
        EXPECT_TRUE(QFontMetricsF(MarkFont(f)).inFont(QChar(0x6C34))) << name << " has no Chinese glyphs";
    }
}

// Full() images are compared pixel for pixel, so an unknown family must render identically to the
// default face, not merely look alike.
TEST(TextMark, UnknownFamilyRendersAsTheSongFace) {
    TFontInfo song = Text(QStringLiteral("水印 Ab"));
    TFontInfo unknown = song;
    unknown.FName = QStringLiteral("No Such Family 8731");
    EXPECT_EQ(BuildTextImage(unknown).Full(), BuildTextImage(song).Full());
}

// mX equal to -mW/2 means the measured box is centred on its origin. The bitmap's logical size is
// three times that box, and the ink must stay inside the middle third with 2 pixels of slack for
// anti-aliased edges.
TEST(TextMark, BitmapIsTheTripledBoxWithTheTextInTheMiddleThird) {
    const TFontInfo f = Text(QStringLiteral("水印Wm"));
    const TTextBox m = MeasureMarkText(f, MarkFont(f));
    ASSERT_GT(m.mW, 40);
    EXPECT_DOUBLE_EQ(m.mX, -m.mW / 2);
    const TMarkBitmap mark = BuildTextImage(f);
    EXPECT_DOUBLE_EQ(mark.w0, 3 * m.mW);
    EXPECT_DOUBLE_EQ(mark.h0, 3 * m.mH);
    EXPECT_EQ(mark.Full().size(), QSize(BitmapSide(3 * m.mW), BitmapSide(3 * m.mH)));
    const QRect ink = InkBox(mark.Full());
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), m.mW - 2);
    EXPECT_LE(ink.right(), 2 * m.mW + 2);
    EXPECT_GE(ink.top(), m.mH - 2);
    EXPECT_LE(ink.bottom(), 2 * m.mH + 2);
    // The ink must fill at least 80% of the measured width, so the measurement cannot be much
    // wider than the text.
    EXPECT_GT(ink.width(), m.mW * 0.8);
    // Solid ink carries the text colour.
    int solid = 0;
    for (int y = ink.top(); y <= ink.bottom(); ++y)
        for (int x = ink.left(); x <= ink.right(); ++x)
            if (qAlpha(mark.Full().pixel(x, y)) == 255) {
                ++solid;
                EXPECT_EQ(mark.Full().pixel(x, y), 0xFFFF0000u);
            }
    // More than 50 fully opaque pixels are required so the colour check above cannot pass
    // vacuously on thin anti-aliased ink.
    EXPECT_GT(solid, 50);
}

// A 90 degree turn swaps the logical sides. Under half a turn a pixel column x maps to w0 - x - 1,
// so the flat ink's right edge becomes the turned ink's left edge: with w0 = 300 and a.right() =
// 199, b.left() should be about 100, within 2 pixels.
TEST(TextMark, TurningNinetySwapsTheSidesAndHalfATurnKeepsThemReflected) {
    TFontInfo f = Text(QStringLiteral("Lj"));
    const TMarkBitmap flat = BuildTextImage(f);
    f.FAngle = 90;
    const TMarkBitmap turned = BuildTextImage(f);
    EXPECT_NEAR(turned.w0, flat.h0, 1e-9);
    EXPECT_NEAR(turned.h0, flat.w0, 1e-9);

    f.FAngle = 180;
    const TMarkBitmap upside = BuildTextImage(f);
    EXPECT_EQ(upside.Full().size(), flat.Full().size());
    // The ink box is reflected through the centre of the box.
    const QRect a = InkBox(flat.Full()), b = InkBox(upside.Full());
    EXPECT_TRUE(Near(b.left(), flat.w0 - a.right() - 1, 2)) << b.left() << " vs " << flat.w0 - a.right() - 1;
    EXPECT_TRUE(Near(b.top(), flat.h0 - a.bottom() - 1, 2)) << b.top() << " vs " << flat.h0 - a.bottom() - 1;

    // Clockwise on the image: the tail of a wide text turned by 30 degrees goes down.
    f.FText = QStringLiteral("MMMMMMMM.");
    // The ends of the tilted ink are two 11-pixel-wide slices. A clockwise turn on the image puts
    // the right end lower, by roughly half the level width (sin 30°); a quarter of the width
    // leaves room for glyph shape, and a counter-clockwise turn would give a negative difference.
    f.FAngle = 0;
    const QRect level = InkBox(BuildTextImage(f).Full());
    f.FAngle = 30;
    const QImage tilted = BuildTextImage(f).Full();
    const QRect tiltedInk = InkBox(tilted);
    const QRect rightEnd = InkBox(tilted.copy(tiltedInk.right() - 10, 0, 11, tilted.height()));
    const QRect leftEnd = InkBox(tilted.copy(tiltedInk.left(), 0, 11, tilted.height()));
    EXPECT_GT(rightEnd.center().y(), leftEnd.center().y() + level.width() / 4);
}

TEST(TextMark, BothMirrorsMatchHalfATurn) {
    // Both mirrors together must match a half turn: the two ink boxes' corners may differ by at
    // most 2 in Manhattan distance.
    TFontInfo f = Text(QStringLiteral("Fq"));
    f.FHMirror = f.FVMirror = true;
    const QImage mirrored = BuildTextImage(f).Full();
    f.FHMirror = f.FVMirror = false;
    f.FAngle = 180;
    const QImage turned = BuildTextImage(f).Full();
    ASSERT_EQ(mirrored.size(), turned.size());
    const QRect a = InkBox(mirrored), b = InkBox(turned);
    EXPECT_LE((a.topLeft() - b.topLeft()).manhattanLength(), 2);
    EXPECT_LE((a.bottomRight() - b.bottomRight()).manhattanLength(), 2);

    // One mirror: the ink box reflects left-right, the rows stay.
    f.FAngle = 0;
    const QImage plain = BuildTextImage(f).Full();
    f.FHMirror = true;
    const QImage lr = BuildTextImage(f).Full();
    const QRect p = InkBox(plain), m = InkBox(lr);
    EXPECT_EQ(m.left(), plain.width() - 1 - p.right());
    EXPECT_EQ(m.top(), p.top());
}

// With SOffsetX = -5 and SOffsetY = 8 the bitmap grows by the offsets' sizes. The text moves 5 to
// the right, and the shadow keeps the text's old x but drops 8, so the blue box equals the plain
// red box translated by (0, 8).
TEST(TextMark, ShadowOffsetsGrowTheBitmapAndShiftTheLayers) {
    TFontInfo f = Text(QStringLiteral("HH"));
    const TMarkBitmap plain = BuildTextImage(f);
    const QImage plainFull = plain.Full();
    f.FShadow = true;
    f.SColor = 0xFF0000; // blue
    f.SOffsetX = -5;
    f.SOffsetY = 8;
    const TMarkBitmap shadowed = BuildTextImage(f);
    const QImage shadowedFull = shadowed.Full();
    EXPECT_DOUBLE_EQ(shadowed.w0, plain.w0 + 5);
    EXPECT_DOUBLE_EQ(shadowed.h0, plain.h0 + 8);
    const auto blue = [](QRgb p) { return qAlpha(p) > 200 && qBlue(p) > 200 && qRed(p) < 50; };
    const auto red = [](QRgb p) { return qAlpha(p) > 200 && qRed(p) > 200 && qBlue(p) < 50; };
    // The text sits 5 from the left, the shadow 8 lower and 5 to its left.
    const QRect text = InkBox(plainFull, red);
    EXPECT_EQ(InkBox(shadowedFull, blue), text.translated(0, 8));
    const QRect shownText = InkBox(shadowedFull, red);
    EXPECT_EQ(shownText.top(), text.top());
    EXPECT_EQ(shownText.right(), text.right() + 5);
    // Shadow over the text: where the solid stems of both overlap, the shadow shows.
    int covered = 0;
    for (int y = text.top() + 8; y <= text.bottom(); ++y)
        for (int x = text.left() + 5; x <= text.right(); ++x) {
            // In the shadowed bitmap, the shadow at (x, y) comes from plain pixel (x, y - 8) and
            // the text from (x - 5, y); wherever both are solid, the pixel must be blue.
            const QRgb shadowPx = plainFull.pixel(x, y - 8), textPx = plainFull.pixel(x - 5, y);
            if (qAlpha(shadowPx) == 255 && qAlpha(textPx) == 255) {
                EXPECT_TRUE(blue(shadowedFull.pixel(x + 0, y))) << x << "," << y;
                ++covered;
            }
        }
    EXPECT_GT(covered, 0);
}

// A solid square at size 80 gives a filled centre. With the outline on, the centres of both the
// text and the shadow, placed 200 to the right with no vertical offset, are clear. Two
// neighbouring left-edge pixels together exceed alpha 64, allowing the stroke to straddle a pixel
// boundary.
TEST(TextMark, OutlineIsHollowForTextAndShadow) {
    TFontInfo f = Text(QStringLiteral("■"), 80); // a solid square
    const QImage filled = BuildTextImage(f).Full();
    const QRect box = InkBox(filled);
    ASSERT_GT(box.width(), 30);
    EXPECT_EQ(qAlpha(filled.pixel(box.center())), 255);
    f.OutLine = true;
    f.FShadow = true;
    f.SOffsetX = 200; // shadow well clear of the text
    f.SOffsetY = 0;
    const QImage hollow = BuildTextImage(f).Full();
    const QRect textBox = InkBox(hollow);
    EXPECT_EQ(qAlpha(hollow.pixel(box.center())), 0);
    EXPECT_EQ(qAlpha(hollow.pixel(box.center() + QPoint(200, 0))), 0);
    EXPECT_GT(qAlpha(hollow.pixel(box.left(), box.center().y())) +
                  qAlpha(hollow.pixel(box.left() + 1, box.center().y())),
              64);
    EXPECT_GT(textBox.width(), 200);
}

// The ink is split at its vertical centre. The eight-M line must be over three times wider than
// "ii", so that the centres matching within 2 pixels shows each line is centred on its own.
TEST(TextMark, TwoLinesAreCentredLineByLine) {
    const TFontInfo f = Text(QStringLiteral("MMMMMMMM\nii"));
    const QImage img = BuildTextImage(f).Full();
    const QRect all = InkBox(img);
    const int mid = all.center().y();
    const QRect top = InkBox(img.copy(0, 0, img.width(), mid));
    const QRect bottom = InkBox(img.copy(0, mid, img.width(), img.height() - mid));
    ASSERT_GT(top.width(), 3 * bottom.width());
    EXPECT_LE(std::abs(top.center().x() - bottom.center().x()), 2);
}

// Both measurements use the same italic font from MarkFont(f), so any extra width comes only from
// the Slant flag read by MeasureMarkText.
TEST(TextMark, StyleBitsAddInk) {
    TFontInfo f = Text(QStringLiteral("abc"));
    const QRect plain = InkBox(BuildTextImage(f).Full());
    f.Underline = true;
    const QRect underlined = InkBox(BuildTextImage(f).Full());
    EXPECT_GT(underlined.bottom(), plain.bottom());
    f.Underline = false;
    f.Slant = true;
    EXPECT_GE(MeasureMarkText(f, MarkFont(f)).mW,
              MeasureMarkText(Text(QStringLiteral("abc")), MarkFont(f)).mW);
}

// FAlpha 128 must give exactly alpha 128 at the centre of the solid square; the box is found with
// alpha > 0 so faint edges count.
TEST(TextMark, AlphaScalesTheInk) {
    TFontInfo f = Text(QStringLiteral("■"), 60);
    f.FAlpha = 128;
    const QImage img = BuildTextImage(f).Full();
    EXPECT_EQ(qAlpha(img.pixel(InkBox(img, [](QRgb p) { return qAlpha(p) > 0; }).center())), 128);
}

// An empty text yields a null bitmap, and RenderTextMark must leave every canvas pixel white. At
// size 3000 the eight-character text must throw TRenderError rather than return an image.
TEST(TextMark, EmptyTextDrawsNothingAndHugeTextFailsWithAMessage) {
    TFontInfo f = Text(QString());
    EXPECT_TRUE(BuildTextImage(f).isNull());
    QImage canvas(20, 20, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        TMarkRandom rng(1);
        RenderTextMark(p, f, 20, 20, 1, 1, rng);
    }
    EXPECT_EQ(InkBox(canvas, [](QRgb p) { return p != 0xFFFFFFFF; }), QRect());

    f = Text(QStringLiteral("请在这里输入文字"), 3000);
    EXPECT_THROW(BuildTextImage(f), TRenderError);
}

// With anchor 5 at scale 0.5, the ink width halves (±2) and centres on x = 200. Vertically the
// expected value is 150 plus half the ink's offset from the bitmap centre: ink centred 10 below
// h0/2 gives 155. Green < 128 picks red ink on white.
TEST(TextMark, PlacedCopyIsScaledByTheFactors) {
    TFontInfo f = Text(QStringLiteral("■"), 40);
    f.FOrient = 5;
    const TMarkBitmap mark = BuildTextImage(f);
    QImage canvas(400, 300, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    {
        QPainter p;
        BeginPainter(p, canvas, "test");
        TMarkRandom rng(1);
        RenderTextMark(p, f, 400, 300, 0.5f, 0.5f, rng);
    }
    const QRect full = InkBox(mark.Full());
    const QRect placed = InkBox(canvas, [](QRgb p) { return qGreen(p) < 128; });
    EXPECT_NEAR(placed.width(), full.width() * 0.5, 2);
    EXPECT_NEAR(placed.center().x(), 200, 2);
    EXPECT_NEAR(placed.center().y(), 150 + (full.center().y() - mark.h0 / 2) * 0.5, 2);
}

// Building only the inked part of each layer must give exactly the bitmap that whole
// layers give, for blurs reaching the layer edge, shadows on either side, mirrors and turns.
struct TWindowCase {
    // A shadowBlur of -1 turns the shadow off; any value of 0 or more enables it with that blur.
    const char* name;
    int blur, shadowBlur, offX, offY, angle;
    bool hMirror, vMirror, outline;
    int size;
};

class TextWindowTest : public ::testing::TestWithParam<TWindowCase> {};

// Size is compared with the whole-layer image size because a windowed mark may keep only part of
// its bitmap in Image, as the offset mark in the placement tests does.
TEST_P(TextWindowTest, SameAsWholeLayers) {
    const TWindowCase& c = GetParam();
    TFontInfo f = Text(QStringLiteral("水印\nAg"), c.size);
    f.FText = QStringLiteral("水印\nAg");
    f.FBlur = c.blur;
    f.FShadow = c.shadowBlur >= 0;
    f.SBlur = std::max(0, c.shadowBlur);
    f.SColor = 0x808080;
    f.SAlpha = 150;
    f.SOffsetX = c.offX;
    f.SOffsetY = c.offY;
    f.FAngle = c.angle;
    f.FHMirror = c.hMirror;
    f.FVMirror = c.vMirror;
    f.OutLine = c.outline;
    const TMarkBitmap windowed = BuildTextImage(f);
    const TMarkBitmap whole = BuildTextImageWhole(f);
    EXPECT_EQ(windowed.Size, whole.Full().size());
    EXPECT_EQ(windowed.w0, whole.w0);
    EXPECT_EQ(windowed.h0, whole.h0);
    EXPECT_EQ(windowed.Full(), whole.Full());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextWindowTest,
    ::testing::Values(TWindowCase{"Sharp", 0, -1, 0, 0, 0, false, false, false, 30},
                      TWindowCase{"BlurOne", 1, -1, 0, 0, 0, false, false, false, 30},
                      TWindowCase{"Blurred", 15, -1, 0, 0, 30, false, false, false, 30},
                      TWindowCase{"ShadowBothBlurred", 15, 15, 6, 6, 30, false, false, false, 24},
                      TWindowCase{"ShadowUpLeft", 3, 7, -40, -12, 0, true, false, false, 24},
                      TWindowCase{"MirrorsAndTurn", 5, 2, 9, -3, 135, true, true, false, 24},
                      TWindowCase{"OutlineShadow", 0, 4, 3, 3, 270, false, true, true, 24},
                      // A tiny font with a big blur: the blur reaches the layer's own edges.
                      TWindowCase{"BlurWiderThanText", 15, 15, 2, 2, 0, false, false, false, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// A blur radius r adds r + 1 on each side, so blur 4 gives +10 and a content box at (5, 5), and
// shadow blur 2 gives +6. Even the transparent corner pixel carries its layer's colour.
TEST(TextMark, GlyphLayersHaveTheirMarginsAndColours) {
    TFontInfo f = Text(QStringLiteral("Ab"));
    f.FBlur = 4;
    f.SBlur = 2;
    f.FShadow = true;
    f.SColor = 0x00FF00;
    const TTextBox m = MeasureMarkText(f, MarkFont(f));
    const TGlyphBox g = GlyphBoxOf(m, f.FAngle);
    const TSoftLayer text = BuildGlyphLayer(f, m, false);
    EXPECT_EQ(text.Image.size(), QSize(BitmapSide(g.bw) + 10, BitmapSide(g.bh) + 10));
    EXPECT_EQ(text.ContentBox, QRectF(5, 5, g.bw, g.bh));
    EXPECT_EQ(text.Image.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    const TSoftLayer shadow = BuildGlyphLayer(f, m, true);
    EXPECT_EQ(shadow.Image.size(), QSize(BitmapSide(g.bw) + 6, BitmapSide(g.bh) + 6));
    EXPECT_EQ(shadow.Image.pixel(0, 0) & 0xFFFFFF, 0x00FF00u);
}

namespace {

// The ink of a text watermark placed at scale 1 on a white canvas.
QRect PlacedInk(const TFontInfo& f, int W, int H) {
    // The canvas is rendered at scale 1 with seed 1, and the green < 128 test picks the red text
    // against white.
    QImage canvas = NewBitmap(W, H, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    {
        QPainter p;
        BeginPainter(p, canvas, "test");
        TMarkRandom rng(1);
        RenderTextMark(p, f, W, H, 1, 1, rng);
    }
    return InkBox(canvas, [](QRgb p) { return qGreen(p) < 128; });
}

// Alpha-weighted centre of the ink, in pixel-centre coordinates.
QPointF InkCentre(const QImage& img) {
    // Pixel centres (x + 0.5) keep the centroid in the same coordinates as w0 / 2. A fully
    // transparent image returns (0, 0).
    double sum = 0, sx = 0, sy = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const int a = qAlpha(img.pixel(x, y));
            sum += a;
            sx += a * (x + 0.5);
            sy += a * (y + 0.5);
        }
    return sum > 0 ? QPointF(sx / sum, sy / sum) : QPointF();
}

struct TBlankCase {
    const char* name;
    const char* text;
    const char* bare; // the same text without trailing blanks
    int anchor;
    int angle;
};

class TrailingBlankTest : public ::testing::TestWithParam<TBlankCase> {};

} // namespace

// Trailing blanks are not measured: the text sits on its anchor where the bare text does.
TEST_P(TrailingBlankTest, InkLandsWhereTheBareTextDoes) {
    // The bare text must produce ink, or the equality check would pass on two empty boxes.
    // Equality is exact, so trailing blanks may not shift the ink by even one pixel.
    const TBlankCase& c = GetParam();
    TFontInfo with = Text(QString::fromUtf8(c.text));
    with.FOrient = c.anchor;
    with.FAngle = c.angle;
    TFontInfo bare = with;
    bare.FText = QString::fromUtf8(c.bare);
    const QRect expected = PlacedInk(bare, 700, 400);
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(PlacedInk(with, 700, 400), expected);
}

// The cases cover right, centre and turned anchors, tabs before a line break, and a trailing
// U+3000 ideographic space.
INSTANTIATE_TEST_SUITE_P(Blanks, TrailingBlankTest,
                         ::testing::Values(TBlankCase{"RightAnchor", "AB   ", "AB", 6, 0},
                                           TBlankCase{"Centre", "AB   ", "AB", 5, 0},
                                           TBlankCase{"BottomRightTurned", "AB   ", "AB", 9, 30},
                                           TBlankCase{"TabsAndLines", "AB \t\nCD  ", "AB\nCD", 3, 0},
                                           TBlankCase{"IdeographicSpace", "水印\u3000", "水印", 6, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// At anchor 4 the text sits in the middle of a box that starts at the canvas's left edge, so three
// leading spaces widen the box and must move the ink more than 10 pixels right.
TEST(TextMark, LeadingBlanksStillPushTheInk) {
    TFontInfo f = Text(QStringLiteral("AB"));
    f.FOrient = 4; // centre-left: the box starts at the left edge, the text in its middle
    const QRect bare = PlacedInk(f, 700, 400);
    f.FText = QStringLiteral("   AB");
    EXPECT_GT(PlacedInk(f, 700, 400).left(), bare.left() + 10);
}

// A quarter turn clockwise about the centre of the turned box: the ink's centre, taken
// relative to the box centre, turns from (vx, vy) to (-vy, vx).
TEST(TextMark, QuarterTurnIsClockwiseAboutTheBoxCentre) {
    // The trailing period makes the ink lopsided. In image coordinates, with y pointing down,
    // mapping (vx, vy) to (-vy, vx) is clockwise: an offset of (12, 2) should become (-2, 12),
    // putting the ink below the box centre.
    TFontInfo f = Text(QStringLiteral("WWW."), 40);
    const TMarkBitmap flat = BuildTextImage(f);
    f.FAngle = 90;
    const TMarkBitmap turned = BuildTextImage(f);
    const QPointF v = InkCentre(flat.Full()) - QPointF(flat.w0 / 2, flat.h0 / 2);
    ASSERT_GT(std::abs(v.x()), 3) << "the text must be lopsided for the test to tell directions";
    const QPointF expected = QPointF(turned.w0 / 2, turned.h0 / 2) + QPointF(-v.y(), v.x());
    const QPointF got = InkCentre(turned.Full());
    EXPECT_NEAR(got.x(), expected.x(), 1) << got.y() << " vs " << expected.y();
    EXPECT_NEAR(got.y(), expected.y(), 1);
}

// Italic letters lean past their advance; the measured width takes the overhang of an
// italic "f", so the slanted ink is centred in the bitmap like upright ink is.
TEST(TextMark, ItalicOverhangWidensTheBoxAndKeepsTheInkCentred) {
    // The right bearing of an italic 'f' is negative when it leans past its advance, so its size
    // is the overhang; it must exceed 2 pixels to be measurable. The width is the tripled box of
    // the advance plus the overhang, and the ink centre uses right + 1 as an exclusive edge.
    TFontInfo f = Text(QStringLiteral("fff"), 60);
    f.Slant = true;
    const QFont italic = MarkFont(f);
    ASSERT_TRUE(italic.italic());
    const QFontMetricsF fm(italic);
    const double overhang = std::abs(fm.rightBearing(QLatin1Char('f')));
    ASSERT_GT(overhang, 2);
    const TMarkBitmap mark = BuildTextImage(f);
    EXPECT_NEAR(mark.w0, 3 * (fm.horizontalAdvance(f.FText) + overhang), 1e-6);
    const QRect ink = InkBox(mark.Full());
    EXPECT_NEAR((ink.left() + ink.right() + 1) / 2.0, mark.w0 / 2, overhang / 4);
}
