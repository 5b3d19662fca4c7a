#pragma once
// A list of the editor: a grid over one of the store's views, its current row kept in step
// with the view's cursor, and a footer with "合计:" and the row count.
#include "store/RowSetModel.h"

#include <QWidget>

class QLabel;
class QTableView;

// The grid's model: posts an edited cell at once (through TRowSetModel) and then says which
// field of which row changed, so the page can follow up on the flags.
class TEditorGridModel : public TRowSetModel {
    Q_OBJECT
  public:
    using TRowSetModel::TRowSetModel;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  signals:
    void CellEdited(int row, const QString& field);
};

class TMarkGrid : public QWidget {
    Q_OBJECT
  public:
    // `name` becomes the grid's object name (grdtvTem, grdtvFont, grdtvImage).
    TMarkGrid(TRowSet& rowSet, QList<TRowSetColumn> columns, const QString& name, QWidget* parent = nullptr);

    QTableView* View;
    TEditorGridModel* Model;
    QLabel* FooterCount; // the row count beside "合计:"

  private:
    void ShowCurrentRow(int row);
    void UpdateFooter();

    bool FSyncing = false;
};
