/*
 * Connects the file grid's actions, context menus and double-click to commands that change the
 * file rows in the database and then reload the grid through TFileGridView. A command that fails
 * puts its text in FCtx.MErrMsg and calls FCtx.ShowErrMsg. Where both grid levels change, the
 * extension level is reloaded before the file level. ListChanged is emitted only after the reloads
 * succeed. Rows are added through AddFileRow or ScanFolderToRows. The add-folder dialog is made on
 * first use and kept for later adds.
 */
#include "filelist/ui/FileCommands.h"

#include "filelist/ExtMatch.h"
#include "filelist/FileRows.h"
#include "filelist/FileRowsDelete.h"
#include "filelist/TrailingChar.h"
#include "filelist/WriteBatch.h"
#include "filelist/ui/FileGridModel.h"
#include "filelist/ui/FileGridView.h"
#include "filelist/ui/PathOpt.h"
#include "filelist/ui/WaitCursor.h"
#include "settings/Options.h"
#include "store/DataMod.h"
#include "support/ui/UiServices.h"
#include "support/ui/WindowContext.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QSqlDatabase>
#include <QTreeView>
#include <utility>

namespace {

// The filter handed to GetOpenFileNames in AddFiles. Drops are checked against kDropPatterns
// instead, so the two lists are kept apart.
const QString kImageFilter = QStringLiteral(
    "所有图片文件|*.jpg;*.jpeg;*.bmp;*.png;*.gif;*.tbi;*.ali;*.tif;*.tiff;*.webp;*.heic;*.heif;*.avif|"
    "jpg图片(*.jpg;*.jpeg)|*.jpg;*.jpeg|gif图片(*.gif)|*.gif|"
    "bmp图片(*.bmp)|*.bmp|png图片(*.png)|*.png|淘宝助理图片(*.tbi)|*.tbi|阿里巴巴图片(*.ali)|*.ali|"
    "tif图片(*.tif;*.tiff)|*.tif;*.tiff|webp图片(*.webp)|*.webp|heic图片(*.heic;*.heif)|*.heic;*.heif|"
    "avif图片(*.avif)|*.avif");
// Dropped files are taken when their extension occurs in this text.
const QString kDropPatterns = ImagePatterns();

// The folder part of a file name, always with one trailing '/'. For example, "a/b/c.jpg" gives
// "a/b/". A bare "c.jpg" gives QFileInfo's "." and so "./".
QString FolderOf(const QString& fileName) {
    return AppendTrailingChar(QFileInfo(fileName).path(), u'/');
}

} // namespace

// The actions are built first so their shortcuts are already on the grid when the signal
// connections below are made.
TFileCommands::TFileCommands(TWindowContext& ctx, TFileGridView& view, QWidget* owner)
    : QObject(owner), FCtx(ctx), FView(view), FOwner(owner) {
    BuildActions();
    QTreeView* grid = FView.grdtvFile;
    connect(grid, &QTreeView::customContextMenuRequested, this, &TFileCommands::ShowMenu);
    // A double-click on a file row shows that image stamped in the picture viewer.
    connect(grid, &QTreeView::doubleClicked, this, [this](const QModelIndex& idx) {
        // Extension rows have nothing to run. RunOnCurrentRow goes on to reject folder rows as
        // well.
        if (idx.isValid() && !TFileGridModel::IsExtRow(idx)) RunOnCurrentRow(false);
    });
}

void TFileCommands::BuildActions() {
    // Each action is owned by this object and added to the grid, where its shortcut works. An
    // empty key sequence leaves the action with no shortcut, as for the two run actions.
    auto make = [this](const QString& text, const QKeySequence& key, const char* name) {
        auto* a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty()) a->setShortcut(key);
        // Keys reach the grid's commands only while the grid has the focus.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        FView.grdtvFile->addAction(a);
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
    // A second remove action, so that Delete works as well as Ctrl+S. It is in neither menu and
    // runs the same RemoveSelected.
    actDelete = make(QStringLiteral("移除选择"), QKeySequence(Qt::Key_Delete), "actDelete");

    connect(actSelectAll, &QAction::triggered, &FView, &TFileGridView::SelectAllOfLevel);
    connect(actCopy, &QAction::triggered, this, &TFileCommands::CopySelection);
    connect(actMark, &QAction::triggered, this, [this] { SetMarks(TMark::On); });
    connect(actInvert, &QAction::triggered, this, [this] { SetMarks(TMark::Invert); });
    connect(actUnmark, &QAction::triggered, this, [this] { SetMarks(TMark::Off); });
    connect(actUnmarkAll, &QAction::triggered, this, &TFileCommands::UnmarkAll);
    connect(actRemoveSel, &QAction::triggered, this, &TFileCommands::RemoveSelected);
    connect(actDelete, &QAction::triggered, this, &TFileCommands::RemoveSelected);
    connect(actRemoveAll, &QAction::triggered, this, &TFileCommands::RemoveAll);
    connect(actRemoveInvalid, &QAction::triggered, this, &TFileCommands::RemoveInvalid);
    connect(actRefresh, &QAction::triggered, this, &TFileCommands::RefreshList);

    // The menus share the same action objects, so a trigger from either menu or from a key runs
    // the same slot. The extension menu offers only selection and marking.
    pmFile = new QMenu(FOwner);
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

    pmFileExt = new QMenu(FOwner);
    pmFileExt->setObjectName(QStringLiteral("pmFileExt"));
    pmFileExt->addAction(actSelectAll);
    pmFileExt->addSeparator();
    pmFileExt->addActions({actMark, actInvert, actUnmark, actUnmarkAll});
}

