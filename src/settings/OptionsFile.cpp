/*
 * Loads and saves groups of TOptions through the option table and TIniFile, touching only the
 * sections a group owns. Reading goes row by row: a present key is parsed by its kind and integers
 * are brought into range, while an absent or malformed key leaves the default. Writing takes the
 * settings lock, reads the file again under it and sets only the group's keys, so other keys and
 * lines survive. TOptionsBaseline remembers, per row, the value and text last seen in the file, so
 * SaveChanges writes only what this run changed and tidies entries nobody else has touched since.
 */
#include "settings/OptionsFile.h"

#include "settings/IniFile.h"
#include "settings/SettingsLock.h"
#include "support/AppPaths.h"
#include "support/FileOps.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <unistd.h>

namespace {

// forWrite picks a group's write set, otherwise its read set. Startup reads InitialOption and
// ProxyOption but writes nothing. Main writes ProxyOption without reading it, so a main save
// carries the proxy along without a main load replacing the proxy values already in memory.
bool SectionIn(const char* section, TOptionGroup g, bool forWrite) {
    const QLatin1String s(section);
    const bool proxy = s == QLatin1String("ProxyOption");
    switch (g) {
    case TOptionGroup::Startup:
        return !forWrite && (s == QLatin1String("InitialOption") || proxy);
    case TOptionGroup::Main:
        return s == QLatin1String("UPDATAINFO") || s == QLatin1String("CLInfo") ||
               s == QLatin1String("MinInfo") || s == QLatin1String("IMPORTPATH") || (forWrite && proxy);
    case TOptionGroup::AddFolder:
        return s == QLatin1String("IMPORTPATH");
    case TOptionGroup::Proxy:
        return proxy;
    }
    return false;
}

// A whole decimal number, blanks around it allowed; anything else is the wrong kind.
bool ParseInteger(const QString& text, qint64& value) {
    // toLongLong fails on "1.5", "0x10", an empty string or a number beyond 64 bits, and any of
    // these leaves the field as it was.
    bool ok = false;
    value = text.trimmed().toLongLong(&ok, 10);
    return ok;
}

void ReadOption(const TIniFile& ini, const TOptionDef& row, TOptions& o) {
    const QString section = QString::fromLatin1(row.Section), key = QString::fromLatin1(row.Key);
    if (!ini.ValueExists(section, key)) return; // keeps the default
    const QString text = ini.ReadString(section, key);
    qint64 number = 0;
    switch (row.Kind) {
    case TOptionKind::Bool:
        // Any nonzero integer is true, so "2" or "-1" reads as true and goes back to the file as
        // "1".
        if (ParseInteger(text, number)) o.*row.BoolField = number != 0;
        break;
    case TOptionKind::Int:
        // Example: CQuality=150 clamps to 100, while UDSuffix=7, whose row sends outside values to
        // its fallback, reads as 0.
        if (ParseInteger(text, number)) o.*row.IntField = NormalizeOptionInt(row, number);
        break;
    case TOptionKind::Text:
        o.*row.TextField = text;
        break;
    }
}

// The text a write puts into the file for the row's value.
QString OptionText(const TOptionDef& row, const TOptions& o) {
    switch (row.Kind) {
    case TOptionKind::Bool:
        return (o.*row.BoolField) ? QStringLiteral("1") : QStringLiteral("0");
    case TOptionKind::Int:
        // Normalising on the way out as well means an out-of-range value held in memory still
        // reaches the file in range.
        return QString::number(NormalizeOptionInt(row, o.*row.IntField));
    case TOptionKind::Text:
        return o.*row.TextField;
    }
    return {};
}

void WriteOption(TIniFile& ini, const TOptionDef& row, const TOptions& o) {
    ini.WriteString(QString::fromLatin1(row.Section), QString::fromLatin1(row.Key), OptionText(row, o));
}

bool SameValue(const TOptionDef& row, const TOptions& a, const TOptions& b) {
    switch (row.Kind) {
    case TOptionKind::Bool:
        return a.*row.BoolField == b.*row.BoolField;
    case TOptionKind::Int:
        return a.*row.IntField == b.*row.IntField;
    case TOptionKind::Text:
        return a.*row.TextField == b.*row.TextField;
    }
    return true;
}

void CopyValue(const TOptionDef& row, const TOptions& from, TOptions& to) {
    switch (row.Kind) {
    case TOptionKind::Bool:
        to.*row.BoolField = from.*row.BoolField;
        break;
    case TOptionKind::Int:
        to.*row.IntField = from.*row.IntField;
        break;
    case TOptionKind::Text:
        to.*row.TextField = from.*row.TextField;
        break;
    }
}

// The serial: every run keeps it in the file as it goes, so a writer that did not change
// it has nothing to say about it.
bool KeptByRuns(const TOptionDef& row) {
    return QLatin1String(row.Key) == QLatin1String("RStart");
}

void ResetOption(const TOptionDef& row, TOptions& o, const TOptions& defaults) {
    switch (row.Kind) {
    case TOptionKind::Bool:
        o.*row.BoolField = defaults.*row.BoolField;
        break;
    case TOptionKind::Int:
        o.*row.IntField = defaults.*row.IntField;
        break;
    case TOptionKind::Text:
        o.*row.TextField = defaults.*row.TextField;
        break;
    }
}

// Reads the settings file for a load or a save, refusing one that exists but yields none
// of our keys. Read as the defaults, such a file would silently turn the user's choices
// (where the outputs go, whether sources are backed up) into the defaults; written over,
// whatever it held would be gone. Empty counts too: a full disk used to leave the file so.
bool ReadSettingsFile(TIniFile& ini, const QString& file, QString& err) {
    if (!ini.Load(file, err)) return false;
    if (!ini.FileFound()) return true; // first start
    // One table key in its own section is enough to accept the file; everything else it holds is
    // kept.
    for (const TOptionDef& row : OptionTable())
        if (ini.ValueExists(QString::fromLatin1(row.Section), QString::fromLatin1(row.Key))) return true;
    // The size only chooses the message: an empty file and a file of nothing but unknown keys are
    // refused alike.
    const QString why =
        QFileInfo(file).size() == 0 ? QStringLiteral("文件是空的") : QStringLiteral("其中没有可识别的设置项");
    err = QStringLiteral("设置文件“%1”无法读取（%2）。").arg(QDir::toNativeSeparators(file), why);
    return false;
}

} // namespace

