#include "output/TargetChoice.h"
#include <climits>

namespace {

// The path for `name` with or without a free "(n)".
QString PathFor(const TImgFileInfo& item, const QString& name, TOutputOptions o, bool replace,
                const TPathExists& exists) {
    o.OverrightExist = replace;
    return PlanTargetPath(item.IFileName, item.IParentPath, name, o, exists);
}

} // namespace

bool NameUsesSerial(const TOutputOptions& o) {
    return !o.UDRename && o.RRule.contains(u'#');
}

TTargetChoice ChooseOutputTarget(const TImgFileInfo& item, int format, const TOutputOptions& o,
                                 bool advanceSerial, const TPathExists& exists,
                                 const TIsProtected& isProtected) {
    TTargetChoice c;
    c.Serial = o.RStart;
    c.Name = BuildOutputName(item.IFileName, format, o, c.Serial);
    if (NameUsesSerial(o) && advanceSerial) {
        // Each number whose name is taken is passed over. A run of '#' too short for the
        // serial leaves the name the same from one number to the next: counting on would
        // find nothing, so such a name gets "(n)" like any other taken name.
        for (;;) {
            const QString target = PathFor(item, c.Name, o, true, exists);
            if (!exists(target)) {
                c.Target = target;
                return c;
            }
            if (c.Serial == INT_MAX) break;
            const QString next = BuildOutputName(item.IFileName, format, o, c.Serial + 1);
            if (next == c.Name) break;
            ++c.Serial;
            c.Name = next;
        }
    }
    // A numbered name never replaces what is there (see above); any other name may.
    c.Replace = o.OverrightExist && !NameUsesSerial(o);
    c.Target = PathFor(item, c.Name, o, c.Replace, exists);
    if (c.Replace && isProtected && isProtected(c.Target)) {
        c.Replace = false;
        c.Target = PathFor(item, c.Name, o, false, exists);
    }
    return c;
}
