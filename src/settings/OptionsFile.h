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

// Resets the group's fields to their defaults, then reads the group's keys. A missing
// file or key, or a value of the wrong kind, reads as the default; integers are brought
// into their range. Fails (leaving o untouched) when the file exists but cannot be read.
bool LoadOptionGroup(TOptions& o, TOptionGroup g, const QString& file, QString& err);
bool LoadOptionGroup(TOptions& o, TOptionGroup g, QString& err); // GetSettingsFile(false)

// Writes the group's keys (booleans 1/0, integers in decimal, texts as they are) into
// the file, keeping the rest of it. Fails without writing when the existing file cannot
// be read, so a file that was not understood is never replaced.
bool SaveOptionGroup(const TOptions& o, TOptionGroup g, const QString& file, QString& err);
bool SaveOptionGroup(const TOptions& o, TOptionGroup g, QString& err); // GetSettingsFile(true)

// Deletes an old settings_bak_wm.ini and renames settings_wm.ini to it. No settings
// file: success, nothing done. backupFile receives the backup's full name in any case;
// on failure errorCode is the system's error number (errno) and err its reason.
bool MoveSettingsToBackup(QString& backupFile, int& errorCode, QString& err);
