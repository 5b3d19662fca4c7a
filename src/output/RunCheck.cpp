#include "output/RunCheck.h"

#include "support/NameChecks.h"

#include <QDir>

namespace {

// The save or backup folder: typed, and an absolute folder name.
bool FolderRefused(const QString& label, const QString& folder, QString& text) {
    if (folder.trimmed().isEmpty()) {
        text = QStringLiteral("“") + label + QStringLiteral("到指定的文件夹”不能为空！");
        return true;
    }
    // A drive path passes the name check (stored rows may come from Windows) but is no
    // folder here: it would land relative to wherever the program was started.
    if (IsValidDirPath(folder) && QDir::isAbsolutePath(folder)) return false;
    text =
        QStringLiteral("“") + label + QStringLiteral("到指定的文件夹”路径不合法，请重新输入！") +
        QStringLiteral("\r\n文件夹路径可直接填入，也可以点击按钮选择保存位置。\r\n\r\n") +
        QStringLiteral("提示：文件夹路径一般形如：/home/xxx/xxx/，其中xxx里面不能包含下面字符之一:\\ / * ? "
                       "\" : < > | 和 前后带空格。");
    return true;
}

} // namespace

TRunOptionsField CheckRunOptions(bool imageListEmpty, const TOutputOptions& o, QString& text) {
    using F = TRunOptionsField;
    text.clear();
    const bool ownSuffix = o.UDSuffix == 2;
    if (imageListEmpty) {
        text = QStringLiteral("请先添加(勾选)图片文件再添加水印！");
        return F::ImageList;
    }
    if (ownSuffix && o.UserSuffix.trimmed().isEmpty()) {
        text = QStringLiteral("“使用自定义扩展名”不能为空！");
        return F::UserSuffix;
    }
    if (!o.UDExportDir && FolderRefused(QStringLiteral("保存"), o.ExportOtherDir, text))
        return F::ExportOtherDir;
    if (o.BakSource && FolderRefused(QStringLiteral("备份"), o.BakDir, text)) return F::BakDir;
    if (!o.UDRename && o.RRule.trimmed().isEmpty()) {
        text = QStringLiteral("“重命名规则”不能为空！");
        return F::RRule;
    }
    // A '/' in a rule or an extension would turn part of the name into folders, and with
    // ".." send outputs out of the chosen folder.
    if (ownSuffix && o.UserSuffix.contains(u'/')) {
        text = QStringLiteral("“使用自定义扩展名”不能包含字符 / ！");
        return F::UserSuffix;
    }
    if (!o.UDRename && o.RRule.contains(u'/')) {
        text = QStringLiteral("“重命名规则”不能包含字符 / ！");
        return F::RRule;
    }
    return F::None;
}
