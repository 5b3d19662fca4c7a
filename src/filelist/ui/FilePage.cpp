#include "filelist/ui/FilePage.h"

#include "filelist/ExtMatch.h"
#include "filelist/FileRows.h"
#include "filelist/FileRowsDelete.h"
#include "filelist/Imgfile.h"
#include "filelist/TrailingChar.h"
#include "filelist/WriteBatch.h"
#include "filelist/ui/FileGridModel.h"
#include "filelist/ui/PathOpt.h"
#include "filelist/ui/ThumbStrip.h"
#include "settings/Options.h"
#include "store/DataMod.h"
#include "store/StoreError.h"
#include "support/ui/SkippedFolders.h"
#include "support/ui/UiServices.h"
#include "support/ui/WindowContext.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

namespace {

const QString kImageFilter = QStringLiteral(
    "所有图片文件|*.jpg;*.jpeg;*.bmp;*.png;*.gif;*.tbi;*.ali;*.tif;*.tiff;*.webp;*.heic;*.heif;*.avif|"
    "jpg图片(*.jpg;*.jpeg)|*.jpg;*.jpeg|gif图片(*.gif)|*.gif|"
    "bmp图片(*.bmp)|*.bmp|png图片(*.png)|*.png|淘宝助理图片(*.tbi)|*.tbi|阿里巴巴图片(*.ali)|*.ali|"
    "tif图片(*.tif;*.tiff)|*.tif;*.tiff|webp图片(*.webp)|*.webp|heic图片(*.heic;*.heif)|*.heic;*.heif|"
    "avif图片(*.avif)|*.avif");
// Dropped files are taken when their extension occurs in this text.
const QString kDropPatterns = ImagePatterns();

QPushButton* Button(const QString& caption, const char* name) {
    auto* b = new QPushButton(caption);
    b->setObjectName(QLatin1String(name));
    return b;
}

// Scanning a large folder or writing many rows takes a moment; the cursor says so.
struct TWaitCursor {
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// The chosen rows of a grid, each once, in view order. Read from the selection's ranges:
// asking row by row whether twenty thousand rows are chosen takes long.
QModelIndexList ChosenRows(const QItemSelectionModel* sm) {
    QModelIndexList rows;
    for (const QItemSelectionRange& r : sm->selection())
        for (int row = r.top(); row <= r.bottom(); ++row)
            rows << r.model()->index(row, 0, r.parent());
    auto key = [](const QModelIndex& i) { return std::pair(i.parent().row(), i.row()); };
    std::sort(rows.begin(), rows.end(),
              [&](const QModelIndex& a, const QModelIndex& b) { return key(a) < key(b); });
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

QString FolderOf(const QString& fileName) {
    return AppendTrailingChar(QFileInfo(fileName).path(), u'/');
}

} // namespace

TFilePage::TFilePage(TWindowContext& ctx, QWidget* parent) : QWidget(parent), FCtx(ctx) {
    btnAddFile = Button(QStringLiteral("&F添加文件..."), "btnAddFile");
    btnAddDir = Button(QStringLiteral("&P添加文件夹..."), "btnAddDir");
    btnRemoveSel = Button(QStringLiteral("&S移除选择"), "btnRemoveSel");
    btnRemoveAll = Button(QStringLiteral("&R移除全部"), "btnRemoveAll");
    btnRemoveInvalid = Button(QStringLiteral("&I移除失效"), "btnRemoveInvalid");
    chkInclSubDir = new QCheckBox(QStringLiteral("包含子文件夹"));
    chkInclSubDir->setObjectName(QStringLiteral("chkInclSubDir"));
    chkInclSubDir->setChecked(true);

    grdtvFile = new QTreeView;
    grdtvFile->setObjectName(QStringLiteral("grdtvFile"));
    grdtvFile->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grdtvFile->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdtvFile->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdtvFile->setUniformRowHeights(true);
    grdtvFile->setAllColumnsShowFocus(true);
    grdtvFile->setExpandsOnDoubleClick(false);
    grdtvFile->setContextMenuPolicy(Qt::CustomContextMenu);
    {
        // The list's sky-blue row colour marks the chosen rows; a skin may restyle it.
        QPalette pal = grdtvFile->palette();
        pal.setColor(QPalette::Highlight, QColor(216, 234, 246));
        pal.setColor(QPalette::HighlightedText, QColor(15, 45, 68));
        grdtvFile->setPalette(pal);
    }
    grdtvFile->installEventFilter(this);

    FFooter = new QWidget;
    FFooter->setObjectName(QStringLiteral("grdtvFileFooter"));
    lblFooterCaption = new QLabel(QStringLiteral("合计:"), FFooter);
    lblFooterCaption->setObjectName(QStringLiteral("lblFooterCaption"));
    lblFooterCount = new QLabel(QStringLiteral("0"), FFooter);
    lblFooterCount->setObjectName(QStringLiteral("lblFooterCount"));
    FFooter->setFixedHeight(fontMetrics().height() + 8);

    auto* bar = new QHBoxLayout;
    for (auto* b : {btnAddFile, btnAddDir, btnRemoveSel, btnRemoveAll, btnRemoveInvalid})
        bar->addWidget(b);
    bar->addWidget(chkInclSubDir);
    bar->addStretch(1);
    auto* l = new QVBoxLayout(this);
    l->addLayout(bar);
    l->addWidget(grdtvFile, 1);
    l->setSpacing(4);
    auto* foot = new QVBoxLayout;
    foot->setContentsMargins(0, 0, 0, 0);
    foot->addWidget(FFooter);
    l->addLayout(foot);

    BuildActions();

    connect(btnAddFile, &QPushButton::clicked, this, &TFilePage::AddFiles);
    connect(btnAddDir, &QPushButton::clicked, this, [this] { AddFolder(); });
    connect(btnRemoveSel, &QPushButton::clicked, this, &TFilePage::RemoveSelected);
    connect(btnRemoveAll, &QPushButton::clicked, this, &TFilePage::RemoveAll);
    connect(btnRemoveInvalid, &QPushButton::clicked, this, &TFilePage::RemoveInvalid);
    connect(chkInclSubDir, &QCheckBox::toggled, this, [this] {
        if (FApplying) return;
        emit OptionsEdited();
        FCtx.Options.InclSubDir = chkInclSubDir->isChecked();
        if (FCtx.MIsInitRdy) LoadDir();
    });
    connect(grdtvFile, &QTreeView::customContextMenuRequested, this, &TFilePage::ShowMenu);
    // A double-click on a file row shows that image stamped in the picture viewer.
    connect(grdtvFile, &QTreeView::doubleClicked, this, [this](const QModelIndex& idx) {
        if (idx.isValid() && !TFileGridModel::IsExtRow(idx)) RunOnCurrentRow(false);
    });
    // A press on an expand button makes that row the focused one.
    auto focusRow = [this](const QModelIndex& idx) {
        if (FSyncing || !idx.isValid()) return;
        grdtvFile->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
    };
    connect(grdtvFile, &QTreeView::expanded, this, focusRow);
    connect(grdtvFile, &QTreeView::collapsed, this, focusRow);
    connect(grdtvFile->header(), &QHeaderView::sectionResized, this, &TFilePage::PlaceFooter);
    connect(grdtvFile->horizontalScrollBar(), &QScrollBar::valueChanged, this, &TFilePage::PlaceFooter);

    // The strip lives here until the template page takes it.
    FStrip = new TThumbStrip(FCtx, this);
    FStrip->hide();
    connect(FStrip, &TThumbStrip::RefreshRequested, this, [this] {
        // A refresh rebuilds the strip, which could ask again; one at a time.
        if (FRefreshingForStrip) return;
        FRefreshingForStrip = true;
        RefreshList();
        FRefreshingForStrip = false;
    });
}

TFilePage::~TFilePage() {
    // The window's shared state goes before its child widgets do: nothing that the
    // children say on their way out may reach this page's handlers.
    grdtvFile->blockSignals(true);
    if (grdtvFile->selectionModel()) grdtvFile->selectionModel()->blockSignals(true);
    if (FModel) FModel->blockSignals(true);
}

void TFilePage::BuildActions() {
    auto make = [this](const QString& text, const QKeySequence& key, const char* name) {
        auto* a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty()) a->setShortcut(key);
        // Keys reach the grid's commands only while the grid has the focus.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        grdtvFile->addAction(a);
        return a;
    };
    actPreview = make(QStringLiteral("预览效果(&P)"), {}, "actPreview");
    actSimpleAdd = make(QStringLiteral("单张添加水印(&W)"), {}, "actSimpleAdd");
    connect(actPreview, &QAction::triggered, this, [this] { RunOnCurrentRow(false); });
    connect(actSimpleAdd, &QAction::triggered, this, [this] { RunOnCurrentRow(true); });
    actSelectAll = make(QStringLiteral("全选(&A)"), QKeySequence(Qt::CTRL | Qt::Key_A), "actSelectAll");
    actCopy = make(QStringLiteral("复制文件名(&C)"), QKeySequence(Qt::CTRL | Qt::Key_C), "actCopy");
    actMark = make(QStringLiteral("勾选(&O)"), QKeySequence(Qt::CTRL | Qt::Key_O), "actMark");
    actInvert = make(QStringLiteral("反向勾选(&U)"), QKeySequence(Qt::Key_Space), "actInvert");
    actUnmark = make(QStringLiteral("取消勾选(&U)"), QKeySequence(Qt::CTRL | Qt::Key_U), "actUnmark");
    actUnmarkAll =
        make(QStringLiteral("取消所有勾选(&I)"), QKeySequence(Qt::CTRL | Qt::Key_I), "actUnmarkAll");
    actRemoveSel = make(QStringLiteral("移除选择(&S)"), QKeySequence(Qt::CTRL | Qt::Key_S), "actRemoveSel");
    actRemoveAll = make(QStringLiteral("移除全部(&R)"), QKeySequence(Qt::CTRL | Qt::Key_R), "actRemoveAll");
    // Ctrl+I belongs to "取消所有勾选"; removing rows gets a key of its own.
    actRemoveInvalid = make(QStringLiteral("移除失效(&I)"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I),
                            "actRemoveInvalid");
    actRefresh = make(QStringLiteral("刷新(&X)"), QKeySequence(Qt::Key_F5), "actRefresh");
    actDelete = make(QStringLiteral("移除选择"), QKeySequence(Qt::Key_Delete), "actDelete");

