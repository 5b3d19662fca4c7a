#pragma once
// A transparent layer over a picture label on which the border rectangle is drawn by hand.
// It hands the mouse to the shape editor in picture coordinates and paints the shapes with
// a black-and-white dashed pen, visible on any picture; the picture itself is never changed.
#include "render/DrawPoint.h"

#include <QPoint>
#include <QSize>
#include <QWidget>

class QLabel;

class TBorderOverlay : public QWidget {
    Q_OBJECT
  public:
    // Becomes a child of the label and keeps itself exactly over the label's picture (shown
    // at its own size: a label that scales its contents is not supported).
    explicit TBorderOverlay(QLabel* picture);

    // "矩形选框": the next press on the picture starts a new rectangle.
    void StartRectangle();
    // "清除选框": removes every drawn shape; presses do nothing until StartRectangle.
    void ClearShapes();
    // To be called after each new picture in the label (every preview refresh): follows
    // the picture's size and place and clears the shapes.
    void RefreshPicture();

    // Corner i (0..3, clockwise from the first corner drawn) of the current rectangle in
    // picture pixels; with none, the picture's own corners.
    QPoint GetPointDatas(int i) const { return FMouseOper.GetPointDatas(i); }
    // The size of the picture the points are measured on.
    QSize PictureSize() const { return FImageManage.ImageSize(); }
    const TMouseOper& MouseOper() const { return FMouseOper; }

  signals:
    // The drawn shapes or the current rectangle's corners changed.
    void ShapesChanged();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void FitToPicture();
    void Changed(bool changed);

    QLabel* FPicture;
    TImageEhManage FImageManage;
    TMouseOper FMouseOper{FImageManage};
};
