/*
 * Implements a mouse-driven shape editor over a picture. TImageEhManage owns the shapes. Each
 * TImageEh keeps its points and twice as many handles: the first follow the points, the rest are
 * placed by SetPointSmallDatas. TMouseOper turns presses, moves and releases into creating, moving
 * or resizing the current shape. A press on a handle resizes the shape, a press inside its corner
 * box moves it, and a press anywhere else starts a new rectangle at the press. Mouse methods
 * return whether the shapes changed, and dragging keeps points within 0..width and 0..height of
 * the image size the manager reports.
 */
#include "render/DrawPoint.h"

#include <algorithm>
#include <cstdlib>

namespace {

// An inclusive range test that accepts its bounds in either order.
bool Between(int v, int a, int b) {
    return v >= std::min(a, b) && v <= std::max(a, b);
}

// Whether p lies exactly on the segment a-b; only horizontal and vertical segments count.
bool OnAxisSegment(QPoint a, QPoint b, QPoint p) {
    // A zero-length segment, where a equals b, matches p only at that point.
    if (a.y() == b.y() && p.y() == a.y() && Between(p.x(), a.x(), b.x())) return true;
    if (a.x() == b.x() && p.x() == a.x() && Between(p.y(), a.y(), b.y())) return true;
    return false;
}

// The handle spot on an edge: halfway down a vertical edge, else halfway along at a's height.
QPoint EdgeMiddle(QPoint a, QPoint b) {
    // Integer halving: a=(10,4), b=(10,21) gives (10,12).
    if (a.x() == b.x()) return QPoint(a.x(), (a.y() + b.y()) / 2);
    return QPoint((a.x() + b.x()) / 2, a.y());
}

// Handles 0 to 3 are the corners: 0 and 2 on one diagonal, 1 and 3 on the other. Handles 4 and 7
// are the edges dragged up and down, and 5 and 6 the edges dragged sideways. Any other index,
// including -1, gets the cross.
TShapeCursor HandleCursor(int handle) {
    switch (handle) {
    case 0:
    case 2:
        return scSizeNWSE;
    case 1:
    case 3:
        return scSizeNESW;
    case 4:
    case 7:
        return scSizeNS;
    case 5:
    case 6:
        return scSizeWE;
    default:
        return scCross;
    }
}

} // namespace

// ---- TSmallRectManage

TSmallRect* TSmallRectManage::SmallRect(int i) {
    return i >= 0 && i < Count() ? &FRectList[static_cast<size_t>(i)] : nullptr;
}

const TSmallRect* TSmallRectManage::SmallRect(int i) const {
    return i >= 0 && i < Count() ? &FRectList[static_cast<size_t>(i)] : nullptr;
}

void TSmallRectManage::CreateSmallRects(int n) {
    // A negative count makes an empty list; every handle starts value-initialised.
    FRectList.assign(static_cast<size_t>(std::max(n, 0)), {});
}

// ---- TImageEh

TImageEh::TImageEh(TImageEhManage& manage, int pointCount)
    : FImageManage(manage), FPointDatas(static_cast<size_t>(std::max(pointCount, 0))) {
    // For the four-point rectangle this makes 8 handles: 0 to 3 sit on the corners and 4 to 7 on
    // the edge middles.
    FSmlRectManage.CreateSmallRects(2 * PointCount());
}

void TImageEh::Draw(TShapeCanvas&) const {}

void TImageEh::ChangeImageSize(int, int, int) {}

// Out-of-range indices are ignored. Handle i follows point i, so corner handles move with their
// corners.
void TImageEh::SetPoint(int i, QPoint p) {
    if (i < 0 || i >= PointCount()) return;
    FPointDatas[static_cast<size_t>(i)] = p;
    if (TSmallRect* h = FSmlRectManage.SmallRect(i)) h->FPoint = p;
}

bool TImageEh::GetPoint(int i, QPoint& p) const {
    if (i < 0 || i >= PointCount()) return false;
    p = FPointDatas[static_cast<size_t>(i)];
    return true;
}

// An out-of-range index yields a default QPoint.
QPoint TImageEh::Point(int i) const {
    QPoint p;
    GetPoint(i, p);
    return p;
}

