#pragma once
// Groups the many small writes of one list operation into one commit: thousands of
// single-row statements each committed alone would take minutes on a slow disk.
// Inside a transaction the caller already opened, it does nothing and leaves the
// caller in charge.
#include <QSqlDatabase>
#include <QString>

class TWriteBatch {
  public:
    enum TOnFailure { KeepDone, UndoAll };

    // KeepDone: rows written before a failure stay (Finish commits them too).
    // UndoAll: an unfinished batch is rolled back, for rows that are worthless alone.
    TWriteBatch(const QSqlDatabase& db, TOnFailure mode);
    ~TWriteBatch();
    TWriteBatch(const TWriteBatch&) = delete;
    TWriteBatch& operator=(const TWriteBatch&) = delete;

    // Ends the batch. `ok` says whether the work succeeded; a failing commit turns a
    // success into a failure with the engine's message in `err`.
    bool Finish(bool ok, QString& err);

  private:
    QSqlDatabase FDb;
    TOnFailure FMode;
    bool FOwn = false;
};