// The same acceptance test a load or save makes, without the lock and without changing anything;
// message stays empty on success.
bool CheckOptionsFile(const QString& file, QString& message) {
    message.clear();
    TIniFile ini;
    return ReadSettingsFile(ini, file, message);
}

bool CheckOptionsFile(QString& message) {
    return CheckOptionsFile(GetSettingsFile(false), message);
}

// The name carries the local time to the second; when that name is taken, -2, -3 and so on are
// appended until a free one is found.
QString OptionsBackupName(const QString& file) {
    const QString base = file + QStringLiteral(".bak-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    // isSymLink catches a link whose target is gone, which exists() reports as missing, so such a
    // link is never chosen.
    for (int n = 2; QFileInfo(name).exists() || QFileInfo(name).isSymLink(); ++n)
        name = base + u'-' + QString::number(n);
    return name;
}

// The lock is held across the move; a failed move reports the code MoveFileNoReplace gives,
// through strerror.
bool SetAsideOptionsFile(const QString& file, const QString& backupFile, QString& err) {
    err.clear();
    TSettingsLock lock; // a run keeping its serial must not write the file back meanwhile
    if (!lock.Lock(file, err)) return false;
    int code = 0;
    if (MoveFileNoReplace(file, backupFile, code)) return true;
    err = QStringLiteral("无法把设置文件“%1”备份为“%2”：%3")
              .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(backupFile),
                   QString::fromLocal8Bit(std::strerror(code)));
    return false;
}

// The folder defaults are joined to GetAppDir() as it stands, with no separator added here.
TOptions DefaultOptions() {
    TOptions o;
    const QString app = GetAppDir();
    o.OrginDir = app;
    o.ModifyDir = app;
    o.BakDir = app + QStringLiteral("图片备份");
    return o;
}

bool LoadOptionGroup(TOptions& o, TOptionGroup g, const QString& file, QString& err) {
    err.clear();
    TIniFile ini;
    if (!ReadSettingsFile(ini, file, err)) return false;
    // Each row of the group is first reset to its default, so a key absent from the file gives the
    // default rather than what o held; rows outside the group keep o's values.
    TOptions result = o;
    const TOptions defaults = DefaultOptions();
    for (const TOptionDef& row : OptionTable()) {
        if (!SectionIn(row.Section, g, false)) continue;
        ResetOption(row, result, defaults);
        ReadOption(ini, row, result);
    }
    o = std::move(result);
    return true;
}

