#include "support/FileOps.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void WriteFile(const QString& name, const QByteArray& data) {
    QDir().mkpath(QFileInfo(name).absolutePath());
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QByteArray ReadFile(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

class FileOpsTest : public ::testing::Test {
  protected:
    QString Path(const QString& name) const { return FDir.filePath(name); }
    QTemporaryDir FDir;
};

TEST_F(FileOpsTest, CopyFileForceMakesFoldersAndReplacesTarget) {
    WriteFile(Path("src.bin"), "new bytes");
    WriteFile(Path("deep/er/dst.bin"), "old");
    QFile::setPermissions(Path("src.bin"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1500000000);
    {
        QFile f(Path("src.bin"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    QString err = "stale";
    EXPECT_TRUE(CopyFileForce(Path("src.bin"), Path("deep/er/dst.bin"), err)) << err.toStdString();
    EXPECT_TRUE(err.isEmpty());
    EXPECT_EQ(ReadFile(Path("deep/er/dst.bin")), "new bytes");
    EXPECT_EQ(QFileInfo(Path("deep/er/dst.bin")).lastModified(), stamp);
    EXPECT_TRUE(QFileInfo(Path("deep/er/dst.bin")).isExecutable());

    EXPECT_TRUE(CopyFileForce(Path("src.bin"), Path("new/folder/copy.bin")));
    EXPECT_EQ(ReadFile(Path("new/folder/copy.bin")), "new bytes");
    // No temporary leftovers next to the targets.
    EXPECT_EQ(QDir(Path("deep/er")).entryList(QDir::Files), QStringList{"dst.bin"});
}

TEST_F(FileOpsTest, CopyFileForceMissingSourceLeavesTarget) {
    WriteFile(Path("dst.bin"), "keep");
    EXPECT_TRUE(CopyFileForce(Path("nothing.bin"), Path("dst.bin")));
    EXPECT_EQ(ReadFile(Path("dst.bin")), "keep");
}

TEST_F(FileOpsTest, CopyFileForceSameFileStaysInPlace) {
    WriteFile(Path("a/same.bin"), "payload");
    EXPECT_TRUE(CopyFileForce(Path("a/same.bin"), Path("a/../a/./same.bin")));
    EXPECT_EQ(ReadFile(Path("a/same.bin")), "payload");
    // Through a link as well: both names are the one file.
    ASSERT_TRUE(QFile::link(Path("a/same.bin"), Path("link.bin")));
    EXPECT_TRUE(CopyFileForce(Path("link.bin"), Path("a/same.bin")));
    EXPECT_EQ(ReadFile(Path("a/same.bin")), "payload");
}

TEST_F(FileOpsTest, CopyFileForceFailureIsReported) {
    WriteFile(Path("src.bin"), "x");
    WriteFile(Path("blocker"), "a file where a folder is needed");
    QString err;
    EXPECT_FALSE(CopyFileForce(Path("src.bin"), Path("blocker/dst.bin"), err));
    EXPECT_FALSE(err.isEmpty());
    // A folder standing where the target should be: refused, folder untouched.
    QDir().mkpath(Path("isdir"));
    EXPECT_FALSE(CopyFileForce(Path("src.bin"), Path("isdir"), err));
    EXPECT_TRUE(QFileInfo(Path("isdir")).isDir());
}

TEST_F(FileOpsTest, DeleteFileIfExists) {
    EXPECT_TRUE(DeleteFileIfExists(QString()));
    EXPECT_TRUE(DeleteFileIfExists(Path("missing")));
    WriteFile(Path("f"), "x");
    EXPECT_TRUE(DeleteFileIfExists(Path("f")));
    EXPECT_FALSE(QFileInfo::exists(Path("f")));
    QDir().mkpath(Path("d/inner"));
    QString err;
    EXPECT_FALSE(DeleteFileIfExists(Path("d"), err));
    EXPECT_FALSE(err.isEmpty());
}

TEST_F(FileOpsTest, MoveFileIfExists) {
    EXPECT_TRUE(MoveFileIfExists(Path("missing"), Path("other")));
    EXPECT_FALSE(QFileInfo::exists(Path("other")));

    WriteFile(Path("old"), "old");
    EXPECT_TRUE(MoveFileIfExists(Path("old"), Path("new")));
    EXPECT_FALSE(QFileInfo::exists(Path("old")));
    EXPECT_EQ(ReadFile(Path("new")), "old");

    WriteFile(Path("old"), "second");
    QString err;
    EXPECT_FALSE(MoveFileIfExists(Path("old"), Path("new"), err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_EQ(ReadFile(Path("old")), "second");
    EXPECT_EQ(ReadFile(Path("new")), "old");
}

TEST_F(FileOpsTest, LoadFileToStream) {
    QByteArray stream = "previous";
    QString err = "stale";
    WriteFile(Path("data.bin"), QByteArray("\x00\x01\x02", 3));
    EXPECT_TRUE(LoadFileToStream(stream, Path("data.bin"), err));
    EXPECT_TRUE(err.isEmpty());
    EXPECT_EQ(stream, QByteArray("\x00\x01\x02", 3));

    EXPECT_FALSE(LoadFileToStream(stream, Path("none.jpg"), err));
    EXPECT_EQ(err, QStringLiteral("文件【") + Path("none.jpg") + QStringLiteral("】不存在，无法打开！"));

    QDir().mkpath(Path("folder.jpg"));
    EXPECT_FALSE(LoadFileToStream(stream, Path("folder.jpg"), err));
    EXPECT_FALSE(err.isEmpty());
}

struct TKindCase {
    const char* Name;
    QByteArray Head;
    ImageFileKind Kind;
};

class DetectImageKindTest : public ::testing::TestWithParam<TKindCase> {};

TEST_P(DetectImageKindTest, FromBytesAndDevice) {
    const auto& c = GetParam();
    EXPECT_EQ(DetectImageKind(c.Head), c.Kind);

    QByteArray data = c.Head;
    QBuffer buf(&data);
    ASSERT_TRUE(buf.open(QIODevice::ReadOnly));
    buf.seek(data.size());
    EXPECT_EQ(DetectImageKind(&buf), c.Kind);
    EXPECT_EQ(buf.pos(), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DetectImageKindTest,
                         ::testing::Values(TKindCase{"Jpeg", QByteArray("\xFF\xD8\xFF\xE0", 4), ikJpeg},
                                           TKindCase{"Gif", "GIF89a", ikGif}, TKindCase{"Bmp", "BM..", ikBmp},
                                           TKindCase{"Png", QByteArray("\x89PNG", 4), ikPng},
                                           TKindCase{"Riff", "RIFF....WEBP", ikRiff},
                                           TKindCase{"Tiff", "II*\0", ikUnknown},
                                           TKindCase{"OneByte", QByteArray("\xFF", 1), ikUnknown},
                                           TKindCase{"Empty", QByteArray(), ikUnknown}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FileOpsTest, DetectImageKindWithoutStream) {
    EXPECT_EQ(DetectImageKind(nullptr), ikUnknown);
}

TEST_F(FileOpsTest, GetImageFileKind) {
    QString err = "stale";
    WriteFile(Path("pic.dat"), QByteArray("\x89PNG\r\n", 6));
    EXPECT_EQ(GetImageFileKind(Path("pic.dat"), err), ikPng);
    EXPECT_TRUE(err.isEmpty());
    EXPECT_EQ(GetImageFileKind(Path("gone.png"), err), ikUnknown);
    EXPECT_EQ(err, QStringLiteral("文件【") + Path("gone.png") + QStringLiteral("】不存在，无法打开！"));
}

} // namespace
