#include "app/ExtChangeCommand.h"
#include "app/CommandLine.h"

#include "extchange/ExtChangeRun.h"
#include "settings/OptionsFile.h"
#include "support/AppPaths.h"
#include "support/CancelSignals.h"
#include "support/RunLock.h"

namespace {

constexpr int kFailed = 1;
constexpr int kRefused = 2;

// Ctrl+C and SIGTERM stop the rename between two files: the file in hand is finished, the
// count is printed.
TCancelToken gCancel;

QString Usage() {
    return QStringLiteral(
        "用法：quillmark extchange [--no-wait]\n"
        "\n"
        "按“修改扩展名”页保存的选项（程序文件夹 settings/settings_wm.ini）批量修改扩展名：\n"
        "把源文件目录（可含子文件夹）中原扩展名的文件移到修改后文件目录下相同的子文件夹，\n"
        "换成新的扩展名；选了自动备份时先把源文件复制到备份子文件夹（修改后文件目录下的\n"
        "相对路径，不能是“.”、“..”或以 / 开头，也不能含有“..”）。已存在的文件不会被覆盖：\n"
        "备份的名字已被占用时改用 a(1).TBI、a(2).TBI……\n"
        "\n"
        "进度和状态写到标准错误，重命名的文件数写到标准输出。\n"
        "Ctrl+C 或 SIGTERM 在两个文件之间停止，并写出已重命名的文件数。\n"
        "另一个任务正在使用程序文件夹时等待它结束。\n"
        "退出码：0 完成；1 有文件备份或修改失败、有子文件夹无法读取，或被停止；2 "
        "选项检查未通过、源文件目录无法读取或用法错误\n（此时没有文件被改动）。\n"
        "\n"
        "  --no-wait          另一个任务正在使用程序文件夹时不等待，直接退出（退出码 2）\n"
        "  -h, --help         显示本说明\n");
}

} // namespace

int RunExtChangeCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    bool noWait = false;
    for (const QString& a : args) {
        if (a == u"-h" || a == u"--help") {
            out << Usage();
            return 0;
        }
    }
    for (const QString& a : args) {
        if (a == u"--no-wait") {
            noWait = true;
            continue;
        }
        err << QStringLiteral("未知的参数：%1").arg(a) << "\n\n" << Usage();
        return kRefused;
    }

    // Caught from here on, so that Ctrl+C also ends a wait for the lock.
    TCancelSignals stopSignals(gCancel);
    // One run at a time on the program folder, as the watermark runs do; the options are read
    // once it is ours.
    TRunLock lock;
    if (const int code = TakeProgramLock(lock, noWait, false, gCancel.Flag(), err); code >= 0) return code;
    QString message;

    TOptions options = DefaultOptions();
    if (!CheckOptionsFile(message) || !LoadOptionGroup(options, TOptionGroup::Main, message)) {
        err << message << '\n';
        return kRefused;
    }
    TExtChangeOptions o;
    o.OriginExt = ExtChangeItem(options.UDorigin);
    o.ModifyExt = ExtChangeItem(options.UDmodifiy);
    o.OrginDir = options.OrginDir;
    o.ModifyDir = options.ModifyDir;
    o.InclSubDir = options.InclSubDir_Ext;
    o.BakSource = options.BakSource_Ext;
    o.BakDir = options.BakDir_Ext;

    if (CheckExtChangeOptions(o, message) != TExtChangeField::None) {
        err << message << '\n';
        return kRefused;
    }

    TExtChangeCallbacks cb;
    cb.Status = [&err](const QString& status) {
        err << status << '\n';
        err.flush();
    };
    cb.Cancelled = [] { return gCancel.IsSet(); };
    const TExtChangeResult result = RunExtChange(o, cb);
    // Nothing has been touched when the source folder cannot be listed: refused, like a check.
    if (!result.Listed) {
        err << result.ListError << '\n';
        return kRefused;
    }
    for (const QString& folder : result.SkippedFolders)
        err << QStringLiteral("无法读取子文件夹：%1").arg(folder) << '\n';
    for (const QString& link : result.LinkedFolders)
        err << QStringLiteral("没有进入指向文件夹的链接：%1").arg(link) << '\n';
    if (result.Cancelled) err << QStringLiteral("已停止。") << '\n';
    out << result.Renamed << '\n';
    return result.Clean() && !result.Cancelled ? 0 : kFailed;
}
