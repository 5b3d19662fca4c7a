/*
 * Renders an image with the shared template state into a canvas and puts it, as one pixmap, into
 * every preview label that still exists. The canvas options come from the window's options. When
 * the template page's box still exists, the preview box is fitted to its current size. Rendering
 * uses the presenter's own preview cache and mark random source, and the context's preview pool
 * when the context has pools. A failed render keeps the previous canvas and pictures and shows an
 * error box instead.
 */
#include "output/ui/PreviewPresenter.h"

#include "filelist/Imgfile.h"
#include "output/OutputOptions.h"
#include "render/PreviewBox.h"
#include "render/ui/BorderOverlay.h"
#include "settings/Options.h"
#include "store/TemplateState.h"
#include "support/WorkPools.h"
#include "support/ui/UiServices.h"
#include "support/ui/WindowContext.h"

#include <QLabel>
#include <QPixmap>
#include <exception>

TPreviewPresenter::TPreviewPresenter(TWindowContext& ctx, const TPreviewTargets& targets, QWidget* window)
    : QObject(window), FCtx(ctx), FWindow(window), FBox(targets.Box), FOverlay(targets.Overlay),
      FRandom(MakeMarkRandom()) {
    for (QLabel* label : targets.Pictures)
        FPictures << label;
}

TCanvasOptions TPreviewPresenter::CanvasOptions() const {
    TCanvasOptions c = TOutputOptions(FCtx.Options).Canvas;
    if (FBox) c.PreviewBox = PreviewBoxIn(FBox->size());
    return c;
}

void TPreviewPresenter::ReFreshGpImage() {
    if (!FCtx.MIsInitRdy || FCtx.IsIniBorder || FCtx.IsIniFont || FCtx.IsIniImage) return;
    if (FCtx.CurrentList.GetFileCount() < 1) return;
    QString file = FCtx.CurrentList.GetCurFullFN();
    // With no current name, the list's first entry is shown; it exists because the count was
    // checked to be at least one.
    if (file.isEmpty()) file = FCtx.CurrentList.Files().front().IFileName;
    ShowImage(file);
}

void TPreviewPresenter::ShowImage(const QString& file) {
    try {
        TCanvasResult r = RenderCanvas(file, FCtx.State, ProcessDisplay, CanvasOptions(), FRandom, &FCache,
                                       FCtx.Pools ? &FCtx.Pools->Preview : nullptr);
        FCanvas = std::move(r.Canvas);
    } catch (const std::exception& e) {
        ShowError(FCtx.Ui, FWindow, FCtx.Caption, ErrorReason(e), TMsgIcon::Error);
        return;
    }
    const QPixmap pm = QPixmap::fromImage(FCanvas);
    for (const QPointer<QLabel>& label : std::as_const(FPictures))
        if (label) label->setPixmap(pm);
    // A new picture clears the shapes of the border editor.
    if (FOverlay) FOverlay->RefreshPicture();
}

void TPreviewPresenter::ClearPictures() {
    for (const QPointer<QLabel>& label : std::as_const(FPictures))
        if (label) label->clear();
}
