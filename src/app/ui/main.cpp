// Quillmark: the window with no arguments, the engine headless with a subcommand.
#include "app/BatchCommand.h"
#include "app/ExtChangeCommand.h"
#include "app/PreviewCommand.h"
#include "app/TemplateCommand.h"
#include "app/ui/Startup.h"
#include "render/Fonts.h"
#include "support/ProgramVersion.h"
#include "support/RunTempDir.h"
#include "support/ui/UiServices.h"

#include <QApplication>
#include <QImageReader>
#include <QTextStream>

namespace {

// Writes the usage text to the given stream and returns 0, so a help request exits with success;
// an unknown command also prints it to stderr.
int PrintUsage(QTextStream& out) {
    out << "用法: quillmark                 打开主窗口\n"
           "      quillmark batch [--template NAME | --template-file FILE] [--settings FILE] [--jobs N]\n"
           "                      [--seed N] [--dry-run] [--json] [--no-wait]\n"
           "                                为文件列表中的图片批量添加水印\n"
           "      quillmark stamp [--template NAME | --template-file FILE] [--settings FILE] [--jobs N]\n"
           "                      [--shard I/N] [--seed N] [--dry-run] [--json] [--no-wait] [-o DIR] "
           "PATH...\n"
           "                                为给出的图片和文件夹添加水印\n"
           "      quillmark preview IMAGE -o OUT.png [--template NAME | --template-file FILE] [--full]\n"
           "                                用当前模板为 IMAGE 生成预览图\n"
           "      quillmark template list | export NAME -o FILE | import FILE [--name NAME]\n"
           "                                列出、导出、导入水印模板\n"
           "      quillmark extchange       按保存的选项批量修改扩展名\n"
           "      quillmark --help          显示本帮助\n"
           "每个子命令都可以加 --help 查看详细说明。\n";
    return 0;
}

void SetUpApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("Quillmark"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmark"));
    QCoreApplication::setApplicationVersion(ProgramVersion());
    // Camera files of 100 megapixels and more are real; let Qt decode them.
    QImageReader::setAllocationLimit(2048);
    RegisterFontSubstitutes();
    // What killed runs of ours left in the system's temporary folder goes at start, not
    // only when a run next needs a folder there.
    RemoveStaleRunTempDirs();
}

// The subcommands run headless: no window, no display needed.
int RunCommand(int argc, char** argv) {
    // A QT_QPA_PLATFORM set by the user is kept; only an unset or empty one becomes offscreen, and
    // it is set before the application object reads it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Fonts and painting need a QGuiApplication, but no widgets are created on this path.
    QGuiApplication app(argc, argv);
    SetUpApplication();
    // The program name is dropped; args is never empty, because main calls RunCommand only when
    // argc is above 1.
    const QStringList args = app.arguments().mid(1);
    QTextStream out(stdout), err(stderr);
    if (args[0] == u"--help" || args[0] == u"-h" || args[0] == u"help") return PrintUsage(out);
    // Each subcommand gets the remaining arguments without its own name.
    if (args[0] == u"preview") return RunPreviewCommand(args.mid(1), out, err);
    if (args[0] == u"batch") return RunBatchCommand(args.mid(1), out, err);
    if (args[0] == u"stamp") return RunStampCommand(args.mid(1), out, err);
    if (args[0] == u"template") return RunTemplateCommand(args.mid(1), out, err);
    if (args[0] == u"extchange") return RunExtChangeCommand(args.mid(1), out, err);
    err << "未知的命令: " << args[0] << "\n";
    PrintUsage(err);
    // An unknown command exits with 2, after the usage has gone to stderr.
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // Any argument at all selects headless mode, so even an unknown one never opens the window.
    if (argc > 1) return RunCommand(argc, argv);
    QApplication app(argc, argv);
    SetUpApplication();
    // A failed translation load is ignored, and Qt's own texts then stay in English.
    InstallQtTranslations(app);
    ApplyProgramFont(app);
    // RunGui shows its boxes through this desktop TUiServices.
    TDesktopUiServices ui;
    return RunGui(app, ui);
}
