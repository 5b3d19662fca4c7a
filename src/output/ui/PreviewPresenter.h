#pragma once
// Shows the current image, decorated with the current template, in the three preview
// pictures of the template, text and image pages. The canvas of the last refresh stays
// available to the border editor until the next one.
#include "output/Pipeline.h"
#include "output/PreviewCache.h"
#include "render/Placement.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QLabel;
class QWidget;
class TBorderOverlay;
struct TWindowContext;

// Where the previews go; the main window hands in the pages' own widgets.
struct TPreviewTargets {
    QWidget* Box = nullptr;            // the template page's preview box; the canvas is fitted into it
    QList<QLabel*> Pictures;           // the preview pictures of the template, text and image pages
    TBorderOverlay* Overlay = nullptr; // the border editor above the template page's picture
};

class TPreviewPresenter : public QObject {
    Q_OBJECT
  public:
    // `window` is the parent of the presenter and of its error boxes.
    TPreviewPresenter(TWindowContext& ctx, const TPreviewTargets& targets, QWidget* window);

    // Redraws the previews for the current image of the current image list; does nothing
    // before the options are in place, while a record is being loaded into the controls,
    // or when the list is empty.
    void ReFreshGpImage();
    // Draws `file` into the previews (a strip selection). A failure is shown in an error box.
    void ShowImage(const QString& file);
    // Empties the preview pictures (no image left to show).
    void ClearPictures();

    // The canvas of the last refresh (empty before the first one).
    const QImage& Canvas() const { return FCanvas; }

  private:
    TCanvasOptions CanvasOptions() const;

    TWindowContext& FCtx;
    QWidget* FWindow;
    QPointer<QWidget> FBox;
    QList<QPointer<QLabel>> FPictures;
    QPointer<TBorderOverlay> FOverlay;
    TPreviewCache FCache;
    TMarkRandom FRandom;
    QImage FCanvas;
};
