#pragma once
// Running one statement on a store connection. Every value is bound, never written into the
// statement text; table and column names that appear in the text come from our own lists.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

// The engine's message of an error: its own text when it has one, else the driver's.
QString EngineMessage(const QSqlError& error);

// Prepares `sql`, binds `binds` in order to its '?' markers and runs it.
// Throws TStoreError with the engine's message on failure.
QSqlQuery ExecSql(const QSqlDatabase& db, const QString& sql, const QVariantList& binds = {});

// Runs a query and returns the first field of its first row, or a null value when no row came back.
QVariant ExecScalar(const QSqlDatabase& db, const QString& sql, const QVariantList& binds = {});

// True when `name` is a plain SQL identifier (letters, digits, '_'; not starting with a digit),
// the only kind of name we ever put into statement text.
bool IsPlainIdentifier(const QString& name);

// A transaction rolled back unless committed: several statements that must all happen or none.
class TTransaction {
  public:
    explicit TTransaction(const QSqlDatabase& db); // throws TStoreError
    ~TTransaction();
    TTransaction(const TTransaction&) = delete;
    TTransaction& operator=(const TTransaction&) = delete;
    void Commit(); // throws TStoreError

  private:
    QSqlDatabase FDb;
    bool FActive = false;
};
