#include "support/DesktopShortcut.h"

#include "support/AppPaths.h"
#include "support/SaveFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// String values of a desktop entry: backslash and control characters are escaped,
// and a leading blank would otherwise be dropped.
QString EscapeValue(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c == u' ' && i == 0)
            out += QStringLiteral("\\s");
        else
            out += c;
    }
    return out;
}

// The program as one quoted argument of Exec: '"', '`', '$' and '\' are escaped inside
// the quotes, '%' is doubled (field codes), and then the whole is a string value.
QString ExecValue(const QString& program) {
    QString quoted = QStringLiteral("\"");
    for (QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        if (c == u'%') quoted += u'%';
        quoted += c;
    }
    quoted += u'"';
    return EscapeValue(quoted);
}

QString DesktopDir() {
    const QString forced = qEnvironmentVariable("QUILLMARK_DESKTOP_DIR");
    if (!forced.isEmpty()) return forced;
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Without a desktop folder the location falls back to the home folder: a launcher
    // there would only be clutter.
    if (QDir::cleanPath(dir) == QDir::cleanPath(QDir::homePath())) return QString();
    return dir;
}

QString IconFile() {
    const QString icon = QCoreApplication::applicationDirPath() + QStringLiteral("/res/icons/quillmark.svg");
    return QFileInfo::exists(icon) ? icon : QStringLiteral("image-x-generic");
}

} // namespace

bool CreateDesktopShortcut(const QString& caption, bool initialOptionOn, bool userChoiceOn, QString& err) {
    err.clear();
    if (!initialOptionOn || !userChoiceOn) return true;
    const QString desktop = DesktopDir();
    if (desktop.isEmpty() || !QFileInfo(desktop).isDir()) return true;

    QString name = caption;
    name.remove(u'/');
    const QString file = QDir(desktop).filePath(name + QStringLiteral(".desktop"));

    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Version=1.0\n");
    text += QStringLiteral("Name=") + EscapeValue(caption) + u'\n';
    text += QStringLiteral("Comment=") + EscapeValue(QStringLiteral("批量为图片添加文字和图片水印")) + u'\n';
    text += QStringLiteral("Exec=") + ExecValue(QCoreApplication::applicationFilePath()) + u'\n';
    text += QStringLiteral("Path=") + EscapeValue(GetAppDir()) + u'\n';
    text += QStringLiteral("Icon=") + EscapeValue(IconFile()) + u'\n';
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("Categories=Graphics;\n");

    const QString head = QStringLiteral("创建桌面快捷方式失败，原因：");
    QString reason;
    if (!WriteFileAtomic(file, text.toUtf8(), reason)) {
        err = head + reason;
        return false;
    }
    // Desktops only start launchers that are marked executable.
    const auto exec = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                      QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                      QFileDevice::ExeOther;
    if (!QFile::setPermissions(file, exec)) {
        err = head + QStringLiteral("无法设置文件【") + file + QStringLiteral("】为可执行");
        return false;
    }
    return true;
}

bool AllowDropMessages() {
    return false;
}
