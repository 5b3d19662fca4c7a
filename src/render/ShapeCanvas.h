#pragma once
// Where the shape editor's shapes end up on screen. The model only says what to draw; the
// widget that shows the picture decides how, and never touches the picture itself.
#include <QRect>

class TShapeCanvas {
  public:
    virtual ~TShapeCanvas() = default;
    // A rectangle's outline inside the box (right and bottom edges exclusive). The box may
    // have no width or no height; then the outline is a line or a single point.
    virtual void DrawFrame(const QRect& box, int penWidth) = 0;
    // A grab handle: a one-pixel square outline filled white over the box.
    virtual void DrawHandle(const QRect& box) = 0;
};
