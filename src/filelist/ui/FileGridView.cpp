/*
 * Shows the store's file view and extension view as a two-level tree through TFileGridModel, with
 * a footer whose two labels are placed by hand under the first two columns. Bind builds the model
 * once and links two sync directions: the grid's current row moves the views' cursor in
 * SyncCursorFromView, and the file view's AfterScroll moves the grid's current row back in
 * SyncViewFromCursor. FSyncing is the flag they share so that neither answers the other. A model
 * reset records open folders by file ID beforehand and reopens them afterwards.
 * ReloadKeepingSelection also remembers rows by ID across a reload and rebuilds the selection as
 * runs of neighbouring rows.
 */
#include "filelist/ui/FileGridView.h"

#include "filelist/ui/FileGridModel.h"
#include "filelist/ui/WaitCursor.h"
#include "store/DataMod.h"
#include "store/StoreError.h"
#include "support/ui/UiServices.h"
#include "support/ui/WindowContext.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <vector>

namespace {

// The chosen rows of a grid, each once, in view order. Read from the selection's ranges:
// asking row by row whether twenty thousand rows are chosen takes long.
QModelIndexList ChosenRows(const QItemSelectionModel* sm) {
    QModelIndexList rows;
    for (const QItemSelectionRange& r : sm->selection())
        for (int row = r.top(); row <= r.bottom(); ++row)
            rows << r.model()->index(row, 0, r.parent());
    // A top-level index has an invalid parent whose row is -1, so every file row sorts ahead of
    // every pattern row. For example, file rows 0 and 2 and pattern row 1 under folder 0 give the
    // keys (-1,0), (-1,2), (0,1).
    auto key = [](const QModelIndex& i) { return std::pair(i.parent().row(), i.row()); };
    std::sort(rows.begin(), rows.end(),
              [&](const QModelIndex& a, const QModelIndex& b) { return key(a) < key(b); });
    // Overlapping ranges can name a row twice. Sorting puts equal keys side by side, and every
    // index here is in column 0, so equal keys are equal indexes and unique keeps one of each.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

} // namespace

TFileGridView::TFileGridView(TWindowContext& ctx, QWidget* parent) : QWidget(parent), FCtx(ctx) {
    grdtvFile = new QTreeView;
    grdtvFile->setObjectName(QStringLiteral("grdtvFile"));
    grdtvFile->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grdtvFile->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdtvFile->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdtvFile->setUniformRowHeights(true);
    grdtvFile->setAllColumnsShowFocus(true);
    // A double-click does not open or shut a folder row.
    grdtvFile->setExpandsOnDoubleClick(false);
    // The view emits customContextMenuRequested instead of showing a menu of its own.
    grdtvFile->setContextMenuPolicy(Qt::CustomContextMenu);
    {
        // The list's sky-blue row colour marks the chosen rows; a skin may restyle it.
        QPalette pal = grdtvFile->palette();
        pal.setColor(QPalette::Highlight, QColor(216, 234, 246));
        pal.setColor(QPalette::HighlightedText, QColor(15, 45, 68));
        grdtvFile->setPalette(pal);
    }
    // The footer labels are placed by hand, so eventFilter replaces them when the tree is resized
    // or first shown.
    grdtvFile->installEventFilter(this);

    FFooter = new QWidget;
    FFooter->setObjectName(QStringLiteral("grdtvFileFooter"));
    lblFooterCaption = new QLabel(QStringLiteral("合计:"), FFooter);
    lblFooterCaption->setObjectName(QStringLiteral("lblFooterCaption"));
    lblFooterCount = new QLabel(QStringLiteral("0"), FFooter);
    lblFooterCount->setObjectName(QStringLiteral("lblFooterCount"));
    // The footer has no layout, so this fixed height, one text line plus 8 pixels, is the height
    // PlaceFooter gives both labels.
    FFooter->setFixedHeight(fontMetrics().height() + 8);

    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(4);
    l->addWidget(grdtvFile, 1);
    l->addWidget(FFooter);

    // A press on an expand button makes that row the focused one.
    auto focusRow = [this](const QModelIndex& idx) {
        // Skipped while FSyncing is set, so an expansion during a cursor sync does not move the
        // current row.
        if (FSyncing || !idx.isValid()) return;
        grdtvFile->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
    };
    connect(grdtvFile, &QTreeView::expanded, this, focusRow);
    connect(grdtvFile, &QTreeView::collapsed, this, focusRow);
    // The labels sit at the sections' positions in the viewport, so they follow column widths and
    // horizontal scrolling.
    connect(grdtvFile->header(), &QHeaderView::sectionResized, this, &TFileGridView::PlaceFooter);
    connect(grdtvFile->horizontalScrollBar(), &QScrollBar::valueChanged, this, &TFileGridView::PlaceFooter);
}

TFileGridView::~TFileGridView() {
    // The window's shared state goes before its child widgets do: nothing that the
    // children say on their way out may reach this grid's handlers.
    grdtvFile->blockSignals(true);
    if (grdtvFile->selectionModel()) grdtvFile->selectionModel()->blockSignals(true);
    if (FModel) FModel->blockSignals(true);
}

void TFileGridView::ShowError(const QString& text) {
    ::ShowError(FCtx, text);
}

// ---------------------------------------------------------------- binding

void TFileGridView::Bind() {
    // Only the first call binds; later calls return at once.
    if (FModel) return;
    FModel = new TFileGridModel(FCtx.Dm.AdqFile(), FCtx.Dm.AdqFileExt1(), this);
    grdtvFile->setModel(FModel);
    QHeaderView* h = grdtvFile->header();
    h->setStretchLastSection(false);
    // The ID column is hidden, but IDs stay readable through FileId and kIdRole.
    grdtvFile->setColumnHidden(TFileGridModel::colId, true);
    grdtvFile->setColumnWidth(TFileGridModel::colIsSel, 72);
    grdtvFile->setColumnWidth(TFileGridModel::colExt, 64);
    for (int c : {TFileGridModel::colOriPixel, TFileGridModel::colOriSize, TFileGridModel::colCurPixel,
                  TFileGridModel::colCurSize})
        grdtvFile->setColumnWidth(c, 76);
    // Only the name column stretches; the last section is kept from stretching so the fixed widths
    // above hold.
    h->setSectionResizeMode(TFileGridModel::colName, QHeaderView::Stretch);

    connect(grdtvFile->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TFileGridView::SyncCursorFromView);
    connect(&FCtx.Dm.AdqFile(), &TRowSet::AfterScroll, this, &TFileGridView::SyncViewFromCursor);
    connect(FModel, &TFileGridModel::MarkEdited, this, &TFileGridView::MarkEdited);
    connect(FModel, &TFileGridModel::PostFailed, this, &TFileGridView::ShowError);
    // Rows are read before the reset while they still match the old data. Folders are kept by file
    // ID because the same folder may land on another row after the reload.
    connect(FModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        FExpandedIds.clear();
        for (int r = 0; r < FModel->rowCount(); ++r)
            if (grdtvFile->isExpanded(FModel->index(r, 0))) FExpandedIds << FModel->FileId(r);
    });
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] {
        // Reloading the views keeps open folders open; commands that want them shut say so.
        const QSignalBlocker quiet(grdtvFile);
        for (qint32 id : std::as_const(FExpandedIds)) {
            // A folder that is gone after the reload gives -1 and is skipped.
            const int r = FModel->FileRowOf(id);
            if (r >= 0) grdtvFile->expand(FModel->index(r, 0));
        }
        UpdateFooter();
    });
    connect(FModel, &QAbstractItemModel::rowsInserted, this, &TFileGridView::UpdateFooter);
    connect(FModel, &QAbstractItemModel::rowsRemoved, this, &TFileGridView::UpdateFooter);
    SyncViewFromCursor();
    UpdateFooter();
}

