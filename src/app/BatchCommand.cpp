#include "app/BatchCommand.h"
#include "app/TemplateLoad.h"
#include "filelist/FileRows.h"
#include "filelist/Imgfile.h"
#include "output/OutputNames.h"
#include "output/OutputRun.h"
#include "output/RunOptions.h"
#include "output/RunSerial.h"
#include "render/Fonts.h"
#include "settings/OptionsFile.h"
#include "store/DataMod.h"
#include "support/AppPaths.h"
#include "support/RunLock.h"
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <csignal>
#include <random>
#include <unistd.h>

namespace {

constexpr int kFailed = 1;
constexpr int kRefused = 2;

// Ctrl+C, and SIGTERM (what job runners and a system shutdown send), stop the run between
// two images: nothing half-written stays behind, the summary is printed and the serial kept.
std::atomic_bool gCancel{false};
extern "C" void OnInterrupt(int) {
    gCancel.store(true);
}

// The two stopping signals, caught for as long as this lives.
class TStopSignals {
  public:
    TStopSignals() {
        gCancel.store(false);
        FInt = std::signal(SIGINT, OnInterrupt);
        FTerm = std::signal(SIGTERM, OnInterrupt);
    }
    ~TStopSignals() {
        std::signal(SIGINT, FInt);
        std::signal(SIGTERM, FTerm);
    }
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;

  private:
    void (*FInt)(int);
    void (*FTerm)(int);
};

struct TOpenStore {
    TDm dm;
    ~TOpenStore() {
        QString ignored;
        dm.CloseDatabase(ignored);
    }
};

QString BatchUsage() {
    return QStringLiteral("用法：quillmark batch [--template NAME] [--jobs N] [--no-wait]\n"
                          "\n"
                          "按保存的选项，用默认模板（或指定的模板）为文件列表中勾选的图片批量添加水印，\n"
                          "与窗口中的“批量添加水印”相同。进度显示在标准错误上。\n"
                          "\n"
                          "  --template NAME    使用名为 NAME 的模板\n"
                          "  --jobs N           同时处理的图片数（默认为处理器核心数）\n"
                          "  --no-wait          另一个任务正在使用程序文件夹时不等待，直接退出（退出码 2）\n"
                          "  -h, --help         显示本说明\n"
                          "\n"
                          "Ctrl+C 或 SIGTERM 在两张图片之间停止，已写入的图片完整保留。\n"
                          "退出码：0 全部成功；1 有图片失败、无法开始或被停止；2 选项不合要求。\n");
}

QString StampUsage() {
    return QStringLiteral("用法：quillmark stamp [--template NAME] [--jobs N] [--no-wait] [-o DIR] PATH...\n"
                          "\n"
                          "按保存的选项为给出的图片文件和文件夹（按“包含子文件夹”的选项遍历）添加水印，\n"
                          "不改动文件列表。\n"
                          "\n"
                          "  -o, --output DIR   保存到指定的文件夹 DIR（保留子文件夹结构）\n"
                          "  --template NAME    使用名为 NAME 的模板\n"
                          "  --jobs N           同时处理的图片数（默认为处理器核心数）\n"
                          "  --no-wait          另一个任务正在使用程序文件夹时不等待，直接退出（退出码 2）\n"
                          "  -h, --help         显示本说明\n"
                          "\n"
                          "Ctrl+C 或 SIGTERM 在两张图片之间停止，已写入的图片完整保留。\n"
                          "退出码：0 全部成功；1 有图片失败、无法开始或被停止；2 选项不合要求。\n");
}

// Draws the progress: a bar redrawn in place on a terminal, a plain line per image otherwise.
class TProgressPrinter {
  public:
    explicit TProgressPrinter(QTextStream& err) : FErr(err), FTty(::isatty(STDERR_FILENO) == 1) {}
    void Show(const TRunProgress& p) {
        if (FTty) {
            const int width = 30;
            const int filled = p.Total > 0 ? p.Committed * width / p.Total : width;
            FErr << '\r' << '[' << QString(filled, u'#') << QString(width - filled, u'-') << "] "
                 << p.Committed << '/' << p.Total;
            if (p.Failed) FErr << QStringLiteral("  失败 %1").arg(p.Failed);
            FErr.flush();
            FDrawn = true;
        } else {
            FErr << QStringLiteral("%1/%2").arg(p.Committed).arg(p.Total);
            if (p.Failed) FErr << QStringLiteral("（失败 %1）").arg(p.Failed);
            FErr << '\n';
            FErr.flush();
        }
    }
    void End() {
        if (FDrawn) FErr << '\n';
        FErr.flush();
    }

