#pragma once
// Shows the current image, decorated with the current template, in the three preview
// pictures of the template, text and image pages. The canvas of the last refresh stays
// available to the border editor until the next one.
#include "output/Pipeline.h"
#include "output/PreviewCache.h"
#include "render/Placement.h"

#include <QImage>
#include <QObject>
#include <QString>

class QLabel;
class QWidget;
struct TWindowContext;

class TPreviewPresenter : public QObject {
    Q_OBJECT
  public:
    // Finds imgTem, imgFont, imgImage (and GbTem for the preview box) below `window`.
    TPreviewPresenter(TWindowContext& ctx, QWidget* window);

    // Redraws the previews for the current image of the current image list; does nothing
    // before the options are in place, while a record is being loaded into the controls,
    // or when the list is empty.
    void ReFreshGpImage();
    // Draws `file` into the previews (a strip selection). A failure is shown in an error box.
    void ShowImage(const QString& file);

    // The canvas of the last refresh (empty before the first one).
    const QImage& Canvas() const { return FCanvas; }

  private:
    TCanvasOptions CanvasOptions() const;

    TWindowContext& FCtx;
    QWidget* FWindow;
    TPreviewCache FCache;
    TMarkRandom FRandom;
    QImage FCanvas;
};
