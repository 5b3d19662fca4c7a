#pragma once
// A grid's view of a TRowSet: chosen fields as columns, check columns for the -1/0 flags,
// edits posted through the row set, and the grid's current row kept in step with its cursor.
#include "store/RowSet.h"
#include <QAbstractTableModel>
#include <QList>
#include <QPointer>

struct TRowSetColumn {
    QString Field;         // field name in the row set
    QString Caption;       // header text
    bool Check = false;    // shown as a check box (the field holds -1/0)
    bool Editable = false; // the grid may change it
};

class TRowSetModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    TRowSetModel(TRowSet& rowSet, QList<TRowSetColumn> columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    TRowSet& RowSet() const { return *FRowSet; }
    const QList<TRowSetColumn>& Columns() const { return FColumns; }
    int CurrentRow() const { return FRowSet ? FRowSet->RecNo() : -1; }
    // The grid asks for another current row: the row set's cursor follows (and fires its
    // after-scroll). Returns false when the row does not exist or a pending post failed.
    bool MoveCursor(int row);

  signals:
    // The row set's cursor moved (or the rows were replaced): the grid should show `row` as current.
    void CurrentRowChanged(int row);
    // An edit from the grid that the store refused; the text is the engine's message.
    void PostFailed(const QString& message);

  private:
    bool IsCell(const QModelIndex& index) const;
    int FieldOf(int column) const;

    QPointer<TRowSet> FRowSet;
    QList<TRowSetColumn> FColumns;
};
