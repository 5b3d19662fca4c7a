/*
 * Moves option values between the settings file and TOptions, driven by OptionTable, whose specs
 * give a section, key, kind and member pointer; SectionIn picks which specs a group touches. A
 * load works on a copy that is reset to DefaultOptions and then filled from the keys present, so a
 * failed load leaves the caller's struct as it was. A save loads the existing file, writes only
 * the group's keys into it and saves it, so other sections survive.
 */
#include "app/OptionsFile.h"

#include "app/IniFile.h"
#include "support/AppPaths.h"
#include "support/FileOps.h"

namespace {

// forWrite shuts out Startup, whose InitialOption is read but never written; Proxy matches no
// section either way, so its keys are never touched here.
bool SectionIn(const char* section, TOptionGroup g, bool forWrite) {
    const QLatin1String s(section);
    switch (g) {
    case TOptionGroup::Startup:
        return !forWrite && s == QLatin1String("InitialOption");
    case TOptionGroup::Main:
        return s == QLatin1String("UPDATAINFO") || s == QLatin1String("CLInfo") ||
               s == QLatin1String("MinInfo") || s == QLatin1String("IMPORTPATH");
    case TOptionGroup::AddFolder:
        return s == QLatin1String("IMPORTPATH");
    case TOptionGroup::Proxy:
        return false;
    }
    return false;
}

// A whole decimal number, blanks around it allowed; anything else is the wrong kind.
bool ParseInteger(const QString& text, qint64& value) {
    bool ok = false;
    // Base 10 with surrounding blanks trimmed: " 12 " gives 12, while empty text, "1.5" or a
    // number beyond qint64 fails.
    value = text.trimmed().toLongLong(&ok, 10);
    return ok;
}

void ReadOption(const TIniFile& ini, const TOptionSpec& spec, TOptions& o) {
    const QString section = QString::fromLatin1(spec.Section), key = QString::fromLatin1(spec.Key);
    if (!ini.ValueExists(section, key)) return; // keeps the default
    const QString text = ini.ReadString(section, key);
    qint64 number = 0;
    switch (spec.Kind) {
    case TOptionKind::Bool:
        // Any nonzero integer reads as true; text that is not a number leaves the default set by
        // ResetOption.
        if (ParseInteger(text, number)) o.*spec.BoolField = number != 0;
        break;
    case TOptionKind::Int:
        // The value read is brought into the spec's range before it is stored.
        if (ParseInteger(text, number)) o.*spec.IntField = NormalizeOptionInt(spec, number);
        break;
    case TOptionKind::Text:
        o.*spec.TextField = text;
        break;
    }
}

void WriteOption(TIniFile& ini, const TOptionSpec& spec, const TOptions& o) {
    QString text;
    switch (spec.Kind) {
    case TOptionKind::Bool:
        text = (o.*spec.BoolField) ? QStringLiteral("1") : QStringLiteral("0");
        break;
    case TOptionKind::Int:
        // Normalised again on write, so an out-of-range value held in memory is saved in range.
        text = QString::number(NormalizeOptionInt(spec, o.*spec.IntField));
        break;
    case TOptionKind::Text:
        text = o.*spec.TextField;
        break;
    }
    ini.WriteString(QString::fromLatin1(spec.Section), QString::fromLatin1(spec.Key), text);
}

void ResetOption(const TOptionSpec& spec, TOptions& o, const TOptions& defaults) {
    switch (spec.Kind) {
    case TOptionKind::Bool:
        o.*spec.BoolField = defaults.*spec.BoolField;
        break;
    case TOptionKind::Int:
        o.*spec.IntField = defaults.*spec.IntField;
        break;
    case TOptionKind::Text:
        o.*spec.TextField = defaults.*spec.TextField;
        break;
    }
}

} // namespace

TOptions DefaultOptions() {
    TOptions o;
    const QString app = GetAppDir();
    o.OrginDir = app;
    o.ModifyDir = app;
    // Joined with no separator, so BakDir lies inside the program folder only when GetAppDir()
    // ends in one.
    o.BakDir = app + QStringLiteral("图片备份");
    return o;
}

bool LoadOptionGroup(TOptions& o, TOptionGroup g, const QString& file, QString& err) {
    err.clear();
    TIniFile ini;
    if (!ini.Load(file, err)) return false;
    TOptions result = o;
    const TOptions defaults = DefaultOptions();
    for (const TOptionSpec& spec : OptionTable()) {
        if (!SectionIn(spec.Section, g, false)) continue;
        // Reset before reading, so a key absent from the file yields the default rather than the
        // caller's earlier value.
        ResetOption(spec, result, defaults);
        ReadOption(ini, spec, result);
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
    for (const TOptionSpec& spec : OptionTable())
        any = any || SectionIn(spec.Section, g, true);
    if (!any) return true; // nothing of this group is ours to write

    TIniFile ini;
    // The file is loaded afresh on every save, so keys outside the group are written back as they
    // are in the file now.
    if (!ini.Load(file, err)) return false;
    for (const TOptionSpec& spec : OptionTable())
        if (SectionIn(spec.Section, g, true)) WriteOption(ini, spec, o);
    return ini.Save(file, err);
}

bool SaveOptionGroup(const TOptions& o, TOptionGroup g, QString& err) {
    return SaveOptionGroup(o, g, GetSettingsFile(true), err);
}

bool MoveSettingsToBackup(QString& backupFile, QString& err) {
    err.clear();
    backupFile = GetSettingsBakFile(false);
    // The old backup goes first so the move meets no existing target; if that delete fails, the
    // settings file stays where it is.
    if (!DeleteFileIfExists(backupFile, err)) return false;
    return MoveFileIfExists(GetSettingsFile(false), backupFile, err);
}