// The data module is asked for its connection on every call; nothing is cached here.
QSqlDatabase TFileCommands::Db() const {
    return FCtx.Dm.Connection();
}

// Parented to the owner's top-level window. One dialog object then serves every add until that
// window goes.
TPathOpt& TFileCommands::PathOpt() {
    if (!FPathOpt) FPathOpt = new TPathOpt(FCtx.Ui, FCtx.Options, FCtx.Caption, FOwner->window());
    return *FPathOpt;
}

// Leaves an empty list behind, so a second call with no scan in between returns nothing.
QStringList TFileCommands::TakeScanSkipped() {
    return std::exchange(FScanSkipped, {});
}

// pos is in viewport coordinates. indexAt takes them as they are, and mapToGlobal turns them into
// screen coordinates for popup.
void TFileCommands::ShowMenu(const QPoint& pos) {
    QTreeView* grid = FView.grdtvFile;
    const QModelIndex idx = grid->indexAt(pos);
    QMenu* menu = TFileGridModel::IsExtRow(idx) ? pmFileExt : pmFile;
    menu->popup(grid->viewport()->mapToGlobal(pos));
}

void TFileCommands::RunOnCurrentRow(bool stamp) {
    const QModelIndex cur = FView.grdtvFile->currentIndex();
    if (!FView.Model() || !cur.isValid() || TFileGridModel::IsExtRow(cur)) return;
    // AdqFile is read only after this sync, so that its values belong to the grid's current row.
    FView.SyncCursorFromView();
    TRowSet& rows = FCtx.Dm.AdqFile();
    if (rows.IsEmpty() || rows.Value(QStringLiteral("type")).toInt() != 0) return; // a folder row
    const QString path = rows.Value(QStringLiteral("path")).toString();
    // Stamping takes the image's own folder as its base, so "/p/a.jpg" gives "/p/". Preview takes
    // the row's ppath field instead.
    if (stamp)
        emit SimpleAddRequested(path, QFileInfo(path).absolutePath() + u'/');
    else
        emit PreviewRequested(path, rows.Value(QStringLiteral("ppath")).toString());
}