void TImageEh::MoveBy(int dx, int dy) {
    // Each point goes through SetPoint, so its handle follows; edge handles are placed only by a
    // later SetPointSmallDatas.
    for (int i = 0; i < PointCount(); ++i)
        SetPoint(i, Point(i) + QPoint(dx, dy));
}

int TImageEh::GetSmlRectIndx(QPoint p) const {
    // Visible handle boxes are tested first, in index order. For four-point shapes, a press
    // exactly on an axis-aligned edge between two corner handles then gives that edge's index,
    // even where no box covers the press.
    for (int i = 0; i < FSmlRectManage.Count(); ++i) {
        const TSmallRect* h = FSmlRectManage.SmallRect(i);
        if (h->FVisible && h->Contains(p)) return i;
    }
    if (PointCount() != 4 || FSmlRectManage.Count() < 4) return -1;
    auto corner = [this](int i) { return FSmlRectManage.SmallRect(i)->FPoint; };
    if (OnAxisSegment(corner(2), corner(3), p)) return 7;
    if (OnAxisSegment(corner(1), corner(2), p)) return 6;
    if (OnAxisSegment(corner(0), corner(3), p)) return 5;
    if (OnAxisSegment(corner(0), corner(1), p)) return 4;
    return -1;
}

QRect TImageEh::CornerBox() const {
    // The box is spanned by points 0 and 2 in either order; a shape with fewer than three points
    // has an empty box.
    if (PointCount() < 3) return {};
    const QPoint a = Point(0), b = Point(2);
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QSize(std::abs(b.x() - a.x()), std::abs(b.y() - a.y())));
}

void TImageEh::DrawHandles(TShapeCanvas& canvas) const {
    if (!FVisible) return;
    for (int i = 0; i < FSmlRectManage.Count(); ++i) {
        const TSmallRect* h = FSmlRectManage.SmallRect(i);
        if (h->FVisible) canvas.DrawHandle(h->Box());
    }
}

QSize TImageEh::ImageSize() const {
    return FImageManage.ImageSize();
}

int TImageEh::ClampX(int x) const {
    // The range runs 0..width inclusive, one past the last pixel column.
    return std::clamp(x, 0, ImageSize().width());
}

int TImageEh::ClampY(int y) const {
    return std::clamp(y, 0, ImageSize().height());
}

// ---- TRectangle

void TRectangle::Draw(TShapeCanvas& canvas) const {
    const QPoint a = Point(0), b = Point(2);
    canvas.DrawFrame(QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                           QSize(std::abs(b.x() - a.x()), std::abs(b.y() - a.y()))),
                     FWidth);
}

void TRectangle::ChangeImageSize(int handle, int dx, int dy) {
    // Each move reads the point afresh and clamps only the coordinate it changes.
    auto moveX = [&](int i) { SetPoint(i, QPoint(ClampX(Point(i).x() + dx), Point(i).y())); };
    auto moveY = [&](int i) { SetPoint(i, QPoint(Point(i).x(), ClampY(Point(i).y() + dy))); };
    // A corner drags its own point both ways and its two neighbours one way each, so the
    // shape stays a rectangle; an edge drags its two points across.
    switch (handle) {
    case 0:
        // Dragging corner 0 by (5,-3) moves point 0 both ways, point 1, which shares its y, by -3
        // and point 3, which shares its x, by 5, each clamped to the picture.
        moveX(0), moveY(0), moveY(1), moveX(3);
        break;
    case 1:
        moveX(1), moveY(1), moveY(0), moveX(2);
        break;
    case 2:
        moveX(2), moveY(2), moveY(3), moveX(1);
        break;
    case 3:
        moveX(3), moveY(3), moveY(2), moveX(0);
        break;
    case 4:
        moveY(0), moveY(1);
        break;
    case 5:
        moveX(0), moveX(3);
        break;
    case 6:
        moveX(1), moveX(2);
        break;
    case 7:
        moveY(2), moveY(3);
        break;
    default:
        break;
    }
}

void TRectangle::SetPointSmallDatas() {
    // Handles 4 to 7 sit at the middles of edges 0-1, 0-3, 1-2 and 2-3; corners (0,0) and (100,0)
    // put handle 4 at (50,0).
    const int edges[4][2] = {{0, 1}, {0, 3}, {1, 2}, {2, 3}};
    for (int k = 0; k < 4; ++k)
        if (TSmallRect* h = FSmlRectManage.SmallRect(4 + k))
            h->FPoint = EdgeMiddle(Point(edges[k][0]), Point(edges[k][1]));
}

