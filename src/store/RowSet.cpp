/*
 * Implements TRowSet. Open runs the statement through ExecSql and copies every row into a snapshot
 * before Install swaps it in, so the rows, the cursor index and the Eof flag change together,
 * between AboutToReset and Reset. First, Next and MoveTo post any pending edit before moving the
 * cursor. Edits collect field-index/value pairs in FPending. Post turns them into one UPDATE keyed
 * by the row's ID column, and copies them into the snapshot only after that statement succeeded.
 */
#include "store/RowSet.h"
#include "store/SqlExec.h"
#include "store/StoreError.h"
#include <QSqlDatabase>

namespace {

// StoredValue writes date-times in this format, and AsDateTime tries it first when reading them
// back, so values written here parse on the first attempt.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// These are the types SameValue compares as 64-bit integers, so a wanted Int 5 matches a stored
// LongLong 5.
bool IsIntegral(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// Locate's equality test, chosen by the wanted value's type. Integers and doubles compare
// numerically after converting the stored value. A bool matches any nonzero stored number as true,
// so a stored -1 equals true. Everything else compares as text. Null matches only Null, and a
// stored value that does not convert never matches.
bool SameValue(const QVariant& stored, const QVariant& wanted) {
    if (stored.isNull() || wanted.isNull()) return stored.isNull() && wanted.isNull();
    bool ok = false;
    if (IsIntegral(wanted)) {
        const qlonglong a = stored.toLongLong(&ok);
        return ok && a == wanted.toLongLong();
    }
    if (wanted.typeId() == QMetaType::Double || wanted.typeId() == QMetaType::Float) {
        const double a = stored.toDouble(&ok);
        return ok && a == wanted.toDouble();
    }
    if (wanted.typeId() == QMetaType::Bool) {
        const qlonglong a = stored.toLongLong(&ok);
        return ok && (a != 0) == wanted.toBool();
    }
    return stored.toString() == wanted.toString();
}

} // namespace

TRowSet::TRowSet(QString connectionName, QString updateTable, QObject* parent)
    : QObject(parent), FConnectionName(std::move(connectionName)), FUpdateTable(std::move(updateTable)) {}

void TRowSet::SetSql(const QString& sql, const QVariantList& binds) {
    FSql = sql;
    FBinds = binds;
}

// Runs the statement with its bound values and copies each row's values by column position, so
// every row has exactly as many entries as there are fields.
TRowSet::TSnapshot TRowSet::Fetch() const {
    const QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
    QSqlQuery q = ExecSql(db, FSql, FBinds);
    TSnapshot snap;
    snap.Fields = q.record();
    const int n = snap.Fields.count();
    while (q.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row.append(q.value(i));
        snap.Rows.push_back(std::move(row));
    }
    // A read that stops early is an error, not a shorter list.
    if (q.lastError().isValid()) throw TStoreError(EngineMessage(q.lastError()));
    // Only the column names and types are kept; Record() fills in the values per row from FRows.
    for (int i = 0; i < n; ++i)
        snap.Fields.setValue(i, QVariant());
    return snap;
}

// Any pending edit is dropped without AfterCancel. The cursor goes to row 0, or to -1 with Eof set
// when the set is empty. AfterScroll fires even when the index stays the same, so listeners reload
// the current row.
void TRowSet::Install(TSnapshot&& snap) {
    emit AboutToReset();
    FEditing = false;
    FPending.clear();
    FFields = std::move(snap.Fields);
    FRows = std::move(snap.Rows);
    FOpen = true;
    FRow = FRows.empty() ? -1 : 0;
    FEof = FRows.empty();
    emit Reset();
    emit AfterScroll();
}

void TRowSet::Open() {
    TSnapshot snap = Fetch();
    Install(std::move(snap));
}

void TRowSet::Close() {
    // Closing a set that is already closed and empty emits nothing.
    if (!FOpen && FRows.empty()) return;
    emit AboutToReset();
    const bool dropped = FEditing;
    FEditing = false;
    FPending.clear();
    FOpen = false;
    FRows.clear();
    FFields.clear();
    FRow = -1;
    FEof = true;
    emit Reset();
    // AfterCancel comes after Reset, and only when an edit was really dropped.
    if (dropped) emit AfterCancel();
}

void TRowSet::Requery() {
    // Open fetches before it replaces anything, so a failing statement keeps the rows we had.
    Open();
}

// A pending edit is posted first; a failing post throws before the cursor moves. AfterScroll fires
// only when the index changes.
void TRowSet::First() {
    if (FEditing) Post();
    const int old = FRow;
    FRow = FRows.empty() ? -1 : 0;
    FEof = FRows.empty();
    if (FRow != old) emit AfterScroll();
}

// At the last row the cursor stays and only Eof is set. With 3 rows, Next from row 2 sets Eof
// without AfterScroll, so a loop that runs while !Eof() and calls Next visits each row once.
void TRowSet::Next() {
    if (FEditing) Post();
    if (FRow + 1 < RecordCount()) {
        ++FRow;
        FEof = false;
        emit AfterScroll();
    } else {
        FEof = true;
    }
}

// The range is checked before posting, so an invalid row leaves a pending edit untouched. Moving
// to the current row clears Eof but fires no AfterScroll.
bool TRowSet::MoveTo(int row) {
    if (row < 0 || row >= RecordCount()) return false;
    if (FEditing) Post();
    FEof = false;
    if (row == FRow) return true;
    FRow = row;
    emit AfterScroll();
    return true;
}

// Searches linearly from row 0 with SameValue. An unknown field or no match returns false, without
// posting or moving.
bool TRowSet::Locate(const QString& field, const QVariant& value) {
    const int f = FFields.indexOf(field);
    if (f < 0) return false;
    for (int r = 0; r < RecordCount(); ++r) {
        if (SameValue(FRows[r][f], value)) return MoveTo(r);
    }
    return false;
}

int TRowSet::RequireField(const QString& name) const {
    const int f = FFields.indexOf(name);
    if (f < 0) throw TStoreError(QStringLiteral("Field '%1' not found").arg(name));
    return f;
}

void TRowSet::RequireRow() const {
    if (FRow < 0 || FRow >= RecordCount()) throw TStoreError(QStringLiteral("No current record"));
}

// The field is checked before the row, so an unknown name throws "not found" even on an empty set.
QVariant TRowSet::Value(const QString& name) const {
    const int f = RequireField(name);
    RequireRow();
    return FRows[FRow][f];
}

int TRowSet::AsInt(const QString& name) const {
    const QVariant v = Value(name);
    return v.isNull() ? 0 : v.toInt();
}

QString TRowSet::AsText(const QString& name) const {
    const QVariant v = Value(name);
    return v.isNull() ? QString() : v.toString();
}

// Any nonzero number is true, which matches the -1/0 form StoredValue writes. Text that does not
// convert reads as false.
bool TRowSet::AsBool(const QString& name) const {
    const QVariant v = Value(name);
    return !v.isNull() && v.toLongLong() != 0;
}

double TRowSet::AsDouble(const QString& name) const {
    const QVariant v = Value(name);
    return v.isNull() ? 0.0 : v.toDouble();
}

// Accepts a native date-time, or text in kTimeFormat, then ISO with milliseconds, then plain ISO.
// Text that fits none of these gives an invalid QDateTime.
QDateTime TRowSet::AsDateTime(const QString& name) const {
    const QVariant v = Value(name);
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    const QString s = v.toString().trimmed();
    QDateTime t = QDateTime::fromString(s, kTimeFormat);
    if (!t.isValid()) t = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!t.isValid()) t = QDateTime::fromString(s, Qt::ISODate);
    return t;
}

