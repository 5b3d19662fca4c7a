// Text marks with tokens drawn per photo: the preview and the run draw each photo's own
// text, exactly as a fixed text holding the same words is drawn.
#include "output/Pipeline.h"
#include "output/RenderOutput.h"
#include "testsupport/TestMarks.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class TextTokensRunTest : public ::testing::Test {
  protected:
    QTemporaryDir FDir;

    QString Photo(const QString& name) {
        QImage img(240, 160, QImage::Format_RGB32);
        img.fill(qRgb(230, 230, 230));
        const QString path = FDir.filePath(name);
        EXPECT_TRUE(img.save(path, "PNG"));
        return path;
    }
    static TTemplateState WithText(const QString& text) {
        TTemplateState s;
        AddTextMark(s, text, 20);
        return s;
    }
    static QImage Preview(const QString& path, const TTemplateState& s) {
        TMarkRandom rng(3);
        return RenderCanvas(path, s, ProcessDisplay, TCanvasOptions{}, rng).Canvas;
    }
    static QImage Output(const QString& path, const TTemplateState& s) {
        TRunPlan plan;
        plan.Options.UDSelFormat = false;
        plan.Options.UDFormat = 3; // PNG: pixels compared exactly
        plan.State = TTemplateState(s);
        const TEncodedImage out = RenderOutputImage(path, plan, 3);
        return QImage::fromData(out.Bytes);
    }
};

} // namespace

TEST_F(TextTokensRunTest, EachPhotoGetsItsOwnTextInPreviewAndRun) {
    const QString a = Photo("IMG_0412.png"), b = Photo("DSC_9.png");
    const TTemplateState tokens = WithText("【文件原名】 · 【图片尺寸】");
    EXPECT_EQ(Preview(a, tokens), Preview(a, WithText("IMG_0412 · 240×160")));
    EXPECT_EQ(Preview(b, tokens), Preview(b, WithText("DSC_9 · 240×160")));
    EXPECT_NE(Preview(a, tokens), Preview(b, tokens)) << "the names differ, so must the pictures";
    const QImage run = Output(a, tokens);
    ASSERT_FALSE(run.isNull());
    EXPECT_EQ(run.convertToFormat(QImage::Format_RGB32),
              Output(a, WithText("IMG_0412 · 240×160")).convertToFormat(QImage::Format_RGB32));
    // A photo without shooting data: the line of camera data is dropped, not drawn as " · ".
    EXPECT_EQ(Preview(a, WithText("【文件原名】\n【相机】 · 【镜头】")), Preview(a, WithText("IMG_0412")));
}
