#pragma once
// Reading and writing the options in the settings file, group by group, and the file
// side of "恢复默认选项".
#include "settings/OptionTable.h"
#include "settings/Options.h"

#include <QString>
#include <QStringView>
#include <vector>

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
// Writes the whole group: a writer that may hold stale values (the window) uses
// TOptionsBaseline instead.
bool SaveOptionGroup(const TOptions& o, TOptionGroup g, const QString& file, QString& err);
bool SaveOptionGroup(const TOptions& o, TOptionGroup g, QString& err); // GetSettingsFile(true)

// What one writer (the window, the add-folder dialog) last read from or wrote to the
// settings file, so that it writes back only what its user changed. The file has other
// writers meanwhile (every run keeps the serial RStart there, and command-line runs may go
// while the window is open): a value the window merely still holds must never go back
// over theirs.
class TOptionsBaseline {
  public:
    TOptionsBaseline();
    // A baseline of values only, with nothing known of the file's text: saves write the
    // keys whose value differs from `base`, and the keys the file lacks.
    explicit TOptionsBaseline(const TOptions& base);

    // Reads the group into o as LoadOptionGroup does, and takes what the file holds for
    // every key the group writes as the baseline.
    bool Load(TOptions& o, TOptionGroup g, const QString& file, QString& err);

    // Writes the group's keys that the writer changed, merged into the file as it is on
    // disk now, under the settings lock (see TSettingsLock); every other key stays as the
    // disk has it, byte for byte. A key changed is one whose value in o differs from the
    // baseline. Besides, a key the file lacked or held in a form the options do not keep
    // (a number out of range, text where a number belongs) is written as o has it, as long
    // as nobody has written that key since it was read. The serial RStart is written only
    // when it changed: otherwise runs alone write it. The written keys become the baseline.
    // Nothing to write: no write, no file made.
    bool SaveChanges(const TOptions& o, TOptionGroup g, const QString& file, QString& err);

    // Reads one key from the file into o and into the baseline: a value someone else wrote
    // (the serial a command-line run left), taken over without counting as a change.
    bool Reload(TOptions& o, QStringView key, const QString& file, QString& err);
    // o's value of key is what another writer has put in the file (the serial a run of
    // the window kept): the baseline follows, so a save does not count it as a change.
    void Adopt(const TOptions& o, QStringView key);

  private:
    struct TKeyText {
        bool Known = false;   // read from or written to the file by this writer
        bool Present = false; // the file held the key
        QString Text;
    };
    TOptions FBase;
    std::vector<TKeyText> FText; // by row of OptionTable()
};

// The add-folder dialog's write: the group's keys whose value differs from `base` (what
// the dialog read), merged as TOptionsBaseline::SaveChanges does.
bool SaveChangedOptions(const TOptions& o, const TOptions& base, TOptionGroup g, QString& err);

// Deletes an old settings_bak_wm.ini and renames settings_wm.ini to it. No settings
// file: success, nothing done. backupFile receives the backup's full name in any case;
// on failure errorCode is the system's error number (errno) and err its reason.
bool MoveSettingsToBackup(QString& backupFile, int& errorCode, QString& err);