    connect(actSelectAll, &QAction::triggered, this, &TFilePage::SelectAllOfLevel);
    connect(actCopy, &QAction::triggered, this, &TFilePage::CopySelection);
    connect(actMark, &QAction::triggered, this, [this] { SetMarks(TMark::On); });
    connect(actInvert, &QAction::triggered, this, [this] { SetMarks(TMark::Invert); });
    connect(actUnmark, &QAction::triggered, this, [this] { SetMarks(TMark::Off); });
    connect(actUnmarkAll, &QAction::triggered, this, &TFilePage::UnmarkAll);
    connect(actRemoveSel, &QAction::triggered, this, &TFilePage::RemoveSelected);
    connect(actDelete, &QAction::triggered, this, &TFilePage::RemoveSelected);
    connect(actRemoveAll, &QAction::triggered, this, &TFilePage::RemoveAll);
    connect(actRemoveInvalid, &QAction::triggered, this, &TFilePage::RemoveInvalid);
    connect(actRefresh, &QAction::triggered, this, &TFilePage::RefreshList);

    pmFile = new QMenu(this);
    pmFile->setObjectName(QStringLiteral("pmFile"));
    pmFile->addActions({actPreview, actSimpleAdd});
    pmFile->addSeparator();
    pmFile->addActions({actSelectAll, actCopy});
    pmFile->addSeparator();
    pmFile->addActions({actMark, actInvert, actUnmark, actUnmarkAll});
    pmFile->addSeparator();
    pmFile->addActions({actRemoveSel, actRemoveAll, actRemoveInvalid});
    pmFile->addSeparator();
    pmFile->addAction(actRefresh);

