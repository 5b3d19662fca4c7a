#pragma once
// The small shape editor behind the border rectangle: shapes with grab handles on the
// template preview picture, created, moved and resized with the left mouse button. Works in
// the picture's pixel coordinates, in integers, on plain points; it never sees a mouse event
// and never draws on the picture (TShapeCanvas receives what is to be shown).
#include "render/ShapeCanvas.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>
#include <memory>
#include <vector>

// The border is the only shape the editor makes.
enum TImageEhType { itRectangle };
enum TOprTp { otNone, otCreateImg, otMoveImg, otChgeImgSize };

// The pointer shapes the editor asks for; the widget maps them to its toolkit's cursors.
enum TShapeCursor {
    scArrow,    // no shape to work on
    scCross,    // outside the current rectangle: a press starts it anew
    scMove,     // inside it: a press moves it
    scSizeNWSE, // handles 0 and 2
    scSizeNESW, // handles 1 and 3
    scSizeNS,   // handles 4 and 7
    scSizeWE    // handles 5 and 6
};

// One grab handle: a 10 by 10 box around its centre, right and bottom edges exclusive.
class TSmallRect {
  public:
    static constexpr int Fix = 5; // half the box size
    QPoint FPoint;
    bool FVisible = true;

    QRect Box() const { return QRect(FPoint.x() - Fix, FPoint.y() - Fix, 2 * Fix, 2 * Fix); }
    bool Contains(QPoint p) const { return Box().contains(p); }
};

// The handles of one shape.
class TSmallRectManage {
  public:
    int Count() const { return static_cast<int>(FRectList.size()); }
    // Handle i, or nullptr when i is out of range.
    TSmallRect* SmallRect(int i);
    const TSmallRect* SmallRect(int i) const;
    // Drops every handle and makes n fresh ones at the origin.
    void CreateSmallRects(int n);

  private:
    std::vector<TSmallRect> FRectList;
};

class TImageEhManage;

// A shape: n points in picture coordinates and 2n handles.
class TImageEh {
  public:
    TImageEh(TImageEhManage& manage, int pointCount);
    virtual ~TImageEh() = default;
    TImageEh(const TImageEh&) = delete;
    TImageEh& operator=(const TImageEh&) = delete;

    virtual TImageEhType Kind() const = 0;

    // Hands the shape's outline to the canvas; the base draws nothing.
    virtual void Draw(TShapeCanvas& canvas) const;
    // Drags handle `handle` by (dx, dy); the base leaves the shape alone.
    virtual void ChangeImageSize(int handle, int dx, int dy);
    // Places the handles that do not sit on a point (those from n on).
    virtual void SetPointSmallDatas() {}

    int PointCount() const { return static_cast<int>(FPointDatas.size()); }
    // Stores point i and moves handle i there; a bad index is ignored.
    void SetPoint(int i, QPoint p);
    // Reads point i into p; a bad index leaves p as it was and gives false.
    bool GetPoint(int i, QPoint& p) const;
    QPoint Point(int i) const; // (0, 0) for a bad index
    const std::vector<QPoint>& Points() const { return FPointDatas; }
    // Moves every point by (dx, dy) as it stands (no limits).
    void MoveBy(int dx, int dy);

    // The first handle whose box holds the point; else, for a four-cornered shape, the edge
    // the point lies on exactly (7 bottom, 6 right, 5 left, 4 top); else -1.
    int GetSmlRectIndx(QPoint p) const;

    // The box from point 0 to point 2, corners in either order, right and bottom exclusive.
    QRect CornerBox() const;

    TSmallRectManage& SmallRects() { return FSmlRectManage; }
    const TSmallRectManage& SmallRects() const { return FSmlRectManage; }
    void DrawHandles(TShapeCanvas& canvas) const;

    int FWidth = 0;        // pen width; 0 draws one pixel
    bool FVisible = false; // handles shown
    bool FDrawn = false;   // outline shown

  protected:
    QSize ImageSize() const;
    int ClampX(int x) const;
    int ClampY(int y) const;

    TImageEhManage& FImageManage;
    TSmallRectManage FSmlRectManage;
    std::vector<QPoint> FPointDatas;
};

// Four points: 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left (as first drawn).
// Handles 0..3 sit on the corners, 4 on the top edge, 5 left, 6 right, 7 bottom.
class TRectangle : public TImageEh {
  public:
    explicit TRectangle(TImageEhManage& manage) : TImageEh(manage, 4) {}
    TImageEhType Kind() const override { return itRectangle; }
    void Draw(TShapeCanvas& canvas) const override;
    void ChangeImageSize(int handle, int dx, int dy) override;
    void SetPointSmallDatas() override;
};

// Owns the shapes drawn on one picture and knows the picture's size.
class TImageEhManage {
  public:
    TImageEhManage() = default;
    TImageEhManage(const TImageEhManage&) = delete;
    TImageEhManage& operator=(const TImageEhManage&) = delete;

    QSize ImageSize() const { return FImage; }
    void SetImageSize(QSize size) { FImage = size.expandedTo(QSize(0, 0)); }

    TImageEh* Add(std::unique_ptr<TImageEh> shape);
    int Count() const { return static_cast<int>(FImages.size()); }
    TImageEh* Image(int i) const;
    void Clear() { FImages.clear(); }
    // Takes every shape and its handles off the screen (the shapes stay).
    void EraseAll();
    // Every shown shape, then the handles of those whose handles are shown.
    void Draw(TShapeCanvas& canvas) const;

  private:
    QSize FImage;
    std::vector<std::unique_ptr<TImageEh>> FImages;
};

// Takes the picture's button presses, moves and releases over. Every input operation
// returns whether what is shown or the current shape's points changed.
class TMouseOper {
  public:
    explicit TMouseOper(TImageEhManage& manage) : FImageManage(manage) {}

    // Adds a shape of that kind that becomes current and waits to be drawn. Earlier shapes
    // stay.
    TImageEh* CreateImage(TImageEhType type);
    // Drops every shape; afterwards presses do nothing until CreateImage.
    bool ClearImages();
    // Point i of the current shape; with none, or i out of range, the picture's corners:
    // (0, 0), (W, 0), (W, H), (0, H) for 0..3 and (0, 0) beyond.
    QPoint GetPointDatas(int i) const;

    bool MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint p);
    bool MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint p);
    bool MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint p);

    TShapeCursor Cursor() const { return FCursor; }
    TOprTp OprTp() const { return FOprTp; }
    TImageEh* CurImage() const { return FCurImage; }
    int CurSmlRectIndx() const { return FCurSmlRectIndx; }
    TImageEhManage& ImageManage() const { return FImageManage; }

  private:
    // Hit tests count only once the current shape has been drawn and shows its handles;
    // a fresh shape's points all sit at the origin and must not catch the first press.
    int HandleAt(QPoint p) const;
    bool InsideBox(QPoint p) const;
    TShapeCursor CursorAt(QPoint p) const;
    QPoint ClampToImage(QPoint p) const;

    TImageEhManage& FImageManage;
    QPoint FOldPoint;
    bool FLeftDown = false; // a left press of ours is in progress
    TOprTp FOprTp = otNone;
    TImageEh* FCurImage = nullptr;
    int FCurSmlRectIndx = -1;
    TShapeCursor FCursor = scArrow;
};
