/*
 * Tests for BackupSource and BackupSourceWith, which copy a picture into the backup folder set in
 * TOutputOptions. A batch run (true) keeps the path below the base folder, while a single run
 * (false) puts the copy directly in the folder. The tests check that the file time is kept, that
 * no temporary files are left, that existing copies get numbered _bakN names instead of being
 * overwritten, and that failures report an errno-bearing message.
 */
#include "output/Backup.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>

namespace {

void WriteFile(const QString& name, const QByteArray& data) {
    // Parent folders are made first. A failed ASSERT here only returns from this helper.
    QDir().mkpath(QFileInfo(name).absolutePath());
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(data), data.size());
}

QByteArray ReadFile(const QString& name) {
    QFile f(name);
    // The marker makes a missing file differ from any expected content, including empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

class BackupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        FBase = Path("photos");
        FOptions.BakSource = true;
        FOptions.BakDir = Path("bak");
    }
    QString Path(const QString& name) const { return FDir.path() + '/' + name; }
    // Every entry below a folder, relative to it, hidden ones included.
    QStringList Entries(const QString& folder) const {
        QStringList out;
        const QDir root(folder);
        for (const QFileInfo& fi :
             root.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            out << fi.fileName();
            if (fi.isDir())
                for (const QString& sub : Entries(fi.filePath()))
                    out << fi.fileName() + '/' + sub;
        }
        out.sort();
        return out;
    }

    QTemporaryDir FDir;
    QString FBase;
    TOutputOptions FOptions;
};

TEST_F(BackupTest, BatchCopyKeepsSubFoldersAndFileTime) {
    const QString src = FBase + "/a/b/x.jpg";
    WriteFile(src, "source bytes");
    // A fixed time keeps the comparison independent of the clock.
    const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1400000000);
    {
        QFile f(src);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    // Starting non-empty proves that success clears the message.
    QString msg = "stale";
    ASSERT_TRUE(BackupSource(src, FBase, true, FOptions, msg)) << msg.toStdString();
    EXPECT_TRUE(msg.isEmpty());
    EXPECT_EQ(ReadFile(Path("bak/a/b/x.jpg")), "source bytes");
    EXPECT_EQ(QFileInfo(Path("bak/a/b/x.jpg")).lastModified(), stamp);
    EXPECT_EQ(ReadFile(src), "source bytes");
    // Nothing but the copy: no temporary file left beside it.
    EXPECT_EQ(Entries(Path("bak")), (QStringList{"a", "a/b", "a/b/x.jpg"}));
}

// Half-made copies a killed run left in the backup folder go; a user's file of a like name
// stays.
TEST_F(BackupTest, LeftoversOfAKilledRunGo) {
    const QString src = FBase + "/x.jpg";
    WriteFile(src, "bytes");
    // The run removes the first two of these names, while .qm-notes.tmp stays, as the expected
    // entries show.
    WriteFile(Path("bak/.qm-copy-Ab12Cd"), "");
    WriteFile(Path("bak/.qm-abcd1234.tmp"), "half");
    WriteFile(Path("bak/.qm-notes.tmp"), "mine");
    QString msg;
    ASSERT_TRUE(BackupSource(src, FBase, true, FOptions, msg)) << msg.toStdString();
    EXPECT_EQ(Entries(Path("bak")), (QStringList{".qm-notes.tmp", "x.jpg"}));
}

TEST_F(BackupTest, ExistingBackupsAreNeverOverwritten) {
    const QString src = FBase + "/x.jpg";
    QString msg;
    // Each run backs up the same name: the first takes x.jpg, later ones get _bak1 and _bak2
    // before the extension.
    for (const char* content : {"first", "second", "third"}) {
        WriteFile(src, content);
        ASSERT_TRUE(BackupSource(src, FBase, true, FOptions, msg)) << msg.toStdString();
    }
    EXPECT_EQ(ReadFile(Path("bak/x.jpg")), "first");
    EXPECT_EQ(ReadFile(Path("bak/x_bak1.jpg")), "second");
    EXPECT_EQ(ReadFile(Path("bak/x_bak2.jpg")), "third");
    EXPECT_EQ(Entries(Path("bak")), (QStringList{"x.jpg", "x_bak1.jpg", "x_bak2.jpg"}));
}

