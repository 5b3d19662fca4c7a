/*
 * Wraps a QTableView around a TEditorGridModel and keeps the view's selected row and the model's
 * cursor in step in both directions. The model's CurrentRowChanged moves the selection through
 * ShowCurrentRow. A selection change by the user moves the model's cursor through MoveCursor.
 * FSyncing stops the second path from echoing the first. The footer count is refreshed after each
 * model reset and once at construction.
 */
#include "editor/ui/MarkGrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

bool TEditorGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // CellEdited is emitted only after the base model has accepted the value, and it carries the
    // column's field name rather than its index.
    if (!TRowSetModel::setData(index, value, role)) return false;
    emit CellEdited(index.row(), Columns().at(index.column()).Field);
    return true;
}

TMarkGrid::TMarkGrid(TRowSet& rowSet, QList<TRowSetColumn> columns, const QString& name, QWidget* parent)
    : QWidget(parent) {
    // A copy is kept because the list is moved into the model, while the header loop still needs
    // its size.
    const QList<TRowSetColumn> cols = columns;
    Model = new TEditorGridModel(rowSet, std::move(columns), this);
    View = new QTableView(this);
    View->setObjectName(name);
    View->setModel(Model);
    View->setSelectionBehavior(QAbstractItemView::SelectRows);
    View->setSelectionMode(QAbstractItemView::SingleSelection);
    View->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::SelectedClicked);
    View->verticalHeader()->hide();
    View->verticalHeader()->setDefaultSectionSize(20);
    View->horizontalHeader()->setHighlightSections(false);
    // The first column, the name, takes the spare width; the flag columns shrink to their content.
    for (int c = 0; c < cols.size(); ++c)
        View->horizontalHeader()->setSectionResizeMode(c, c == 0 ? QHeaderView::Stretch
                                                                 : QHeaderView::ResizeToContents);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(4, 0, 4, 0);
    auto* caption = new QLabel(QStringLiteral("合计:"), this);
    caption->setObjectName(name + QStringLiteral("FooterCaption"));
    FooterCount = new QLabel(this);
    FooterCount->setObjectName(name + QStringLiteral("FooterCount"));
    footer->addWidget(caption);
    footer->addWidget(FooterCount);
    footer->addStretch(1);

    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(1);
    l->addWidget(View, 1);
    l->addLayout(footer);

    connect(Model, &TRowSetModel::CurrentRowChanged, this, &TMarkGrid::ShowCurrentRow);
    connect(Model, &QAbstractItemModel::modelReset, this, &TMarkGrid::UpdateFooter);
    connect(View->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& cur, const QModelIndex&) {
                // While ShowCurrentRow sets the selection itself, FSyncing is true, so the change
                // is not fed back into MoveCursor.
                if (FSyncing || !cur.isValid()) return;
                // The view's cursor follows the grid; if it cannot, the grid goes back to it.
                if (!Model->MoveCursor(cur.row())) ShowCurrentRow(Model->CurrentRow());
            });
    UpdateFooter();
    ShowCurrentRow(Model->CurrentRow());
}

void TMarkGrid::ShowCurrentRow(int row) {
    FSyncing = true;
    // A row outside the model, such as -1 for no cursor, clears the selection instead.
    if (row >= 0 && row < Model->rowCount()) {
        const QModelIndex at = Model->index(row, 0);
        View->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect |
                                                        QItemSelectionModel::Rows);
        View->scrollTo(at);
    } else {
        View->selectionModel()->clear();
    }
    FSyncing = false;
}

void TMarkGrid::UpdateFooter() {
    FooterCount->setText(QString::number(Model->rowCount()));
}
