/*
 * Checks the desktop launcher writer against a folder named by QUILLMARK_DESKTOP_DIR, which each
 * test points at its own temporary folder. A file is written only when both flags are true. Its
 * name is the title plus .desktop with slashes dropped. The entry names the title, quotes the
 * running executable in Exec and puts the app folder in Path. A desktop folder that does not exist
 * counts as success and is not created. A write that fails returns false, with a fixed prefix
 * followed by a reason.
 */
#include "support/DesktopShortcut.h"
#include "testsupport/TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Points the desktop at a folder of our own for one test.
class DesktopShortcutTest : public ::testing::Test {
  protected:
    void SetUp() override { qputenv("QUILLMARK_DESKTOP_DIR", FDesktop.path().toUtf8()); }
    void TearDown() override { qunsetenv("QUILLMARK_DESKTOP_DIR"); }
    // The expected launcher name is the title plus .desktop, with its spaces kept.
    QString Launcher() const { return FDesktop.filePath("Quillmark V2.28.1.desktop"); }

    TempHome FHome;
    QTemporaryDir FDesktop;
};

TEST_F(DesktopShortcutTest, WrittenOnlyWhenBothChoicesOn) {
    QString err;
    // With either flag off, the call returns true and writes nothing.
    EXPECT_TRUE(CreateDesktopShortcut("Quillmark V2.28.1", true, false, err));
    EXPECT_TRUE(CreateDesktopShortcut("Quillmark V2.28.1", false, true, err));
    EXPECT_TRUE(QDir(FDesktop.path()).isEmpty());

    EXPECT_TRUE(CreateDesktopShortcut("Quillmark V2.28.1", true, true, err)) << err.toStdString();
    EXPECT_TRUE(err.isEmpty());
    ASSERT_TRUE(QFileInfo::exists(Launcher()));
    EXPECT_TRUE(QFileInfo(Launcher()).isExecutable());

    // An existing launcher is left alone when the choice is off.
    QFile::remove(Launcher());
    QFile f(Launcher());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("mine");
    f.close();
    // With the choice off, the hand-written file is neither replaced nor removed.
    EXPECT_TRUE(CreateDesktopShortcut("Quillmark V2.28.1", true, false, err));
    QFile g(Launcher());
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_EQ(g.readAll(), "mine");
}

TEST_F(DesktopShortcutTest, EntryNamesTheProgram) {
    QString err;
    ASSERT_TRUE(CreateDesktopShortcut("Quill/mark", true, true, err));
    const QString file = FDesktop.filePath("Quillmark.desktop");
    ASSERT_TRUE(QFileInfo::exists(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    EXPECT_TRUE(text.contains("\nName=Quill/mark\n"));
    // Exec holds the executable's full path in double quotes, so a path with spaces stays whole.
    EXPECT_TRUE(text.contains("\nExec=\"" + QCoreApplication::applicationFilePath() + "\"\n"))
        << text.toStdString();
    // Path is unquoted and carries the app folder with its trailing slash.
    EXPECT_TRUE(text.contains("\nPath=" + FHome.dir() + "\n"));
    EXPECT_TRUE(text.contains("\nComment="));
    EXPECT_TRUE(text.contains("\nIcon="));
}

TEST_F(DesktopShortcutTest, NoDesktopFolderIsNotAnError) {
    // Points the variable at a folder that does not exist; TearDown still unsets it afterwards.
    qputenv("QUILLMARK_DESKTOP_DIR", (FDesktop.path() + "/absent").toUtf8());
    QString err;
    EXPECT_TRUE(CreateDesktopShortcut("Quillmark", true, true, err));
    EXPECT_FALSE(QFileInfo::exists(FDesktop.path() + "/absent"));
}

TEST_F(DesktopShortcutTest, FailureIsReported) {
    // A folder in the way of the launcher's name.
    QDir().mkpath(FDesktop.filePath("Quillmark.desktop"));
    QString err;
    EXPECT_FALSE(CreateDesktopShortcut("Quillmark", true, true, err));
    EXPECT_TRUE(err.startsWith(QStringLiteral("创建桌面快捷方式失败，原因："))) << err.toStdString();
    // The message has to carry a reason after the fixed prefix, not the prefix alone.
    EXPECT_GT(err.size(), QStringLiteral("创建桌面快捷方式失败，原因：").size());
}

} // namespace
