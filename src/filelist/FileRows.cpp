/*
 * Reads and writes the stored list's `file` and `fileext` tables through Qt SQL, and turns each
 * failure into the engine's message in err. TRowAdder is the shared writer. AddFileRow prepares
 * one for a single path, while ScanFolderToRows also loads every known path into a hash and feeds
 * it each matching file that a TFolderWalker finds. Multi-row writes go through a TWriteBatch
 * whose Finish receives the final ok and err. The UndoAll kind is used for changes that must land
 * whole, and KeepDone for walks whose finished rows may stay. UpdateFileRows serves both the size
 * refresh and the removal of vanished files.
 */
#include "filelist/FileRows.h"

#include "filelist/ExtMatch.h"
#include "filelist/FileSize.h"
#include "filelist/FolderWalk.h"
#include "filelist/WriteBatch.h"
#include "store/SqlExec.h"
#include "support/TextUtil.h"

#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <optional>
#include <utility>
#include <vector>

namespace {

QString SqlMessage(const QSqlQuery& q) {
    return q.lastError().text();
}

// Returns false with the engine's message in err, so callers can chain steps with && and stop at
// the first failure.
bool Prepare(QSqlQuery& q, const QString& sql, QString& err) {
    if (q.prepare(sql)) return true;
    err = SqlMessage(q);
    return false;
}

bool Run(QSqlQuery& q, QString& err) {
    if (q.exec()) return true;
    err = SqlMessage(q);
    return false;
}

// Prepares, binds in order and runs one statement.
bool RunSql(const QSqlDatabase& db, const QString& sql, const QVariantList& binds, QString& err) {
    QSqlQuery q(db);
    if (!Prepare(q, sql, err)) return false;
    for (const QVariant& v : binds)
        q.addBindValue(v);
    return Run(q, err);
}

// Writes rows into `file` one path at a time. The statements are prepared once; a scan
// over thousands of files also looks paths up in memory instead of asking the table for
// each one.
class TRowAdder {
  public:
    explicit TRowAdder(const QSqlDatabase& db) : FDb(db), FFind(db), FMark(db), FInsert(db) {}

    // The && chain stops at the first statement that fails to prepare and leaves its message in
    // err. Add must not be called unless this returned true.
    bool Prepare(QString& err) {
        return ::Prepare(FFind,
                         QStringLiteral("SELECT ID, IsSel FROM file WHERE path = ? ORDER BY ID LIMIT 1"),
                         err) &&
               ::Prepare(FMark, QStringLiteral("UPDATE file SET IsSel = -1 WHERE ID = ?"), err) &&
               ::Prepare(FInsert,
                         QStringLiteral("INSERT INTO file(path, ppath, type, Ext, OriSize, IsSel) "
                                        "VALUES(?, ?, ?, ?, ?, -1)"),
                         err);
    }

    // Reads every listed path once, for the many look-ups of a folder scan.
    bool LoadKnownPaths(QString& err) {
        QSqlQuery q(FDb);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT ID, path, IsSel FROM file ORDER BY ID"))) {
            err = SqlMessage(q);
            return false;
        }
        // From here on Find never queries the table, so every later insert or mark must go through
        // Remember to keep the hash in step.
        FKnown.emplace();
        while (q.next()) {
            const QString path = q.value(1).toString();
            // The first row of a path is the one a look-up by path would find.
            if (!FKnown->contains(path))
                FKnown->insert(path, TKnown{q.value(0).toInt(), q.value(2).toInt() != 0});
        }
        return true;
    }

    // Example: a listed path with IsSel 0 costs one UPDATE and keeps its ID. One already at -1
    // costs no statement at all. An unknown path is inserted.
    qint32 Add(const QString& path, const QString& basePath, QString& err, bool isFile) {
        TKnown known;
        // A path that is not found leaves known.Id at 0, which sends it to an insert below.
        if (!Find(path, known, err)) return 0;
        if (known.Id > 0) {
            if (!known.Marked) {
                FMark.addBindValue(known.Id);
                if (!Run(FMark, err)) return known.Id;
                Remember(path, TKnown{known.Id, true});
            }
            return known.Id;
        }
        return isFile ? InsertFile(path, basePath, err) : InsertFolder(path, basePath, err);
    }

