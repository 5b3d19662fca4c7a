#include "output/RunCheck.h"

#include "support/NameChecks.h"

#include <QDir>

namespace {

std::optional<TRunOptionsProblem> CheckFolder(const QString& label, const QString& text,
                                              const QString& control) {
    if (text.trimmed().isEmpty())
        return TRunOptionsProblem{QStringLiteral("“") + label + QStringLiteral("到指定的文件夹”不能为空！"),
                                  TRunCheckPage::Options, control};
    // A drive path passes the name check (stored rows may come from Windows) but is no
    // folder here: it would land relative to wherever the program was started.
    if (!IsValidDirPath(text) || !QDir::isAbsolutePath(text)) {
        const QString msg =
            QStringLiteral("“") + label + QStringLiteral("到指定的文件夹”路径不合法，请重新输入！") +
            QStringLiteral("\r\n文件夹路径可直接填入，也可以点击按钮选择保存位置。\r\n\r\n") +
            QStringLiteral(
                "提示：文件夹路径一般形如：/home/xxx/xxx/，其中xxx里面不能包含下面字符之一:\\ / * ? \" : "
                "< > | 和 前后带空格。");
        return TRunOptionsProblem{msg, TRunCheckPage::Options, control};
    }
    return std::nullopt;
}

} // namespace

std::optional<TRunOptionsProblem> CheckRunOptions(bool imageListEmpty, const TOutputOptions& o) {
    if (imageListEmpty)
        return TRunOptionsProblem{
            QStringLiteral("请先添加(勾选)图片文件再添加水印！"), TRunCheckPage::Files, {}};
    if (o.UDSuffix == 2 && o.UserSuffix.trimmed().isEmpty())
        return TRunOptionsProblem{QStringLiteral("“使用自定义扩展名”不能为空！"), TRunCheckPage::Options,
                                  QStringLiteral("edtUserSuffix")};
    if (!o.UDExportDir)
        if (auto p =
                CheckFolder(QStringLiteral("保存"), o.ExportOtherDir, QStringLiteral("edtExportOtherDir")))
            return p;
    if (o.BakSource)
        if (auto p = CheckFolder(QStringLiteral("备份"), o.BakDir, QStringLiteral("edtBakDir"))) return p;
    if (!o.UDRename && o.RRule.trimmed().isEmpty())
        return TRunOptionsProblem{QStringLiteral("“重命名规则”不能为空！"), TRunCheckPage::Options,
                                  QStringLiteral("edtRRule")};
    // A '/' in a rule or an extension would turn part of the name into folders, and with
    // ".." send outputs out of the chosen folder. Checked last, so every option refused
    // by the checks above still gets the same message.
    if (o.UDSuffix == 2 && o.UserSuffix.contains(u'/'))
        return TRunOptionsProblem{QStringLiteral("“使用自定义扩展名”不能包含字符 / ！"),
                                  TRunCheckPage::Options, QStringLiteral("edtUserSuffix")};
    if (!o.UDRename && o.RRule.contains(u'/'))
        return TRunOptionsProblem{QStringLiteral("“重命名规则”不能包含字符 / ！"), TRunCheckPage::Options,
                                  QStringLiteral("edtRRule")};
    return std::nullopt;
}
