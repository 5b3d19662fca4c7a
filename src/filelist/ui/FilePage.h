#pragma once
// Page "一 选择图片文件": the buttons and the grid of the listed files and folders (the
// grid and the commands live in their own classes), drops on the window, and the common
// step LoadDir that rebuilds the current images, the count text and the preview strip.
#include "settings/Options.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeView;
class TFileCommands;
class TFileGridModel;
class TFileGridView;
class TThumbStrip;
struct TWindowContext;

class TFilePage : public QWidget {
    Q_OBJECT
  public:
    explicit TFilePage(TWindowContext& ctx, QWidget* parent = nullptr);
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

    // Rebuilds the current images, the count text and the strip.
    void LoadDir();

    // The commands of the page (TFileCommands).
    void AddFiles();
    bool AddFolder(const QString& presetPath = {}, bool refresh = true);
    void RemoveSelected();
    void RemoveAll();
    void RemoveInvalid();
    void RefreshList();
    // The number of thumbnails the strip shows was changed ("图片显示数量").
    void OnDspNumChanged(int value);

    TThumbStrip* Strip() const { return FStrip; }
    TFileGridView* GridView() const { return FView; }
    TFileGridModel* GridModel() const;
    TFileCommands* Commands() const { return FCommands; }

    QPushButton *btnAddFile, *btnAddDir, *btnRemoveSel, *btnRemoveAll, *btnRemoveInvalid;
    QCheckBox* chkInclSubDir;
    QTreeView* grdtvFile; // the grid view's tree

  signals:
    void OptionsEdited();
    // "单张添加水印(&W)" and "预览效果(&P)" (or a double-click) on a file row: the image
    // and the folder the run takes as its base.
    void SimpleAddRequested(const QString& image, const QString& baseFolder);
    void PreviewRequested(const QString& image, const QString& baseFolder);
    // A command changed the list and wants the page in front, before its row is focused.
    void PageWanted();

  private:
    void ExcludeFromStrip();
    // Status panel 0: the number of images (n < 0: unknown) and the folders passed over.
    void ShowCount(int n, const QStringList& skipped);

    TWindowContext& FCtx;
    TFileGridView* FView = nullptr;
    TFileCommands* FCommands = nullptr;
    TThumbStrip* FStrip = nullptr;
    QPointer<QLabel> FCountPanel;
    bool FApplying = false;
    bool FRefreshingForStrip = false;
};
