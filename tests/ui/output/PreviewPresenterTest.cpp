// The previews show the current image fitted into the box, the same picture on all three pages.
#include "output/ui/PreviewPresenter.h"
#include "FakeUiServices.h"
#include "filelist/Imgfile.h"
#include "render/PreviewBox.h"
#include "render/ui/BorderOverlay.h"
#include "settings/Options.h"
#include "store/DataMod.h"
#include "store/TemplateState.h"
#include "support/ui/WindowContext.h"

#include <QGroupBox>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets a window holding a group box named "GbTem", fixed to kPreviewFrame, with the
// template label inside it. The font and image labels sit directly on the window. The context
// refers to the fake UI services, data module, options, template state and list declared above it,
// and tests reach the list only through Ctx.CurrentList.
class PreviewPresenterTest : public ::testing::Test {
  protected:
    QTemporaryDir Dir;
    TFakeUiServices Ui;
    TDm Dm;
    TOptions Options;
    TTemplateState State;
    TImgFileList CurrentList;
    // Members are built in declaration order, so every object Ctx refers to already exists when
    // Ctx is constructed; moving this line above them would hand it unbuilt objects.
    TWindowContext Ctx{Ui, Dm, Options, State, CurrentList};
    QWidget Window;
    QGroupBox* Box = nullptr;
    QLabel *Tem, *Font, *Image;
    // Targets() copies this pointer when it is called, so a test must create its overlay before it
    // builds the presenter.
    TBorderOverlay* Overlay = nullptr; // only where a test puts one on the template picture

    // MIsInitRdy starts true because the guards test shows that a refresh leaves the pictures
    // alone while it is false.
    void SetUp() override {
        Box = new QGroupBox(&Window);
        Box->setObjectName(QStringLiteral("GbTem"));
        Box->setFixedSize(kPreviewFrame);
        Tem = new QLabel(Box);
        Tem->setObjectName(QStringLiteral("imgTem"));
        Font = new QLabel(&Window);
        Font->setObjectName(QStringLiteral("imgFont"));
        Image = new QLabel(&Window);
        Image->setObjectName(QStringLiteral("imgImage"));
        Ctx.MIsInitRdy = true;
        Ctx.State.MarkDrawMode = mdAll;
    }

    TPreviewTargets Targets() {
        TPreviewTargets t;
        t.Box = Box;
        t.Pictures = {Tem, Font, Image};
        t.Overlay = Overlay;
        return t;
    }

    // The file name carries the size, so pictures of different sizes get separate files in the
    // temporary folder. The save result is not checked here.
    QString MakeImage(int w, int h) {
        const QString name = Dir.filePath(QStringLiteral("src_%1x%2.png").arg(w).arg(h));
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        img.save(name);
        return name;
    }
};

TEST_F(PreviewPresenterTest, LargeImageIsFittedIntoTheBoxAndShownOnAllThreePages) {
    Ctx.CurrentList.AddFile(MakeImage(1000, 1000), Dir.path() + '/');
    Ctx.CurrentList.SetIndex(0);
    TPreviewPresenter p(Ctx, Targets(), &Window);
    p.ReFreshGpImage();
    // A 1000×1000 square fitted into a box that is taller than wide is limited by the width, so
    // both sides become kPreviewBox.width().
    const QSize fitted(kPreviewBox.width(), kPreviewBox.width()); // the box is taller than wide
    EXPECT_EQ(p.Canvas().size(), fitted);
    for (QLabel* l : {Tem, Font, Image})
        EXPECT_EQ(l->pixmap().size(), fitted) << l->objectName().toStdString();
    EXPECT_TRUE(Ui.Messages.empty());
}

// A 200×100 picture that already fits keeps its own size, so the preview only ever shrinks.
TEST_F(PreviewPresenterTest, SmallImageIsNotEnlarged) {
    Ctx.CurrentList.AddFile(MakeImage(200, 100), Dir.path() + '/');
    Ctx.CurrentList.SetIndex(0);
    TPreviewPresenter p(Ctx, Targets(), &Window);
    p.ReFreshGpImage();
    EXPECT_EQ(Tem->pixmap().size(), QSize(200, 100));
}

