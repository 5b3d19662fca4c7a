/*
 * Lays a transparent child widget exactly over a label's picture, passes the mouse to FMouseOper
 * in the overlay's own coordinates, and paints through FImageManage with a painter-backed
 * TShapeCanvas. FitToPicture places the overlay on the rectangle where the label draws its pixmap
 * and gives that size to FImageManage. An event filter on the label repeats this when the label
 * resizes or its contents or direction change. Each mouse handler and clearing step hands the
 * editor's result to Changed, which repaints and emits ShapesChanged only on a change, and then
 * the cursor is refreshed.
 */
#include "render/ui/BorderOverlay.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <algorithm>

namespace {

// Any kind not listed falls back to the arrow cursor.
Qt::CursorShape CursorShape(TShapeCursor c) {
    switch (c) {
    case scCross:
        return Qt::CrossCursor;
    case scMove:
        return Qt::SizeAllCursor;
    case scSizeNWSE:
        return Qt::SizeFDiagCursor;
    case scSizeNESW:
        return Qt::SizeBDiagCursor;
    case scSizeNS:
        return Qt::SizeVerCursor;
    case scSizeWE:
        return Qt::SizeHorCursor;
    case scArrow:
    default:
        return Qt::ArrowCursor;
    }
}

// White underneath, black dashes on top: one of the two always stands out from the picture,
// which is what the inverting pen gave on a real canvas.
class TOverlayCanvas : public TShapeCanvas {
  public:
    explicit TOverlayCanvas(QPainter& painter) : FPainter(painter) {}

    void DrawFrame(const QRect& box, int penWidth) override {
        Twice(penWidth, [&] {
            // The outline runs on the box's own edge pixels, as with an inside-frame pen.
            const int w = std::max(box.width() - 1, 0), h = std::max(box.height() - 1, 0);
            if (w == 0 || h == 0)
                FPainter.drawLine(box.topLeft(), box.topLeft() + QPoint(w, h));
            else
                FPainter.drawRect(QRect(box.topLeft(), QSize(w, h)));
        });
    }

    void DrawHandle(const QRect& box) override {
        FPainter.fillRect(box, Qt::white);
        FPainter.setPen(QPen(Qt::black, 1));
        FPainter.setBrush(Qt::NoBrush);
        // The outline is one pixel inside the handle, for the same reason as in DrawFrame.
        FPainter.drawRect(QRect(box.topLeft(), box.size() - QSize(1, 1)));
    }

  private:
    // Draws the same outline twice, solid white and then black dashes four on and four off, so the
    // gaps show white; the pen width is at least 1.
    template <class F> void Twice(int penWidth, F draw) {
        const int w = std::max(penWidth, 1);
        FPainter.setBrush(Qt::NoBrush);
        FPainter.setPen(QPen(Qt::white, w, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        draw();
        QPen dash(Qt::black, w, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        dash.setDashPattern({4, 4});
        FPainter.setPen(dash);
        draw();
    }

    // Only a reference, so the canvas must not outlive the painter of the paint event that made
    // it.
    QPainter& FPainter;
};

} // namespace

TBorderOverlay::TBorderOverlay(QLabel* picture) : QWidget(picture), FPicture(picture) {
    setObjectName(QStringLiteral("BorderOverlay"));
    // Nothing of ours is painted but the shapes; the label shows through everywhere else.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    // Moves with no button pressed also reach the editor, so the cursor can change while hovering.
    setMouseTracking(true);
    FPicture->installEventFilter(this);
    // Fitting at once puts the overlay over whatever picture the label already shows.
    FitToPicture();
}

void TBorderOverlay::StartRectangle() {
    FMouseOper.CreateImage(itRectangle);
    // Always counted as a change, so the overlay repaints and the signal fires.
    Changed(true);
}

void TBorderOverlay::ClearShapes() {
    Changed(FMouseOper.ClearImages());
    setCursor(CursorShape(FMouseOper.Cursor()));
}

void TBorderOverlay::RefreshPicture() {
    FitToPicture();
    // The new size is taken before clearing, so the shape editor works on the new picture's size.
    ClearShapes();
}

void TBorderOverlay::FitToPicture() {
    const QPixmap pix = FPicture->pixmap();
    // Dividing by the device pixel ratio gives the logical size the label draws; a label without a
    // pixmap gives a zero-sized overlay.
    const QSize size = pix.isNull() ? QSize(0, 0) : (pix.size() / pix.devicePixelRatio());
    // The same box QLabel draws its picture in: contents less margin, then aligned.
    const int m = FPicture->margin();
    const QRect inner = FPicture->contentsRect().adjusted(m, m, -m, -m);
    setGeometry(QStyle::alignedRect(FPicture->layoutDirection(), FPicture->alignment(), size, inner));
    FImageManage.SetImageSize(size);
    // Keeps the overlay above the label's other children.
    raise();
}

bool TBorderOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FPicture) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::ContentsRectChange:
        case QEvent::LayoutDirectionChange:
            FitToPicture();
            break;
        default:
            break;
        }
    }
    // The label's events are never swallowed, so the label still handles them itself.
    return QWidget::eventFilter(watched, event);
}

void TBorderOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    TOverlayCanvas canvas(painter);
    FImageManage.Draw(canvas);
}

void TBorderOverlay::mousePressEvent(QMouseEvent* event) {
    // Overlay coordinates are picture pixels, because the overlay covers the picture at its own
    // size.
    Changed(FMouseOper.MouseDown(event->button(), event->modifiers(), event->position().toPoint()));
    setCursor(CursorShape(FMouseOper.Cursor()));
    event->accept();
}

void TBorderOverlay::mouseMoveEvent(QMouseEvent* event) {
    Changed(FMouseOper.MouseMove(event->buttons(), event->modifiers(), event->position().toPoint()));
    setCursor(CursorShape(FMouseOper.Cursor()));
    event->accept();
}

void TBorderOverlay::mouseReleaseEvent(QMouseEvent* event) {
    Changed(FMouseOper.MouseUp(event->button(), event->modifiers(), event->position().toPoint()));
    setCursor(CursorShape(FMouseOper.Cursor()));
    event->accept();
}

void TBorderOverlay::Changed(bool changed) {
    if (!changed) return;
    update();
    emit ShapesChanged();
}
