/*
 * Holds the helpers the store's statements go through. ExecSql prepares, binds positional values
 * and executes, turning each failure into a TStoreError that carries EngineMessage's text.
 * ExecScalar reads the first column of the first row. TTransaction begins a transaction when
 * constructed and rolls it back on destruction unless Commit has succeeded.
 */
#include "store/SqlExec.h"
#include "store/StoreError.h"
#include <QRegularExpression>

// Uses the first non-blank of the database's and the driver's text, else QSqlError::text().
QString EngineMessage(const QSqlError& error) {
    const QString db = error.databaseText().trimmed();
    if (!db.isEmpty()) return db;
    const QString driver = error.driverText().trimmed();
    return driver.isEmpty() ? error.text() : driver;
}

QSqlQuery ExecSql(const QSqlDatabase& db, const QString& sql, const QVariantList& binds) {
    if (!db.isOpen()) throw TStoreError(QStringLiteral("The database is not open"));
    QSqlQuery q(db);
    // Forward-only lets the driver stream rows; callers read each row once, with next().
    q.setForwardOnly(true);
    if (!q.prepare(sql)) throw TStoreError(EngineMessage(q.lastError()));
    for (const QVariant& v : binds)
        q.addBindValue(v);
    if (!q.exec()) throw TStoreError(EngineMessage(q.lastError()));
    return q;
}

// When there is no row, the result is an invalid QVariant, which differs from a Null value in the
// first row. A read error throws.
QVariant ExecScalar(const QSqlDatabase& db, const QString& sql, const QVariantList& binds) {
    QSqlQuery q = ExecSql(db, sql, binds);
    if (!q.next()) {
        if (q.lastError().isValid()) throw TStoreError(EngineMessage(q.lastError()));
        return {};
    }
    return q.value(0);
}

bool IsPlainIdentifier(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

TTransaction::TTransaction(const QSqlDatabase& db) : FDb(db) {
    if (!FDb.isOpen()) throw TStoreError(QStringLiteral("The database is not open"));
    if (!FDb.transaction()) throw TStoreError(EngineMessage(FDb.lastError()));
    FActive = true;
}

TTransaction::~TTransaction() {
    if (FActive) FDb.rollback();
}

// A failed commit is rolled back and throws. After Commit, whether it succeeded or not, the
// destructor does nothing.
void TTransaction::Commit() {
    if (!FActive) return;
    if (!FDb.commit()) {
        const QString msg = EngineMessage(FDb.lastError());
        FDb.rollback();
        FActive = false;
        throw TStoreError(msg);
    }
    FActive = false;
}
