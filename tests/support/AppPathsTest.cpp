/*
 * Checks that the program's folders come from the home folder and not the working directory.
 * GetAppDir follows QUILLMARK_HOME and creates it if it is missing, or falls back to the
 * executable's folder when that variable is unset. The settings names hang off that folder, and
 * their bool argument decides whether the settings folder is made. PerUserDataDir sits one level
 * under XDG_DATA_HOME and is only named, never created.
 */
#include "support/AppPaths.h"
#include "testsupport/TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(AppPaths, FollowProgramFolder) {
    TempHome home;
    EXPECT_EQ(GetAppDir(), home.dir());
    // Passing false only asks for a name. The app folder ends in a slash, so plain concatenation
    // gives the settings subfolder and both ini files in it.
    EXPECT_EQ(GetSettingsDir(false), home.dir() + "settings");
    EXPECT_EQ(GetSettingsFile(false), home.dir() + "settings/settings_wm.ini");
    EXPECT_EQ(GetSettingsBakFile(false), home.dir() + "settings/settings_bak_wm.ini");
    // Asking for names creates nothing until asked to.
    EXPECT_FALSE(QFileInfo::exists(home.dir() + "settings"));
    // Passing true makes the settings folder exist as a side effect of asking for the file's name.
    GetSettingsFile(true);
    EXPECT_TRUE(QFileInfo(home.dir() + "settings").isDir());
}

TEST(AppPaths, MissingHomeIsCreated) {
    TempHome home;
    // The old value is kept for restoring afterwards. The nested path a/b does not exist yet, so
    // GetAppDir must make both levels and add the trailing slash.
    const QByteArray old = qgetenv("QUILLMARK_HOME");
    const QString nested = home.dir() + "a/b/";
    qputenv("QUILLMARK_HOME", (home.dir() + "a/b").toUtf8());
    EXPECT_EQ(GetAppDir(), nested);
    EXPECT_TRUE(QFileInfo(nested).isDir());
    qputenv("QUILLMARK_HOME", old);
}

TEST(AppPaths, WithoutHomeUsesExecutableFolder) {
    const QByteArray old = qgetenv("QUILLMARK_HOME");
    // With the variable gone, GetAppDir falls back to the executable's folder. The result is read
    // before the old value goes back, so the restore cannot affect it.
    qunsetenv("QUILLMARK_HOME");
    const QString dir = GetAppDir();
    qputenv("QUILLMARK_HOME", old);
    // The test runs from a writable build folder.
    EXPECT_EQ(dir, QCoreApplication::applicationDirPath() + '/');
}

TEST(AppPaths, PerUserFolderIsOneLevelUnderTheDataFolder) {
    QTemporaryDir data;
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    const QString dir = PerUserDataDir();
    // A null QByteArray means the variable was unset before, so it is unset again rather than set
    // to an empty value.
    if (old.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", old);
    EXPECT_EQ(dir, data.path() + "/Quillmark/"); // not Quillmark/Quillmark/
    EXPECT_FALSE(QFileInfo::exists(dir)) << "naming the folder creates nothing";
}

} // namespace
