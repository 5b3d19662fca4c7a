#pragma once
// A long-lived view over one query: the rows are read into memory when it opens (a static
// snapshot), a cursor walks them, and one field of the current row can be edited and posted
// back to the table by its ID. Engine errors are thrown as TStoreError.
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <utility>
#include <vector>

class TRowSet : public QObject {
    Q_OBJECT
  public:
    // `connectionName` names a QSqlDatabase connection; `updateTable` is the table Post writes
    // to (one of our own table names, never user text).
    explicit TRowSet(QString connectionName, QString updateTable = {}, QObject* parent = nullptr);

    // The statement and the values bound to its '?' markers, used by the next Open/Requery.
    void SetSql(const QString& sql, const QVariantList& binds = {});
    const QString& Sql() const { return FSql; }
    void SetUpdateTable(const QString& table) { FUpdateTable = table; }
    const QString& UpdateTable() const { return FUpdateTable; }

    void Open();    // runs the statement; the cursor goes to the first row
    void Close();   // drops the rows; a pending edit is lost
    void Requery(); // runs the statement again (opens when closed); the cursor goes to the first row
    bool IsOpen() const { return FOpen; }

    int RecordCount() const { return static_cast<int>(FRows.size()); }
    bool IsEmpty() const { return FRows.empty(); }

    // Cursor. RecNo is the current row's index, -1 when there is none. Eof is true on an empty
    // set and after Next has passed the last row (the cursor then stays on the last row).
    void First();
    void Next();
    bool Eof() const { return FEof; }
    int RecNo() const { return FRow; }
    bool MoveTo(int row); // false (and no move) when row is out of range
    // Moves to the first row whose field equals value; false (and no move) when none does.
    bool Locate(const QString& field, const QVariant& value);

    // Fields, by name (case-insensitive) or position.
    bool HasField(const QString& name) const { return FFields.indexOf(name) >= 0; }
    int FieldCount() const { return FFields.count(); }
    QString FieldName(int i) const { return FFields.fieldName(i); }
    int FieldIndex(const QString& name) const { return FFields.indexOf(name); }

    // Values of the current row; a missing field or no current row throws. Null reads as
    // 0, the empty text, false, 0.0 or an invalid date-time.
    QVariant Value(const QString& name) const;
    int AsInt(const QString& name) const;
    QString AsText(const QString& name) const;
    bool AsBool(const QString& name) const;
    double AsDouble(const QString& name) const;
    QDateTime AsDateTime(const QString& name) const;
    // A value of any row, by position; invalid QVariant when out of range.
    QVariant ValueAt(int row, int field) const;
    // The current row (or `row`) as a record, for code that reads records by name.
    QSqlRecord Record(int row = -1) const;

    // Editing the current row: Edit, then SetField once or more, then Post (or Cancel).
    // Post writes the changed columns with one UPDATE ... WHERE ID=?, then updates the snapshot.
    // Booleans are written as -1/0. A failed post throws and drops the edit.
    void Edit();
    void SetField(const QString& name, const QVariant& value);
    void Post();
    void Cancel();
    bool IsEditing() const { return FEditing; }

    // The stored form of a value: booleans as -1/0, date-times as local time text.
    static QVariant StoredValue(const QVariant& value);

  signals:
    void BeforePost();
    void AfterPost();
    void AfterCancel();  // an edit was dropped, also after a failed post
    void AfterScroll();  // the cursor moved, or the set was (re)opened
    void AboutToReset(); // the rows are about to be replaced or dropped
    void Reset();        // the rows were replaced or dropped
    void RowChanged(int row);

  private:
    struct TSnapshot {
        QSqlRecord Fields;
        std::vector<QVariantList> Rows;
    };
    TSnapshot Fetch() const;
    void Install(TSnapshot&& snap);
    int RequireField(const QString& name) const;
    void RequireRow() const;
    void PostPending();

    QString FConnectionName;
    QString FUpdateTable;
    QString FSql;
    QVariantList FBinds;
    bool FOpen = false;
    QSqlRecord FFields;
    std::vector<QVariantList> FRows;
    int FRow = -1;
    bool FEof = true;
    bool FEditing = false;
    std::vector<std::pair<int, QVariant>> FPending; // field index, stored value
};
