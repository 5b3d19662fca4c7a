#pragma once
// The three editor pages reach each other through this small object: a template change
// resets the text and image controls, the template switches the watermark commands, and
// the two "合并全部水印" boxes keep in step. The main window makes it before the pages and
// hands it to them through the window context; each page enters itself.
#include "store/AllType.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QAbstractItemView;
class QSlider;
class TFontPage;
class TImagePage;
class TSpinEdit;
class TTemplatePage;
struct TWindowContext;

class TEditorLinks : public QObject {
    Q_OBJECT
  public:
    explicit TEditorLinks(QObject* parent) : QObject(parent) {}

    // The links the context carries. A page built without a window made for it starts them,
    // kept by the window when there is one, else by `owner`.
    static TEditorLinks& Of(TWindowContext& ctx, QObject* owner);

    QPointer<TTemplatePage> Templates;
    QPointer<TFontPage> Fonts;
    QPointer<TImagePage> Images;
    // The preview strip (on the template page) that "上一张" / "下一张" step through.
    QPointer<QAbstractItemView> PreviewStrip;
};

// Runs a reload or refresh of the views; an engine error is shown (under the window's
// caption) with the subject of `kind`, and the result is false.
bool TryView(TWindowContext& ctx, TViewKind kind, const std::function<void()>& op);

// The preview refresh, skipped while any of the three groups of controls is being loaded.
void Redraw(TWindowContext& ctx);

// One spin edit / track bar pair: whichever changed pushes its value into its partner (the
// bar clamps to its own range), then `write` stores the value and the preview is redrawn.
// Does nothing while either guard of the pairs is raised, so the push does not echo back.
void SyncEditAndBar(TWindowContext& ctx, TSpinEdit* spin, QSlider* bar, bool spinChanged,
                    const std::function<bool(int)>& write);

// "上一张" (-1) and "下一张" (+1): selects the neighbouring image of the preview strip, if any.
void StepPreviewStrip(TWindowContext& ctx, int delta);

// Raises a guard flag for the lifetime of the object and restores it afterwards, also when
// loading throws, so a failed load never leaves the controls deaf.
class TGuardRaise {
  public:
    explicit TGuardRaise(bool& flag) : FFlag(flag), FOld(flag) { FFlag = true; }
    ~TGuardRaise() { FFlag = FOld; }
    TGuardRaise(const TGuardRaise&) = delete;
    TGuardRaise& operator=(const TGuardRaise&) = delete;

  private:
    bool& FFlag;
    bool FOld;
};
