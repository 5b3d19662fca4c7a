/*
 * Carries the window's desktop requests out with Qt: Message runs a modal QMessageBox with the
 * chosen icon and buttons, relabels them in Chinese and maps the pressed button back to
 * TMsgResult, and the file pickers go through RunFileDialog with pipe filters turned into Qt's
 * form. The ShowError overloads narrow down to the one that skips empty text, and OpenLocalPath
 * warns when no handler opened the path.
 */
#include "support/ui/UiServices.h"

#include "support/Error.h"
#include "support/ui/FileDialog.h"
#include "support/ui/WindowContext.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QUrl>

TMsgResult TDesktopUiServices::Message(QWidget* parent, const QString& title, const QString& text,
                                       TMsgIcon icon, TMsgButtons buttons) {
    QMessageBox box(parent);
    box.setWindowTitle(title);
    switch (icon) {
    case TMsgIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case TMsgIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case TMsgIcon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case TMsgIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    }
    switch (buttons) {
    case TMsgButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case TMsgButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case TMsgButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    }
    const std::pair<QMessageBox::StandardButton, const char*> captions[] = {{QMessageBox::Yes, "是(&Y)"},
                                                                            {QMessageBox::No, "否(&N)"},
                                                                            {QMessageBox::Ok, "确定"},
                                                                            {QMessageBox::Cancel, "取消"}};
    // button() gives null for buttons not in this box, so only the shown ones are relabelled.
    for (const auto& [id, caption] : captions)
        if (QAbstractButton* b = box.button(id)) b->setText(QString::fromUtf8(caption));
    // CRLF pairs become plain line feeds, so texts with either line ending read alike.
    box.setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    switch (box.exec()) {
    case QMessageBox::Yes:
        return TMsgResult::Yes;
    case QMessageBox::No:
        return TMsgResult::No;
    case QMessageBox::Cancel:
        return TMsgResult::Cancel;
    // Ok and any other return value map to Ok.
    default:
        return TMsgResult::Ok;
    }
}

bool TDesktopUiServices::OpenUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

QString TDesktopUiServices::GetExistingDirectory(QWidget* parent, const QString& caption,
                                                 const QString& start) {
    // No filter is passed: the folder dialog lists only folders.
    return RunFileDialog(parent, TFileDialogKind::Folder, caption, start).value(0);
}

QStringList TDesktopUiServices::GetOpenFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                                 const QString& filter) {
    return RunFileDialog(parent, TFileDialogKind::OpenFiles, caption, dir, ToQtFileFilter(filter));
}

QString TDesktopUiServices::GetOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                            const QString& filter) {
    return RunFileDialog(parent, TFileDialogKind::OpenFile, caption, dir, ToQtFileFilter(filter)).value(0);
}

std::optional<QColor> TDesktopUiServices::GetColor(QWidget* parent, const QColor& initial) {
    // QColorDialog gives an invalid colour on cancel, which becomes nullopt.
    QColor c = QColorDialog::getColor(initial, parent);
    if (!c.isValid()) return std::nullopt;
    return c;
}

bool ShowError(TUiServices& ui, QWidget* parent, const QString& title, const QString& text, TMsgIcon icon) {
    // Callers can pass an error text that may be empty straight through; empty means there is
    // nothing to tell.
    if (text.isEmpty()) return false;
    ui.Message(parent, title, text, icon);
    return true;
}

bool ShowError(const TWindowContext& ctx, const QString& text, TMsgIcon icon) {
    return ShowError(ctx.Ui, ctx.Window, ctx.Caption, text, icon);
}

bool ShowError(const TWindowContext& ctx, const QString& head, const std::exception& e, TMsgIcon icon) {
    return ShowError(ctx, head + ErrorReason(e), icon);
}

QString ErrorReason(const std::exception& e) {
    // dynamic_cast picks out the program's own errors so that their Message() is used instead of
    // what().
    if (const auto* own = dynamic_cast<const TError*>(&e)) return own->Message();
    return QString::fromUtf8(e.what());
}

bool OpenLocalPath(TUiServices& ui, QWidget* parent, const QString& title, const QString& path,
                   TLocalKind kind) {
    // fromLocalFile builds a file URL, so the caller needs no escaping of spaces or other
    // characters.
    if (ui.OpenUrl(QUrl::fromLocalFile(path))) return true;
    const QString what = kind == TLocalKind::Folder ? QStringLiteral("文件夹") : QStringLiteral("文件");
    ui.Message(parent, title,
               QStringLiteral("无法打开%1“%2”：没有找到可以打开它的程序。")
                   .arg(what, QDir::toNativeSeparators(path)),
               TMsgIcon::Warning);
    return false;
}

QString ToQtFileFilter(const QString& pipeFilter) {
    const QStringList parts = pipeFilter.split(u'|');
    QStringList out;
    // Captions and patterns come in pairs; a trailing caption without patterns is dropped.
    // Example: "Pictures|*.jpg;*.png|All|*.*" gives "Pictures (*.jpg *.png);;All (*.*)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        // Semicolons separate patterns in the pipe form, spaces in Qt's.
        patterns.replace(u';', u' ');
        out << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return out.join(QStringLiteral(";;"));
}