    pmFileExt = new QMenu(this);
    pmFileExt->setObjectName(QStringLiteral("pmFileExt"));
    pmFileExt->addAction(actSelectAll);
    pmFileExt->addSeparator();
    pmFileExt->addActions({actMark, actInvert, actUnmark, actUnmarkAll});
}

QSqlDatabase TFilePage::Db() const {
    return FCtx.Dm.Connection();
}

bool TFilePage::ShowError(const QString& text) {
    if (text.isEmpty()) return false;
    FCtx.Ui.Message(FCtx.Window, FCtx.Caption, text, TMsgIcon::Information);
    return true;
}

// ---------------------------------------------------------------- grid binding

void TFilePage::BindGrid() {
    if (FModel) return;
    FModel = new TFileGridModel(FCtx.Dm.AdqFile(), FCtx.Dm.AdqFileExt1(), this);
    grdtvFile->setModel(FModel);
    QHeaderView* h = grdtvFile->header();
    h->setStretchLastSection(false);
    grdtvFile->setColumnHidden(TFileGridModel::colId, true);
    grdtvFile->setColumnWidth(TFileGridModel::colIsSel, 72);
    grdtvFile->setColumnWidth(TFileGridModel::colExt, 64);
    for (int c : {TFileGridModel::colOriPixel, TFileGridModel::colOriSize, TFileGridModel::colCurPixel,
                  TFileGridModel::colCurSize})
        grdtvFile->setColumnWidth(c, 76);
    h->setSectionResizeMode(TFileGridModel::colName, QHeaderView::Stretch);

    connect(grdtvFile->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TFilePage::SyncCursorFromView);
    connect(&FCtx.Dm.AdqFile(), &TRowSet::AfterScroll, this, &TFilePage::SyncViewFromCursor);
    connect(FModel, &TFileGridModel::MarkEdited, this, &TFilePage::LoadDir);
    connect(FModel, &TFileGridModel::PostFailed, this, [this](const QString& m) { ShowError(m); });
    connect(FModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        FExpandedIds.clear();
        for (int r = 0; r < FModel->rowCount(); ++r)
            if (grdtvFile->isExpanded(FModel->index(r, 0))) FExpandedIds << FModel->FileId(r);
    });
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] {
        // Reloading the views keeps open folders open; commands that want them shut say so.
        const QSignalBlocker quiet(grdtvFile);
        for (qint32 id : std::as_const(FExpandedIds)) {
            const int r = FModel->FileRowOf(id);
            if (r >= 0) grdtvFile->expand(FModel->index(r, 0));
        }
        UpdateFooter();
    });
    connect(FModel, &QAbstractItemModel::rowsInserted, this, &TFilePage::UpdateFooter);
    connect(FModel, &QAbstractItemModel::rowsRemoved, this, &TFilePage::UpdateFooter);
    SyncViewFromCursor();
    UpdateFooter();
}

