// The border shape editor on plain points: creating, moving against the edges, the eight
// handles, turning a rectangle inside out, and what it hands over to be drawn.
#include "render/DrawPoint.h"

#include <array>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

// Readable failures: gtest finds this next to QPoint.
inline void PrintTo(const QPoint& p, std::ostream* os) {
    *os << "(" << p.x() << ", " << p.y() << ")";
}

namespace {

using TCorners = std::array<QPoint, 4>;

// Remembers what the editor asks to be drawn.
struct TRecordingCanvas : TShapeCanvas {
    std::vector<QRect> Frames, Handles;
    void DrawFrame(const QRect& box, int) override { Frames.push_back(box); }
    void DrawHandle(const QRect& box) override { Handles.push_back(box); }
};

constexpr Qt::KeyboardModifiers kNoMods = Qt::NoModifier;

class ShapeEditor : public ::testing::Test {
  protected:
    TImageEhManage Manage;
    TMouseOper Oper{Manage};

    void SetUp() override { Manage.SetImageSize(QSize(100, 80)); }

    void Press(QPoint p) { Oper.MouseDown(Qt::LeftButton, kNoMods, p); }
    void Hover(QPoint p) { Oper.MouseMove(Qt::NoButton, kNoMods, p); }
    void DragTo(QPoint p) { Oper.MouseMove(Qt::LeftButton, kNoMods, p); }
    void Release(QPoint p) { Oper.MouseUp(Qt::LeftButton, kNoMods, p); }

    void Drag(QPoint from, QPoint to) {
        Hover(from);
        Press(from);
        DragTo(to);
        Release(to);
    }

    // "矩形选框" and one drag on the picture.
    void DrawRectangle(QPoint from, QPoint to) {
        Oper.CreateImage(itRectangle);
        Drag(from, to);
    }

    TCorners Corners() const {
        return {Oper.GetPointDatas(0), Oper.GetPointDatas(1), Oper.GetPointDatas(2), Oper.GetPointDatas(3)};
    }

