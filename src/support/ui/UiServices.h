#pragma once
// Everything the window asks of the desktop: message boxes, dialogs, opening a page or
// a folder. The window talks to this interface only, so tests answer instead of a user.
#include <QColor>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

class QWidget;
class QUrl;
struct TWindowContext;

enum class TMsgIcon { Information, Question, Error, Warning };
enum class TMsgButtons { Ok, YesNo, OkCancel };
enum class TMsgResult { Ok, Cancel, Yes, No };

class TUiServices {
  public:
    virtual ~TUiServices() = default;
    virtual TMsgResult Message(QWidget* parent, const QString& title, const QString& text, TMsgIcon icon,
                               TMsgButtons buttons = TMsgButtons::Ok) = 0;
    // Opens a web page, a local help page or a folder with the desktop's default handler.
    virtual bool OpenUrl(const QUrl& url) = 0;
    virtual QString GetExistingDirectory(QWidget* parent, const QString& caption, const QString& start) = 0;
    virtual QStringList GetOpenFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                         const QString& filter) = 0;
    virtual QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter) = 0;
    virtual std::optional<QColor> GetColor(QWidget* parent, const QColor& initial) = 0;
};

// The real desktop: Qt's message boxes and dialogs (file dialogs from FileDialog.h),
// QDesktopServices for links.
class TDesktopUiServices : public TUiServices {
  public:
    TMsgResult Message(QWidget* parent, const QString& title, const QString& text, TMsgIcon icon,
                       TMsgButtons buttons = TMsgButtons::Ok) override;
    bool OpenUrl(const QUrl& url) override;
    QString GetExistingDirectory(QWidget* parent, const QString& caption, const QString& start) override;
    QStringList GetOpenFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) override;
    QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                            const QString& filter) override;
    std::optional<QColor> GetColor(QWidget* parent, const QColor& initial) override;
};

// The one way the window tells of a failure: `text` (what failed and why) under `title`.
// Nothing is shown for an empty text; true when something was. A step the user can simply
// try again is told as information, as the store's failures always were; Error is for the
// program's own set-up and a file the user asked for.
bool ShowError(TUiServices& ui, QWidget* parent, const QString& title, const QString& text,
               TMsgIcon icon = TMsgIcon::Information);
// The same under the window's caption, over the window.
bool ShowError(const TWindowContext& ctx, const QString& text, TMsgIcon icon = TMsgIcon::Information);
// `head` (what failed, ending in "原因: " or "：") and the reason an error gives: the
// program's own errors keep their Chinese text, others give what() read as UTF-8.
bool ShowError(const TWindowContext& ctx, const QString& head, const std::exception& e,
               TMsgIcon icon = TMsgIcon::Information);
QString ErrorReason(const std::exception& e);

// What a local path is, for the message when no program opens it.
enum class TLocalKind { Folder, File };

// Opens a local folder or file with the desktop's program for it. A desktop without one
// (no file manager, no viewer) makes OpenUrl fail with no word to the user, so then a
// message under `title` names the folder or file and says that no program was found to
// open it. False when nothing was opened.
bool OpenLocalPath(TUiServices& ui, QWidget* parent, const QString& title, const QString& path,
                   TLocalKind kind);

// Turns a filter written as "caption|patterns|caption|patterns" into Qt's "caption (patterns);;..." form.
QString ToQtFileFilter(const QString& pipeFilter);