void TFilePage::RunOnCurrentRow(bool stamp) {
    const QModelIndex cur = grdtvFile->currentIndex();
    if (!FModel || !cur.isValid() || TFileGridModel::IsExtRow(cur)) return;
    SyncCursorFromView();
    TRowSet& rows = FCtx.Dm.AdqFile();
    if (rows.IsEmpty() || rows.Value(QStringLiteral("type")).toInt() != 0) return; // a folder row
    const QString path = rows.Value(QStringLiteral("path")).toString();
    if (stamp)
        emit SimpleAddRequested(path, QFileInfo(path).absolutePath() + u'/');
    else
        emit PreviewRequested(path, rows.Value(QStringLiteral("ppath")).toString());
}

void TFilePage::SyncCursorFromView() {
    if (FSyncing || !FModel) return;
    const QModelIndex cur = grdtvFile->currentIndex();
    if (!cur.isValid()) return;
    FSyncing = true;
    try {
        if (TFileGridModel::IsExtRow(cur)) {
            FCtx.Dm.AdqFile().MoveTo(cur.parent().row());
            const int x = FModel->ExtViewRow(cur);
            if (x >= 0) FCtx.Dm.AdqFileExt1().MoveTo(x);
        } else {
            FCtx.Dm.AdqFile().MoveTo(cur.row());
        }
    } catch (const TStoreError& e) {
        FSyncing = false;
        ShowError(e.Message());
        return;
    }
    FSyncing = false;
}

void TFilePage::SyncViewFromCursor() {
    if (FSyncing || !FModel) return;
    const int row = FCtx.Dm.AdqFile().RecNo();
    if (row < 0 || row >= FModel->rowCount()) return;
    const QModelIndex cur = grdtvFile->currentIndex();
    const int shown = !cur.isValid() ? -1 : TFileGridModel::IsExtRow(cur) ? cur.parent().row() : cur.row();
    if (shown == row) return;
    FSyncing = true;
    grdtvFile->selectionModel()->setCurrentIndex(FModel->index(row, 0), QItemSelectionModel::NoUpdate);
    FSyncing = false;
}

