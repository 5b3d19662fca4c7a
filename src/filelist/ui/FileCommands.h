#pragma once
// The commands of the file page: adding files and folders (also by a drop on the window),
// removing rows, marking them, copying their names and running the focused row, with
// their keys and the grid's two context menus. A command that changed what is listed says
// so (ListChanged); the page then rebuilds the current images.
#include <QObject>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;
class QSqlDatabase;
class QWidget;
class TFileGridView;
class TPathOpt;
struct TWindowContext;

class TFileCommands : public QObject {
    Q_OBJECT
  public:
    // The actions join `view`'s grid; the menus and the add-folder window belong to `owner`.
    TFileCommands(TWindowContext& ctx, TFileGridView& view, QWidget* owner);

    void AddFiles();
    // With a non-empty `presetPath` the folder field is fixed to it; `refresh` off leaves
    // the views and the list alone (a drop refreshes once after all its names).
    bool AddFolder(const QString& presetPath = {}, bool refresh = true);
    // Names dropped on the main window.
    void TakeDroppedFiles(const QStringList& names);
    void RemoveSelected();
    void RemoveAll();
    void RemoveInvalid();
    void RefreshList();

    // The folders the last add-folder scans passed over, for the next count; taken once.
    QStringList TakeScanSkipped();

    QAction *actPreview, *actSimpleAdd, *actSelectAll, *actCopy, *actMark, *actInvert, *actUnmark,
        *actUnmarkAll, *actRemoveSel, *actRemoveAll, *actRemoveInvalid, *actRefresh, *actDelete;
    QMenu *pmFile, *pmFileExt;

  signals:
    void ListChanged();
    // "单张添加水印(&W)" and "预览效果(&P)" (or a double-click) on a file row: the image
    // and the folder the run takes as its base.
    void SimpleAddRequested(const QString& image, const QString& baseFolder);
    void PreviewRequested(const QString& image, const QString& baseFolder);
    // A command changed the list and wants the page in front, before its row is focused.
    void PageWanted();

  private:
    enum class TMark { On, Invert, Off };
    enum class TAdd { Cancelled, Failed, Added };
    void BuildActions();
    TAdd AddFolderRows(const QString& presetPath, bool refresh);
    void SetMarks(TMark how);
    void UnmarkAll();
    void CopySelection();
    void RunOnCurrentRow(bool stamp);
    void ShowMenu(const QPoint& pos);
    TPathOpt& PathOpt();
    QSqlDatabase Db() const;

    TWindowContext& FCtx;
    TFileGridView& FView;
    QWidget* FOwner;
    TPathOpt* FPathOpt = nullptr;
    QStringList FScanSkipped;
};
