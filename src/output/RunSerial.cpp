#include "output/RunSerial.h"
#include "settings/IniFile.h"
#include "settings/OptionTable.h"
#include "settings/SettingsLock.h"
#include "support/AppPaths.h"
#include "support/SaveFile.h"

namespace {
const TOptionDef& SerialRow() {
    static const TOptionDef* const row = FindOptionDef(u"RStart");
    Q_ASSERT(row);
    return *row;
}
} // namespace

int SerialAsKept(int next) {
    return NormalizeOptionInt(SerialRow(), next);
}

bool SaveNextSerial(int next, QString& err) {
    err.clear();
    const TOptionDef* row = &SerialRow();
    // Only this one key is written: the rest of the file stays as it is, whatever the
    // window or another group holds in memory. Under the settings lock, so that a window
    // saving its options at this moment neither misses this value nor is missed by it.
    const QString file = GetSettingsFile(true);
    TSettingsLock lock;
    if (!lock.Lock(file, err)) return false;
    RemoveStaleTempFilesOnce(GetSettingsDir(false)); // what a killed run left there
    TIniFile ini;
    if (!ini.Load(file, err)) return false;
    const QString value = QString::number(SerialAsKept(next));
    const QString section = QString::fromLatin1(row->Section), key = QString::fromLatin1(row->Key);
    if (ini.ValueExists(section, key) && ini.ReadString(section, key) == value) return true;
    ini.WriteString(section, key, value);
    return ini.Save(file, err);
}
