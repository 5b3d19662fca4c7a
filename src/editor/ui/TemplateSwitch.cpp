/*
 * Links the store's scroll notices and the pages' signals once, in the constructor, and keeps no
 * members, so every link lives only in these connections and the guarded pointers their lambdas
 * capture.
 */
#include "editor/ui/TemplateSwitch.h"

#include "editor/ui/EditorShared.h"
#include "editor/ui/MarkPage.h"
#include "editor/ui/TemplatePage.h"
#include "store/DataMod.h"
#include "support/ui/WindowContext.h"

#include <QAbstractItemView>
#include <QPointer>

TTemplateSwitch::TTemplateSwitch(TWindowContext& ctx, TTemplatePage* templates, TMarkPageBase* fonts,
                                 TMarkPageBase* images, QAbstractItemView* strip, QObject* parent)
    : QObject(parent) {
    // The pages may go before this does while the window is torn down.
    const QPointer<TTemplatePage> t(templates);
    const QPointer<TMarkPageBase> f(fonts), i(images);
    // This object is the context, so the lambda stops when it or the store is destroyed; a page
    // already gone makes its QPointer null and the call does nothing. Any other view kind is
    // ignored.
    connect(&ctx.Dm, &TDm::AfterScroll, this, [t, f, i](TViewKind kind) {
        switch (kind) {
        case vkTemplet:
            if (t) t->TemplateAfterScroll();
            break;
        case vkFont:
            if (f) f->AfterScroll();
            break;
        case vkImage:
            if (i) i->AfterScroll();
            break;
        default:
            break;
        }
    });
    const QPointer<QAbstractItemView> steps(strip);
    // Two passes, each with one watermark page as `page` and the other as `other`, so every link
    // below exists in both directions and both pages follow the template page.
    for (auto [page, other] : {std::pair{fonts, images}, std::pair{images, fonts}}) {
        connect(templates, &TTemplatePage::TemplateEnabled, page, &TMarkPageBase::EnableTemplate);
        connect(templates, &TTemplatePage::MarksRead, page, &TMarkPageBase::FollowTemplate);
        connect(page, &TMarkPageBase::TemplateReloadWanted, templates, &TTemplatePage::TemplateAfterScroll);
        // `other` is the context object, so this lambda is dropped once that page is destroyed.
        connect(page, &TMarkPageBase::AllMarksToggled, other, [other](bool on) { other->InitAll(on); });
        // The strip goes in as a QPointer, so a destroyed strip reaches StepPreviewStrip as null
        // rather than dangling.
        connect(page, &TMarkPageBase::StripStepWanted, this,
                [steps](int delta) { StepPreviewStrip(steps, delta); });
    }
}