  private:
    struct TKnown {
        qint32 Id = 0;
        bool Marked = false;
    };

    // With the hash loaded no statement runs. value() for a missing path gives a default TKnown
    // with Id 0.
    bool Find(const QString& path, TKnown& known, QString& err) {
        if (FKnown) {
            known = FKnown->value(path);
            return true;
        }
        FFind.addBindValue(path);
        if (!Run(FFind, err)) return false;
        // IsSel holds -1 or 0, and any non-zero value counts as marked.
        if (FFind.next()) known = TKnown{FFind.value(0).toInt(), FFind.value(1).toInt() != 0};
        // finish() releases the result set so the prepared look-up can be executed again for the
        // next path.
        FFind.finish();
        return true;
    }

    void Remember(const QString& path, TKnown known) {
        if (FKnown) FKnown->insert(path, known);
    }

    // The size is read before anything is written. A file that cannot be opened gets no row and
    // returns 0 with the file system's message.
    qint32 InsertFile(const QString& path, const QString& basePath, QString& err) {
        qint64 size = 0;
        if (!GetFileSize64(path, size, err)) return 0;
        FInsert.addBindValue(path);
        FInsert.addBindValue(basePath);
        // Type 0 makes this a file row, and ReadFileRows selects only these. Folder rows get -1.
        FInsert.addBindValue(0);
        FInsert.addBindValue(FileExtOf(path));
        FInsert.addBindValue(FormatFileSize(size));
        if (!Run(FInsert, err)) return 0;
        const qint32 id = FInsert.lastInsertId().toInt();
        Remember(path, TKnown{id, true});
        return id;
    }

    // A folder row without its pattern rows would contribute nothing and could not be
    // edited, so both are written or neither.
    qint32 InsertFolder(const QString& path, const QString& basePath, QString& err) {
        TWriteBatch batch(FDb, TWriteBatch::UndoAll);
        FInsert.addBindValue(path);
        FInsert.addBindValue(basePath);
        FInsert.addBindValue(-1);
        FInsert.addBindValue(QStringLiteral("文件夹"));
        // A folder row has no size, so OriSize gets an empty text.
        FInsert.addBindValue(QString(""));
        qint32 id = 0;
        bool ok = Run(FInsert, err);
        if (ok) {
            // The new ID is bound into the copy, which gives the folder one marked fileext row per
            // allext row, in allext's ID order.
            id = FInsert.lastInsertId().toInt();
            ok = RunSql(FDb,
                        QStringLiteral(
                            "INSERT INTO fileext(fid, Ext, IsSel) SELECT ?, Ext, -1 FROM allext ORDER BY ID"),
                        {id}, err);
        }
        // On failure nothing is remembered, so the path stays unknown and a later Add tries the
        // insert again.
        if (!batch.Finish(ok, err)) return 0;
        Remember(path, TKnown{id, true});
        return id;
    }

    QSqlDatabase FDb;
    QSqlQuery FFind;
    QSqlQuery FMark;
    QSqlQuery FInsert;
    // Empty until LoadKnownPaths has run; only after that does Find work from memory.
    std::optional<QHash<QString, TKnown>> FKnown;
};

struct TFileRow {
    qint32 Id = 0;
    QString Path;
};

// Only file rows (type 0) are read, so folder rows are never deleted or resized by UpdateFileRows.
// Rows are appended to whatever `rows` already holds.
bool ReadFileRows(const QSqlDatabase& db, std::vector<TFileRow>& rows, QString& err) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT ID, path FROM file WHERE type = 0 ORDER BY ID"))) {
        err = SqlMessage(q);
        return false;
    }
    while (q.next())
        rows.push_back(TFileRow{q.value(0).toInt(), q.value(1).toString()});
    return true;
}

// A listed file counts as gone when nothing, or no plain file, stands at its path.
bool FileIsGone(const QString& path) {
    // A folder, or a broken link, at the path counts as gone too.
    return !QFileInfo(path).isFile();
}

