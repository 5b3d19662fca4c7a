#pragma once
// Page "一 选择图片文件": the listed files and folders as a two-level grid, the commands
// that fill and prune the list, drops on the window, and the common step LoadDir that
// rebuilds the current image list, the count text and the preview strip.
#include "settings/Options.h"
#include "store/AllType.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QSqlDatabase;
class QTreeView;
class TFileGridModel;
class TPathOpt;
class TThumbStrip;
struct TWindowContext;

class TFilePage : public QWidget {
    Q_OBJECT
  public:
    explicit TFilePage(TWindowContext& ctx, QWidget* parent = nullptr);
    ~TFilePage() override;
    void ApplyOptions(const TOptions& o);
    void CollectOptions(TOptions& o) const;

    // The preview strip is shown on the template page, inside `host`.
    void AttachStrip(QWidget* host);
    // The status bar panels: the image count, the selected image's modified date and its name.
    void AttachStatusPanels(QLabel* count, QLabel* modified, QLabel* file);
    // Binds the grid to the file views (after they are first loaded).
    void BindGrid();
    // Names dropped on the main window.
    void TakeDroppedFiles(const QStringList& names);

    // Rebuilds the current image list, the count text and the strip.
    void LoadDir();

    // The commands of the page.
    void AddFiles();
    // With a non-empty `presetPath` the folder field is fixed to it; `refresh` off leaves
    // the views and the strip alone (a drop refreshes once after all its names).
    bool AddFolder(const QString& presetPath = {}, bool refresh = true);
    void RemoveSelected();
    void RemoveAll();
    void RemoveInvalid();
    void RefreshList();
    // The number of thumbnails the strip shows was changed ("图片显示数量").
    void OnDspNumChanged(int value);

    // "上一张" / "下一张": moves the strip's selection one item, never past the ends.
    void MoveStripSelection(int delta);

    TThumbStrip* Strip() const { return FStrip; }
    TFileGridModel* GridModel() const { return FModel; }

    QPushButton *btnAddFile, *btnAddDir, *btnRemoveSel, *btnRemoveAll, *btnRemoveInvalid;
    QCheckBox* chkInclSubDir;
    QTreeView* grdtvFile;
    QLabel *lblFooterCaption, *lblFooterCount;
    QMenu *pmFile, *pmFileExt;
    QAction *actPreview, *actSimpleAdd, *actSelectAll, *actCopy, *actMark, *actInvert, *actUnmark,
        *actUnmarkAll, *actRemoveSel, *actRemoveAll, *actRemoveInvalid, *actRefresh, *actDelete;

  signals:
    void OptionsEdited();
    // "单张添加水印(&W)" and "预览效果(&P)" (or a double-click) on a file row: the image
    // and the folder the run takes as its base.
    void SimpleAddRequested(const QString& image, const QString& baseFolder);
    void PreviewRequested(const QString& image, const QString& baseFolder);
    // A command changed the list and wants the page in front, before its row is focused.
    void PageWanted();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    enum class TMark { On, Invert, Off };
    enum class TAdd { Cancelled, Failed, Added };
    TAdd AddFolderRows(const QString& presetPath, bool refresh);
    void BuildActions();
    void ShowMenu(const QPoint& pos);
    void SetMarks(TMark how);
    void UnmarkAll();
    // Reloads a view after its marks changed; the chosen rows and the focused one stay.
    bool ReloadKeepingSelection(TViewKind kind);
    // Status panel 0: the number of images (n < 0: unknown) and the folders passed over.
    void ShowCount(int n, const QStringList& skipped);
    void SelectAllOfLevel();
    void CopySelection();
    bool RefreshViews(TViewKind kind, qint32 id);
    void FocusFileRow(qint32 id, bool expandIt);
    void SyncCursorFromView();
    void RunOnCurrentRow(bool stamp);
    void SyncViewFromCursor();
    void UpdateFooter();
    void PlaceFooter();
    bool ShowError(const QString& text);
    TPathOpt& PathOpt();
    QList<int> SelectedFileRows() const;
    QSqlDatabase Db() const;

    TWindowContext& FCtx;
    TFileGridModel* FModel = nullptr;
    TThumbStrip* FStrip = nullptr;
    TPathOpt* FPathOpt = nullptr;
    QPointer<QLabel> FCountPanel;
    QWidget* FFooter = nullptr;
    bool FApplying = false;
    bool FSyncing = false;
    bool FRefreshingForStrip = false;
    QList<qint32> FExpandedIds; // folder rows open before the views were reloaded
    QStringList FScanSkipped;   // folders an add-folder scan passed over, for the next count
};
