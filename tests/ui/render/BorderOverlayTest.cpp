// The border overlay over a real picture label, driven with mouse events: it sits exactly on
// the picture, draws visibly over it, leaves the picture alone, and clears on a new picture.
#include "render/ui/BorderOverlay.h"

#include <QLabel>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QColor kGrey(128, 128, 128);

QPixmap GreyPicture(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(kGrey);
    return QPixmap::fromImage(img);
}

QColor Shown(QLabel* label, QPoint p) {
    return label->grab().toImage().pixelColor(p);
}

TEST(BorderOverlay, DrawsMovesAndClearsTheRectangleOverAnUntouchedPicture) {
    QWidget window;
    window.resize(420, 320);
    auto* label = new QLabel(&window);
    label->setObjectName(QStringLiteral("imgTem"));
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(10, 10, 300, 200);
    label->setPixmap(GreyPicture(200, 100));
    auto* overlay = new TBorderOverlay(label);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy changed(overlay, &TBorderOverlay::ShapesChanged);

    // Centred in the label, the picture starts at (50, 50): the overlay lies exactly on it.
    EXPECT_EQ(overlay->geometry(), QRect(50, 50, 200, 100));
    EXPECT_EQ(overlay->PictureSize(), QSize(200, 100));

    // A press before "矩形选框" does nothing.
    QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(30, 30));
    QTest::mouseMove(overlay, QPoint(90, 60));
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(90, 60));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(overlay->GetPointDatas(2), QPoint(200, 100));

    overlay->StartRectangle();
    QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(overlay->cursor().shape(), Qt::CrossCursor);
    QTest::mouseMove(overlay, QPoint(120, 80));
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(120, 80));
    EXPECT_EQ(overlay->GetPointDatas(0), QPoint(20, 10));
    EXPECT_EQ(overlay->GetPointDatas(2), QPoint(120, 80));
    EXPECT_GE(changed.count(), 2);
    EXPECT_EQ(overlay->cursor().shape(), Qt::SizeFDiagCursor); // the release is on corner 2

    // The outline shows on the top edge between two handles; the inside and the picture
    // itself stay grey.
    const QPoint topEdge(50 + 95, 50 + 10), inside(50 + 60, 50 + 40);
    EXPECT_NE(Shown(label, topEdge), kGrey);
    EXPECT_EQ(Shown(label, inside), kGrey);
    EXPECT_EQ(label->pixmap().toImage().pixelColor(95, 10), kGrey);

    // Dragged from inside far to the right: stops flush with the picture's right edge.
    QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(70, 40));
    EXPECT_EQ(overlay->cursor().shape(), Qt::SizeAllCursor);
    QTest::mouseMove(overlay, QPoint(330, 45));
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(330, 45));
    EXPECT_EQ(overlay->GetPointDatas(0), QPoint(100, 15));
    EXPECT_EQ(overlay->GetPointDatas(2), QPoint(200, 85));

    // "清除选框": back to the picture's corners, and nothing is drawn any more.
    const int before = changed.count();
    overlay->ClearShapes();
    EXPECT_EQ(changed.count(), before + 1);
    EXPECT_EQ(overlay->GetPointDatas(0), QPoint(0, 0));
    EXPECT_EQ(overlay->GetPointDatas(2), QPoint(200, 100));
    EXPECT_EQ(Shown(label, QPoint(50 + 150, 50 + 15)), kGrey);

    // A preview refresh with a smaller picture: the overlay follows it and starts empty.
    overlay->StartRectangle();
    QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(20, 10));
    QTest::mouseMove(overlay, QPoint(60, 40));
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(60, 40));
    label->setPixmap(GreyPicture(100, 50));
    overlay->RefreshPicture();
    EXPECT_EQ(overlay->geometry(), QRect(100, 75, 100, 50));
    EXPECT_EQ(overlay->GetPointDatas(2), QPoint(100, 50));
    EXPECT_EQ(overlay->MouseOper().CurImage(), nullptr);
}

} // namespace