// The common walk of RefreshFileRows and DeleteMissingFileRows.
bool UpdateFileRows(const QSqlDatabase& db, bool refreshSizes, QString& err) {
    err.clear();
    std::vector<TFileRow> rows;
    // All rows are read into memory before any change, so no delete or update runs while the read
    // is still open.
    if (!ReadFileRows(db, rows, err)) return false;
    // KeepDone: rows deleted or updated before a failure stay that way.
    TWriteBatch batch(db, TWriteBatch::KeepDone);
    QSqlQuery del(db), upd(db);
    bool ok = Prepare(del, QStringLiteral("DELETE FROM file WHERE ID = ?"), err) &&
              Prepare(upd, QStringLiteral("UPDATE file SET OriSize = ? WHERE ID = ?"), err);
    for (size_t i = 0; ok && i < rows.size(); ++i) {
        const TFileRow& row = rows[i];
        if (FileIsGone(row.Path)) {
            del.addBindValue(row.Id);
            ok = Run(del, err);
        } else if (refreshSizes) {
            qint64 size = 0;
            ok = GetFileSize64(row.Path, size, err);
            // A failed size read stops the walk with the file's message, and that row is left as
            // it was.
            if (!ok) break;
            upd.addBindValue(FormatFileSize(size));
            upd.addBindValue(row.Id);
            ok = Run(upd, err);
        }
    }
    return batch.Finish(ok, err);
}

} // namespace

// Each call builds and prepares its own adder without the path hash, so one call costs one look-up
// plus at most one write.
qint32 AddFileRow(const QSqlDatabase& db, const QString& path, const QString& basePath, QString& err,
                  bool /*wantId*/, bool isFile) {
    err.clear();
    TRowAdder adder(db);
    if (!adder.Prepare(err)) return 0;
    return adder.Add(path, basePath, err, isFile);
}

bool ScanFolderToRows(const QSqlDatabase& db, const QString& folder, const QString& basePath,
                      const QString& patterns, int depth, bool inclSubDir, QString& err, QStringList* skipped,
                      const TFolderLister& lister) {
    err.clear();
    TRowAdder adder(db);
    // The hash is loaded once per scan, so every file found is looked up in memory and not by a
    // query.
    if (!adder.Prepare(err) || !adder.LoadKnownPaths(err)) return false;
    TWriteBatch batch(db, TWriteBatch::KeepDone);
    // The whole pattern text is one entry, so containment runs against all its patterns at once.
    const TExtMatcher matcher(QStringList{patterns});
    TFolderWalker walker(inclSubDir, {}, lister);
    const bool ok = walker.Walk(
        folder, basePath, depth,
        [&](const QString& name, const QString& full, const QString& base) {
            if (!matcher.Matches(name)) return TVisit::Go;
            // Add reports only through err. A non-empty err turns the visit into Fail, which ends
            // the walk.
            adder.Add(full, base, err, true);
            return err.isEmpty() ? TVisit::Go : TVisit::Fail;
        },
        err);
    // Links to folders are not followed and are named as the unreadable folders are.
    if (skipped)
        for (const QStringList* names : {&walker.Skipped(), &walker.Links()})
            for (const QString& s : *names)
                if (!skipped->contains(s)) skipped->append(s);
    // ok is false when the top folder could not be listed or a row failed. The rows of files added
    // before that are kept.
    return batch.Finish(ok, err);
}

bool RefreshFileRows(const QSqlDatabase& db, QString& err) {
    return UpdateFileRows(db, true, err);
}

bool DeleteMissingFileRows(const QSqlDatabase& db, QString& err) {
    return UpdateFileRows(db, false, err);
}

bool DeleteFolderExts(const QSqlDatabase& db, QString& err, const QList<qint32>& folderIds) {
    err.clear();
    // No IDs means nothing to delete, and no transaction is opened.
    if (folderIds.isEmpty()) return true;
    TWriteBatch batch(db, TWriteBatch::UndoAll);
    QSqlQuery q(db);
    bool ok = Prepare(q, QStringLiteral("DELETE FROM fileext WHERE fid = ?"), err);
    for (qsizetype i = 0; ok && i < folderIds.size(); ++i) {
        q.addBindValue(folderIds[i]);
        ok = Run(q, err);
    }
    return batch.Finish(ok, err);
}