void TFilePage::UpdateFooter() {
    lblFooterCount->setText(QString::number(FModel ? FModel->rowCount() : 0));
    PlaceFooter();
}

void TFilePage::PlaceFooter() {
    const QHeaderView* h = grdtvFile->header();
    const int x0 = grdtvFile->frameWidth();
    const int hgt = FFooter->height();
    auto place = [&](QLabel* label, int section) {
        const int x = x0 + h->sectionViewportPosition(section);
        label->setGeometry(x + 4, 0, qMax(0, h->sectionSize(section) - 4), hgt);
    };
    place(lblFooterCaption, TFileGridModel::colIsSel);
    place(lblFooterCount, TFileGridModel::colName);
}

bool TFilePage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grdtvFile && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        PlaceFooter();
    return QWidget::eventFilter(watched, event);
}

QList<int> TFilePage::SelectedFileRows() const {
    QList<int> rows;
    if (!FModel) return rows;
    for (const QModelIndex& idx : ChosenRows(grdtvFile->selectionModel()))
        if (!TFileGridModel::IsExtRow(idx)) rows << idx.row();
    return rows;
}

bool TFilePage::RefreshViews(TViewKind kind, qint32 id) {
    try {
        FCtx.Dm.RefreshView(kind, id);
        return true;
    } catch (const TStoreError& e) {
        ShowError(e.Message());
        return false;
    }
}

void TFilePage::FocusFileRow(qint32 id, bool expandIt) {
    if (!FModel) return;
    const int row = FModel->FileRowOf(id);
    if (expandIt) grdtvFile->collapseAll();
    if (row < 0) return;
    const QModelIndex idx = FModel->index(row, 0);
    grdtvFile->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
    if (expandIt) grdtvFile->expand(idx);
    grdtvFile->scrollTo(idx);
    grdtvFile->setFocus();
}

void TFilePage::ShowMenu(const QPoint& pos) {
    const QModelIndex idx = grdtvFile->indexAt(pos);
    QMenu* menu = TFileGridModel::IsExtRow(idx) ? pmFileExt : pmFile;
    menu->popup(grdtvFile->viewport()->mapToGlobal(pos));
}

// ---------------------------------------------------------------- the common step

void TFilePage::LoadDir() {
    TImgFileList& list = FCtx.CurrentList;
    const TOptions& o = FCtx.Options;
    if (o.BakSource && !o.BakDir.isEmpty())
        list.AddAndKeepExclude(StripTrailingChar(QDir::fromNativeSeparators(o.BakDir), u'/'),
                               FCtx.FTmpFilePath);
    int total = 0;
    QString& err = FCtx.MErrMsg;
    const bool listed = list.GetFileListFromDB(Db(), o.InclSubDir, false, false, o.UDDspNum, total, err);
    // The count follows every rebuild, a failed one too: it says how many images are left,
    // and it walks every listed folder to the end, so it meets every folder passed over.
    QString countErr;
    const int n = list.GetFileCountFromDB(Db(), o.InclSubDir, countErr);
    QStringList skipped = list.SkippedFolders();
    for (const QString& f : std::as_const(FScanSkipped))
        if (!skipped.contains(f)) skipped << f;
    FScanSkipped.clear();
    ShowCount(n, skipped);
    if (!listed && !err.isEmpty()) FCtx.ShowErrMsg();
    // The strip follows the list, also after a failure, so no thumbnail points at an entry
    // that is gone.
    FStrip->Rebuild();
}

void TFilePage::ShowCount(int n, const QStringList& skipped) {
    QString text;
    if (n >= 0)
        text = (FCtx.Options.InclSubDir ? QStringLiteral("当前选择的(包含子文件夹)图片共有：")
                                        : QStringLiteral("当前选择的图片共有：")) +
               QString::number(n) + QStringLiteral(" 张");
    // The panel says how many folders were passed over; its tip names them in full, one a
    // line, so a long path never squeezes the panels beside it.
    if (!skipped.isEmpty()) text += QStringLiteral("（跳过了 %1 个无法读取的文件夹）").arg(skipped.size());
    // A count that could not be made leaves the panel empty rather than showing an old one.
    FStrip->CountText = text;
    if (FCountPanel) {
        FCountPanel->setText(text);
        FCountPanel->setToolTip(SkippedFoldersTip(skipped));
    }
}

