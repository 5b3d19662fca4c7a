#pragma once
// The preview strip `LVImage` on the template page: one thumbnail per image of the current
// image list, filled in list order as the worker threads deliver them, with its progress bar.
// Selecting a thumbnail makes that image the current one.
#include "filelist/Imgfile.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

class QLabel;
class QListWidget;
class QProgressBar;
class TThumbnailJob;
struct TWindowContext;

class TThumbStrip : public QWidget {
    Q_OBJECT
  public:
    explicit TThumbStrip(TWindowContext& ctx, QWidget* parent = nullptr);
    ~TThumbStrip() override;

    // Starts over from the current image list: the strip is emptied and refilled.
    void Rebuild();
    // True while thumbnails are still coming in.
    bool IsBuilding() const { return FJob != nullptr; }

    // The status bar panels the strip writes: the count, the modified date and the full
    // name of the selected image. Handed in by the main window; any may be missing.
    void AttachStatusPanels(QLabel* count, QLabel* modified, QLabel* file);

    // The count text for status panel 0, rebuilt whenever a thumbnail is selected.
    QString CountText;

    QListWidget* LVImage;
    QProgressBar* pbStrip;

  signals:
    // A listed file has vanished: the file list wants a refresh.
    void RefreshRequested();
    // A double-click on a thumbnail: the preview command for the current image.
    void PreviewRequested();
    // The strip came out empty: there is no current image, the previews show nothing.
    void PicturesCleared();

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void FitOneColumn();
    void Drain();
    void Finish();
    void DropJob();
    void SelectionChanged();
    void ClearPreviews();

    TWindowContext& FCtx;
    QPointer<QLabel> FPanels[3];
    TThumbnailJob* FJob = nullptr;
    std::vector<TImgFileInfo> FEntries; // the list the job works on
    std::vector<TImgFileInfo> FLoaded;  // the entries that made it into the strip
    bool FAnyFailed = false;
    bool FNeedRefresh = false;
    bool FInBox = false;
    unsigned FGeneration = 0;
    struct TBusy;
    std::unique_ptr<TBusy> FBusy;
};