bool DeleteAllFileRows(const QSqlDatabase& db, QString& err) {
    err.clear();
    // Both tables or neither: folder rows left without their patterns would list nothing.
    TWriteBatch batch(db, TWriteBatch::UndoAll);
    const bool ok = RunSql(db, QStringLiteral("DELETE FROM fileext"), {}, err) &&
                    RunSql(db, QStringLiteral("DELETE FROM file"), {}, err);
    return batch.Finish(ok, err);
}

bool UncheckAll(const QSqlDatabase& db, QString& err, bool wholeList, qint32 folderId) {
    err.clear();
    // The whole-list case touches file rows only; the marks of folder patterns in fileext stay as
    // they are.
    if (wholeList) return RunSql(db, QStringLiteral("UPDATE file SET IsSel = 0"), {}, err);
    return RunSql(db, QStringLiteral("UPDATE fileext SET IsSel = 0 WHERE fid = ?"), {folderId}, err);
}

bool SetRowMarks(const QSqlDatabase& db, QString& err, TMarkTable table, const QList<qint32>& ids,
                 TMarkChange how) {
    err.clear();
    if (ids.isEmpty()) return true;
    // Well below the engine's limit on bound values in one statement.
    constexpr qsizetype kChunk = 500;
    const QString name = table == TMarkTable::File ? QStringLiteral("file") : QStringLiteral("fileext");
    // Invert flips each row by its own value: a marked (non-zero) row becomes 0, and an unmarked
    // one becomes -1.
    const QString value = how == TMarkChange::On ? QStringLiteral("-1")
                          : how == TMarkChange::Off
                              ? QStringLiteral("0")
                              : QStringLiteral("CASE WHEN IsSel <> 0 THEN 0 ELSE -1 END");
    // Builds n placeholders separated by commas. For n = 3 the text has length 5; positions 0, 2
    // and 4 become '?', giving "?,?,?".
    auto statement = [&](qsizetype n) {
        QString marks(n * 2 - 1, u',');
        for (qsizetype i = 0; i < n; ++i)
            marks[i * 2] = u'?';
        return QStringLiteral("UPDATE %1 SET IsSel = %2 WHERE ID IN (%3)").arg(name, value, marks);
    };
    TWriteBatch batch(db, TWriteBatch::UndoAll);
    QSqlQuery q(db);
    qsizetype prepared = 0;
    bool ok = true;
    for (qsizetype at = 0; ok && at < ids.size(); at += kChunk) {
        const qsizetype n = qMin(kChunk, ids.size() - at);
        // A statement is prepared again only when the chunk size changes. For 1,200 IDs, a
        // 500-mark statement is prepared and run twice, then a 200-mark one is prepared and run
        // once.
        if (n != prepared) {
            ok = Prepare(q, statement(n), err);
            prepared = n;
        }
        for (qsizetype i = 0; ok && i < n; ++i)
            q.bindValue(int(i), ids[at + i]);
        ok = ok && Run(q, err);
    }
    return batch.Finish(ok, err);
}

qint32 GetMaxFileId(const QSqlDatabase& db, QString& err) {
    err.clear();
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT MAX(ID) FROM file"))) {
        err = SqlMessage(q);
        return 0;
    }
    // MAX over an empty table gives NULL, which toInt turns into 0.
    return q.next() ? q.value(0).toInt() : 0;
}

bool GetFolderExts(const QSqlDatabase& db, qint32 folderId, QStringList& patterns, QString& err) {
    err.clear();
    patterns.clear();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Only marked patterns are returned; unmarked ones (IsSel 0) are left out.
    if (!Prepare(q, QStringLiteral("SELECT Ext FROM fileext WHERE fid = ? AND IsSel <> 0 ORDER BY ID"), err))
        return false;
    q.addBindValue(folderId);
    if (!Run(q, err)) return false;
    while (q.next())
        patterns.append(q.value(0).toString());
    return true;
}
