/*
 * Sets up Qt's own file dialog for a kind: the file mode, a proxy model that words the columns in
 * Chinese and sorts the names, then Chinese labels, tool tips, accessible names and menu texts.
 * Widgets and actions are looked up by the object names Qt gives them, and each lookup simply
 * skips a child that isn't there. RunFileDialog makes, sets up and runs a modal dialog; the
 * callers that want one name take the first.
 */
#include "support/ui/FileDialog.h"

#include "support/ui/FileDialogModel.h"

#include <QAction>
#include <QFileDialog>
#include <QHeaderView>
#include <QToolButton>
#include <QTreeView>

namespace {

struct TNamedText {
    const char* ObjectName;
    const char* Text;
};

// The dialog's tool buttons and menu commands, by the names Qt gives them. Set here, not
// left to Qt's translation file: the dialog must read Chinese even where that file is
// missing, and the file has no word for some of them.
constexpr TNamedText kButtonTips[] = {
    {"backButton", "后退"},
    {"forwardButton", "前进"},
    {"toParentButton", "上一级文件夹"},
    {"newFolderButton", "新建文件夹"},
    {"listModeButton", "列表"},
    {"detailModeButton", "详细信息"},
};

// What a screen reader says for the lists.
constexpr TNamedText kViewNames[] = {
    {"listView", "文件"},
    {"treeView", "文件"},
    {"sidebar", "常用位置"},
};

// Commands of the file list's context menu; & marks the access key.
constexpr TNamedText kActions[] = {
    {"qt_rename_action", "重命名(&R)"},
    {"qt_delete_action", "删除(&D)"},
    {"qt_show_hidden_action", "显示隐藏文件(&H)"},
    {"qt_new_folder_action", "新建文件夹(&N)"},
};

void SetLabels(QFileDialog& dialog, TFileDialogKind kind) {
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("查找范围："));
    dialog.setLabelText(QFileDialog::FileName, kind == TFileDialogKind::Folder
                                                   ? QStringLiteral("文件夹(&N)：")
                                                   : QStringLiteral("文件名(&N)："));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("文件类型："));
    switch (kind) {
    case TFileDialogKind::Folder:
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("选择(&C)"));
        break;
    case TFileDialogKind::Save:
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("保存(&S)"));
        break;
    // Both open kinds read Open.
    default:
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("打开(&O)"));
        break;
    }
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("取消"));

    for (const TNamedText& b : kButtonTips) {
        // findChild returns null for a name the dialog doesn't use, and that entry is skipped.
        if (auto* button = dialog.findChild<QToolButton*>(QLatin1String(b.ObjectName))) {
            const QString text = QString::fromUtf8(b.Text);
            button->setToolTip(text);
            button->setAccessibleName(text);
            button->setAccessibleDescription(text);
        }
    }
    for (const TNamedText& v : kViewNames) {
        if (auto* view = dialog.findChild<QWidget*>(QLatin1String(v.ObjectName))) {
            view->setAccessibleName(QString::fromUtf8(v.Text));
            // An empty description leaves the Chinese name as the only text read.
            view->setAccessibleDescription(QString());
        }
    }
    for (const TNamedText& a : kActions)
        if (auto* action = dialog.findChild<QAction*>(QLatin1String(a.ObjectName)))
            action->setText(QString::fromUtf8(a.Text));
}

// The header's menu shows or hides the columns after the name, one command each, worded
// from the model the dialog started with; they follow our own column titles instead.
void FollowColumnTitles(QFileDialog& dialog) {
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!tree) return;
    const QList<QAction*> shows = tree->header()->actions();
    // Command i belongs to column i + 1, as the name column has no command: command 0 reads 显示
    // plus the title of column 1, 大小.
    for (int i = 0; i < shows.size(); ++i)
        shows[i]->setText(QStringLiteral("显示") +
                          tree->model()->headerData(i + 1, Qt::Horizontal).toString());
}

} // namespace

void SetUpFileDialog(QFileDialog& dialog, TFileDialogKind kind) {
    // Set first: the proxy model and the named child widgets apply only to Qt's own widget dialog,
    // not to the desktop's.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    switch (kind) {
    case TFileDialogKind::OpenFiles:
        dialog.setFileMode(QFileDialog::ExistingFiles);
        break;
    case TFileDialogKind::OpenFile:
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case TFileDialogKind::Folder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    case TFileDialogKind::Save:
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        break;
    }
    // Parented to the dialog, which deletes it. Set before FollowColumnTitles, which reads the
    // titles through the tree's model, now this proxy.
    dialog.setProxyModel(new TFileDialogModel(&dialog));
    SetLabels(dialog, kind);
    FollowColumnTitles(dialog);
}

QStringList RunFileDialog(QWidget* parent, TFileDialogKind kind, const QString& caption, const QString& dir,
                          const QString& filter) {
    QFileDialog dialog(parent, caption, dir, filter);
    SetUpFileDialog(dialog, kind);
    // Cancelling or closing gives an empty list.
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

QString ChooseSaveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                           const QString& filter) {
    // value(0) gives an empty string for a cancelled dialog.
    return RunFileDialog(parent, TFileDialogKind::Save, caption, suggested, filter).value(0);
}
