/*
 * Adapts a TRowSet to a Qt table model. The row set's signals drive model resets, row repaints and
 * current-row notices, and cells are read straight from its snapshot by row and field position.
 * Each column's field is looked up by name on every access, so a column whose field the current
 * statement lacks shows nothing and refuses edits. Grid edits go through MoveTo, Edit, SetField
 * and Post, and store errors are reported through PostFailed instead of thrown.
 */
#include "store/RowSetModel.h"
#include "store/StoreError.h"

TRowSetModel::TRowSetModel(TRowSet& rowSet, QList<TRowSetColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), FRowSet(&rowSet), FColumns(std::move(columns)) {
    // Install and Close emit AboutToReset/Reset around the change, which becomes one model reset,
    // so views never index rows that have vanished.
    connect(FRowSet, &TRowSet::AboutToReset, this, [this] { beginResetModel(); });
    connect(FRowSet, &TRowSet::Reset, this, [this] { endResetModel(); });
    // A posted row repaints all its columns. The signal is ignored when there are no columns or
    // the row is out of range.
    connect(FRowSet, &TRowSet::RowChanged, this, [this](int row) {
        if (FColumns.isEmpty() || row < 0 || row >= rowCount()) return;
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    connect(FRowSet, &TRowSet::AfterScroll, this, [this] { emit CurrentRowChanged(FRowSet->RecNo()); });
    // The row set going away (it normally outlives us) must not leave a model that reads freed rows.
    connect(FRowSet, &QObject::destroyed, this, [this] {
        // Both dimensions drop to zero here: the QPointer is now null, so rowCount returns 0, and
        // the columns are cleared.
        beginResetModel();
        FColumns.clear();
        endResetModel();
    });
}

int TRowSetModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !FRowSet) return 0;
    return FRowSet->RecordCount();
}

int TRowSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

// Rejects indexes of other models, child indexes, and rows or columns beyond the current snapshot.
bool TRowSetModel::IsCell(const QModelIndex& index) const {
    return index.isValid() && index.model() == this && !index.parent().isValid() &&
           index.row() < rowCount() && index.column() < columnCount();
}

int TRowSetModel::FieldOf(int column) const {
    if (!FRowSet || column < 0 || column >= FColumns.size()) return -1;
    return FRowSet->FieldIndex(FColumns[column].Field);
}

// Check columns answer only CheckStateRole, where nonzero shows as Checked, so -1 is checked.
// Other columns answer the Display and Edit roles, and Null shows as the empty text.
QVariant TRowSetModel::data(const QModelIndex& index, int role) const {
    if (!IsCell(index)) return {};
    const int f = FieldOf(index.column());
    if (f < 0) return {};
    const QVariant v = FRowSet->ValueAt(index.row(), f);
    if (FColumns[index.column()].Check) {
        if (role != Qt::CheckStateRole) return {};
        return (!v.isNull() && v.toLongLong() != 0) ? Qt::Checked : Qt::Unchecked;
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    return v.isNull() ? QVariant(QString()) : v;
}

QVariant TRowSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < FColumns.size())
        return FColumns[section].Caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TRowSetModel::flags(const QModelIndex& index) const {
    if (!IsCell(index)) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const TRowSetColumn& c = FColumns[index.column()];
    if (c.Editable) f |= c.Check ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return f;
}

bool TRowSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!IsCell(index)) return false;
    const TRowSetColumn& c = FColumns[index.column()];
    if (!c.Editable || FieldOf(index.column()) < 0) return false;
    QVariant stored;
    if (c.Check) {
        if (role != Qt::CheckStateRole) return false;
        // Qt::Checked becomes true, which SetField stores as -1; any other state becomes false,
        // stored as 0.
        stored = value.toInt() == Qt::Checked;
    } else {
        if (role != Qt::EditRole) return false;
        stored = value;
    }
    const QString field = c.Field;
    try {
        // Editing a row makes it the current one, as clicking into a grid row does.
        if (!FRowSet->MoveTo(index.row())) return false;
        FRowSet->Edit();
        FRowSet->SetField(field, stored);
        FRowSet->Post();
    } catch (const TStoreError& e) {
        emit PostFailed(e.Message());
        return false;
    }
    return true;
}

// MoveTo may post a pending edit, which is where a TStoreError can come from. The error is
// reported through PostFailed and the cursor stays where it was.
bool TRowSetModel::MoveCursor(int row) {
    if (!FRowSet) return false;
    try {
        return FRowSet->MoveTo(row);
    } catch (const TStoreError& e) {
        emit PostFailed(e.Message());
        return false;
    }
}
