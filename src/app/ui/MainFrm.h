#pragma once
// The main window: seven pages, the run buttons, the status bar. It owns the current
// template state and hands it, with the options, to the pages and the engine.
#include "filelist/Imgfile.h"
#include "settings/Options.h"
#include "settings/OptionsFile.h"
#include "store/TemplateState.h"
#include "support/WorkPools.h"
#include "support/ui/WindowContext.h"

#include <QMainWindow>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class TDm;
class TFontPage;
class TImagePage;
class TExtChangePage;
class TFilePage;
class TOptionsPage;
class TOtherPage;
class TPreviewPresenter;
class TRunController;
class TTemplatePage;
class TUiServices;

// Page indexes, in page order.
enum TPageIndex : int {
    piExtChange = 0,
    piFiles = 1,
    piTemplates = 2,
    piFontMarks = 3,
    piImageMarks = 4,
    piOptions = 5,
    piOther = 6
};

class TMainFrm : public QMainWindow {
    Q_OBJECT
  public:
    TMainFrm(TUiServices& ui, TDm& dm, TOptions& options, QWidget* parent = nullptr);
    ~TMainFrm() override;

    // The start-up sequence while the window is still hidden. False means start-up has
    // failed and the user has been told; the window must not be shown.
    bool InitMainWindow();

    bool ApplyOptions();
    void CollectOptions();
    // Writes the options the user changed in the window since it last read or wrote the
    // settings file, merged into the file as it is on disk (see TOptionsBaseline).
    bool SaveOptions();
    void RestoreDefaults();
    // Opens the local help page at an anchor such as "#Formatandextension".
    void OpenHelp(const QString& anchor);

    // The state the pages share: store, options, current template, flags, image list.
    TWindowContext& Context() { return FCtx; }
    TOptions& Options() { return FCtx.Options; }
    TTemplateState& State() { return FCtx.State; }

    QTabWidget* PageControl;
    TExtChangePage* ExtChangePage;
    TFilePage* FilePage;
    TTemplatePage* TemplatePage;
    TFontPage* FontPage;
    TImagePage* ImagePage;
    TOptionsPage* OptionsPage;
    TOtherPage* OtherPage;
    TPreviewPresenter* FPreview;
    TRunController* Runs; // the run commands of the bottom bar and the file list

    QPushButton *btnPreview, *btnSimpleAdd, *btnBatchAdd;
    QProgressBar* cxProgressBar1;
    QLabel* StatusPanels[3];

  protected:
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

  private:
    void BuildPages();
    // The typed links between the pages: the strip, its buttons, the previews.
    void LinkPages();
    void BuildBottomBar();
    bool OpenStore();
    bool ReportStartupFailure();
    void ReportInitFailure();
    void CloseMainWindow();
    void ApplySkinChoice(int index);
    // A run's start: the window's changes go to the file, the serial comes from it.
    bool TakeSerialFromFile(QString& err);
    // Shows a serial someone else wrote (a run) without counting it as the user's change.
    void ShowSerial(int serial);

    // What the pages share; the context below refers to these. The pools come first so
    // that they outlive everything that hands them work.
    TWorkPools FPools;
    TTemplateState FState;
    TImgFileList FCurrentList;
    TWindowContext FCtx;
    // What the window last read from or wrote to the settings file.
    TOptionsBaseline FSaved;
    bool FClosed = false;
};

// The window's caption: the product name and its version.
QString MainCaption();