void TFilePage::OnDspNumChanged(int value) {
    FCtx.Options.UDDspNum = value;
    if (FCtx.MIsInitRdy) LoadDir();
}

void TFilePage::AttachStrip(QWidget* host) {
    if (!host) return;
    if (!host->layout()) new QVBoxLayout(host);
    host->layout()->addWidget(FStrip);
    FStrip->show();
}

void TFilePage::AttachStatusPanels(QLabel* count, QLabel* modified, QLabel* file) {
    FCountPanel = count;
    FStrip->AttachStatusPanels(count, modified, file);
}

void TFilePage::MoveStripSelection(int delta) {
    FStrip->MoveSelection(delta);
}

// ---------------------------------------------------------------- commands

void TFilePage::AddFiles() {
    const QStringList files =
        FCtx.Ui.GetOpenFileNames(FCtx.Window, QStringLiteral("添加文件"), QString(), kImageFilter);
    if (files.isEmpty()) return;
    QString& err = FCtx.MErrMsg;
    err.clear();
    qint32 id = 0;
    {
        TWaitCursor wait;
        TWriteBatch batch(Db(), TWriteBatch::KeepDone);
        for (int i = 0; i < files.size(); ++i) {
            const QString f = QDir::fromNativeSeparators(files[i]);
            const qint32 got = AddFileRow(Db(), f, FolderOf(f), err, i == files.size() - 1, true);
            if (!err.isEmpty()) break;
            id = got;
        }
        batch.Finish(err.isEmpty(), err);
    }
    // Rows stored before a failure stay, and the grid shows them.
    if (FCtx.ShowErrMsg() && id == 0) return;
    if (!RefreshViews(vkFile, id)) return;
    emit PageWanted();
    FocusFileRow(id, false);
    LoadDir();
}

TFilePage::TAdd TFilePage::AddFolderRows(const QString& presetPath, bool refresh) {
    TPathOpt& dlg = PathOpt();
    if (!dlg.Execute(presetPath)) return TAdd::Cancelled;
    const QString folder = dlg.Folder();
    QString& err = FCtx.MErrMsg;
    err.clear();
    if (dlg.FolderRowMode()) {
        const qint32 id = AddFileRow(Db(), folder, folder, err, true, false);
        if (FCtx.ShowErrMsg()) return TAdd::Failed;
        if (refresh) {
            if (!RefreshViews(vkFileExt, 0) || !RefreshViews(vkFile, 0)) return TAdd::Failed;
            FocusFileRow(id, true);
        }
    } else {
        bool ok = false;
        {
            TWaitCursor wait;
            ok = ScanFolderToRows(Db(), folder, QString(), dlg.PatternText(), 0, dlg.IncludeSubDirs(), err,
                                  &FScanSkipped);
        }
        if (!ok) {
            FCtx.ShowErrMsg();
            // What was found before the failure stays listed; show it.
            if (refresh && RefreshViews(vkFile, 0)) LoadDir();
            return TAdd::Failed;
        }
        if (refresh) {
            const qint32 id = GetMaxFileId(Db(), err);
            if (FCtx.ShowErrMsg()) return TAdd::Failed;
            if (!RefreshViews(vkFile, 0)) return TAdd::Failed;
            FocusFileRow(id, false);
        }
    }
    if (refresh) LoadDir();
    return TAdd::Added;
}

bool TFilePage::AddFolder(const QString& presetPath, bool refresh) {
    return AddFolderRows(presetPath, refresh) == TAdd::Added;
}

