// Canvas sizes that hang on single-precision rounding, and tilings that reach the last
// pixel of a large output as they do in the preview.
#include "output/Pipeline.h"
#include "render/DrawSurface.h"
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class CanvasGeometryTest : public ::testing::Test {
  protected:
    QTemporaryDir FDir;
    TMarkRandom FRng{3};

    QString Solid(int w, int h, QRgb c, const QString& name) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(c);
        const QString path = FDir.filePath(name);
        EXPECT_TRUE(img.save(path, "PNG"));
        return path;
    }
    // One image watermark of a w by h red picture.
    TImagesInfo& AddPicture(TTemplateState& s, int w, int h) {
        auto i = std::make_unique<TImagesInfo>();
        i->IPath = Solid(w, h, 0xFFFF0000, QStringLiteral("mark%1x%2.png").arg(w).arg(h));
        s.ImagesInfoList.push_back(std::move(i));
        return *s.ImagesInfoList.back();
    }
    static bool Red(QRgb p) { return qRed(p) > 200 && qGreen(p) < 64 && qBlue(p) < 64; }
};

} // namespace

// 1600 by 1200 in the 358 by 518 box: the factor 358 / 1600 held as a float is a hair
// below 0.22375, so the height is 268.49999 and rounds to 268 (exact arithmetic would
// give 268.5 and 269). A mark anchored bottom-right therefore ends on row 267.
TEST_F(CanvasGeometryTest, PreviewOfA1600By1200PhotoIs358By268) {
    const TCanvasOptions o; // the designed preview box, marks following the image
    const QSize source(1600, 1200);
    EXPECT_EQ(CanvasSize(source, BaseFactors(source, ProcessDisplay, o)), QSize(358, 268));

    TCanvasOptions adapting = o;
    adapting.UDWaterMode = false; // preview marks at their own size
    TTemplateState s;
    TImagesInfo& mark = AddPicture(s, 20, 20);
    mark.IOrient = 9;
    const TCanvasResult r = RenderCanvas(Solid(1600, 1200, 0xFFFFFFFF, QStringLiteral("photo.png")), s,
                                         ProcessDisplay, adapting, FRng);
    ASSERT_EQ(r.Canvas.size(), QSize(358, 268));
    EXPECT_TRUE(Red(r.Canvas.pixel(357, 267)));
    EXPECT_TRUE(Red(r.Canvas.pixel(338, 248)));
    EXPECT_EQ(r.Canvas.pixel(337, 267), 0xFFFFFFFFu);
    EXPECT_EQ(r.Canvas.pixel(357, 247), 0xFFFFFFFFu);
}

// A 4 by 2 picture tiled with one-pixel gaps over a 4000 by 3000 output: 2.4 million
// copies, and the last row and column carry them as the preview's do.
TEST_F(CanvasGeometryTest, TinyTilesCoverTheWholeOutputAndPreview) {
    TTemplateState s;
    TImagesInfo& mark = AddPicture(s, 4, 2);
    mark.IPosition = pmTile;
    mark.IHpx = 1; // columns 0..3 red, 4 white, 5..8 red, ...
    const QString photo = Solid(4000, 3000, 0xFFFFFFFF, QStringLiteral("big.png"));
    auto columnInk = [](int x) { return x % 5 < 4; };

    TCanvasOptions o; // marks at their own size: one to one on the output
    const TCanvasResult out = RenderCanvas(photo, s, ProcessOutput, o, FRng);
    ASSERT_EQ(out.Canvas.size(), QSize(4000, 3000));
    for (int x : {0, 3, 4, 3994, 3995, 3998, 3999})
        for (int y : {0, 1500, 2998, 2999})
            EXPECT_EQ(Red(out.Canvas.pixel(x, y)), columnInk(x)) << x << "," << y;

    o.UDWaterMode = false; // the preview shows marks at their own size
    const TCanvasResult preview = RenderCanvas(photo, s, ProcessDisplay, o, FRng);
    const int W = preview.Canvas.width(), H = preview.Canvas.height();
    ASSERT_EQ(W, 358);
    for (int x : {0, 4, W - 3, W - 1})
        for (int y : {0, H - 1})
            EXPECT_EQ(Red(preview.Canvas.pixel(x, y)), columnInk(x)) << x << "," << y;
}
