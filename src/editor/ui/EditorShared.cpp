/*
 * Helpers shared by the editor pages. TryView turns a TStoreError into an error box, and Redraw
 * refreshes the preview unless a page is loading. SyncEditAndBar mirrors a spin edit and a slider,
 * using TGuardRaise flags to block echoes.
 */
#include "editor/ui/EditorShared.h"

#include "store/Records.h"
#include "store/StoreError.h"
#include "support/ui/SpinEdit.h"
#include "support/ui/UiServices.h"
#include "support/ui/WindowContext.h"

#include <QAbstractItemView>
#include <QSlider>

bool TryView(TWindowContext& ctx, TViewKind kind, const std::function<void()>& op) {
    try {
        op();
        return true;
    } catch (const TStoreError& e) {
        ShowError(ctx, QStringLiteral("读取") + ViewSubject(kind) + QStringLiteral("失败，原因: "), e);
        return false;
    }
}

void Redraw(TWindowContext& ctx) {
    if (ctx.IsIniBorder || ctx.IsIniFont || ctx.IsIniImage) return;
    ctx.RefreshPreview();
}

void SyncEditAndBar(TWindowContext& ctx, TSpinEdit* spin, QSlider* bar, bool spinChanged,
                    const std::function<bool(int)>& write) {
    // A raised guard means this change came from the partner's update, so it is ignored.
    if (ctx.IsEditPChange || ctx.IsBarPChange) return;
    int value = 0;
    if (spinChanged) {
        spin->NormalizeSpinEdit();
        value = spin->value();
        TGuardRaise g(ctx.IsBarPChange);
        bar->setValue(value);
    } else {
        value = bar->value();
        TGuardRaise g(ctx.IsEditPChange);
        spin->setValue(value);
    }
    // The value is written once per user change, after both controls agree.
    write(value);
    Redraw(ctx);
}

void StepPreviewStrip(QAbstractItemView* strip, int delta) {
    if (!strip || !strip->model()) return;
    const QModelIndex root = strip->rootIndex();
    const int count = strip->model()->rowCount(root);
    const int row = strip->currentIndex().isValid() ? strip->currentIndex().row() : -1;
    // At either end, or when stepping back with nothing selected, the selection stays; stepping
    // forward with nothing selected picks row 0.
    if (delta < 0 && row <= 0) return;
    if (delta > 0 && row >= count - 1) return;
    strip->setCurrentIndex(strip->model()->index(row + delta, 0, root));
}
