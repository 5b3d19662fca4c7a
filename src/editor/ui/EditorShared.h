#pragma once
// What the editor pages share without knowing each other: showing a view's failure, the
// preview redraw that waits for the loads, the spin edit / track bar pair, stepping the
// preview strip and the guard flags raised around a load.
#include "store/AllType.h"

#include <functional>

class QAbstractItemView;
class QSlider;
class TSpinEdit;
struct TWindowContext;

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
void StepPreviewStrip(QAbstractItemView* strip, int delta);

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
