#include "app/BatchCommand.h"
#include "app/CommandLine.h"
#include "app/TemplateLoad.h"
#include "filelist/FileRows.h"
#include "filelist/Imgfile.h"
#include "output/BatchPlan.h"
#include "output/ErrorList.h"
#include "output/OutputFolderLocks.h"
#include "output/OutputFormat.h"
#include "output/OutputNames.h"
#include "output/OutputOptions.h"
#include "output/OutputRun.h"
#include "output/RunCheck.h"
#include "output/RunSerial.h"
#include "output/StampRecord.h"
#include "output/TargetChoice.h"
#include "output/TemplateDigest.h"
#include "render/Fonts.h"
#include "settings/OptionsFile.h"
#include "store/DataMod.h"
#include "store/TemplateFile.h"
#include "support/AppPaths.h"
#include "support/CancelSignals.h"
#include "support/RunLock.h"
#include "support/RunTempDir.h"
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <climits>
#include <optional>
#include <random>
#include <unistd.h>

namespace {

constexpr int kFailed = 1;
constexpr int kRefused = 2;

// Ctrl+C, and SIGTERM (what job runners and a system shutdown send), stop the run between
// two images: nothing half-written stays behind, the summary is printed and the serial kept.
TCancelToken gCancel;

// The options and the closing lines both subcommands' help ends with.
QString CommonUsageTail() {
    return QStringLiteral(
        "  --dry-run             只列出每张图片将写成的文件（源 → 目标），不改动任何东西\n"
        "  --json                不显示进度条，每处理完一张图片在标准输出上打印一行 JSON，\n"
        "                        最后一行是汇总；标准错误上只有致命错误\n"
        "  --restamp             已带有此模板水印的图片（本程序以前的输出）也再添加一次；\n"
        "                        不给时跳过它们\n"
        "  --no-wait             另一个任务正在使用程序文件夹或要写入的文件夹时不等待，\n"
        "                        直接退出（退出码 2）\n"
        "  -h, --help            显示本说明\n"
        "\n"
        "Ctrl+C 或 SIGTERM 在两张图片之间停止，已写入的图片完整保留。\n"
        "退出码：0 全部成功；1 有图片失败、无法开始或被停止；2 选项或模板不合要求。\n");
}

QString BatchUsage() {
    return QStringLiteral(
               "用法：quillmark batch [选项]\n"
               "\n"
               "按保存的选项，用默认模板（或指定的模板）为文件列表中勾选的图片批量添加水印，\n"
               "与窗口中的“批量添加水印”相同。进度显示在标准错误上。走完列表后，列表像“刷新”一样\n"
               "更新（去掉已不存在的文件，更新大小），或按“完成后清空列表”的选项清空。\n"
               "\n"
               "  --template NAME       使用名为 NAME 的模板\n"
               "  --template-file FILE  使用模板文件 FILE（quillmark template export 导出的），不写入数据库\n"
               "  --settings FILE       从设置文件 FILE 读取选项（不写回，序列号也不保存）\n"
               "  --jobs N              同时处理的图片数（默认为处理器核心数）\n"
               "  --seed N              随机位置的种子（0 到 4294967295），相同的种子画出相同的位置\n") +
           CommonUsageTail();
}

QString StampUsage() {
    return QStringLiteral(
               "用法：quillmark stamp [选项] PATH...\n"
               "\n"
               "按保存的选项为给出的图片文件和文件夹（按“包含子文件夹”的选项遍历）添加水印，\n"
               "不改动文件列表。\n"
               "\n"
               "  -o, --output DIR      保存到指定的文件夹 DIR（保留子文件夹结构）\n"
               "  --template NAME       使用名为 NAME 的模板\n"
               "  --template-file FILE  直接使用模板文件 FILE（quillmark template export 导出的），\n"
               "                        不写入数据库，程序文件夹可以是只读的\n"
               "  --settings FILE       从设置文件 FILE 读取选项（不写回，序列号也不保存）\n"
               "  --jobs N              同时处理的图片数（默认为处理器核心数）\n"
               "  --shard I/N           只处理全部图片按顺序分成 N 段后的第 I 段（0 ≤ I < N），\n"
               "                        序列号从“起始序号 + 本段第一张的位置”开始，不保存序列号；\n"
               "                        N 个分片合起来与一次处理写出完全相同的文件名和内容\n"
               "  --seed N              随机位置的种子（0 到 4294967295）；分片不给时为 0\n") +
           CommonUsageTail();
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
    QString TemplateFile;
    QString SettingsFile;
    int Jobs = 0;
    bool NoWait = false;
    bool Restamp = false;
    bool DryRun = false;
    bool Json = false;
    int ShardIndex = 0;
    int ShardCount = 0; // 0: the whole run
    std::optional<std::uint32_t> Seed;
    QString OutputDir;
    QStringList Paths;
};

bool ParseShard(const QString& text, int& index, int& count) {
    const QStringList parts = text.split(u'/');
    if (parts.size() != 2) return false;
    bool okI = false, okN = false;
    index = parts[0].trimmed().toInt(&okI);
    count = parts[1].trimmed().toInt(&okN);
    return okI && okN && count >= 1 && index >= 0 && index < count;
}

// Parses the words after the subcommand; returns -1 to go on, else the exit code.
int ParseArgs(const QStringList& args, bool stamp, TCommandArgs& a, QTextStream& out, QTextStream& err) {
    const QString usage = stamp ? StampUsage() : BatchUsage();
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption templateOption(QStringLiteral("template"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption templateFileOption(QStringLiteral("template-file"), QString(),
                                                QStringLiteral("FILE"));
    const QCommandLineOption settingsOption(QStringLiteral("settings"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption jobsOption(QStringLiteral("jobs"), QString(), QStringLiteral("N"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QString(), QStringLiteral("N"));
    const QCommandLineOption shardOption(QStringLiteral("shard"), QString(), QStringLiteral("I/N"));
    const QCommandLineOption outputOption(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                          QString(), QStringLiteral("DIR"));
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption noWaitOption(QStringLiteral("no-wait"));
    const QCommandLineOption restampOption(QStringLiteral("restamp"));
    const QCommandLineOption dryRunOption(QStringLiteral("dry-run"));
    const QCommandLineOption jsonOption(QStringLiteral("json"));
    parser.addOptions({templateOption, templateFileOption, settingsOption, jobsOption, seedOption,
                       noWaitOption, restampOption, dryRunOption, jsonOption, helpOption});
    if (stamp) parser.addOptions({outputOption, shardOption});
    const auto refuse = [&](const QString& message) {
        err << message << "\n\n" << usage;
        return kRefused;
    };
    if (!parser.parse(QStringList{QStringLiteral("quillmark")} + args))
        return refuse(ParserErrorText(parser));
    if (parser.isSet(helpOption)) {
        out << usage;
        return 0;
    }
    if (parser.isSet(templateOption)) a.Template = parser.value(templateOption);
    if (parser.isSet(templateFileOption)) {
        a.TemplateFile = parser.value(templateFileOption);
        if (a.TemplateFile.isEmpty()) return refuse(QStringLiteral("--template-file 需要一个模板文件。"));
        if (parser.isSet(templateOption))
            return refuse(QStringLiteral("--template 和 --template-file 只能给出一个。"));
    }
    if (parser.isSet(settingsOption)) {
        a.SettingsFile = parser.value(settingsOption);
        if (a.SettingsFile.isEmpty()) return refuse(QStringLiteral("--settings 需要一个设置文件。"));
    }
    a.NoWait = parser.isSet(noWaitOption);
    a.Restamp = parser.isSet(restampOption);
    a.DryRun = parser.isSet(dryRunOption);
    a.Json = parser.isSet(jsonOption);
    if (parser.isSet(jobsOption)) {
        bool ok = false;
        a.Jobs = parser.value(jobsOption).toInt(&ok);
        if (!ok || a.Jobs < 1 || a.Jobs > 256)
            return refuse(QStringLiteral("--jobs 需要 1 到 256 之间的整数。"));
    }
    if (parser.isSet(seedOption)) {
        bool ok = false;
        const qulonglong seed = parser.value(seedOption).toULongLong(&ok);
        if (!ok || seed > 0xFFFFFFFFull)
            return refuse(QStringLiteral("--seed 需要 0 到 4294967295 之间的整数。"));
        a.Seed = std::uint32_t(seed);
    }
    a.Paths = parser.positionalArguments();
    if (stamp) {
        if (parser.isSet(shardOption) && !ParseShard(parser.value(shardOption), a.ShardIndex, a.ShardCount))
            return refuse(QStringLiteral("--shard 需要 I/N 的形式，N ≥ 1 且 0 ≤ I < N，例如 0/3。"));
        if (parser.isSet(outputOption)) {
            a.OutputDir = parser.value(outputOption);
            if (a.OutputDir.isEmpty()) return refuse(QStringLiteral("-o 需要一个文件夹。"));
        }
        if (a.Paths.isEmpty()) return refuse(QStringLiteral("需要至少一个图片文件或文件夹。"));
    } else if (!a.Paths.isEmpty()) {
        return refuse(
            QStringLiteral("batch 不接受文件参数（处理的是文件列表）；给出文件请用 quillmark stamp。"));
    }
    return -1;
}

// The images of the given files and folders, folders walked as the stored list walks them.
TBatchLister GivenPathsLister(const QStringList& paths, const TOptions& o) {
    return [paths, o](const QStringList& excludes, TBatchListing& out, QString& err) {
        const QStringList patterns = o.AddfileRec_Ext.split(u';', Qt::SkipEmptyParts);
        for (const QString& p : paths) {
            const QFileInfo fi(p);
            if (fi.isFile()) {
                out.Files.push_back({fi.absoluteFilePath(), fi.absolutePath() + u'/'});
            } else if (fi.exists() && !fi.isDir()) {
                // A pipe, socket or device given by name: a failure of the run, never opened.
                out.NotFiles << fi.absoluteFilePath();
            } else if (fi.isDir()) {
                TImgFileList walk;
                walk.SetExcludes(excludes);
                for (const QString& pat : patterns)
                    walk.AddExt(pat.trimmed());
                if (!walk.GetFileListFromDir(fi.absoluteFilePath(), o.InclSubDir, true, 0, err)) return false;
                out.Files.insert(out.Files.end(), walk.Files().begin(), walk.Files().end());
                out.SkippedFolders << walk.SkippedFolders();
                out.LinkedFolders << walk.LinkedFolders();
                out.BadNames << walk.BadNames();
                out.NotFiles << walk.NotFiles();
            } else {
                err = QStringLiteral("找不到文件或文件夹：%1").arg(p);
                return false;
            }
        }
        return true;
    };
}

QString PathKey(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The targets a run of the plan would write, in list order, every image taken as written:
// the run's own naming, collision and overwrite rules, with the outputs planned so far
// counted as existing and the sources that would give way as gone.
QStringList PlanTargets(const TRunPlan& plan) {
    TOutputOptions o = plan.Options;
    QSet<QString> planned, gone, standIns, photos;
    for (const TImgFileInfo& f : plan.Files)
        photos.insert(PathKey(f.IFileName));
    for (const QString& f : plan.OtherPhotos)
        photos.insert(PathKey(f));
    const TPathExists exists = [&](const QString& p) {
        const QString k = PathKey(p);
        return planned.contains(k) || (!gone.contains(k) && PathExistsOnDisk(p));
    };
    QStringList targets;
    int serial = o.RStart;
    QByteArray templateDigest;
    QString ignored; // the run itself says it when the template's pictures cannot be read
    TemplateDigest(plan.State, templateDigest, ignored);
    for (const TImgFileInfo& item : plan.Files) {
        const QString& source = item.IFileName;
        if (!o.Restamp) {
            // An output of this template is passed over, as the run passes it over.
            const std::optional<TStampRecord> r = ReadStampRecord(source);
            if (r && r->TemplateDigest == templateDigest) {
                targets << QString();
                continue;
            }
        }
        o.RStart = serial;
        const QString src = PathKey(source);
        const TTargetChoice choice = ChooseOutputTarget(
            item, ChooseOutputFormat(source, o), o, !plan.FixedSerials, exists, [&](const QString& target) {
                const QString t = PathKey(target);
                return standIns.contains(t) || (photos.contains(t) && t != src);
            });
        const QString& target = choice.Target;
        serial = choice.Serial;
        const QString t = PathKey(target);
        const bool replacesSource = t == src;
        const bool inOwnFolder = o.UDExportDir && !replacesSource && !standIns.contains(src) &&
                                 QFileInfo(t).absolutePath() == QFileInfo(src).absolutePath();
        if (inOwnFolder) gone.insert(src);
        if (inOwnFolder || replacesSource) {
            photos.remove(src);
            standIns.insert(t);
        }
        planned.insert(t);
        gone.remove(t);
        targets << target;
        if (!o.UDRename) ++serial;
    }
    return targets;
}

void PrintJson(QTextStream& out, const QJsonObject& o) {
    out << QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) << '\n';
    out.flush();
}

int RunCommand(const QStringList& args, bool stamp, QTextStream& out, QTextStream& err) {
    TCommandArgs a;
    if (const int code = ParseArgs(args, stamp, a, out, err); code >= 0) return code;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        err << QStringLiteral("添加水印需要图形程序环境（QGuiApplication）。") << '\n';
        return kFailed;
    }
    const bool shard = a.ShardCount > 0;
    const bool ownSettings = !a.SettingsFile.isEmpty();

    // Caught from here on, so that Ctrl+C also ends a wait for the lock.
    TCancelSignals stopSignals(gCancel);
    // One run at a time on the program folder, and the options read only once it is ours:
    // two runs would start from the same serial and write over each other's outputs.
    // Shards read the serial once and never write it: they hold the lock shared, so the
    // shards of one run go together while a whole run waits for them (and they for it).
    // A dry run touches nothing and takes no lock.
    TRunLock lock;
    lock.SetShared(shard);
    if (!a.DryRun) {
        if (const int code = TakeProgramLock(lock, a.NoWait, a.Json, gCancel.Flag(), err); code >= 0)
            return code;
    }
    QString message;

    // A settings file that says nothing we know is refused: read as defaults, it would
    // stamp in place what was meant for another folder.
    const QString settingsFile = ownSettings ? a.SettingsFile : GetSettingsFile(false);
    if (ownSettings && !QFileInfo(settingsFile).isFile()) {
        err << QStringLiteral("找不到设置文件：%1").arg(QDir::toNativeSeparators(settingsFile)) << '\n';
        return kRefused;
    }
    if (!CheckOptionsFile(settingsFile, message)) {
        err << message << '\n';
        return kRefused;
    }
    TOptions options = DefaultOptions();
    if (!LoadOptionGroup(options, TOptionGroup::Main, settingsFile, message)) {
        err << message << '\n';
        return kFailed;
    }
    TBatchSetup setup;
    setup.Options = TOutputOptions(options);
    if (!a.OutputDir.isNull()) {
        setup.Options.UDExportDir = false;
        setup.Options.ExportOtherDir = QFileInfo(a.OutputDir).absoluteFilePath();
        if (!setup.Options.ExportOtherDir.endsWith(u'/')) setup.Options.ExportOtherDir += u'/';
    }
    if (a.Restamp) setup.Options.Restamp = true;
    setup.WorkDir = GetAppDir() + QStringLiteral("Images/");
    setup.MakeBackupFolder = !a.DryRun;
    TRunPlan plan;
    // The serial goes back into the program folder's settings only from a whole run on them.
    if (!shard && !ownSettings) plan.SaveSerial = SaveNextSerial;
    // The output folders: the slices of one run share them, a whole run has them alone.
    plan.FixedSerials = shard;
    plan.SharedFolderLocks = shard;
    plan.WaitForFolders = !a.NoWait;
    plan.FolderWait = [&](const QString& folder) {
        if (a.Json) return;
        err << QStringLiteral("另一个任务正在向文件夹“%1”写入，等待它结束……")
                   .arg(QDir::toNativeSeparators(folder))
            << '\n';
        err.flush();
    };

    // A template file's pictures live here for the run's length; made only when it has some.
    TRunTempDir pictures;
    const bool needStore = !stamp || a.TemplateFile.isEmpty();
    TCommandStore store;
    TOutputFolderLocks folderLocks; // held from the listing to the run's end
    try {
        if (needStore) {
            if (a.DryRun && !QFileInfo(ProgramStorePath()).isFile()) {
                // A dry run makes nothing: a missing store has no template and no list.
                if (a.TemplateFile.isEmpty()) {
                    err << NoTemplateMessage() << '\n';
                    return kRefused;
                }
                err << QStringLiteral("文件列表是空的。") << '\n';
                return kRefused;
            }
            if (!store.Open(err, a.Json, message,
                            a.DryRun ? TStoreOpening::AsItIs : TStoreOpening::MakeMissing)) {
                err << message << '\n';
                return kFailed;
            }
        }
        if (!a.TemplateFile.isEmpty()) {
            TTemplateFile file;
            if (!ReadTemplateFile(a.TemplateFile, file, message)) {
                err << message << '\n';
                return kRefused;
            }
            const bool hasPictures =
                std::any_of(file.Pictures.begin(), file.Pictures.end(),
                            [](const TTemplatePicture& p) { return !p.FileName.isEmpty(); });
            if ((hasPictures && !pictures.Make(message)) ||
                !TemplateStateFromFile(file, pictures.Path(), plan.State, message)) {
                err << QStringLiteral("无法准备模板文件的水印图片：%1").arg(message) << '\n';
                return kFailed;
            }
        } else {
            if (!HasTemplate(store.dm)) {
                err << NoTemplateMessage() << '\n';
                return kRefused;
            }
            if (!LoadStoredTemplate(store.dm, a.Template, plan.State, message)) {
                err << message << '\n';
                return kFailed;
            }
        }
        const TBatchLister lister = stamp ? GivenPathsLister(a.Paths, options)
                                          : StoredListLister(store.dm.Connection(), BatchListQuery(options));
        for (;;) {
            const TBatchPlanStatus status = MakeBatchPlan(setup, lister, plan);
            if (status.Result != TBatchPlanStatus::Ready) {
                err << status.Message << '\n';
                return status.Result == TBatchPlanStatus::Refused ? kRefused : kFailed;
            }
            if (a.DryRun) break;
            // The folders the run writes into are its own before its listing is trusted: a
            // run that had to wait for another lists again, as that one may have renamed or
            // removed what this one found.
            bool waited = false;
            QString busy;
            MakeOutputRoot(plan);
            if (!folderLocks.Take(
                    OutputFolders(plan), shard, !a.NoWait, gCancel.Flag(),
                    [&](const QString& folder) {
                        waited = true;
                        plan.FolderWait(folder);
                    },
                    busy, message)) {
                if (!busy.isEmpty()) {
                    err << TOutputFolderLocks::BusyMessage(busy) << '\n';
                    return kRefused;
                }
                err << (message.isEmpty() ? QStringLiteral("已停止。") : message) << '\n';
                return kFailed;
            }
            if (!waited) break;
        }
    } catch (const TStoreError& e) {
        err << BatchFailedText(e.Message()) << '\n';
        return kFailed;
    }
    // Random placement: image i of the whole list draws with Seed + i, so a shard, which
    // starts at image `first`, draws exactly as the whole run would. Shards all need the
    // same seed: without --seed they take 0. A whole run without it keeps a new one each time.
    std::uint32_t seed = a.Seed ? *a.Seed : (shard ? 0u : std::random_device{}());
    if (shard) {
        // The I-th of N contiguous slices of the list the whole run would go through.
        const qint64 n = qint64(plan.Files.size());
        const qint64 first = n * a.ShardIndex / a.ShardCount;
        const qint64 last = n * (a.ShardIndex + 1) / a.ShardCount;
        for (qint64 i = 0; i < n; ++i)
            if (i < first || i >= last) plan.OtherPhotos << plan.Files[std::size_t(i)].IFileName;
        plan.Files = std::vector<TImgFileInfo>(plan.Files.begin() + first, plan.Files.begin() + last);
        // What the listing could not read is reported once, by the first shard.
        if (a.ShardIndex != 0) plan.Unlisted.clear();
        plan.Options.RStart = int(std::min<qint64>(qint64(plan.Options.RStart) + first, INT_MAX));
        seed += std::uint32_t(first);
    }
    plan.Seed = seed;
    // The working folder is the window's (its viewer previews): a headless run writes
    // nothing there and leaves it alone.

    if (a.DryRun) {
        const QStringList targets = PlanTargets(plan);
        for (std::size_t i = 0; i < plan.Files.size(); ++i) {
            const QString& source = plan.Files[i].IFileName;
            const bool skipped = targets[int(i)].isEmpty();
            if (a.Json)
                PrintJson(out, {{QStringLiteral("source"), source},
                                {QStringLiteral("target"), targets[int(i)]},
                                {QStringLiteral("status"),
                                 skipped ? QStringLiteral("skipped") : QStringLiteral("planned")}});
            else if (skipped)
                out << QDir::toNativeSeparators(source) << QStringLiteral("（跳过：已加过此水印）") << '\n';
            else
                out << QDir::toNativeSeparators(source) << QStringLiteral(" → ")
                    << QDir::toNativeSeparators(targets[int(i)]) << '\n';
        }
        for (const TUnlisted& u : plan.Unlisted) {
            if (a.Json)
                PrintJson(out, {{QStringLiteral("source"), u.Name},
                                {QStringLiteral("target"), QString()},
                                {QStringLiteral("status"), QStringLiteral("failed")},
                                {QStringLiteral("message"), u.Message}});
            else
                err << QStringLiteral("无法处理：%1（%2）").arg(QDir::toNativeSeparators(u.Name), u.Message)
                    << '\n';
        }
        if (a.Json)
            PrintJson(out, {{QStringLiteral("summary"), true},
                            {QStringLiteral("dryRun"), true},
                            {QStringLiteral("planned"), qint64(plan.Files.size())},
                            {QStringLiteral("failed"), qint64(plan.Unlisted.size())}});
        return 0;
    }

    // The failures as they come, for the summary when the error list cannot hold them.
    QStringList failures;
    if (a.Json)
        plan.Committed = [&out](const QString& source, const QString& target, const QString& error) {
            QJsonObject o{{QStringLiteral("source"), source},
                          {QStringLiteral("target"), target},
                          {QStringLiteral("status"),
                           error.isEmpty() ? QStringLiteral("written") : QStringLiteral("failed")},
                          {QStringLiteral("message"), error}};
            PrintJson(out, o);
        };
    else
        plan.Committed = [&failures](const QString& source, const QString&, const QString& error) {
            if (!error.isEmpty()) failures << TErrorList::Line(source, error);
        };
    if (a.Json)
        plan.Skipped = [&out](const QString& source, const QString& why) {
            PrintJson(out, {{QStringLiteral("source"), source},
                            {QStringLiteral("target"), QString()},
                            {QStringLiteral("status"), QStringLiteral("skipped")},
                            {QStringLiteral("message"), why}});
        };

    RegisterFontSubstitutes();
    QThreadPool pool;
    pool.setMaxThreadCount(a.Jobs > 0 ? a.Jobs : std::max(1, QThread::idealThreadCount()));
    TProgressPrinter printer(err);
    const TRunResult r = RunOutput(plan, pool, gCancel, [&](const TRunProgress& p) {
        if (!a.Json) printer.Show(p);
    });
    if (!a.Json) printer.End();
    if (r.Refused) {
        // Another run writes into one of the folders: nothing was done.
        if (a.Json)
            PrintJson(out, {{QStringLiteral("summary"), true},
                            {QStringLiteral("refused"), true},
                            {QStringLiteral("folder"), r.RefusedFolder},
                            {QStringLiteral("stopMessage"), r.StopMessage}});
        else
            err << r.StopMessage << '\n';
        return r.RefusedFolder.isEmpty() ? kFailed : kRefused;
    }

    // The serial number goes on from here next time, as after a run in the window (the
    // run kept it on disk as it went; this writes the final value).
    if (plan.SaveSerial && r.NextSerial != options.RStart) {
        QString saveErr;
        if (!SaveNextSerial(r.NextSerial, saveErr))
            err << QStringLiteral("无法保存序列号：") << saveErr << '\n';
    }
    // A batch that went through its list leaves it as the window does: emptied when asked,
    // else refreshed (rows of files that are gone go, sizes are brought up to date).
    QString rowsMessage;
    if (!stamp && r.Completed && r.StopMessage.isEmpty()) {
        QString rowsErr;
        if (options.RemoveList) {
            if (!DeleteAllFileRows(store.dm.Connection(), rowsErr))
                rowsMessage = QStringLiteral("清空文件列表失败：") + rowsErr;
        } else if (!RefreshFileRows(store.dm.Connection(), rowsErr)) {
            rowsMessage = QStringLiteral("刷新文件列表失败：") + rowsErr;
        }
    }
    if (a.Json) {
        QJsonObject summary{{QStringLiteral("summary"), true},
                            {QStringLiteral("written"), r.Written},
                            {QStringLiteral("failed"), r.Failed},
                            {QStringLiteral("skipped"), r.Skipped},
                            {QStringLiteral("completed"), r.Completed},
                            {QStringLiteral("cancelled"), r.Cancelled},
                            {QStringLiteral("nextSerial"), r.NextSerial},
                            {QStringLiteral("errorList"), r.ErrorListFile},
                            {QStringLiteral("errorListError"), r.ErrorListError},
                            {QStringLiteral("stopMessage"), r.StopMessage},
                            {QStringLiteral("notes"), QJsonArray::fromStringList(r.Notes)}};
        if (!rowsMessage.isEmpty()) summary.insert(QStringLiteral("listMessage"), rowsMessage);
        PrintJson(out, summary);
    } else {
        for (const QString& note : r.Notes)
            err << note << '\n';
        for (const QString& line : UnlistedSummary(plan.Unlisted))
            out << line << '\n';
        if (!r.StopMessage.isEmpty()) err << r.StopMessage << '\n';
        if (r.Cancelled) err << QStringLiteral("已停止。") << '\n';
        if (!rowsMessage.isEmpty()) err << rowsMessage << '\n';
        out << QStringLiteral("已写入 %1 张图片，失败 %2 张。").arg(r.Written).arg(r.Failed) << '\n';
        if (const QString skipped = SkippedSummary(r, QStringLiteral("要再次添加，请加 --restamp。"));
            !skipped.isEmpty())
            out << skipped << '\n';
        if (!r.ErrorListFile.isEmpty())
            out << QStringLiteral("失败的图片列在：%1").arg(QDir::toNativeSeparators(r.ErrorListFile))
                << '\n';
        // Never point at a list that does not hold the failures: they are said here instead.
        if (!r.ErrorListError.isEmpty()) {
            out << QStringLiteral("错误列表“%1”无法写入：%2")
                       .arg(QDir::toNativeSeparators(plan.ErrorListFile), r.ErrorListError)
                << '\n';
            for (const QString& line : std::as_const(failures))
                err << line << '\n';
        }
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
