#pragma once
// Reading and writing the options in the settings file, group by group, and the file
// side of "恢复默认选项".
#include "settings/OptionTable.h"
#include "settings/Options.h"

#include <QString>

// Which keys one read or write touches:
//  Startup   reads InitialOption's IsDsktShrtCut and ProxyOption; writes nothing.
//  Main      reads and writes UPDATAINFO, CLInfo, MinInfo and IMPORTPATH, and writes
//            ProxyOption back as the start-up read found it (so it survives the first
//            close and "恢复默认选项", which renames the file away).
//  AddFolder reads and writes IMPORTPATH.
//  Proxy     reads and writes ProxyOption.
// Whatever a write does not touch (InitialOption, unknown keys, comments) stays in the
// file byte for byte.
enum class TOptionGroup { Startup, Main, AddFolder, Proxy };

// The struct's defaults with the folders that depend on the program folder filled in:
// OrginDir and ModifyDir = GetAppDir(), BakDir = GetAppDir() + "图片备份".
TOptions DefaultOptions();

// Whether the settings file can be used. A missing file can (first start: defaults). One
// that exists but cannot be read, is empty, or holds none of the option table's keys
// (garbage, a binary file, an encoding we cannot tell) cannot: message then names the
// file and why. Loading and saving refuse such a file too, so nothing takes it for the
// defaults or writes over it; command-line runs call this first and stop on it.
bool CheckOptionsFile(const QString& file, QString& message);
bool CheckOptionsFile(QString& message); // GetSettingsFile(false)

// A free name to set the settings file aside under, next to it:
// "<file>.bak-yyyyMMdd-HHmmss", with "-2", "-3"... added when that is taken.
QString OptionsBackupName(const QString& file);
// Moves the settings file to backupFile so that the next start begins from the defaults.
// Never replaces a file of that name and never loses the original: a rename that refuses
// an existing target, or, across file systems, a complete copy before the original goes.
bool SetAsideOptionsFile(const QString& file, const QString& backupFile, QString& err);

// Resets the group's fields to their defaults, then reads the group's keys. A missing
// file or key, or a value of the wrong kind, reads as the default; integers are brought
// into their range. Fails (leaving o untouched) when the file exists but cannot be used
// (see CheckOptionsFile).
bool LoadOptionGroup(TOptions& o, TOptionGroup g, const QString& file, QString& err);
bool LoadOptionGroup(TOptions& o, TOptionGroup g, QString& err); // GetSettingsFile(false)

// Writes the group's keys (booleans 1/0, integers in decimal, texts as they are) into
// the file, keeping the rest of it. Fails without writing when the existing file cannot
// be used (see CheckOptionsFile), so a file that was not understood is never replaced.
bool SaveOptionGroup(const TOptions& o, TOptionGroup g, const QString& file, QString& err);
bool SaveOptionGroup(const TOptions& o, TOptionGroup g, QString& err); // GetSettingsFile(true)

// Deletes an old settings_bak_wm.ini and renames settings_wm.ini to it. No settings
// file: success, nothing done. backupFile receives the backup's full name in any case;
// on failure errorCode is the system's error number (errno) and err its reason.
bool MoveSettingsToBackup(QString& backupFile, int& errorCode, QString& err);
