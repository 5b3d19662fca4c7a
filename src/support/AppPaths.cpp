#include "support/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString WithSlash(const QString& dir) {
    return dir.endsWith(u'/') ? dir : dir + u'/';
}

} // namespace

QString GetAppDir() {
    const QString home = qEnvironmentVariable("QUILLMARK_HOME");
    if (!home.isEmpty()) {
        const QString dir = QDir::cleanPath(QDir(home).absolutePath());
        QDir().mkpath(dir);
        return WithSlash(dir);
    }
    if (QCoreApplication::instance()) {
        const QString exeDir = QCoreApplication::applicationDirPath();
        const QFileInfo info(exeDir);
        if (!exeDir.isEmpty() && info.isDir() && info.isWritable()) return WithSlash(exeDir);
    }
    // Installed read-only (e.g. under /usr): keep the data per user.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    return WithSlash(data);
}

QString GetSettingsDir(bool create) {
    const QString dir = GetAppDir() + QStringLiteral("settings");
    if (create) QDir().mkpath(dir);
    return dir;
}

QString GetSettingsFile(bool create) {
    return GetSettingsDir(create) + QStringLiteral("/settings_wm.ini");
}

QString GetSettingsBakFile(bool create) {
    return GetSettingsDir(create) + QStringLiteral("/settings_bak_wm.ini");
}
