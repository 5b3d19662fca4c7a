// The border page's commands over the preview picture: 矩形选框, 清除选框, 添加边框, 重画边框.
#include "EditorFixture.h"

#include "render/ui/BorderOverlay.h"

#include <QPixmap>
#include <QTest>

TEST_F(EditorFixture, BorderRectangleIsTakenFromTheDrawnShapeAndStoredWithTheTemplate) {
    MakeTemplate();
    const qint32 id = CurrentId(vkTemplet);
    W->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(W));
    W->PageControl->setCurrentIndex(2);
    Find<QCheckBox>("chkborder")->click();

    // Without an image there is no picture to take the rectangle on.
    Click("btnAddBorder");
    EXPECT_TRUE(Stored("templet", id, "PD3X").isNull());

    // A preview of 300 x 200, shown the way a preview refresh shows it.
    Ctx().CurrentList.AddFile(Home.file("a.jpg"), Home.dir());
    auto* label = Find<QLabel>("imgTem");
    auto* overlay = label->findChild<TBorderOverlay*>();
    ASSERT_NE(overlay, nullptr);
    QPixmap picture(300, 200);
    picture.fill(Qt::gray);
    label->setPixmap(picture);
    overlay->RefreshPicture();

    // A drag before "矩形选框" draws nothing: the whole picture is taken.
    QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(30, 20));
    QTest::mouseMove(overlay, QPoint(200, 100));
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(200, 100));
    Redraws = 0;
    Click("btnAddBorder");
    EXPECT_EQ(Stored("templet", id, "PD2X").toDouble(), 300.0);
    EXPECT_EQ(Stored("templet", id, "PD3Y").toDouble(), 200.0);
    EXPECT_EQ(Redraws, 1);

    // Drawn from its bottom-right corner: the two corners are stored as drawn.
    Click("btnSelBorder");
    QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(270, 180));
    QTest::mouseMove(overlay, QPoint(30, 20));
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(30, 20));
    Click("btnAddBorder");
    const double stored[6] = {
        Stored("templet", id, "PD1X").toDouble(), Stored("templet", id, "PD1Y").toDouble(),
        Stored("templet", id, "PD2X").toDouble(), Stored("templet", id, "PD2Y").toDouble(),
        Stored("templet", id, "PD3X").toDouble(), Stored("templet", id, "PD3Y").toDouble()};
    EXPECT_EQ((std::vector<double>(stored, stored + 6)), (std::vector<double>{270, 180, 30, 20, 300, 200}));
    const std::array<QPointF, 3> taken{QPointF(270, 180), QPointF(30, 20), QPointF(300, 200)};
    EXPECT_EQ(St().FPointDatas, taken);

    Click("BtnClrBorder");
    EXPECT_EQ(overlay->GetPointDatas(0), QPoint(0, 0));

    // "重画边框" forgets the rectangle in memory only; loading the template brings it back.
    Click("btnRepaintBorder");
    const std::array<QPointF, 3> whole{QPointF(0, 0), QPointF(300, 200), QPointF(300, 200)};
    EXPECT_EQ(St().FPointDatas, whole);
    EXPECT_EQ(Stored("templet", id, "PD1X").toDouble(), 270.0);
    MakeTemplate();
    EXPECT_EQ(St().FPointDatas, (std::array<QPointF, 3>{}));
    SelectRow("grdtvTem", 0);
    EXPECT_EQ(St().FPointDatas, taken);

    // Switching the border on starts again from the whole picture.
    Find<QCheckBox>("chkborder")->click();
    Find<QCheckBox>("chkborder")->click();
    EXPECT_EQ(St().FPointDatas, whole);
}
