#pragma once
// The extension rename of page "修改扩展名": every file of one extension below a source
// folder moves to the same place below a target folder under the new extension, after an
// optional backup copy. Plain engine code: the page runs it on a worker thread, the
// command line runs it directly; both hear of progress through the callbacks.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The items of both extension lists, in list order; the settings keep an item's index.
const QStringList& ExtChangeItems();
// The item at `index`, or the first one when out of range.
QString ExtChangeItem(int index);

// What one run takes, as the user typed it.
struct TExtChangeOptions {
    QString OriginExt; // "原文件扩展名", such as "*.TBI"
    QString ModifyExt; // "修改成扩展名", such as "*.JPG"
    QString OrginDir;  // source folder
    QString ModifyDir; // target folder
    bool InclSubDir = true;
    bool BakSource = true;
    // Backup sub-folder of the target folder: a relative path that stays below it.
    QString BakDir = QStringLiteral("bak");
};

// The extension a typed text stands for: from its first '.' to the end, trimmed and
// lower-cased ("*.TBI" -> ".tbi"); a text without '.' whole ("TBI" -> "tbi").
QString ExtOfText(const QString& text);

// Which control a failed check points at.
enum class TExtChangeField { None, ModifyExt, OrginDir, ModifyDir, BakDir };

// True when `bakDir` names a folder strictly below the target folder: not empty, not
// absolute, no ".." part, not the target folder itself ("." or "./.").
bool IsBackupSubFolderAccepted(const QString& bakDir);

// The checks before a run, in order. Returns the first failing one with its text in
// `text`; TExtChangeField::None (text empty) when the run may start.
TExtChangeField CheckExtChangeOptions(const TExtChangeOptions& o, QString& text);

// Status texts of a run, as the page and the command show them.
QString ExtChangeBackupFailedText(int code);
QString ExtChangeMoveFailedText(int code);
QString ExtChangeRenamedText(int count);
QString ExtChangeDoneText(int count);
// The head of the message when the source folder cannot be listed.
QString ExtChangeListFailedHead();

// What became of one listed file.
struct TExtChangeItem {
    enum TOutcome { Skipped, Renamed, Failed };
    QString Source;
    QString Destination; // empty when skipped
    QString Backup;      // empty when no backup was made or tried
    TOutcome Outcome = Skipped;
    int BackupCode = 0; // errno of a failed backup copy, 0 otherwise
    int MoveCode = 0;   // errno of a failed move, 0 otherwise
};

struct TExtChangeResult {
    bool Listed = false;
    QString ListError; // the whole message when the listing failed
    int Total = 0;     // files listed
    int Renamed = 0;
    int BackupFailures = 0;
    int MoveFailures = 0;
    bool Cancelled = false;
    // Sub-folders that could not be listed: their files were not looked at.
    QStringList SkippedFolders;
    // Links to folders below the target folder, never entered: a rename there would reach
    // outside the folder the user chose.
    QStringList LinkedFolders;
    std::vector<TExtChangeItem> Items; // in list order
    QString LastStatus;

    // True when every file that was to move has moved and been backed up.
    bool Clean() const {
        return Listed && BackupFailures == 0 && MoveFailures == 0 && SkippedFolders.isEmpty() &&
               LinkedFolders.isEmpty();
    }
};

// What a run reports while it goes; any of them may be empty. They are called on the
// thread that runs.
struct TExtChangeCallbacks {
    std::function<void(int total)> Listed;
    std::function<void(int done, int total)> Progress;
    std::function<void(const QString& status)> Status;
    std::function<bool()> Cancelled; // asked before each file
};

// The folders one run works with, worked out from the options.
struct TExtChangePlan {
    QString FromExt, ToExt;
    QString ScanFolder; // absolute, clean, no trailing '/' (except "/" itself)
    QString TargetRoot; // likewise
    // TargetRoot + '/' + the backup sub-folder, cleaned; empty when backups are off and
    // the sub-folder is not one that could be accepted (then no folder is kept out of the walk).
    QString BackupRoot;
    bool InclSubDir = true;
    bool BakSource = true;
};

// Works out the plan. Fails with the listing message when the source folder is not an
// absolute path, and with CheckExtChangeOptions's text for a backup sub-folder it refuses
// (backups on); the other checks are CheckExtChangeOptions's.
bool MakeExtChangePlan(const TExtChangeOptions& o, TExtChangePlan& plan, QString& err);

// The run itself: lists the files, then backs up and moves one after the other. The
// options should have passed CheckExtChangeOptions. A backup never replaces a file: a name
// already taken gives "a(1).TBI", "a(2).TBI" ...; the folders below the target folder that
// it goes through are never links (a backup that would pass one fails with ELOOP).
TExtChangeResult RunExtChange(const TExtChangeOptions& o, const TExtChangeCallbacks& cb = {});
