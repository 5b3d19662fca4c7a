/*
 * Runs the windowed start-up in order: RunGui checks the settings file, loads the Startup option
 * group and writes the desktop shortcut. It then opens the program store in a TDm and builds the
 * main window. A failing step shows a box through TUiServices and returns exit code 1, and some
 * boxes offer a help page by anchor. Exceptions thrown while the store or window is made are
 * caught and sorted by ReportCreateError. The TDm is declared before the window, so the window is
 * destroyed first.
 */
#include "app/ui/Startup.h"

#include "app/ui/MainFrm.h"
#include "render/Fonts.h"
#include "settings/OptionsFile.h"
#include "store/DataMod.h"
#include "store/ProgramStore.h"
#include "support/AppPaths.h"
#include "support/DesktopShortcut.h"
#include "support/ProgramResources.h"
#include "support/TextUtil.h"
#include "support/ui/UiServices.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QLibraryInfo>
#include <QRandomGenerator>
#include <QTranslator>
#include <QUrl>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Tail shared by the create-error boxes: it explains that Yes exits and opens the help, while No
// only exits.
QString ClosingBlock() {
    return kCrLf + kCrLf + QStringLiteral("选择“是”：将退出程序，同时可查看该错误的相关解决方法；") + kCrLf +
           QStringLiteral("选择“否”：将退出程序。") + kCrLf + kCrLf +
           QStringLiteral(
               "请尝试我们提供的解决方法处理一下，再重新打开软件，如果仍然无法运行，请联系我们协助解决！");
}

void OpenHelpAnchor(TUiServices& ui, const QString& anchor) {
    ui.OpenUrl(HelpPageUrl(anchor));
}

// An error raised while the store or the window was being made: one of three boxes.
void ReportCreateError(TUiServices& ui, const QString& msg) {
    const QString caption = QStringLiteral("Quillmark");
    const QString head = QStringLiteral("创建主程序窗口失败，错误信息：") + kCrLf + msg;
    // The first of these phrases that PosText finds in msg picks the missing-component help, and
    // the function returns after that one box.
    for (const char* needle :
         {"找不到指定的模块", "没有注册类别", "未找到提供程序", "不是有效的win32应用程序"}) {
        if (PosText(QString::fromUtf8(needle), msg, false) > 0) {
            if (ui.Message(nullptr, caption, head + ClosingBlock(), TMsgIcon::Question, TMsgButtons::YesNo) ==
                TMsgResult::Yes)
                OpenHelpAnchor(ui, QStringLiteral("MissingComponent"));
            return;
        }
    }
    // Otherwise, a message that mentions object creation gets the database-driver box.
    if (PosText(QStringLiteral("Error creating object"), msg, false) > 0) {
        const QString text =
            QStringLiteral("创建主程序窗口失败，软件运行所需的数据库驱动安装错误，错误信息：") + kCrLf + msg +
            ClosingBlock();
        if (ui.Message(nullptr, caption, text, TMsgIcon::Question, TMsgButtons::YesNo) == TMsgResult::Yes)
            OpenHelpAnchor(ui, QStringLiteral("DatabaseDriver"));
        return;
    }
    // Any other error gets an information box with no help offer.
    ui.Message(nullptr, caption,
               head + kCrLf + kCrLf +
                   QStringLiteral("请重新打开软件试下，如果仍然出现该问题，请联系我们协助解决！"),
               TMsgIcon::Information);
}

} // namespace

bool CheckSettingsAtStart(TUiServices& ui) {
    const QString caption = QStringLiteral("Quillmark");
    const QString file = GetSettingsFile(false);
    QString message;
    if (CheckOptionsFile(file, message)) return true;
    // The backup name is built before asking, so the box can name the file the settings will be
    // renamed to.
    const QString backup = OptionsBackupName(file);
    const QString text = message + kCrLf + kCrLf + QStringLiteral("选择“是”：先把它改名备份为“") +
                         QFileInfo(backup).fileName() +
                         QStringLiteral("”（在同一文件夹中），再以默认设置启动；") + kCrLf +
                         QStringLiteral("选择“否”：退出程序，不改动该文件。");
    if (ui.Message(nullptr, caption, text, TMsgIcon::Warning, TMsgButtons::YesNo) != TMsgResult::Yes)
        return false;
    QString err;
    // A failed move is reported, and start-up ends with false.
    if (!SetAsideOptionsFile(file, backup, err)) {
        ui.Message(nullptr, caption, err + kCrLf + QStringLiteral("程序将退出，设置文件没有改动。"),
                   TMsgIcon::Error);
        return false;
    }
    return true;
}

