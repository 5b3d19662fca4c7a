#include "app/ExtChangeCommand.h"

#include "extchange/ExtChangeRun.h"
#include "settings/OptionsFile.h"

namespace {

constexpr int kFailed = 1;
constexpr int kRefused = 2;

QString Usage() {
    return QStringLiteral(
        "用法：quillmark extchange\n"
        "\n"
        "按“修改扩展名”页保存的选项（程序文件夹 settings/settings_wm.ini）批量修改扩展名：\n"
        "把源文件目录（可含子文件夹）中原扩展名的文件移到修改后文件目录下相同的子文件夹，\n"
        "换成新的扩展名；选了自动备份时先把源文件复制到备份子文件夹。已存在的文件不会被覆盖。\n"
        "\n"
        "进度和状态写到标准错误，重命名的文件数写到标准输出。\n"
        "退出码：0 完成；1 有文件备份或修改失败，或有子文件夹无法读取；2 "
        "选项检查未通过、源文件目录无法读取或用法错误\n（此时没有文件被改动）。\n"
        "\n"
        "  -h, --help         显示本说明\n");
}

} // namespace

int RunExtChangeCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    for (const QString& a : args) {
        if (a == u"-h" || a == u"--help") {
            out << Usage();
            return 0;
        }
    }
    if (!args.isEmpty()) {
        err << QStringLiteral("未知的参数：%1").arg(args.front()) << "\n\n" << Usage();
        return kRefused;
    }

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
    const TExtChangeResult result = RunExtChange(o, cb);
    // Nothing has been touched when the source folder cannot be listed: refused, like a check.
    if (!result.Listed) {
        err << result.ListError << '\n';
        return kRefused;
    }
    for (const QString& folder : result.SkippedFolders)
        err << QStringLiteral("无法读取子文件夹：%1").arg(folder) << '\n';
    out << result.Renamed << '\n';
    return result.Clean() ? 0 : kFailed;
}
