/*
 * Gives one option's spin edit the range and fallback of that option's row in the option table.
 */
#include "settings/ui/OptionSpins.h"

#include "settings/OptionTable.h"
#include "support/ui/SpinEdit.h"

void ConfigureOptionSpin(TSpinEdit* spin, QStringView key) {
    const TOptionDef* def = FindOptionDef(key);
    Q_ASSERT(def && def->Kind == TOptionKind::Int);
    if (!def) return;
    spin->setRange(def->Min, def->Max);
    spin->SetFallback(def->Fallback);
}