QVariant TRowSet::ValueAt(int row, int field) const {
    if (row < 0 || row >= RecordCount() || field < 0 || field >= FFields.count()) return {};
    return FRows[row][field];
}

// A negative row means the current row. An out-of-range row, including no current row, returns the
// columns with empty values instead of throwing.
QSqlRecord TRowSet::Record(int row) const {
    if (row < 0) row = FRow;
    QSqlRecord rec = FFields;
    if (row < 0 || row >= RecordCount()) return rec;
    for (int i = 0; i < rec.count(); ++i)
        rec.setValue(i, FRows[row][i]);
    return rec;
}

// true becomes -1 and false becomes 0. Date-times become text in kTimeFormat, and other values
// pass through unchanged.
QVariant TRowSet::StoredValue(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool) return value.toBool() ? -1 : 0;
    if (value.typeId() == QMetaType::QDateTime) return value.toDateTime().toString(kTimeFormat);
    return value;
}

void TRowSet::Edit() {
    RequireRow();
    FEditing = true;
}

// Setting a field twice keeps one pending entry holding the latest value, so the UPDATE names each
// column once. The value is converted here, so after Post the snapshot holds the stored form, e.g.
// -1 for true.
void TRowSet::SetField(const QString& name, const QVariant& value) {
    if (!FEditing) throw TStoreError(QStringLiteral("The record is not being edited"));
    const int f = RequireField(name);
    const QVariant stored = StoredValue(value);
    for (auto& p : FPending) {
        if (p.first == f) {
            p.second = stored;
            return;
        }
    }
    FPending.emplace_back(f, stored);
}

// AfterCancel fires only when an edit was open.
void TRowSet::Cancel() {
    if (!FEditing) return;
    FEditing = false;
    FPending.clear();
    emit AfterCancel();
}

// With nothing pending, Post just ends the edit, without BeforePost or a statement. On failure the
// edit is dropped and AfterCancel fires before the error is rethrown. The snapshot changes only
// after the UPDATE succeeds; then RowChanged and AfterPost fire.
void TRowSet::Post() {
    if (!FEditing) return;
    if (FPending.empty()) {
        FEditing = false;
        return;
    }
    emit BeforePost();
    try {
        PostPending();
    } catch (...) {
        FEditing = false;
        FPending.clear();
        emit AfterCancel();
        throw;
    }
    const int row = FRow;
    for (const auto& [f, v] : FPending)
        FRows[row][f] = v;
    FEditing = false;
    FPending.clear();
    emit RowChanged(row);
    emit AfterPost();
}

// Builds UPDATE table SET "A"=?,"B"=? WHERE ID=?, binding the pending values and then the current
// row's ID in that order. The table name is inserted as text, so it must pass IsPlainIdentifier.
// Column names are double-quoted, with any embedded quote doubled.
void TRowSet::PostPending() {
    RequireRow();
    if (!IsPlainIdentifier(FUpdateTable)) throw TStoreError(QStringLiteral("This view cannot be updated"));
    const int idField = RequireField(QStringLiteral("ID"));
    QString sql = QStringLiteral("UPDATE %1 SET ").arg(FUpdateTable);
    QVariantList binds;
    for (std::size_t i = 0; i < FPending.size(); ++i) {
        QString col = FFields.fieldName(FPending[i].first);
        col.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        if (i > 0) sql += QLatin1Char(',');
        sql += QStringLiteral("\"%1\"=?").arg(col);
        binds.append(FPending[i].second);
    }
    sql += QStringLiteral(" WHERE ID=?");
    binds.append(FRows[FRow][idField]);
    const QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
    QSqlQuery q = ExecSql(db, sql, binds);
    // A row that another command deleted must not look saved.
    if (q.numRowsAffected() == 0) throw TStoreError(QStringLiteral("The record to update no longer exists"));
}