// Only TStoreError is caught here; any other exception reaches the caller.
bool TFileGridView::RefreshViews(TViewKind kind, qint32 id) {
    try {
        FCtx.Dm.RefreshView(kind, id);
        return true;
    } catch (const TStoreError& e) {
        ShowError(e.Message());
        return false;
    }
}

// ---------------------------------------------------------------- cursor sync

void TFileGridView::SyncCursorFromView() {
    if (FSyncing || !FModel) return;
    const QModelIndex cur = grdtvFile->currentIndex();
    if (!cur.isValid()) return;
    // While set, the AfterScroll that MoveTo raises reaches SyncViewFromCursor, which returns at
    // once instead of moving the grid back.
    FSyncing = true;
    try {
        if (TFileGridModel::IsExtRow(cur)) {
            // For a pattern row, its folder becomes the file view's current row before the
            // extension view is moved. A result of -1 from ExtViewRow leaves the extension cursor
            // where it is.
            FCtx.Dm.AdqFile().MoveTo(cur.parent().row());
            const int x = FModel->ExtViewRow(cur);
            if (x >= 0) FCtx.Dm.AdqFileExt1().MoveTo(x);
        } else {
            FCtx.Dm.AdqFile().MoveTo(cur.row());
        }
    } catch (const TStoreError& e) {
        // The flag is cleared before the message box opens, so syncing works again while the box
        // runs its event loop.
        FSyncing = false;
        ShowError(e.Message());
        return;
    }
    FSyncing = false;
}