bool LoadOptionGroup(TOptions& o, TOptionGroup g, QString& err) {
    return LoadOptionGroup(o, g, GetSettingsFile(false), err);
}

bool SaveOptionGroup(const TOptions& o, TOptionGroup g, const QString& file, QString& err) {
    err.clear();
    bool any = false;
    for (const TOptionDef& row : OptionTable())
        any = any || SectionIn(row.Section, g, true);
    if (!any) return true; // nothing of this group is ours to write

    TSettingsLock lock;
    if (!lock.Lock(file, err)) return false;
    TIniFile ini;
    // Reading again under the lock keeps whatever another writer has put in the file since this
    // run loaded; only this group's keys are replaced.
    if (!ReadSettingsFile(ini, file, err)) return false;
    for (const TOptionDef& row : OptionTable())
        if (SectionIn(row.Section, g, true)) WriteOption(ini, row, o);
    return ini.Save(file, err);
}

bool SaveOptionGroup(const TOptions& o, TOptionGroup g, QString& err) {
    return SaveOptionGroup(o, g, GetSettingsFile(true), err);
}

bool MoveSettingsToBackup(QString& backupFile, int& errorCode, QString& err) {
    err.clear();
    errorCode = 0;
    backupFile = GetSettingsBakFile(false);
    const QString file = GetSettingsFile(false);
    // With the settings folder itself missing there is nothing to move; backupFile still names
    // where the backup would go.
    if (!QFileInfo(QFileInfo(file).absolutePath()).isDir()) return true; // no file to move
    // A run keeping its serial must not put the old file back between the two steps.
    TSettingsLock lock;
    if (!lock.Lock(file, err)) {
        // A lock that cannot be taken is given the error number EWOULDBLOCK, so the caller always
        // has a number to go with err.
        errorCode = EWOULDBLOCK;
        return false;
    }
    // Straight to the system calls: the message names the system's own error number.
    const QByteArray bak = QFile::encodeName(backupFile);
    // The old backup goes first so that rename can take its name; a backup that is not there is no
    // error.
    if (::unlink(bak.constData()) != 0 && errno != ENOENT) {
        errorCode = errno;
        err = QStringLiteral("无法删除【") + backupFile + QStringLiteral("】：") +
              QString::fromLocal8Bit(std::strerror(errorCode));
        return false;
    }
    // ENOENT, as when there is no settings file, is taken as success.
    if (std::rename(QFile::encodeName(file).constData(), bak.constData()) != 0 && errno != ENOENT) {
        errorCode = errno;
        err = QStringLiteral("无法把【") + file + QStringLiteral("】改名为【") + backupFile +
              QStringLiteral("】：") + QString::fromLocal8Bit(std::strerror(errorCode));
        return false;
    }
    return true;
}

// FText holds one entry per table row, indexed like OptionTable(), and starts value-initialised,
// that is with nothing known.
TOptionsBaseline::TOptionsBaseline() : FText(OptionTable().size()) {}

TOptionsBaseline::TOptionsBaseline(const TOptions& base) : FBase(base), FText(OptionTable().size()) {}

bool TOptionsBaseline::Load(TOptions& o, TOptionGroup g, const QString& file, QString& err) {
    err.clear();
    TIniFile ini;
    if (!ReadSettingsFile(ini, file, err)) return false;
    TOptions result = o;
    const TOptions defaults = DefaultOptions();
    const std::span<const TOptionDef> rows = OptionTable();
    for (size_t i = 0; i < rows.size(); ++i) {
        const TOptionDef& row = rows[i];
        // Rows of either set are visited: read rows go into o, write rows into the baseline. For
        // Main, ProxyOption is written but not read, so the file's proxy becomes the baseline
        // while o keeps its own.
        if (!SectionIn(row.Section, g, true) && !SectionIn(row.Section, g, false)) continue;
        // Starting from the defaults, a row absent or malformed in the file counts as its default
        // in o and in the baseline alike.
        TOptions read = defaults;
        ReadOption(ini, row, read);
        if (SectionIn(row.Section, g, false)) CopyValue(row, read, result);
        if (!SectionIn(row.Section, g, true)) continue;
        CopyValue(row, read, FBase);
        const QString section = QString::fromLatin1(row.Section), key = QString::fromLatin1(row.Key);
        // The text is recorded as ReadString gives it, quotes removed, to be compared later with
        // OptionText.
        FText[i] = {true, ini.ValueExists(section, key), ini.ReadString(section, key)};
    }
    o = std::move(result);
    return true;
}