  private:
    QTextStream& FErr;
    bool FTty;
    bool FDrawn = false;
};

struct TCommandArgs {
    QString Template; // null: the default template
    int Jobs = 0;
    bool NoWait = false;
    QString OutputDir;
    QStringList Paths;
};

// Parses the words after the subcommand; returns -1 to go on, else the exit code.
int ParseArgs(const QStringList& args, bool stamp, TCommandArgs& a, QTextStream& out, QTextStream& err) {
    const QString usage = stamp ? StampUsage() : BatchUsage();
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption templateOption(QStringLiteral("template"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption jobsOption(QStringLiteral("jobs"), QString(), QStringLiteral("N"));
    const QCommandLineOption outputOption(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                          QString(), QStringLiteral("DIR"));
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption noWaitOption(QStringLiteral("no-wait"));
    parser.addOptions({templateOption, jobsOption, noWaitOption, helpOption});
    if (stamp) parser.addOption(outputOption);
    if (!parser.parse(QStringList{QStringLiteral("quillmark")} + args)) {
        err << parser.errorText() << "\n\n" << usage;
        return kRefused;
    }
    if (parser.isSet(helpOption)) {
        out << usage;
        return 0;
    }
    if (parser.isSet(templateOption)) a.Template = parser.value(templateOption);
    a.NoWait = parser.isSet(noWaitOption);
    if (parser.isSet(jobsOption)) {
        bool ok = false;
        a.Jobs = parser.value(jobsOption).toInt(&ok);
        if (!ok || a.Jobs < 1 || a.Jobs > 256) {
            err << QStringLiteral("--jobs 需要 1 到 256 之间的整数。") << "\n\n" << usage;
            return kRefused;
        }
    }
    a.Paths = parser.positionalArguments();
    if (stamp) {
        if (parser.isSet(outputOption)) {
            a.OutputDir = parser.value(outputOption);
            if (a.OutputDir.isEmpty()) {
                err << QStringLiteral("-o 需要一个文件夹。") << "\n\n" << usage;
                return kRefused;
            }
        }
        if (a.Paths.isEmpty()) {
            err << QStringLiteral("需要至少一个图片文件或文件夹。") << "\n\n" << usage;
            return kRefused;
        }
    } else if (!a.Paths.isEmpty()) {
        err << QStringLiteral("batch 不接受文件参数（处理的是文件列表）；给出文件请用 quillmark stamp。")
            << "\n\n"
            << usage;
        return kRefused;
    }
    return -1;
}

// The images of the given files and folders, folders walked as the stored list walks them.
bool GatherPaths(const QStringList& paths, const TOptions& o, const QStringList& excludes, TImgFileList& list,
                 QStringList& skipped, QStringList& badNames, QString& err) {
    const QStringList patterns = o.AddfileRec_Ext.split(u';', Qt::SkipEmptyParts);
    std::vector<TImgFileInfo> all;
    for (const QString& p : paths) {
        const QFileInfo fi(p);
        if (fi.isFile()) {
            all.push_back({fi.absoluteFilePath(), fi.absolutePath() + u'/'});
        } else if (fi.isDir()) {
            TImgFileList walk;
            for (const QString& x : excludes)
                walk.AddExclude(x);
            for (const QString& pat : patterns)
                walk.AddExt(pat.trimmed());
            if (!walk.GetFileListFromDir(fi.absoluteFilePath(), o.InclSubDir, true, 0, err)) return false;
            all.insert(all.end(), walk.Files().begin(), walk.Files().end());
            skipped << walk.SkippedFolders();
            badNames << walk.BadNames();
        } else {
            err = QStringLiteral("找不到文件或文件夹：%1").arg(p);
            return false;
        }
    }
    list.CopyFileList(all);
    return true;
}

int RunCommand(const QStringList& args, bool stamp, QTextStream& out, QTextStream& err) {
    TCommandArgs a;
    if (const int code = ParseArgs(args, stamp, a, out, err); code >= 0) return code;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        err << QStringLiteral("添加水印需要图形程序环境（QGuiApplication）。") << '\n';
        return kFailed;
    }

    // Caught from here on, so that Ctrl+C also ends a wait for the lock.
    TStopSignals stopSignals;
    // One run at a time on the program folder, and the options read only once it is ours:
    // two runs would start from the same serial and write over each other's outputs.
    TRunLock lock;
    QString message;
    if (a.NoWait) {
        bool busy = false;
        if (!lock.TryLock(GetAppDir(), busy, message)) {
            err << message << '\n';
            return busy ? kRefused : kFailed;
        }
    } else if (!lock.Lock(
                   GetAppDir(), gCancel,
                   [&] {
                       err << QStringLiteral("另一个任务正在使用程序文件夹，等待它结束……") << '\n';
                       err.flush();
                   },
                   message)) {
        if (message.isEmpty()) message = QStringLiteral("已停止。");
        err << message << '\n';
        return kFailed;
    }

    // A settings file that says nothing we know is refused: read as defaults, it would
    // stamp in place what was meant for another folder.
    if (!CheckOptionsFile(message)) {
        err << message << '\n';
        return kRefused;
    }
    TOptions options = DefaultOptions();
    if (!LoadOptionGroup(options, TOptionGroup::Main, message)) {
        err << message << '\n';
        return kFailed;
    }
    TOutputOptions runOptions = OutputOptionsFrom(options);
    if (!a.OutputDir.isNull()) {
        runOptions.UDExportDir = false;
        runOptions.ExportOtherDir = QFileInfo(a.OutputDir).absoluteFilePath();
        if (!runOptions.ExportOtherDir.endsWith(u'/')) runOptions.ExportOtherDir += u'/';
    }
    const QString dbPath = GetAppDir() + kDbFileName;
    if (!QFileInfo(dbPath).isFile()) {
        err << QStringLiteral("程序文件夹中没有数据库：%1").arg(dbPath) << '\n';
        return kFailed;
    }

    TRunPlan plan;
    plan.Kind = TRunKind::Batch;
    plan.WorkDir = GetAppDir() + QStringLiteral("Images/");
    plan.ErrorListFile = GetAppDir() + QStringLiteral("error/errorimg.txt");
    plan.Seed = std::random_device{}();
    plan.SaveSerial = SaveNextSerial;
    TOpenStore store;
    try {
        if (!store.dm.OpenDatabase(dbPath, message) ||
            !LoadStoredTemplate(store.dm, a.Template, plan.State, message)) {
            err << message << '\n';
            return kFailed;
        }
        // Earlier backups and the working folder are never stamped.
        QStringList excludes{plan.WorkDir};
        if (runOptions.BakSource && !runOptions.BakDir.trimmed().isEmpty()) {
            QString root = runOptions.BakDir;
            if (!root.endsWith(u'/')) root += u'/';
            QDir().mkpath(root);
            excludes << root.chopped(1);
        }
        TImgFileList list;
        QStringList skipped, badNames;
        bool ok = false;
        if (stamp) {
            ok = GatherPaths(a.Paths, options, excludes, list, skipped, badNames, message);
        } else {
            for (const QString& x : excludes)
                list.AddExclude(x);
            int total = 0;
            ok = list.GetFileListFromDB(store.dm.Connection(), options.InclSubDir, options.UDAddRange, false,
                                        options.UDDspNum, total, message);
            skipped = list.SkippedFolders();
            badNames = list.BadNames();
        }
        if (!ok) {
            err << QStringLiteral("批量添加水印失败，原因: ") << message << '\n';
            return kFailed;
        }
        const bool nothing = list.GetFileCount() == 0 && skipped.isEmpty() && badNames.isEmpty();
        if (const auto problem = CheckRunOptions(nothing, runOptions)) {
            err << problem->Message << '\n';
            return kRefused;
        }
        plan.Files = list.Files();
        AddUnlisted(plan, skipped, badNames);
    } catch (const TStoreError& e) {
        err << QStringLiteral("批量添加水印失败，原因: ") << e.Message() << '\n';
        return kFailed;
    }
    plan.Options = runOptions;
    // The working folder is the window's (its viewer previews): a headless run writes
    // nothing there and leaves it alone.

    RegisterFontSubstitutes();
    QThreadPool pool;
    pool.setMaxThreadCount(a.Jobs > 0 ? a.Jobs : std::max(1, QThread::idealThreadCount()));
    TProgressPrinter printer(err);
    const TRunResult r = RunOutput(plan, pool, gCancel, [&](const TRunProgress& p) { printer.Show(p); });
    printer.End();

    // The serial number goes on from here next time, as after a run in the window (the
    // run kept it on disk as it went; this writes the final value).
    if (r.NextSerial != options.RStart) {
        QString saveErr;
        if (!SaveNextSerial(r.NextSerial, saveErr))
            err << QStringLiteral("无法保存序列号：") << saveErr << '\n';
    }
    for (const QString& note : r.Notes)
        err << note << '\n';
    if (!r.StopMessage.isEmpty()) err << r.StopMessage << '\n';
    if (r.Cancelled) err << QStringLiteral("已停止。") << '\n';
    out << QStringLiteral("已写入 %1 张图片，失败 %2 张。").arg(r.Written).arg(r.Failed) << '\n';
    if (!r.ErrorListFile.isEmpty())
        out << QStringLiteral("失败的图片列在：%1").arg(QDir::toNativeSeparators(r.ErrorListFile)) << '\n';
    if (!stamp && r.Completed && options.RemoveList) {
        QString rowsErr;
        if (!DeleteAllFileRows(store.dm.Connection(), rowsErr))
            err << QStringLiteral("清空文件列表失败：") << rowsErr << '\n';
    }
    return (r.Failed == 0 && r.StopMessage.isEmpty() && !r.Cancelled) ? 0 : kFailed;
}

} // namespace

int RunBatchCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    return RunCommand(args, false, out, err);
}

int RunStampCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    return RunCommand(args, true, out, err);
}