bool InstallQtTranslations(QCoreApplication& app) {
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // qt_zh_CN pulls in qtbase_zh_CN and the other modules' files; qtbase alone will do
    // where only that one is installed.
    for (const char* name : {"qt_zh_CN", "qtbase_zh_CN"}) {
        auto t = std::make_unique<QTranslator>();
        // A translator is kept only when it both loads and installs; otherwise the unique_ptr
        // deletes it and the next name is tried.
        if (t->load(QString::fromLatin1(name), dir) && QCoreApplication::installTranslator(t.get())) {
            t.release()->setParent(&app); // lives as long as the application
            return true;
        }
    }
    return false;
}

void ApplyProgramFont(QApplication& app) {
    RegisterFontSubstitutes();
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(15);
    app.setFont(font);
}

void WriteDesktopShortcutAtStart(const TOptions& startup) {
    // The user's own choice lives in the main group; peek at it without keeping the rest.
    TOptions userChoice = DefaultOptions();
    QString err;
    // The load's result is not checked; whatever IsDsktShrtCut then holds is passed on.
    LoadOptionGroup(userChoice, TOptionGroup::Main, err);
    // A launcher that cannot be saved is not worth a box at every start.
    if (!CreateDesktopShortcut(MainCaption(), startup.InitIsDsktShrtCut, userChoice.IsDsktShrtCut, err))
        qWarning("%s", qUtf8Printable(err));
}

std::unique_ptr<TMainFrm> StartMainWindow(TUiServices& ui, TDm& dm, TOptions& options) {
    auto w = std::make_unique<TMainFrm>(ui, dm, options);
    // When InitMainWindow fails, the window is dropped here, so RunGui sees null and exits with 1.
    if (!w->InitMainWindow()) return nullptr;
    return w;
}

int RunGui(QApplication& app, TUiServices& ui) {
    if (!CheckSettingsAtStart(ui)) return 1;
    TOptions options = DefaultOptions();
    QString err;
    // The options start from DefaultOptions, and only the Startup group is loaded before the
    // window receives them by reference.
    if (!LoadOptionGroup(options, TOptionGroup::Startup, err)) {
        ui.Message(
            nullptr, QStringLiteral("Quillmark"),
            QStringLiteral("初始化参数失败，请重新打开软件试下，如果仍然出现该问题，请联系我们协助解决！"),
            TMsgIcon::Error);
        return 1;
    }
    WriteDesktopShortcutAtStart(options);
    app.setApplicationDisplayName(QString());

    std::unique_ptr<TDm> dm;
    std::unique_ptr<TMainFrm> window;
    try {
        dm = std::make_unique<TDm>();
        // The store and folders are made as the command line makes them; the window then
        // finds everything in place.
        bool created = false;
        // MakeMissing creates a store that is not there yet. A failure shows err in a Yes/No box
        // where Yes opens the StartupErrors help; either answer exits.
        if (!OpenProgramStore(*dm, TStoreOpening::MakeMissing, created, err)) {
            if (ui.Message(nullptr, MainCaption(), err, TMsgIcon::Question, TMsgButtons::YesNo) ==
                TMsgResult::Yes)
                OpenHelpAnchor(ui, QStringLiteral("StartupErrors"));
            return 1;
        }
        window = StartMainWindow(ui, *dm, options);
    } catch (const std::exception& e) {
        // Only std::exception types reach here, and ReportCreateError sorts them by the text of
        // what().
        ReportCreateError(ui, QString::fromUtf8(e.what()));
        return 1;
    }
    // Null when InitMainWindow returned false.
    if (!window) return 1;
    window->show();
    return app.exec();
}
