#pragma once
// Reading and writing the options in the settings file, group by group, and the file
// side of "恢复默认选项".
#include "app/OptionTable.h"
#include "app/Options.h"

#include <QString>

// Which keys one read or write touches:
//  Startup   reads InitialOption's IsDsktShrtCut; writes nothing.
//  Main      reads and writes UPDATAINFO, CLInfo, MinInfo and IMPORTPATH.
//  AddFolder reads and writes IMPORTPATH.
//  Proxy     ProxyOption: kept in the file untouched, never interpreted here.
// Whatever a write does not touch (ProxyOption, InitialOption, unknown keys, comments)
// stays in the file as it was.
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
// on failure err carries the system's reason.
bool MoveSettingsToBackup(QString& backupFile, QString& err);