void TFileGridView::SyncViewFromCursor() {
    if (FSyncing || !FModel) return;
    // RecNo is used as a file-level row number; a value outside the grid's rows is ignored.
    const int row = FCtx.Dm.AdqFile().RecNo();
    if (row < 0 || row >= FModel->rowCount()) return;
    const QModelIndex cur = grdtvFile->currentIndex();
    // A pattern row counts as its folder's row. If the current row is a pattern under folder 3 and
    // RecNo is 3, nothing changes and the pattern stays current.
    const int shown = !cur.isValid() ? -1 : TFileGridModel::IsExtRow(cur) ? cur.parent().row() : cur.row();
    if (shown == row) return;
    FSyncing = true;
    // NoUpdate moves the current row only and leaves the chosen rows as they were.
    grdtvFile->selectionModel()->setCurrentIndex(FModel->index(row, 0), QItemSelectionModel::NoUpdate);
    FSyncing = false;
}

void TFileGridView::FocusFileRow(qint32 id, bool expandIt) {
    if (!FModel) return;
    const int row = FModel->FileRowOf(id);
    // With expandIt, every folder is shut even when `id` has no row.
    if (expandIt) grdtvFile->collapseAll();
    if (row < 0) return;
    const QModelIndex idx = FModel->index(row, 0);
    grdtvFile->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
    if (expandIt) grdtvFile->expand(idx);
    grdtvFile->scrollTo(idx);
    grdtvFile->setFocus();
}