void TFileCommands::CopySelection() {
    // An empty selection leaves the clipboard as it was.
    const QString text = FView.SelectionText();
    if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

// ---------------------------------------------------------------- adding

void TFileCommands::AddFiles() {
    const QStringList files =
        FCtx.Ui.GetOpenFileNames(FCtx.Window, QStringLiteral("添加文件"), QString(), kImageFilter);
    // An empty list means the dialog was cancelled, and nothing is written.
    if (files.isEmpty()) return;
    QString& err = FCtx.MErrMsg;
    // Cleared so the loop can use a non-empty err as its only failure test.
    err.clear();
    // Holds the id of the last row stored; 0 means none was stored.
    qint32 id = 0;
    {
        // The wait cursor and the batch both end at the closing brace. The cursor is therefore
        // restored before ShowErrMsg can show a message.
        TWaitCursor wait;
        TWriteBatch batch(Db(), TWriteBatch::KeepDone);
        for (int i = 0; i < files.size(); ++i) {
            const QString f = QDir::fromNativeSeparators(files[i]);
            // Separators are turned into '/' before storing. The fifth argument is true only for
            // the last file: with three files, only at i == 2.
            const qint32 got = AddFileRow(Db(), f, FolderOf(f), err, i == files.size() - 1, true);
            // The loop stops at the first failure. Rows added before it stay, because the batch is
            // KeepDone and Finish commits them.
            if (!err.isEmpty()) break;
            id = got;
        }
        // ok is just "err is empty", so a failing commit fills err only when no add had failed.
        batch.Finish(err.isEmpty(), err);
    }
    // Rows stored before a failure stay, and the grid shows them.
    if (FCtx.ShowErrMsg() && id == 0) return;
    if (!FView.RefreshViews(vkFile, id)) return;
    // Emitted before FocusFileRow so the page is in front when its row gets the focus.
    emit PageWanted();
    FView.FocusFileRow(id, false);
    emit ListChanged();
}

// Returns Cancelled when the dialog is dismissed, Failed after any error or failed reload, and
// Added otherwise. With refresh off, neither the views nor ListChanged are touched, so a drop can
// refresh once at its end.
TFileCommands::TAdd TFileCommands::AddFolderRows(const QString& presetPath, bool refresh) {
    TPathOpt& dlg = PathOpt();
    if (!dlg.Execute(presetPath)) return TAdd::Cancelled;
    const QString folder = dlg.Folder();
    QString& err = FCtx.MErrMsg;
    err.clear();
    // Folder-row mode stores one row for the folder itself, with the folder as both name and
    // folder, then reloads both levels.
    if (dlg.FolderRowMode()) {
        const qint32 id = AddFileRow(Db(), folder, folder, err, true, false);
        if (FCtx.ShowErrMsg()) return TAdd::Failed;
        if (refresh) {
            if (!FView.RefreshViews(vkFileExt, 0) || !FView.RefreshViews(vkFile, 0)) return TAdd::Failed;
            FView.FocusFileRow(id, true);
        }
    } else {
        bool ok = false;
        {
            TWaitCursor wait;
            // Otherwise the folder's files are scanned into rows using the dialog's pattern text
            // and subfolder choice. Folders passed over are added to FScanSkipped for
            // TakeScanSkipped.
            ok = ScanFolderToRows(Db(), folder, QString(), dlg.PatternText(), 0, dlg.IncludeSubDirs(), err,
                                  &FScanSkipped);
        }
        if (!ok) {
            FCtx.ShowErrMsg();
            // What was found before the failure stays listed; show it.
            if (refresh && FView.RefreshViews(vkFile, 0)) emit ListChanged();
            return TAdd::Failed;
        }
        if (refresh) {
            // The scan reports no id, so the grid is focused on the largest file id in the table.
            const qint32 id = GetMaxFileId(Db(), err);
            if (FCtx.ShowErrMsg()) return TAdd::Failed;
            if (!FView.RefreshViews(vkFile, 0)) return TAdd::Failed;
            FView.FocusFileRow(id, false);
        }
    }
    if (refresh) emit ListChanged();
    return TAdd::Added;
}

bool TFileCommands::AddFolder(const QString& presetPath, bool refresh) {
    return AddFolderRows(presetPath, refresh) == TAdd::Added;
}

void TFileCommands::TakeDroppedFiles(const QStringList& names) {
    bool folderDropped = false;
    bool touched = false; // something may have been stored
    QString& err = FCtx.MErrMsg;
    // Folders go through the add-folder dialog with refresh off. Files are stored directly when
    // their extension matches kDropPatterns; other files are skipped without a message.
    for (const QString& raw : names) {
        // Names arrive whole, however long they are.
        const QString name = QDir::fromNativeSeparators(raw);
        const QFileInfo info(name);
        if (info.isDir()) {
            folderDropped = true;
            const TAdd r = AddFolderRows(name, false);
            // A cancelled dialog stored nothing, so it alone does not cause the refresh below. It
            // still stops the loop, like a failure does.
            if (r != TAdd::Cancelled) touched = true;
            if (r != TAdd::Added) break; // the names after it are not taken
            continue;
        }
        if (!ExtMatches(name, kDropPatterns)) continue;
        // The fifth argument is false for every dropped file, unlike the last file in AddFiles.
        AddFileRow(Db(), name, FolderOf(name), err, false, true);
        // A failure stops the loop. touched may already be true from earlier names, so their rows
        // are still shown.
        if (FCtx.ShowErrMsg()) break;
        touched = true;
    }
    if (!touched) return;
    // One refresh for the whole drop, also after a stop: what was stored is shown.
    const qint32 id = GetMaxFileId(Db(), err);
    if (FCtx.ShowErrMsg()) return;
    // The extension level is reloaded only when a folder was dropped and AddRecOption is on.
    // Otherwise only the file level is reloaded.
    if (folderDropped && FCtx.Options.AddRecOption && !FView.RefreshViews(vkFileExt, 0)) return;
    if (!FView.RefreshViews(vkFile, id)) return;
    emit PageWanted();
    FView.FocusFileRow(id, true);
    emit ListChanged();
}

// ---------------------------------------------------------------- removing

void TFileCommands::RemoveSelected() {
    TFileGridModel* model = FView.Model();
    if (!model) return;
    // Ids and the landing id are taken from the model now, because the reloads below replace its
    // rows.
    const QList<int> rows = FView.SelectedFileRows();
    if (rows.isEmpty()) {
        FCtx.Ui.Message(FCtx.Window, FCtx.Caption, QStringLiteral("请先选择记录再删除"),
                        TMsgIcon::Information);
        return;
    }
    QList<qint32> ids;
    for (int r : rows)
        ids << model->FileId(r);
    // Afterwards the grid stands on the first row after the removed ones, else the one before.
    qint32 landId = 0;
    // The forward scan starts after rows.first() and skips chosen rows; the backward scan runs
    // only when nothing was found. For example, with rows 0–5 and {3,4,5} chosen, the forward scan
    // finds nothing and row 2's id is taken. If every row was chosen, landId stays 0.
    for (int r = rows.first() + 1; r < model->rowCount() && landId == 0; ++r)
        if (!rows.contains(r)) landId = model->FileId(r);
    for (int r = rows.first() - 1; r >= 0 && landId == 0; --r)
        landId = model->FileId(r);

    // A folder's pattern rows go with it, in the same transaction.
    if (!DeleteFileRows(Db(), FCtx.MErrMsg, ids)) {
        FCtx.ShowErrMsg();
        return;
    }
    // Both levels are reloaded and collapsed, so every folder is closed before the focus lands on
    // landId.
    if (!FView.RefreshViews(vkFileExt, 0)) return;
    FView.grdtvFile->collapseAll();
    if (!FView.RefreshViews(vkFile, landId)) return;
    FView.grdtvFile->collapseAll();
    FView.FocusFileRow(landId, false);
    emit ListChanged();
}

void TFileCommands::RemoveAll() {
    if (!DeleteAllFileRows(Db(), FCtx.MErrMsg)) {
        FCtx.ShowErrMsg();
        return;
    }
    // With every row gone, both levels reload with 0 as the row to stand on.
    if (!FView.RefreshViews(vkFileExt, 0) || !FView.RefreshViews(vkFile, 0)) return;
    emit ListChanged();
}

void TFileCommands::RemoveInvalid() {
    bool ok = false;
    {
        TWaitCursor wait;
        // The wait cursor covers only the store call, so it is gone before ShowErrMsg shows
        // anything.
        ok = DeleteMissingFileRows(Db(), FCtx.MErrMsg);
    }
    if (!ok) {
        FCtx.ShowErrMsg();
        return;
    }
    if (!FView.RefreshViews(vkFileExt, 0) || !FView.RefreshViews(vkFile, 0)) return;
    emit ListChanged();
}

void TFileCommands::RefreshList() {
    bool ok = false;
    {
        TWaitCursor wait;
        ok = RefreshFileRows(Db(), FCtx.MErrMsg);
    }
    if (!ok) {
        FCtx.ShowErrMsg();
        return;
    }
    // The grid stays on the data module's current file id rather than on a computed one.
    if (!FView.RefreshViews(vkFile, FCtx.Dm.GetCurrentFileId())) return;
    emit ListChanged();
}

// ---------------------------------------------------------------- marks

void TFileCommands::SetMarks(TMark how) {
    if (!FView.Model()) return;
    bool extLevel = false;
    // ChosenIdsOfLevel sets extLevel. That one flag picks the table for all the ids and the level
    // that is reloaded.
    const QList<qint32> ids = FView.ChosenIdsOfLevel(extLevel);
    if (ids.isEmpty()) return;
    // Maps the command's three kinds one to one onto the store's change kinds.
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
    // Only the changed level is reloaded, and the selection is kept, so the same rows stay chosen
    // after marking.
    if (!FView.ReloadKeepingSelection(extLevel ? vkFileExt : vkFile)) return;
    emit ListChanged();
}

void TFileCommands::UnmarkAll() {
    TFileGridModel* model = FView.Model();
    if (!model) return;
    const QModelIndex cur = FView.grdtvFile->currentIndex();
    QString& err = FCtx.MErrMsg;
    // On an extension row, UncheckAll gets false and the id of the parent folder row. The
    // extension level is then reloaded and that folder is opened again. Anywhere else, including
    // with no current row, UncheckAll gets true and only the file level is reloaded.
    if (TFileGridModel::IsExtRow(cur)) {
        const qint32 folderId = model->FileId(cur.parent().row());
        if (!UncheckAll(Db(), err, false, folderId)) {
            FCtx.ShowErrMsg();
            return;
        }
        if (!FView.RefreshViews(vkFileExt, 0)) return;
        FView.OpenFolderRow(folderId);
    } else {
        if (!UncheckAll(Db(), err, true)) {
            FCtx.ShowErrMsg();
            return;
        }
        if (!FView.ReloadKeepingSelection(vkFile)) return;
    }
    emit ListChanged();
}