void TFilePage::TakeDroppedFiles(const QStringList& names) {
    bool folderDropped = false;
    bool touched = false; // something may have been stored
    QString& err = FCtx.MErrMsg;
    for (const QString& raw : names) {
        // Names arrive whole, however long they are.
        const QString name = QDir::fromNativeSeparators(raw);
        const QFileInfo info(name);
        if (info.isDir()) {
            folderDropped = true;
            const TAdd r = AddFolderRows(name, false);
            if (r != TAdd::Cancelled) touched = true;
            if (r != TAdd::Added) break; // the names after it are not taken
            continue;
        }
        if (!ExtMatches(name, kDropPatterns)) continue;
        AddFileRow(Db(), name, FolderOf(name), err, false, true);
        if (FCtx.ShowErrMsg()) break;
        touched = true;
    }
    if (!touched) return;
    // One refresh for the whole drop, also after a stop: what was stored is shown.
    const qint32 id = GetMaxFileId(Db(), err);
    if (FCtx.ShowErrMsg()) return;
    if (folderDropped && FCtx.Options.AddRecOption && !RefreshViews(vkFileExt, 0)) return;
    if (!RefreshViews(vkFile, id)) return;
    emit PageWanted();
    FocusFileRow(id, true);
    LoadDir();
}

void TFilePage::RemoveSelected() {
    if (!FModel) return;
    const QList<int> rows = SelectedFileRows();
    if (rows.isEmpty()) {
        FCtx.Ui.Message(FCtx.Window, FCtx.Caption, QStringLiteral("请先选择记录再删除"),
                        TMsgIcon::Information);
        return;
    }
    QList<qint32> ids;
    for (int r : rows)
        ids << FModel->FileId(r);
    // Afterwards the grid stands on the first row after the removed ones, else the one before.
    qint32 landId = 0;
    for (int r = rows.first() + 1; r < FModel->rowCount() && landId == 0; ++r)
        if (!rows.contains(r)) landId = FModel->FileId(r);
    for (int r = rows.first() - 1; r >= 0 && landId == 0; --r)
        landId = FModel->FileId(r);

    // A folder's pattern rows go with it, in the same transaction.
    if (!DeleteFileRows(Db(), FCtx.MErrMsg, ids)) {
        FCtx.ShowErrMsg();
        return;
    }
    if (!RefreshViews(vkFileExt, 0)) return;
    grdtvFile->collapseAll();
    if (!RefreshViews(vkFile, landId)) return;
    grdtvFile->collapseAll();
    FocusFileRow(landId, false);
    LoadDir();
}

void TFilePage::RemoveAll() {
    if (!DeleteAllFileRows(Db(), FCtx.MErrMsg)) {
        FCtx.ShowErrMsg();
        return;
    }
    if (!RefreshViews(vkFileExt, 0) || !RefreshViews(vkFile, 0)) return;
    LoadDir();
}

void TFilePage::RemoveInvalid() {
    bool ok = false;
    {
        TWaitCursor wait;
        ok = DeleteMissingFileRows(Db(), FCtx.MErrMsg);
    }
    if (!ok) {
        FCtx.ShowErrMsg();
        return;
    }
    if (!RefreshViews(vkFileExt, 0) || !RefreshViews(vkFile, 0)) return;
    LoadDir();
}

void TFilePage::RefreshList() {
    bool ok = false;
    {
        TWaitCursor wait;
        ok = RefreshFileRows(Db(), FCtx.MErrMsg);
    }
    if (!ok) {
        FCtx.ShowErrMsg();
        return;
    }
    if (!RefreshViews(vkFile, FCtx.Dm.GetCurrentFileId())) return;
    LoadDir();
}

void TFilePage::SetMarks(TMark how) {
    if (!FModel) return;
    const QModelIndex cur = grdtvFile->currentIndex();
    const bool extLevel = TFileGridModel::IsExtRow(cur);
    QList<qint32> ids;
    if (extLevel) {
        for (const QModelIndex& idx : ChosenRows(grdtvFile->selectionModel()))
            if (TFileGridModel::IsExtRow(idx) && idx.parent() == cur.parent())
                ids << idx.data(TFileGridModel::kIdRole).toInt();
    } else {
        for (int r : SelectedFileRows())
            ids << FModel->FileId(r);
    }
    if (ids.isEmpty()) return;
    const TMarkChange change = how == TMark::On    ? TMarkChange::On
                               : how == TMark::Off ? TMarkChange::Off
                                                   : TMarkChange::Invert;
    // One statement for the whole choice and one reload of the grid: row by row, twenty
    // thousand chosen rows took seconds.
    bool ok = false;
    {
        TWaitCursor wait;
        ok = SetRowMarks(Db(), FCtx.MErrMsg, extLevel ? TMarkTable::FileExt : TMarkTable::File, ids, change);
    }
    if (!ok) {
        FCtx.ShowErrMsg();
        return;
    }
    if (!ReloadKeepingSelection(extLevel ? vkFileExt : vkFile)) return;
    LoadDir();
}

