#pragma once
// What the main window shares with the parts of the program that live on its pages: the
// store, the options, the current template and image list, the working folder, the flags
// the editor pages raise around each other's loads, and the two calls any page may make
// (redraw the previews, rebuild the image list). The main window owns it and sets the
// calls up when it builds the pages; each part gets it by reference and never needs the
// window class itself. Links between two particular pages are typed signals and pointers
// that the window wires; they do not pass through here.
#include <QString>
#include <functional>

class QWidget;
class TDm;
class TImgFileList;
class TUiServices;
class TWorkPools;
struct TOptions;
struct TTemplateState;

struct TWindowContext {
    TWindowContext(TUiServices& ui, TDm& dm, TOptions& options, TTemplateState& state,
                   TImgFileList& currentList)
        : Ui(ui), Dm(dm), Options(options), State(state), CurrentList(currentList) {}
    TWindowContext(const TWindowContext&) = delete;
    TWindowContext& operator=(const TWindowContext&) = delete;

    TUiServices& Ui;
    TDm& Dm;
    TOptions& Options;
    TTemplateState& State;
    QWidget* Window = nullptr; // parent of message boxes
    QString Caption;           // title of every message box

    // True once the options are in the controls; previews and the first file load wait for it.
    bool MIsInitRdy = false;
    // Raised while the border, text or image controls are filled from a record: no redraws.
    bool IsIniBorder = false, IsIniFont = false, IsIniImage = false;
    // Guards of the spin-edit / track-bar pairs.
    bool IsEditPChange = false, IsBarPChange = false;
    // Store and file-list operations leave their failure here; empty means success.
    QString MErrMsg;
    // The working folder the runs encode into, with a trailing '/'; never listed.
    QString FTmpFilePath;

    // The images of the preview strip; the working folder is always excluded.
    TImgFileList& CurrentList;
    // The worker pools of the preview, the strip and the runs; owned by the window.
    TWorkPools* Pools = nullptr;

    // Set by the main window; either may stay empty while the part behind it is absent.
    std::function<void()> ReFreshGpImage; // redraw the three preview pictures
    std::function<void()> LoadDir;        // rebuild the current image list and the strip

    void RefreshPreview() const {
        if (ReFreshGpImage) ReFreshGpImage();
    }
    void ReloadImages() const {
        if (LoadDir) LoadDir();
    }
    // Shows MErrMsg in an information box; true when there was something to show.
    bool ShowErrMsg();
};