// ---- TImageEhManage

TImageEh* TImageEhManage::Add(std::unique_ptr<TImageEh> shape) {
    // The manager takes ownership; the returned pointer stays valid while the manager holds the
    // shape.
    FImages.push_back(std::move(shape));
    return FImages.back().get();
}

TImageEh* TImageEhManage::Image(int i) const {
    return i >= 0 && i < Count() ? FImages[static_cast<size_t>(i)].get() : nullptr;
}

void TImageEhManage::EraseAll() {
    // Shapes stay in the list. Only their flags drop, so they leave the screen and the handle
    // tests.
    for (auto& s : FImages) {
        s->FDrawn = false;
        s->FVisible = false;
    }
}

void TImageEhManage::Draw(TShapeCanvas& canvas) const {
    // Only drawn shapes get an outline; handles depend on each shape's visible flag instead.
    for (const auto& s : FImages)
        if (s->FDrawn) s->Draw(canvas);
    // Handles go on top, so no outline ever hides one.
    for (const auto& s : FImages)
        s->DrawHandles(canvas);
}

// ---- TMouseOper

TImageEh* TMouseOper::CreateImage(TImageEhType type) {
    std::unique_ptr<TImageEh> shape;
    // Only itRectangle makes a shape. Any other type still sets the create operation but adds
    // nothing and returns null.
    if (type == itRectangle) shape = std::make_unique<TRectangle>(FImageManage);
    FOprTp = otCreateImg;
    if (!shape) return nullptr;
    shape->SetPointSmallDatas();
    FCurImage = FImageManage.Add(std::move(shape));
    FCurSmlRectIndx = -1;
    return FCurImage;
}

bool TMouseOper::ClearImages() {
    // The result says whether any shape was removed.
    const bool had = FImageManage.Count() > 0;
    FImageManage.Clear();
    FCurImage = nullptr;
    FCurSmlRectIndx = -1;
    FOprTp = otNone;
    FLeftDown = false;
    FCursor = scArrow;
    return had;
}

QPoint TMouseOper::GetPointDatas(int i) const {
    QPoint p;
    if (FCurImage && FCurImage->GetPoint(i, p)) return p;
    // With no current shape, or an index it lacks, the picture's own corners are returned: 1
    // top-right, 2 bottom-right, 3 bottom-left, any other index top-left.
    const QSize s = FImageManage.ImageSize();
    switch (i) {
    case 1:
        return QPoint(s.width(), 0);
    case 2:
        return QPoint(s.width(), s.height());
    case 3:
        return QPoint(0, s.height());
    default:
        return QPoint(0, 0);
    }
}

int TMouseOper::HandleAt(QPoint p) const {
    return FCurImage && FCurImage->FVisible ? FCurImage->GetSmlRectIndx(p) : -1;
}

bool TMouseOper::InsideBox(QPoint p) const {
    return FCurImage && FCurImage->FVisible && FCurImage->CornerBox().contains(p);
}

TShapeCursor TMouseOper::CursorAt(QPoint p) const {
    if (!FCurImage) return scArrow;
    const int h = HandleAt(p);
    if (h >= 0) return HandleCursor(h);
    return InsideBox(p) ? scMove : scCross;
}

QPoint TMouseOper::ClampToImage(QPoint p) const {
    const QSize s = FImageManage.ImageSize();
    return QPoint(std::clamp(p.x(), 0, s.width()), std::clamp(p.y(), 0, s.height()));
}

bool TMouseOper::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, QPoint p) {
    // Any button but the left one cancels the operation. A left press with no current shape only
    // records the point.
    if (button != Qt::LeftButton) {
        FOprTp = otNone;
        FLeftDown = false;
        return false;
    }
    FOldPoint = p;
    if (!FCurImage) {
        FOprTp = otNone;
        return false;
    }
    FLeftDown = true;
    const int h = HandleAt(p);
    if (h >= 0) {
        // The pressed handle is the one dragged, whatever the pointer crossed before.
        FOprTp = otChgeImgSize;
        FCurSmlRectIndx = h;
    } else {
        // The operation depends on where the press lands; only creation changes the shape here, so
        // only it returns true.
        FOprTp = InsideBox(p) ? otMoveImg : otCreateImg;
    }
    FCursor = FOprTp == otChgeImgSize ? HandleCursor(h) : FOprTp == otMoveImg ? scMove : scCross;
    if (FOprTp != otCreateImg) return false;

    // Starting afresh: everything leaves the screen and the shape shrinks to the press.
    FImageManage.EraseAll();
    // The press is clamped and every point collapses onto it, so the next move grows the rectangle
    // from that spot.
    FOldPoint = ClampToImage(p);
    for (int i = 0; i < FCurImage->PointCount(); ++i)
        FCurImage->SetPoint(i, FOldPoint);
    FCurImage->SetPointSmallDatas();
    return true;
}

