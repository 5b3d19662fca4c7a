#pragma once
// Removing chosen rows of the stored file list, as the file page's "移除选择" does.
#include <QList>
#include <QSqlDatabase>
#include <QString>

// Deletes the `file` rows with the given IDs, and with them any `fileext` rows of those
// IDs, so a removed folder never leaves its patterns behind. All of it or nothing.
// Clears `err` first; on failure it holds the engine's message.
bool DeleteFileRows(const QSqlDatabase& db, QString& err, const QList<qint32>& ids);