void TFilePage::UnmarkAll() {
    if (!FModel) return;
    const QModelIndex cur = grdtvFile->currentIndex();
    QString& err = FCtx.MErrMsg;
    if (TFileGridModel::IsExtRow(cur)) {
        const int folderRow = cur.parent().row();
        const qint32 folderId = FModel->FileId(folderRow);
        if (!UncheckAll(Db(), err, false, folderId)) {
            FCtx.ShowErrMsg();
            return;
        }
        if (!RefreshViews(vkFileExt, 0)) return;
        const int r = FModel->FileRowOf(folderId);
        if (r >= 0) {
            const QModelIndex folder = FModel->index(r, 0);
            grdtvFile->expand(folder);
            grdtvFile->selectionModel()->setCurrentIndex(folder, QItemSelectionModel::ClearAndSelect |
                                                                     QItemSelectionModel::Rows);
        }
    } else {
        if (!UncheckAll(Db(), err, true)) {
            FCtx.ShowErrMsg();
            return;
        }
        if (!ReloadKeepingSelection(vkFile)) return;
    }
    LoadDir();
}

bool TFilePage::ReloadKeepingSelection(TViewKind kind) {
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
    for (const QModelIndex& idx : ChosenRows(grdtvFile->selectionModel()))
        chosen.push_back(keyOf(idx));
    const QModelIndex cur = grdtvFile->currentIndex();
    const std::optional<TKey> current = cur.isValid() ? std::optional<TKey>(keyOf(cur)) : std::nullopt;

    // A long list takes a moment to read again; the cursor says so, but not over a box.
    std::optional<TWaitCursor> wait(std::in_place);
    try {
        FCtx.Dm.RefreshView(kind, kind == vkFile ? FCtx.Dm.GetCurrentFileId() : 0);
    } catch (const TStoreError& e) {
        wait.reset();
        ShowError(e.Message());
        return false;
    }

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
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) {
        if (a.parent() != b.parent()) return a.parent().row() < b.parent().row();
        return a.row() < b.row();
    });
    QItemSelection sel;
    const int last = TFileGridModel::kColumnCount - 1;
    for (size_t i = 0; i < rows.size();) {
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1].parent() == rows[i].parent() &&
               rows[j + 1].row() == rows[j].row() + 1)
            ++j;
        sel.select(rows[i], rows[j].siblingAtColumn(last));
        i = j + 1;
    }
    QItemSelectionModel* sm = grdtvFile->selectionModel();
    if (current) {
        const QModelIndex idx = indexOf(*current);
        if (idx.isValid()) sm->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
    }
    sm->select(sel, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

void TFilePage::SelectAllOfLevel() {
    if (!FModel) return;
    const QModelIndex cur = grdtvFile->currentIndex();
    const QModelIndex parent = TFileGridModel::IsExtRow(cur) ? cur.parent() : QModelIndex();
    const int n = FModel->rowCount(parent);
    if (n == 0) return;
    const QItemSelection all(FModel->index(0, 0, parent),
                             FModel->index(n - 1, TFileGridModel::kColumnCount - 1, parent));
    grdtvFile->selectionModel()->select(all, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TFilePage::CopySelection() {
    if (!FModel) return;
    QStringList lines;
    for (int r : SelectedFileRows()) {
        QStringList cells;
        for (int c = TFileGridModel::colName; c < TFileGridModel::colId; ++c)
            cells << FModel->index(r, c).data().toString();
        lines << cells.join(u'\t');
    }
    if (!lines.isEmpty()) QGuiApplication::clipboard()->setText(lines.join(u'\n'));
}

TPathOpt& TFilePage::PathOpt() {
    if (!FPathOpt) FPathOpt = new TPathOpt(FCtx.Ui, FCtx.Options, FCtx.Caption, window());
    return *FPathOpt;
}

// ---------------------------------------------------------------- options

void TFilePage::ApplyOptions(const TOptions& o) {
    FApplying = true;
    chkInclSubDir->setChecked(o.InclSubDir);
    FApplying = false;
}

void TFilePage::CollectOptions(TOptions& o) const {
    o.InclSubDir = chkInclSubDir->isChecked();
}
