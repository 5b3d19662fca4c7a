#pragma once
// The stored file list: one `file` row per listed file or folder, and per folder row one
// `fileext` row per selectable pattern. Paths use '/'; a file's base folder keeps its
// trailing '/', a folder row's path is stored as chosen.
//
// Every operation clears `err` first and on failure sets it to the engine's or the file
// system's message and stops; rows written before the failure stay.
#include "filelist/FolderWalk.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Lists `path` once: an already listed path is only marked again (base folder and size
// stay as stored). A file row gets its extension and size text, a folder row the text
// "文件夹" and one marked `fileext` row per `allext` row. Returns the row's ID, 0 when
// the row could not be written. `wantId` is kept for callers written against the list's
// history; the ID is always known here.
qint32 AddFileRow(const QSqlDatabase& db, const QString& path, const QString& basePath, QString& err,
                  bool wantId, bool isFile);

// Adds a file row for every file of `folder` whose extension matches `patterns`, with
// sub-folders at every depth when `inclSubDir`, in the order a file manager shows the
// names. Callers pass the folder without its trailing '/', an empty base folder and
// depth 0: every file found then gets the chosen folder as its base. A sub-folder that
// cannot be listed, and a link to a folder (never entered), is passed over and appended to
// `skipped` when given; `lister` replaces the disk's listing when given.
bool ScanFolderToRows(const QSqlDatabase& db, const QString& folder, const QString& basePath,
                      const QString& patterns, int depth, bool inclSubDir, QString& err,
                      QStringList* skipped = nullptr, const TFolderLister& lister = {});

// Recomputes the size text of every file row whose file exists; deletes the others.
bool RefreshFileRows(const QSqlDatabase& db, QString& err);
// Deletes every file row whose file is gone; sizes are left alone.
bool DeleteMissingFileRows(const QSqlDatabase& db, QString& err);
// Deletes the pattern rows of the given folder rows.
bool DeleteFolderExts(const QSqlDatabase& db, QString& err, const QList<qint32>& folderIds);
// Empties the list: all pattern rows, then all file rows.
bool DeleteAllFileRows(const QSqlDatabase& db, QString& err);
// Clears the marks of every file row (`wholeList`), or of one folder row's patterns.
bool UncheckAll(const QSqlDatabase& db, QString& err, bool wholeList, qint32 folderId = 0);

enum class TMarkChange { On, Invert, Off };
enum class TMarkTable { File, FileExt };
// Marks, inverts or clears the rows with the given IDs of `file` or of `fileext`: one
// statement per few hundred IDs, all in one transaction, so thousands of chosen rows take
// a blink, and all of them change or none.
bool SetRowMarks(const QSqlDatabase& db, QString& err, TMarkTable table, const QList<qint32>& ids,
                 TMarkChange how);
// The highest row ID, 0 for an empty list or on failure.
qint32 GetMaxFileId(const QSqlDatabase& db, QString& err);
// Replaces `patterns` by the marked patterns of one folder row, in row order.
bool GetFolderExts(const QSqlDatabase& db, qint32 folderId, QStringList& patterns, QString& err);
