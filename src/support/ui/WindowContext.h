#pragma once
// What the main window shares with the parts of the program that live on its pages:
// the store, the options, the current template, the window's flags and the current
// image list, plus the few calls one part makes into another. The main window owns it;
// each part gets it by reference and never needs the window class itself.
#include <QString>
#include <functional>

class QLabel;
class QWidget;
class TDm;
class TImgFileList;
class TUiServices;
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
    // True when no refresh of the preview strip is running.
    bool IsRfshImgFinshi = true;
    // Store and file-list operations leave their failure here; empty means success.
    QString MErrMsg;
    QString FTmpFilePath; // the working folder, with a trailing '/'
    QString FTmpFileName; // the last file encoded into it

    // The images of the preview strip; the working folder is always excluded.
    TImgFileList& CurrentList;
    QLabel* StatusPanels[3] = {nullptr, nullptr, nullptr};

    // Calls across parts; each is set by the part that owns the behaviour and may stay
    // empty while that part is absent.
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
