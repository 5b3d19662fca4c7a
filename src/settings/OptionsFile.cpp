#include "settings/OptionsFile.h"

#include "settings/IniFile.h"
#include "support/AppPaths.h"
#include "support/FileOps.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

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
        if (ParseInteger(text, number)) o.*row.BoolField = number != 0;
        break;
    case TOptionKind::Int:
        if (ParseInteger(text, number)) o.*row.IntField = NormalizeOptionInt(row, number);
        break;
    case TOptionKind::Text:
        o.*row.TextField = text;
        break;
    }
}

void WriteOption(TIniFile& ini, const TOptionDef& row, const TOptions& o) {
    QString text;
    switch (row.Kind) {
    case TOptionKind::Bool:
        text = (o.*row.BoolField) ? QStringLiteral("1") : QStringLiteral("0");
        break;
    case TOptionKind::Int:
        text = QString::number(NormalizeOptionInt(row, o.*row.IntField));
        break;
    case TOptionKind::Text:
        text = o.*row.TextField;
        break;
    }
    ini.WriteString(QString::fromLatin1(row.Section), QString::fromLatin1(row.Key), text);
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
    for (const TOptionDef& row : OptionTable())
        if (ini.ValueExists(QString::fromLatin1(row.Section), QString::fromLatin1(row.Key))) return true;
    const QString why =
        QFileInfo(file).size() == 0 ? QStringLiteral("文件是空的") : QStringLiteral("其中没有可识别的设置项");
    err = QStringLiteral("设置文件“%1”无法读取（%2）。").arg(QDir::toNativeSeparators(file), why);
    return false;
}

} // namespace

bool CheckOptionsFile(const QString& file, QString& message) {
    message.clear();
    TIniFile ini;
    return ReadSettingsFile(ini, file, message);
}

bool CheckOptionsFile(QString& message) {
    return CheckOptionsFile(GetSettingsFile(false), message);
}

QString OptionsBackupName(const QString& file) {
    const QString base = file + QStringLiteral(".bak-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    for (int n = 2; QFileInfo(name).exists() || QFileInfo(name).isSymLink(); ++n)
        name = base + u'-' + QString::number(n);
    return name;
}

bool SetAsideOptionsFile(const QString& file, const QString& backupFile, QString& err) {
    err.clear();
    int code = 0;
    if (MoveFileNoReplace(file, backupFile, code)) return true;
    err = QStringLiteral("无法把设置文件“%1”备份为“%2”：%3")
              .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(backupFile),
                   QString::fromLocal8Bit(std::strerror(code)));
    return false;
}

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

    TIniFile ini;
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
    // Straight to the system calls: the message names the system's own error number.
    const QByteArray bak = QFile::encodeName(backupFile);
    if (::unlink(bak.constData()) != 0 && errno != ENOENT) {
        errorCode = errno;
        err = QStringLiteral("无法删除【") + backupFile + QStringLiteral("】：") +
              QString::fromLocal8Bit(std::strerror(errorCode));
        return false;
    }
    const QString file = GetSettingsFile(false);
    if (std::rename(QFile::encodeName(file).constData(), bak.constData()) != 0 && errno != ENOENT) {
        errorCode = errno;
        err = QStringLiteral("无法把【") + file + QStringLiteral("】改名为【") + backupFile +
              QStringLiteral("】：") + QString::fromLocal8Bit(std::strerror(errorCode));
        return false;
    }
    return true;
}
