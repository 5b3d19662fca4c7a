/*
 * Gives a spin an integer option's range and fallback; an unknown key asserts, or in a release
 * build leaves the spin unchanged.
 */
#include "support/ui/OptionSpins.h"

#include "app/OptionTable.h"
#include "support/ui/SpinEdit.h"

void ConfigureOptionSpin(TSpinEdit* spin, QStringView key) {
    const TOptionDef* spec = FindOptionDef(key);
    Q_ASSERT(spec && spec->Kind == TOptionKind::Int);
    if (!spec) return;
    spin->setRange(spec->Min, spec->Max);
    spin->SetFallback(spec->Fallback);
}