    TRecordingCanvas Drawn() const {
        TRecordingCanvas c;
        Manage.Draw(c);
        return c;
    }
};

TEST_F(ShapeEditor, PressBeforeStartingARectangleDoesNothing) {
    EXPECT_FALSE(Oper.MouseDown(Qt::LeftButton, kNoMods, QPoint(10, 10)));
    EXPECT_FALSE(Oper.MouseMove(Qt::LeftButton, kNoMods, QPoint(50, 40)));
    EXPECT_FALSE(Oper.MouseUp(Qt::LeftButton, kNoMods, QPoint(50, 40)));
    EXPECT_EQ(Oper.OprTp(), otNone);
    EXPECT_EQ(Oper.CurImage(), nullptr);
    EXPECT_EQ(Manage.Count(), 0);
    EXPECT_EQ(Oper.Cursor(), scArrow);
    EXPECT_EQ(Corners(), (TCorners{QPoint(0, 0), QPoint(100, 0), QPoint(100, 80), QPoint(0, 80)}));
    EXPECT_TRUE(Drawn().Frames.empty());
}

TEST_F(ShapeEditor, PointDatasFallBackToThePictureCorners) {
    const std::vector<std::pair<int, QPoint>> defaults = {{-1, {0, 0}},   {0, {0, 0}},  {1, {100, 0}},
                                                          {2, {100, 80}}, {3, {0, 80}}, {4, {0, 0}}};
    for (const auto& [i, p] : defaults)
        EXPECT_EQ(Oper.GetPointDatas(i), p) << "index " << i;

    // A rectangle that was started but not yet drawn has its points at the origin; indexes
    // beyond its points still fall back.
    Oper.CreateImage(itRectangle);
    EXPECT_EQ(Oper.OprTp(), otCreateImg);
    EXPECT_EQ(Corners(), (TCorners{}));
    EXPECT_EQ(Oper.GetPointDatas(4), QPoint(0, 0));
    EXPECT_EQ(Oper.GetPointDatas(-1), QPoint(0, 0));
}

TEST_F(ShapeEditor, CreateSpansFromPressToPointerAndShowsHandlesOnRelease) {
    Oper.CreateImage(itRectangle);
    Press(QPoint(20, 10));
    EXPECT_EQ(Oper.OprTp(), otCreateImg);
    EXPECT_TRUE(Oper.MouseMove(Qt::LeftButton, kNoMods, QPoint(60, 50)));
    EXPECT_EQ(Corners(), (TCorners{QPoint(20, 10), QPoint(60, 10), QPoint(60, 50), QPoint(20, 50)}));
    EXPECT_EQ(Oper.Cursor(), scCross);
    // While it is drawn the outline shows but not the handles.
    TRecordingCanvas during = Drawn();
    EXPECT_EQ(during.Frames, (std::vector<QRect>{QRect(20, 10, 40, 40)}));
    EXPECT_TRUE(during.Handles.empty());

    EXPECT_TRUE(Oper.MouseUp(Qt::LeftButton, kNoMods, QPoint(60, 50)));
    EXPECT_EQ(Oper.OprTp(), otNone);
    TRecordingCanvas after = Drawn();
    EXPECT_EQ(after.Frames.size(), 1u);
    // Corners, then the middles of the top, left, right and bottom edges.
    const std::vector<QPoint> centres = {{20, 10}, {60, 10}, {60, 50}, {20, 50},
                                         {40, 10}, {20, 30}, {60, 30}, {40, 50}};
    ASSERT_EQ(after.Handles.size(), centres.size());
    for (size_t i = 0; i < centres.size(); ++i)
        EXPECT_EQ(after.Handles[i], QRect(centres[i] - QPoint(5, 5), QSize(10, 10))) << "handle " << i;
}

TEST_F(ShapeEditor, CreateKeepsThePointerInsideThePicture) {
    // Drawn up and to the right, beyond the picture: point 0 stays where the press was.
    DrawRectangle(QPoint(30, 60), QPoint(250, -40));
    EXPECT_EQ(Corners(), (TCorners{QPoint(30, 60), QPoint(100, 60), QPoint(100, 0), QPoint(30, 0)}));
    EXPECT_EQ(Drawn().Frames, (std::vector<QRect>{QRect(30, 0, 70, 60)}));
}

TEST_F(ShapeEditor, MoveStopsFlushAtTheEdgesWithoutChangingSize) {
    DrawRectangle(QPoint(20, 10), QPoint(60, 50));
    Hover(QPoint(40, 30));
    EXPECT_EQ(Oper.Cursor(), scMove);
    Press(QPoint(40, 30));
    EXPECT_EQ(Oper.OprTp(), otMoveImg);

    DragTo(QPoint(240, 35)); // far to the right, a little down
    EXPECT_EQ(Corners(), (TCorners{QPoint(60, 15), QPoint(100, 15), QPoint(100, 55), QPoint(60, 55)}));
    DragTo(QPoint(-400, -400)); // far up and to the left
    EXPECT_EQ(Corners(), (TCorners{QPoint(0, 0), QPoint(40, 0), QPoint(40, 40), QPoint(0, 40)}));
    DragTo(QPoint(-390, 0)); // back by (10, 400): the bottom edge stops at the picture's
    EXPECT_EQ(Corners(), (TCorners{QPoint(10, 40), QPoint(50, 40), QPoint(50, 80), QPoint(10, 80)}));
    Release(QPoint(-390, 0));
    EXPECT_EQ(Oper.OprTp(), otNone);
    EXPECT_EQ(Drawn().Handles.size(), 8u); // the handles travel along
    EXPECT_EQ(Drawn().Handles[7], QRect(25, 75, 10, 10));
}

TEST_F(ShapeEditor, PressOutsideTheRectangleStartsItAnew) {
    DrawRectangle(QPoint(20, 10), QPoint(60, 50));
    Press(QPoint(90, 70));
    EXPECT_EQ(Oper.OprTp(), otCreateImg);
    EXPECT_EQ(Corners(), (TCorners{QPoint(90, 70), QPoint(90, 70), QPoint(90, 70), QPoint(90, 70)}));
    EXPECT_TRUE(Drawn().Frames.empty());
    EXPECT_TRUE(Drawn().Handles.empty());
    DragTo(QPoint(70, 60));
    Release(QPoint(70, 60));
    EXPECT_EQ(Corners(), (TCorners{QPoint(90, 70), QPoint(70, 70), QPoint(70, 60), QPoint(90, 60)}));
    EXPECT_EQ(Manage.Count(), 1);
}

TEST_F(ShapeEditor, ASecondRectangleTakesOverAndTheFirstLeavesTheScreen) {
    DrawRectangle(QPoint(20, 10), QPoint(60, 50));
    TImageEh* first = Oper.CurImage();
    // Before the new one is drawn the first is still shown; its points no longer count.
    Oper.CreateImage(itRectangle);
    EXPECT_EQ(Drawn().Frames.size(), 1u);
    EXPECT_EQ(Oper.GetPointDatas(2), QPoint(0, 0));
    // A press inside the first starts the second: nothing is moved.
    Drag(QPoint(30, 20), QPoint(50, 40));
    EXPECT_EQ(first->Point(0), QPoint(20, 10));
    EXPECT_FALSE(first->FDrawn);
    EXPECT_EQ(Manage.Count(), 2);
    EXPECT_EQ(Corners(), (TCorners{QPoint(30, 20), QPoint(50, 20), QPoint(50, 40), QPoint(30, 40)}));
    EXPECT_EQ(Drawn().Frames, (std::vector<QRect>{QRect(30, 20, 20, 20)}));
}

TEST_F(ShapeEditor, FreshRectanglePressedNearTheOriginIsCreatedNotResized) {
    // All points of a fresh rectangle sit at (0, 0): its hidden handles must not catch a
    // drag that begins in the picture's corner.
    Oper.CreateImage(itRectangle);
    Hover(QPoint(2, 3));
    EXPECT_EQ(Oper.Cursor(), scCross);
    Press(QPoint(2, 3));
    EXPECT_EQ(Oper.OprTp(), otCreateImg);
    DragTo(QPoint(50, 40));
    Release(QPoint(50, 40));
    EXPECT_EQ(Corners(), (TCorners{QPoint(2, 3), QPoint(50, 3), QPoint(50, 40), QPoint(2, 40)}));
}

TEST_F(ShapeEditor, OnlyTheLeftButtonWorks) {
    DrawRectangle(QPoint(20, 10), QPoint(60, 50));
    EXPECT_FALSE(Oper.MouseDown(Qt::RightButton, kNoMods, QPoint(40, 30)));
    EXPECT_EQ(Oper.OprTp(), otNone);
    EXPECT_FALSE(Oper.MouseMove(Qt::RightButton | Qt::LeftButton, kNoMods, QPoint(70, 60)));
    EXPECT_EQ(Oper.GetPointDatas(0), QPoint(20, 10));
}

TEST_F(ShapeEditor, ClearImagesDropsEveryShape) {
    DrawRectangle(QPoint(20, 10), QPoint(60, 50));
    Oper.CreateImage(itRectangle);
    EXPECT_TRUE(Oper.ClearImages());
    EXPECT_EQ(Manage.Count(), 0);
    EXPECT_EQ(Oper.CurImage(), nullptr);
    EXPECT_EQ(Oper.GetPointDatas(2), QPoint(100, 80));
    EXPECT_FALSE(Oper.ClearImages());
    Drag(QPoint(10, 10), QPoint(30, 30));
    EXPECT_EQ(Manage.Count(), 0);
    EXPECT_TRUE(Drawn().Frames.empty());
}

TEST_F(ShapeEditor, HandleAndEdgeLookup) {
    DrawRectangle(QPoint(20, 10), QPoint(60, 50));
    const TImageEh& r = *Oper.CurImage();
    struct Case {
        QPoint p;
        int want;
    };
    const Case cases[] = {
        {{15, 5}, 0},  // handle boxes start 5 before the centre
        {{24, 14}, 0}, // and end just before 5 after it
        {{25, 10}, 4}, // past handle 0's box: on the top edge
        {{30, 10}, 4},  {{20, 40}, 5},  {{60, 40}, 6}, {{30, 50}, 7}, {{44, 54}, 7}, // handle 7's own box
        {{30, 11}, -1},                                                              // inside, off the edges
        {{30, 9}, -1},  {{70, 70}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.GetSmlRectIndx(c.p), c.want) << "at " << c.p.x() << "," << c.p.y();
}

struct HandleCase {
    const char* name;
    QPoint grab;
    QPoint delta;
    TShapeCursor cursor;
    TCorners want;
};

class HandleDrag : public ShapeEditor, public ::testing::WithParamInterface<HandleCase> {};

// From the rectangle (20, 10)-(60, 50) on a 100 by 80 picture.
const HandleCase kHandleCases[] = {
    {"Corner0", {20, 10}, {7, 5}, scSizeNWSE, {{{27, 15}, {60, 15}, {60, 50}, {27, 50}}}},
    {"Corner1", {60, 10}, {7, 5}, scSizeNESW, {{{20, 15}, {67, 15}, {67, 50}, {20, 50}}}},
    {"Corner2", {60, 50}, {7, 5}, scSizeNWSE, {{{20, 10}, {67, 10}, {67, 55}, {20, 55}}}},
    {"Corner3", {20, 50}, {7, 5}, scSizeNESW, {{{27, 10}, {60, 10}, {60, 55}, {27, 55}}}},
    {"TopEdge", {40, 10}, {7, 5}, scSizeNS, {{{20, 15}, {60, 15}, {60, 50}, {20, 50}}}},
    {"LeftEdge", {20, 30}, {7, 5}, scSizeWE, {{{27, 10}, {60, 10}, {60, 50}, {27, 50}}}},
    {"RightEdge", {60, 30}, {7, 5}, scSizeWE, {{{20, 10}, {67, 10}, {67, 50}, {20, 50}}}},
    {"BottomEdge", {40, 50}, {7, 5}, scSizeNS, {{{20, 10}, {60, 10}, {60, 55}, {20, 55}}}},
    {"OnTheTopLineBetweenHandles", {30, 10}, {-3, -4}, scSizeNS, {{{20, 6}, {60, 6}, {60, 50}, {20, 50}}}},
    {"Corner2PastThePicture", {60, 50}, {90, 90}, scSizeNWSE, {{{20, 10}, {100, 10}, {100, 80}, {20, 80}}}},
    {"Corner0PastThePicture", {20, 10}, {-90, -90}, scSizeNWSE, {{{0, 0}, {60, 0}, {60, 50}, {0, 50}}}},
};

TEST_P(HandleDrag, MovesThePointsOfItsTable) {
    const HandleCase& c = GetParam();
    DrawRectangle(QPoint(20, 10), QPoint(60, 50));
    Hover(c.grab);
    EXPECT_EQ(Oper.Cursor(), c.cursor);
    Press(c.grab);
    EXPECT_EQ(Oper.OprTp(), otChgeImgSize);
    DragTo(c.grab + c.delta);
    EXPECT_EQ(Oper.Cursor(), c.cursor);
    Release(c.grab + c.delta);
    EXPECT_EQ(Corners(), c.want);
}

INSTANTIATE_TEST_SUITE_P(Handles, HandleDrag, ::testing::ValuesIn(kHandleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShapeEditor, DraggingCorner0PastCorner2TurnsTheRectangleInsideOut) {
    DrawRectangle(QPoint(20, 10), QPoint(60, 50));
    Hover(QPoint(20, 10));
    Press(QPoint(20, 10));
    // In small steps, so the pointer crosses the handles of corner 2 and the edges: the
    // grabbed corner stays the one dragged.
    for (int k = 1; k <= 12; ++k)
        DragTo(QPoint(20 + 5 * k, 10 + 5 * k));
    Release(QPoint(80, 70));
    EXPECT_EQ(Oper.CurSmlRectIndx(), 0);
    EXPECT_EQ(Corners(), (TCorners{QPoint(80, 70), QPoint(60, 70), QPoint(60, 50), QPoint(80, 50)}));
    // Drawn with its corners put in order, and still moved from inside.
    EXPECT_EQ(Drawn().Frames, (std::vector<QRect>{QRect(60, 50, 20, 20)}));
    Hover(QPoint(70, 60));
    EXPECT_EQ(Oper.Cursor(), scMove);
    Press(QPoint(70, 60));
    EXPECT_EQ(Oper.OprTp(), otMoveImg);
    DragTo(QPoint(60, 60));
    Release(QPoint(60, 60));
    EXPECT_EQ(Oper.GetPointDatas(0), QPoint(70, 70));
    EXPECT_EQ(Oper.GetPointDatas(2), QPoint(50, 50));
}

TEST_F(ShapeEditor, PointsOutOfRangeAreIgnored) {
    TRectangle r(Manage);
    r.SetPoint(1, QPoint(7, 8));
    r.SetPoint(4, QPoint(9, 9));
    r.SetPoint(-1, QPoint(9, 9));
    QPoint p(3, 4);
    EXPECT_FALSE(r.GetPoint(4, p));
    EXPECT_EQ(p, QPoint(3, 4));
    EXPECT_TRUE(r.GetPoint(1, p));
    EXPECT_EQ(p, QPoint(7, 8));
    EXPECT_EQ(r.SmallRects().SmallRect(1)->FPoint, QPoint(7, 8));
    EXPECT_EQ(r.SmallRects().Count(), 8);
    EXPECT_EQ(r.SmallRects().SmallRect(8), nullptr);
}

} // namespace