void TFileGridView::OpenFolderRow(qint32 id) {
    if (!FModel) return;
    const int r = FModel->FileRowOf(id);
    if (r < 0) return;
    const QModelIndex folder = FModel->index(r, 0);
    grdtvFile->expand(folder);
    grdtvFile->selectionModel()->setCurrentIndex(folder, QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
}

// ---------------------------------------------------------------- footer

void TFileGridView::UpdateFooter() {
    // rowCount with no parent counts the file level only, so pattern rows under open folders are
    // not in the count.
    lblFooterCount->setText(QString::number(FModel ? FModel->rowCount() : 0));
    PlaceFooter();
}

void TFileGridView::PlaceFooter() {
    const QHeaderView* h = grdtvFile->header();
    const int x0 = grdtvFile->frameWidth();
    const int hgt = FFooter->height();
    auto place = [&](QLabel* label, int section) {
        // sectionViewportPosition is measured from the viewport, so the tree's frame width is
        // added. Each label starts 4 pixels into its section, and its width is clamped at 0 for a
        // section narrower than 4.
        const int x = x0 + h->sectionViewportPosition(section);
        label->setGeometry(x + 4, 0, qMax(0, h->sectionSize(section) - 4), hgt);
    };
    place(lblFooterCaption, TFileGridModel::colIsSel);
    place(lblFooterCount, TFileGridModel::colName);
}

bool TFileGridView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grdtvFile && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        PlaceFooter();
    // The filter only watches; it passes every event on.
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- selection

QList<int> TFileGridView::SelectedFileRows() const {
    QList<int> rows;
    if (!FModel) return rows;
    for (const QModelIndex& idx : ChosenRows(grdtvFile->selectionModel()))
        if (!TFileGridModel::IsExtRow(idx)) rows << idx.row();
    return rows;
}

QList<qint32> TFileGridView::ChosenIdsOfLevel(bool& extLevel) const {
    QList<qint32> ids;
    const QModelIndex cur = grdtvFile->currentIndex();
    // An invalid current index counts as the file level. extLevel is set even before Bind, when
    // the list comes back empty.
    extLevel = TFileGridModel::IsExtRow(cur);
    if (!FModel) return ids;
    if (extLevel) {
        for (const QModelIndex& idx : ChosenRows(grdtvFile->selectionModel()))
            if (TFileGridModel::IsExtRow(idx) && idx.parent() == cur.parent())
                ids << idx.data(TFileGridModel::kIdRole).toInt();
    } else {
        for (int r : SelectedFileRows())
            ids << FModel->FileId(r);
    }
    return ids;
}

void TFileGridView::SelectAllOfLevel() {
    if (!FModel) return;
    const QModelIndex cur = grdtvFile->currentIndex();
    const QModelIndex parent = TFileGridModel::IsExtRow(cur) ? cur.parent() : QModelIndex();
    const int n = FModel->rowCount(parent);
    if (n == 0) return;
    // One range from the level's first row to its last, spanning every column, so a single select
    // call chooses the whole level.
    const QItemSelection all(FModel->index(0, 0, parent),
                             FModel->index(n - 1, TFileGridModel::kColumnCount - 1, parent));
    grdtvFile->selectionModel()->select(all, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QString TFileGridView::SelectionText() const {
    QStringList lines;
    if (!FModel) return {};
    for (int r : SelectedFileRows()) {
        QStringList cells;
        // Takes the six cells from the name to the current size. The mark and the hidden ID are
        // left out.
        for (int c = TFileGridModel::colName; c < TFileGridModel::colId; ++c)
            cells << FModel->index(r, c).data().toString();
        lines << cells.join(u'\t');
    }
    return lines.join(u'\n');
}

bool TFileGridView::ReloadKeepingSelection(TViewKind kind) {
    // Rows are known by their IDs across the reload: a folder row's pattern by both.
    struct TKey {
        qint32 FileId;
        qint32 ExtId; // 0 on the file level
    };
    auto keyOf = [this](const QModelIndex& idx) {
        if (TFileGridModel::IsExtRow(idx))
            return TKey{FModel->FileId(idx.parent().row()), idx.data(TFileGridModel::kIdRole).toInt()};
        return TKey{FModel->FileId(idx.row()), 0};
    };
    std::vector<TKey> chosen;
    // Keys are taken before the reload because the model reset makes the old indexes stale.
    for (const QModelIndex& idx : ChosenRows(grdtvFile->selectionModel()))
        chosen.push_back(keyOf(idx));
    const QModelIndex cur = grdtvFile->currentIndex();
    const std::optional<TKey> current = cur.isValid() ? std::optional<TKey>(keyOf(cur)) : std::nullopt;

    // A long list takes a moment to read again; the cursor says so, but not over a box.
    std::optional<TWaitCursor> wait(std::in_place);
    try {
        // A file view reload stands on the current file's ID; every other kind gets 0.
        FCtx.Dm.RefreshView(kind, kind == vkFile ? FCtx.Dm.GetCurrentFileId() : 0);
    } catch (const TStoreError& e) {
        wait.reset();
        ShowError(e.Message());
        return false;
    }

    // A pattern row is found by scanning its folder's children for the extension ID. A row or
    // folder that is gone after the reload gives an invalid index and is dropped.
    auto indexOf = [this](const TKey& k) -> QModelIndex {
        const int r = FModel->FileRowOf(k.FileId);
        if (r < 0) return {};
        const QModelIndex fileIdx = FModel->index(r, 0);
        if (k.ExtId == 0) return fileIdx;
        for (int x = 0; x < FModel->rowCount(fileIdx); ++x) {
            const QModelIndex e = FModel->index(x, 0, fileIdx);
            if (e.data(TFileGridModel::kIdRole).toInt() == k.ExtId) return e;
        }
        return {};
    };
    // Neighbouring rows go in as one range: twenty thousand single rows would take long.
    std::vector<QModelIndex> rows;
    rows.reserve(chosen.size());
    for (const TKey& k : chosen) {
        const QModelIndex idx = indexOf(k);
        if (idx.isValid()) rows.push_back(idx);
    }
    // Same order as ChosenRows: file rows first, then pattern rows grouped by folder, so each run
    // of neighbours sits together.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) {
        if (a.parent() != b.parent()) return a.parent().row() < b.parent().row();
        return a.row() < b.row();
    });
    QItemSelection sel;
    const int last = TFileGridModel::kColumnCount - 1;
    // Extends a run while the next row has the same parent and the next row number. Rows 4, 5, 6
    // and 9 of one folder give the two ranges 4–6 and 9–9.
    for (size_t i = 0; i < rows.size();) {
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1].parent() == rows[i].parent() &&
               rows[j + 1].row() == rows[j].row() + 1)
            ++j;
        // siblingAtColumn(last) makes each range cover every column of its rows.
        sel.select(rows[i], rows[j].siblingAtColumn(last));
        i = j + 1;
    }
    QItemSelectionModel* sm = grdtvFile->selectionModel();
    if (current) {
        const QModelIndex idx = indexOf(*current);
        // NoUpdate leaves the selection alone, and the select call below then replaces it. The
        // currentChanged signal also runs SyncCursorFromView, so the views' cursor follows the
        // restored row.
        if (idx.isValid()) sm->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
    }
    sm->select(sel, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}