bool TOptionsBaseline::SaveChanges(const TOptions& o, TOptionGroup g, const QString& file, QString& err) {
    err.clear();
    const std::span<const TOptionDef> rows = OptionTable();
    enum class TWhy { None, Changed, Fill };
    std::vector<TWhy> why(rows.size(), TWhy::None);
    bool any = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        const TOptionDef& row = rows[i];
        if (!SectionIn(row.Section, g, true)) continue;
        // Changed: this run holds a value other than the file's as last seen. Fill: same value,
        // but the file lacks the key or spells it differently, e.g. CQuality=150 loaded as 100 has
        // text "150" against "100". RStart is never filled.
        if (!SameValue(row, o, FBase))
            why[i] = TWhy::Changed;
        else if (!KeptByRuns(row) &&
                 (!FText[i].Known || !FText[i].Present || FText[i].Text != OptionText(row, o)))
            why[i] = TWhy::Fill;
        any = any || why[i] != TWhy::None;
    }
    // With nothing to write, the file is neither locked nor read.
    if (!any) return true;

    TSettingsLock lock;
    if (!lock.Lock(file, err)) return false;
    TIniFile ini;
    if (!ReadSettingsFile(ini, file, err)) return false;
    const QByteArray before = ini.Content();
    std::vector<bool> written(rows.size(), false);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (why[i] == TWhy::None) continue;
        const TOptionDef& row = rows[i];
        const QString section = QString::fromLatin1(row.Section), key = QString::fromLatin1(row.Key);
        // Filling in is for keys nobody else has written since (with nothing known of the
        // file: for keys it lacks); theirs stands.
        if (why[i] == TWhy::Fill) {
            const bool present = ini.ValueExists(section, key);
            // Example: if another run set CQuality=90 after this one read "150", the text no
            // longer matches and 90 stands. With the text unknown, only an absent key is filled.
            const bool same = FText[i].Known ? present == FText[i].Present &&
                                                   (!present || ini.ReadString(section, key) == FText[i].Text)
                                             : !present;
            if (!same) continue;
        }
        // Changed rows are written whatever the file holds now.
        WriteOption(ini, row, o);
        written[i] = true;
    }
    // Saving only when the bytes differ leaves the file alone when every write found its value
    // already there.
    if (ini.Content() != before && !ini.Save(file, err)) return false;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!written[i]) continue;
        const TOptionDef& row = rows[i];
        const QString section = QString::fromLatin1(row.Section), key = QString::fromLatin1(row.Key);
        // Each written row, saved or already matching, becomes the new baseline, with the text now
        // in the file.
        CopyValue(row, o, FBase);
        FText[i] = {true, true, ini.ReadString(section, key)};
    }
    return true;
}

// Reads one key, found by name alone, into both o and the baseline, so an absent key resets both
// to the default; a name outside the table does nothing.
bool TOptionsBaseline::Reload(TOptions& o, QStringView key, const QString& file, QString& err) {
    err.clear();
    const TOptionDef* row = FindOptionDef(key);
    if (!row) return true;
    TIniFile ini;
    if (!ReadSettingsFile(ini, file, err)) return false;
    TOptions read = DefaultOptions();
    ReadOption(ini, *row, read);
    CopyValue(*row, read, o);
    CopyValue(*row, read, FBase);
    const QString section = QString::fromLatin1(row->Section), k = QString::fromLatin1(row->Key);
    // row points into the static table, so its distance from data() is its index in FText.
    FText[size_t(row - OptionTable().data())] = {true, ini.ValueExists(section, k),
                                                 ini.ReadString(section, k)};
    return true;
}

// Takes o's value as the file's without reading the file; with the text unknown, a later save
// fills the key only if the file lacks it.
void TOptionsBaseline::Adopt(const TOptions& o, QStringView key) {
    const TOptionDef* row = FindOptionDef(key);
    if (!row) return;
    CopyValue(*row, o, FBase);
    FText[size_t(row - OptionTable().data())] = {}; // what the other writer put there is its own
}

// A fresh baseline knows no text: rows that differ from base are always written, rows equal to it
// only where the file lacks the key, and RStart only when it differs.
bool SaveChangedOptions(const TOptions& o, const TOptions& base, TOptionGroup g, QString& err) {
    TOptionsBaseline baseline(base);
    return baseline.SaveChanges(o, g, GetSettingsFile(false), err);
}