// Three guards are checked in turn: an empty list, IsIniFont set, and MIsInitRdy cleared. Nothing
// was ever drawn, so each must leave the template pixmap null.
TEST_F(PreviewPresenterTest, GuardsKeepThePicturesAsTheyAre) {
    TPreviewPresenter p(Ctx, Targets(), &Window);
    p.ReFreshGpImage(); // empty list
    EXPECT_TRUE(Tem->pixmap().isNull());
    Ctx.CurrentList.AddFile(MakeImage(50, 50), Dir.path() + '/');
    Ctx.CurrentList.SetIndex(0);
    Ctx.IsIniFont = true; // a record is being loaded into the controls
    p.ReFreshGpImage();
    EXPECT_TRUE(Tem->pixmap().isNull());
    Ctx.IsIniFont = false;
    Ctx.MIsInitRdy = false;
    p.ReFreshGpImage();
    EXPECT_TRUE(Tem->pixmap().isNull());
}

// The bytes start with the JPEG start marker followed by text. ShowImage is called directly with
// this file, bypassing the list, and must give exactly one error box that names the file.
TEST_F(PreviewPresenterTest, UnreadableImageGivesAnErrorBoxAndNoCrash) {
    const QString broken = Dir.filePath(QStringLiteral("broken.jpg"));
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xFF\xD8 not really a jpeg");
    f.close();
    TPreviewPresenter p(Ctx, Targets(), &Window);
    p.ShowImage(broken);
    ASSERT_EQ(Ui.Messages.size(), 1u);
    EXPECT_EQ(Ui.Messages[0].icon, TMsgIcon::Error);
    EXPECT_TRUE(Ui.Messages[0].text.contains(QStringLiteral("broken.jpg"))) << Ui.LastText().toStdString();
}

// A picture too thin for the preview box says that the box shrank it, not the output size
// limit, which is off here.
TEST_F(PreviewPresenterTest, APictureTheBoxShrinksToNothingNamesTheBox) {
    // Scaled to the box width, a 1001×1 picture gets a height of 0, so the message must name the
    // box's size. UDRatio is asserted off so that the output size limit cannot be the cause.
    const QString thin = MakeImage(1001, 1);
    ASSERT_FALSE(Ctx.Options.UDRatio);
    TPreviewPresenter p(Ctx, Targets(), &Window);
    p.ShowImage(thin);
    ASSERT_EQ(Ui.Messages.size(), 1u);
    EXPECT_EQ(Ui.Messages[0].text,
              QStringLiteral("图片“%1”（1001×1）按预览框（%2×%3）缩小后为 %2×0 像素，边长为 0，无法处理。")
                  .arg(thin)
                  .arg(kPreviewBox.width())
                  .arg(kPreviewBox.height()));
}

// The overlay is made on the template label before Targets() is called. After the second refresh
// it reports the picture's own size, 300×200, and with no shape the queried point is the picture's
// far corner.
TEST_F(PreviewPresenterTest, ANewPictureClearsTheBorderShapes) {
    Ctx.CurrentList.AddFile(MakeImage(300, 200), Dir.path() + '/');
    Ctx.CurrentList.SetIndex(0);
    Overlay = new TBorderOverlay(Tem);
    TPreviewPresenter p(Ctx, Targets(), &Window);
    p.ReFreshGpImage();
    Overlay->StartRectangle();
    int changes = 0;
    // The counter is connected after the rectangle is started and after the first refresh, so only
    // the change caused by the second refresh is counted.
    QObject::connect(Overlay, &TBorderOverlay::ShapesChanged, [&] { ++changes; });
    p.ReFreshGpImage();
    EXPECT_EQ(changes, 1) << "the started rectangle is dropped, and says so once";
    EXPECT_EQ(Overlay->PictureSize(), QSize(300, 200));
    EXPECT_EQ(Overlay->GetPointDatas(2), QPoint(300, 200)) << "no shape: the picture's own corners";
}

} // namespace