bool TMouseOper::MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers, QPoint p) {
    if (!FCurImage) {
        FCursor = scArrow;
        return false;
    }
    // Without a left button held since our own press, a move only tracks the hovered handle and
    // the cursor.
    const bool dragging = FLeftDown && buttons.testFlag(Qt::LeftButton);
    if (!dragging) {
        const int h = HandleAt(p);
        if (h >= 0) FCurSmlRectIndx = h;
        FCursor = CursorAt(p);
        return false;
    }
    // While a button is held the pointer keeps the look it got at the press.
    const std::vector<QPoint> before = FCurImage->Points();
    const bool wasDrawn = FCurImage->FDrawn;
    const QSize size = FImageManage.ImageSize();
    switch (FOprTp) {
    case otMoveImg: {
        // Shortened so that the shape stops flush with the picture's edges, keeping its size.
        int dx = p.x() - FOldPoint.x(), dy = p.y() - FOldPoint.y();
        // The scan starts from inverted bounds taken from the image size, so any point narrows
        // them.
        int minX = size.width(), maxX = 0, minY = size.height(), maxY = 0;
        for (const QPoint& q : before) {
            minX = std::min(minX, q.x()), maxX = std::max(maxX, q.x());
            minY = std::min(minY, q.y()), maxY = std::max(maxY, q.y());
        }
        // Example: an image 100 wide and a shape from x=20 to x=90. A drag of +30 is cut to +10,
        // and a drag of -30 is cut to -20. A shape wider than the image gives an empty range and
        // does not move.
        dx = -minX <= size.width() - maxX ? std::clamp(dx, -minX, size.width() - maxX) : 0;
        dy = -minY <= size.height() - maxY ? std::clamp(dy, -minY, size.height() - maxY) : 0;
        FCurImage->MoveBy(dx, dy);
        FCurImage->SetPointSmallDatas();
        // FOldPoint takes the raw pointer position, so a step cut short at an edge is not made up
        // by later moves.
        FOldPoint = p;
        break;
    }
    case otChgeImgSize:
        // The handle chosen at the press drives every step of the drag.
        FCurImage->ChangeImageSize(FCurSmlRectIndx, p.x() - FOldPoint.x(), p.y() - FOldPoint.y());
        FCurImage->SetPointSmallDatas();
        FOldPoint = p;
        break;
    case otCreateImg: {
        // FOldPoint stays at the press, so each move rebuilds all four corners from the press and
        // the clamped pointer, in any direction.
        const QPoint q = ClampToImage(p);
        if (FCurImage->Kind() == itRectangle) {
            FCurImage->SetPoint(0, FOldPoint);
            FCurImage->SetPoint(1, QPoint(q.x(), FOldPoint.y()));
            FCurImage->SetPoint(2, q);
            FCurImage->SetPoint(3, QPoint(FOldPoint.x(), q.y()));
        }
        FCurImage->SetPointSmallDatas();
        FCurImage->FDrawn = true;
        break;
    }
    default:
        return false;
    }
    return FCurImage->Points() != before || FCurImage->FDrawn != wasDrawn;
}

bool TMouseOper::MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, QPoint p) {
    bool changed = false;
    // A created shape becomes visible, with its handles, on release; the result is true only when
    // a flag flips. Moves and resizes were shown as they happened and report no change here.
    if (FLeftDown && FOprTp == otCreateImg && FCurImage) {
        changed = !FCurImage->FVisible || !FCurImage->FDrawn;
        FCurImage->FVisible = true;
        FCurImage->FDrawn = true;
    }
    FOprTp = otNone;
    FLeftDown = false;
    FCursor = CursorAt(p);
    return changed;
}
