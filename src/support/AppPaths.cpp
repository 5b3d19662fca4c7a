/*
 * Picks the program folder in three steps and derives the settings paths from it. GetAppDir makes
 * its choice on every call, so the environment variable and the folder's writability are checked
 * each time. Every folder it returns ends in '/', so callers append names directly.
 */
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
        // A relative value is resolved against the current directory and then cleaned. A failure
        // to create the folder is not reported.
        const QString dir = QDir::cleanPath(QDir(home).absolutePath());
        QDir().mkpath(dir);
        return WithSlash(dir);
    }
    // applicationDirPath needs an application object. Without one, the per-user folder is used.
    if (QCoreApplication::instance()) {
        const QString exeDir = QCoreApplication::applicationDirPath();
        const QFileInfo info(exeDir);
        if (!exeDir.isEmpty() && info.isDir() && info.isWritable()) return WithSlash(exeDir);
    }
    // Installed read-only (e.g. under /usr): keep the data per user.
    const QString data = PerUserDataDir();
    QDir().mkpath(data);
    return data;
}

QString PerUserDataDir() {
    // AppDataLocation would add the organisation and the application, both "Quillmark":
    // one level is enough.
    return WithSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) +
           QStringLiteral("Quillmark/");
}

QString GetSettingsDir(bool create) {
    // No slash is added here because GetAppDir already ends in '/'.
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
