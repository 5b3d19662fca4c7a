/*
 * Deletes chosen rows of the list. For each ID it first deletes the ID's fileext rows and then its
 * file row, with both statements prepared once. Everything runs in one UndoAll batch whose Finish
 * receives the final result.
 */
#include "filelist/FileRowsDelete.h"

#include "filelist/WriteBatch.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

bool DeleteFileRows(const QSqlDatabase& db, QString& err, const QList<qint32>& ids) {
    err.clear();
    if (ids.isEmpty()) return true;
    TWriteBatch batch(db, TWriteBatch::UndoAll);
    QSqlQuery exts(db), rows(db);
    bool ok = exts.prepare(QStringLiteral("DELETE FROM fileext WHERE fid = ?")) &&
              rows.prepare(QStringLiteral("DELETE FROM file WHERE ID = ?"));
    // When a prepare fails, the message comes from whichever statement reports an error.
    if (!ok) err = (exts.lastError().isValid() ? exts : rows).lastError().text();
    for (qsizetype i = 0; ok && i < ids.size(); ++i) {
        // For a plain file's ID no pattern rows exist, and this delete changes nothing.
        exts.addBindValue(ids[i]);
        if (!exts.exec()) {
            err = exts.lastError().text();
            ok = false;
            break;
        }
        rows.addBindValue(ids[i]);
        if (!rows.exec()) {
            err = rows.lastError().text();
            ok = false;
        }
    }
    return batch.Finish(ok, err);
}