TEST_F(BackupTest, SingleRunPutsCopyStraightIntoFolder) {
    const QString src = FBase + "/deep/er/x.png";
    WriteFile(src, "png");
    FOptions.BakDir = Path("new/bak"); // made with its parents
    QString msg;
    ASSERT_TRUE(BackupSource(src, FBase, false, FOptions, msg)) << msg.toStdString();
    EXPECT_EQ(Entries(Path("new/bak")), QStringList{"x.png"});
    EXPECT_EQ(ReadFile(Path("new/bak/x.png")), "png");
}

TEST_F(BackupTest, FolderThatCannotBeMadeFailsWithErrorNumber) {
    const QString src = FBase + "/a/x.jpg";
    WriteFile(src, "keep me");
    WriteFile(Path("plain"), "a file where a folder is needed");
    // The folder would sit below a regular file, so making it fails with ENOTDIR.
    FOptions.BakDir = Path("plain/bak");
    QString msg;
    EXPECT_FALSE(BackupSource(src, FBase, true, FOptions, msg));
    // A batch run names the folder with a trailing '/'.
    EXPECT_EQ(msg, QStringLiteral("备份原来文件到文件夹： ") + Path("plain/bak/") +
                       QStringLiteral(" 失败，错误号:") + QString::number(ENOTDIR));
    // A single run names the folder as typed.
    EXPECT_FALSE(BackupSource(src, FBase, false, FOptions, msg));
    EXPECT_EQ(msg, QStringLiteral("备份原来文件到文件夹： ") + Path("plain/bak") +
                       QStringLiteral(" 失败，错误号:") + QString::number(ENOTDIR));
    EXPECT_EQ(ReadFile(src), "keep me");
    EXPECT_EQ(ReadFile(Path("plain")), "a file where a folder is needed");
}

TEST_F(BackupTest, MissingSourceFailsAndLeavesNothing) {
    QString msg;
    // The missing source yields ENOENT, and no copy or folder entry is left behind.
    EXPECT_FALSE(BackupSource(FBase + "/gone.jpg", FBase, true, FOptions, msg));
    EXPECT_EQ(msg, QStringLiteral("备份原来文件到文件夹： ") + Path("bak/") +
                       QStringLiteral(" 失败，错误号:") + QString::number(ENOENT));
    EXPECT_TRUE(Entries(Path("bak")).isEmpty());
}

TEST_F(BackupTest, DanglingLinkKeepsItsName) {
    // A link whose target is missing still holds the name; the copy must not write through it.
    const QString src = FBase + "/x.jpg";
    WriteFile(src, "bytes");
    QDir().mkpath(Path("bak"));
    // A dangling link already holds bak/x.jpg, so the copy must go to x_bak1.jpg, and nowhere.jpg
    // must not be created through the link.
    ASSERT_TRUE(QFile::link(Path("nowhere.jpg"), Path("bak/x.jpg")));
    QString msg;
    ASSERT_TRUE(BackupSource(src, FBase, true, FOptions, msg)) << msg.toStdString();
    EXPECT_EQ(ReadFile(Path("bak/x_bak1.jpg")), "bytes");
    EXPECT_FALSE(QFileInfo::exists(Path("nowhere.jpg")));
}

TEST_F(BackupTest, NameTakenAfterPlanningIsNotReplaced) {
    const QString src = FBase + "/x.jpg";
    WriteFile(src, "new");
    WriteFile(Path("bak/x.jpg"), "older backup");
    // The first look misses the existing backup, as if it appeared right after it.
    int looks = 0;
    // The first existence check always answers false, so the planned name is x.jpg; the write must
    // still find it taken and fall back to x_bak1.jpg.
    auto lateExists = [&looks](const QString& p) { return ++looks > 1 && PathExistsOnDisk(p); };
    QString msg;
    ASSERT_TRUE(BackupSourceWith(src, FBase, true, FOptions, lateExists, msg)) << msg.toStdString();
    EXPECT_EQ(ReadFile(Path("bak/x.jpg")), "older backup");
    EXPECT_EQ(ReadFile(Path("bak/x_bak1.jpg")), "new");
    EXPECT_EQ(Entries(Path("bak")), (QStringList{"x.jpg", "x_bak1.jpg"}));
}

} // namespace
