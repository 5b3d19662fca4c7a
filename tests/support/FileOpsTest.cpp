/*
 * Exercises the file helpers in a fresh temporary folder per test. The first part covers forced
 * copies that make folders and replace targets, and deletes and moves that succeed when the source
 * is missing. It also covers loading a file into bytes and telling an image's kind from its first
 * bytes. The second part covers moves that never replace an existing name and report an errno
 * value through an int. These are tried across file systems, killed half-way in a forked child,
 * and run as an ordinary user. WriteFile, ReadFile, WriteMarked and ExpectMarked set up and check
 * a file's contents, mode and modification time.
 */
#include "support/FileOps.h"
#include "OrdinaryUser.h"
#include "support/SaveFile.h"
#include "support/TmpfsMount.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Creates the parent folders first, so tests can write straight into deep paths.
void WriteFile(const QString& name, const QByteArray& data) {
    QDir().mkpath(QFileInfo(name).absolutePath());
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QByteArray ReadFile(const QString& name) {
    QFile f(name);
    // A read that fails yields a marker text, so the comparison fails instead of matching an empty
    // file.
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
    // The source gets an owner-execute bit and a fixed modification time, and both must carry over
    // to the copy.
    QFile::setPermissions(Path("src.bin"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1500000000);
    {
        QFile f(Path("src.bin"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    // err starts out non-empty to show that a success clears it.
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
    // A missing source counts as success and leaves the existing target unchanged.
    EXPECT_TRUE(CopyFileForce(Path("nothing.bin"), Path("dst.bin")));
    EXPECT_EQ(ReadFile(Path("dst.bin")), "keep");
}

TEST_F(FileOpsTest, CopyFileForceSameFileStaysInPlace) {
    WriteFile(Path("a/same.bin"), "payload");
    // The two paths differ as text but name one file, so the copy must not truncate it.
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
    // A folder as the target is refused and stays a folder.
    EXPECT_FALSE(CopyFileForce(Path("src.bin"), Path("isdir"), err));
    EXPECT_TRUE(QFileInfo(Path("isdir")).isDir());
}

TEST_F(FileOpsTest, DeleteFileIfExists) {
    // An empty name and a missing file both count as already deleted.
    EXPECT_TRUE(DeleteFileIfExists(QString()));
    EXPECT_TRUE(DeleteFileIfExists(Path("missing")));
    WriteFile(Path("f"), "x");
    EXPECT_TRUE(DeleteFileIfExists(Path("f")));
    EXPECT_FALSE(QFileInfo::exists(Path("f")));
    QDir().mkpath(Path("d/inner"));
    QString err;
    // A folder that is not empty is not removed, and err says why.
    EXPECT_FALSE(DeleteFileIfExists(Path("d"), err));
    EXPECT_FALSE(err.isEmpty());
}

TEST_F(FileOpsTest, MoveFileIfExists) {
    // A missing source returns true and creates nothing under the new name.
    EXPECT_TRUE(MoveFileIfExists(Path("missing"), Path("other")));
    EXPECT_FALSE(QFileInfo::exists(Path("other")));

    WriteFile(Path("old"), "old");
    EXPECT_TRUE(MoveFileIfExists(Path("old"), Path("new")));
    EXPECT_FALSE(QFileInfo::exists(Path("old")));
    EXPECT_EQ(ReadFile(Path("new")), "old");

    WriteFile(Path("old"), "second");
    QString err;
    // The new name is taken, so the move is refused and neither file changes.
    EXPECT_FALSE(MoveFileIfExists(Path("old"), Path("new"), err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_EQ(ReadFile(Path("old")), "second");
    EXPECT_EQ(ReadFile(Path("new")), "old");
}

TEST_F(FileOpsTest, LoadFileToStream) {
    // The stream's old content must be replaced, not appended to.
    QByteArray stream = "previous";
    QString err = "stale";
    WriteFile(Path("data.bin"), QByteArray("\x00\x01\x02", 3));
    EXPECT_TRUE(LoadFileToStream(stream, Path("data.bin"), err));
    EXPECT_TRUE(err.isEmpty());
    EXPECT_EQ(stream, QByteArray("\x00\x01\x02", 3));

    EXPECT_FALSE(LoadFileToStream(stream, Path("none.jpg"), err));
    // A missing file gets this exact message built around its path.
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
    // The same answer must come from raw bytes and from a device.
    EXPECT_EQ(DetectImageKind(c.Head), c.Kind);

    QByteArray data = c.Head;
    QBuffer buf(&data);
    ASSERT_TRUE(buf.open(QIODevice::ReadOnly));
    // Starting the device at its end shows that the check seeks to the start itself; afterwards
    // the position must be back at 0.
    buf.seek(data.size());
    EXPECT_EQ(DetectImageKind(&buf), c.Kind);
    EXPECT_EQ(buf.pos(), 0);
}

// Each case gives leading bytes. A TIFF header, a single byte and no bytes at all each give
// ikUnknown.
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
    // A null device gives ikUnknown rather than a failure.
    EXPECT_EQ(DetectImageKind(nullptr), ikUnknown);
}

TEST_F(FileOpsTest, GetImageFileKind) {
    QString err = "stale";
    // The kind comes from the content, not from the .dat extension.
    WriteFile(Path("pic.dat"), QByteArray("\x89PNG\r\n", 6));
    EXPECT_EQ(GetImageFileKind(Path("pic.dat"), err), ikPng);
    EXPECT_TRUE(err.isEmpty());
    EXPECT_EQ(GetImageFileKind(Path("gone.png"), err), ikUnknown);
    EXPECT_EQ(err, QStringLiteral("文件【") + Path("gone.png") + QStringLiteral("】不存在，无法打开！"));
}

// ---- Moves that never replace ----

QDateTime Stamp() {
    // A fixed modification time that a move or a copy must keep.
    return QDateTime::fromSecsSinceEpoch(1400000000);
}

// A file with a mode and a modification time of its own, to see them survive.
void WriteMarked(const QString& name, const QByteArray& data) {
    WriteFile(name, data);
    // Owner read, write and execute only, so group and others have no bits here.
    QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(Stamp(), QFileDevice::FileModificationTime));
}

void ExpectMarked(const QString& name, const QByteArray& data) {
    EXPECT_EQ(ReadFile(name), data);
    EXPECT_EQ(QFileInfo(name).lastModified(), Stamp());
    // Only the user bits and others-read are compared. User rwx must be set and others-read must
    // be clear, so a copy made with default permissions would fail this.
    EXPECT_EQ(QFileInfo(name).permissions() & (QFileDevice::ReadUser | QFileDevice::WriteUser |
                                               QFileDevice::ExeUser | QFileDevice::ReadOther),
              QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

using TMove = bool (*)(const QString&, const QString&, int&);

struct TMoveCase {
    const char* Name;
    TMove Move;
};

// Runs the same checks for the rename-based move and the copy-based move. Each reports errno
// through code.
class NoReplaceMoveTest : public FileOpsTest, public ::testing::WithParamInterface<TMoveCase> {};

TEST_P(NoReplaceMoveTest, MovesWholeAndNeverReplaces) {
    const TMove move = GetParam().Move;
    WriteMarked(Path("a.tbi"), "first");
    int code = -1;
    ASSERT_TRUE(move(Path("a.tbi"), Path("a.jpg"), code));
    // A success sets code to 0.
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(QFileInfo::exists(Path("a.tbi")));
    ExpectMarked(Path("a.jpg"), "first");

    // An existing destination stays as it was, and so does the source.
    WriteFile(Path("b.tbi"), "second");
    EXPECT_FALSE(move(Path("b.tbi"), Path("a.jpg"), code));
    // A taken name reports EEXIST and leaves both files as they were.
    EXPECT_EQ(code, EEXIST);
    EXPECT_EQ(ReadFile(Path("b.tbi")), "second");
    ExpectMarked(Path("a.jpg"), "first");

    // No folder for the destination: refused, source kept.
    EXPECT_FALSE(move(Path("b.tbi"), Path("none/b.jpg"), code));
    EXPECT_EQ(code, ENOENT);
    EXPECT_EQ(ReadFile(Path("b.tbi")), "second");
    // A missing destination folder and a missing source both report ENOENT.
    EXPECT_FALSE(move(Path("missing"), Path("c.jpg"), code));
    EXPECT_EQ(code, ENOENT);

    // A link moves as a link.
    ASSERT_TRUE(QFile::link(Path("b.tbi"), Path("l.tbi")));
    ASSERT_TRUE(move(Path("l.tbi"), Path("l.jpg"), code));
    // The moved name still points at b.tbi, so the link itself moved rather than a copy of its
    // target.
    EXPECT_EQ(QFileInfo(Path("l.jpg")).symLinkTarget(), Path("b.tbi"));
    // Nothing left behind but the files themselves.
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
              QStringList({"a.jpg", "b.tbi", "l.jpg"}));
}

INSTANTIATE_TEST_SUITE_P(Ways, NoReplaceMoveTest,
                         ::testing::Values(TMoveCase{"Rename", &MoveFileNoReplace},
                                           TMoveCase{"Copy", &MoveFileByCopy}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FileOpsTest, MoveFileNoReplaceOntoItsOwnSecondName) {
    // Two names of one file on a case-keeping file system: the new name is taken, so
    // nothing moves and both names stay.
    WriteFile(Path("a.JPG"), "one file");
    // A hard link gives the same file a second name that differs only in case.
    ASSERT_EQ(
        ::link(QFile::encodeName(Path("a.JPG")).constData(), QFile::encodeName(Path("a.jpg")).constData()),
        0);
    int code = 0;
    EXPECT_FALSE(MoveFileNoReplace(Path("a.JPG"), Path("a.jpg"), code));
    // Even though both names are one file, the move is refused with EEXIST.
    EXPECT_EQ(code, EEXIST);
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({"a.JPG", "a.jpg"}));
}

TEST_F(FileOpsTest, MoveFileNoReplaceAcrossFileSystems) {
    // /dev/shm is a memory file system on most machines, apart from the temporary folder.
    QTemporaryDir other(QStringLiteral("/dev/shm/qm-move-XXXXXX"));
    struct stat a {
    }, b{};
    // Skipped when /dev/shm cannot be used or is on the same device as the test folder, because
    // then nothing crosses file systems.
    if (!other.isValid() || ::stat(QFile::encodeName(FDir.path()).constData(), &a) != 0 ||
        ::stat(QFile::encodeName(other.path()).constData(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system at hand";
    // 3 << 20 is 3,145,728 bytes.
    WriteMarked(Path("a.tbi"), QByteArray(3 << 20, 'q')); // more than one copy buffer
    int code = 0;
    ASSERT_TRUE(MoveFileNoReplace(Path("a.tbi"), other.filePath("a.jpg"), code)) << code;
    EXPECT_FALSE(QFileInfo::exists(Path("a.tbi")));
    ExpectMarked(other.filePath("a.jpg"), QByteArray(3 << 20, 'q'));

    WriteFile(Path("b.tbi"), "second");
    EXPECT_FALSE(MoveFileNoReplace(Path("b.tbi"), other.filePath("a.jpg"), code));
    EXPECT_EQ(code, EEXIST);
    EXPECT_EQ(ReadFile(Path("b.tbi")), "second");
    // The existing target keeps its full 3 << 20 bytes.
    EXPECT_EQ(QFileInfo(other.filePath("a.jpg")).size(), 3 << 20);
}

// Bytes a process has handed to write() so far; -1 when the system does not tell.
qint64 BytesWritten(pid_t pid) {
    // Reads the io file as whitespace-separated tokens, where each key is followed by its number.
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    for (std::string key; io >> key;) {
        qint64 value = 0;
        io >> value;
        // The key keeps its colon; any other pair is read past and skipped.
        if (key == "wchar:") return value;
    }
    return -1;
}

// A move across file systems killed half-way through its copy: nothing stands under the
// new name (so the next run does not find the name taken), the source is whole, a named
// temporary is taken by the cleaner, and the next move goes through.
class MoveKilledTest : public FileOpsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MoveKilledTest, LeavesNothingUnderTheNewName) {
    // A 64 MiB tmpfs serves as the second file system; the test is skipped when it cannot be
    // mounted.
    const TTmpfsMount other(64 << 20);
    if (!other.Mounted()) GTEST_SKIP() << other.Why();
    // 8 MiB whose bytes run through 0 to 250 again and again. The period 251 divides no
    // power-of-two block size, so a shifted or repeated block changes the data.
    const qint64 size = 8 << 20;
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i % 251);
    const QString source = other.FilePath("big.tbi"), target = Path("big.jpg");
    WriteFile(source, bytes);

    // The move runs in a forked child so it can be killed mid-copy; the child leaves through _exit
    // with 0 on success and 1 on failure.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The parameter picks named temporaries, which a killed move leaves behind for
        // RemoveStaleTempFiles to find.
        UseNamedTempFilesOnly(GetParam());
        int code = 0;
        ::_exit(MoveFileNoReplace(source, target, code) ? 0 : 1);
    }
    // Stopped once an eighth of the bytes are written: the rest and the sync are still ahead.
    qint64 written = 0;
    int status = 0;
    // Polls every 50 microseconds until an eighth (1 MiB of 8) is written, the child ends, or the
    // byte count cannot be read.
    while ((written = BytesWritten(child)) >= 0 && written < size / 8 &&
           ::waitpid(child, &status, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    // The kill and the wait come first, so the child never outlives a skip.
    if (written < 0) GTEST_SKIP() << "the system does not tell how much a process wrote";
    ASSERT_TRUE(WIFSIGNALED(status)) << "the move ended before it could be stopped";

    // After the kill, nothing exists under the target name and the source is whole.
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(ReadFile(source), bytes);
    // The cleaner removes exactly one named temporary, or none in the unnamed case, leaving the
    // test folder empty.
    EXPECT_EQ(RemoveStaleTempFiles(FDir.path()), GetParam() ? 1 : 0);
    EXPECT_TRUE(
        QDir(FDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());

    int code = 0;
    // Repeating the same move succeeds, so nothing left behind blocks the name.
    ASSERT_TRUE(MoveFileNoReplace(source, target, code)) << code;
    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_EQ(ReadFile(target), bytes);
}

INSTANTIATE_TEST_SUITE_P(Temporaries, MoveKilledTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Named" : "Unnamed"); });

TEST_F(FileOpsTest, MoveFileByCopyKeepsSourceWhenItCannotGo) {
    // Root removes files from read-only folders: the check runs as an ordinary user.
    ExpectAsOrdinaryUser([] {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString locked = dir.path() + "/locked", out = dir.path() + "/out";
        WriteFile(locked + "/a.tbi", "stays");
        QDir().mkpath(out);
        // The folder loses its write bit, so the source cannot be unlinked once it has been
        // copied.
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        int code = 0;
        EXPECT_FALSE(MoveFileByCopy(locked + "/a.tbi", out + "/a.jpg", code));
        // The write bit comes back before the checks, so the temporary folder can be removed at
        // the end of the lambda.
        QFile::setPermissions(locked,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The source that cannot be removed is reported as EACCES.
        EXPECT_EQ(code, EACCES);
        EXPECT_EQ(ReadFile(locked + "/a.tbi"), "stays");
        EXPECT_FALSE(QFileInfo::exists(out + "/a.jpg")); // the copy is taken back
    });
}

TEST_F(FileOpsTest, CopyFileReplace) {
    WriteMarked(Path("src.tbi"), "new bytes");
    WriteFile(Path("bak/src.tbi"), "an older copy");
    int code = -1;
    // The older copy in bak takes the source's bytes, mode and time, and the source keeps them
    // too.
    ASSERT_TRUE(CopyFileReplace(Path("src.tbi"), Path("bak/src.tbi"), code));
    EXPECT_EQ(code, 0);
    ExpectMarked(Path("bak/src.tbi"), "new bytes");
    ExpectMarked(Path("src.tbi"), "new bytes");
    // No temporary file is left behind in bak.
    EXPECT_EQ(QDir(Path("bak")).entryList(QDir::Files | QDir::Hidden), QStringList{"src.tbi"});

    EXPECT_TRUE(CopyFileReplace(Path("src.tbi"), Path("./src.tbi"), code)); // itself
    EXPECT_EQ(ReadFile(Path("src.tbi")), "new bytes");
    EXPECT_FALSE(CopyFileReplace(Path("src.tbi"), Path("none/src.tbi"), code));
    EXPECT_EQ(code, ENOENT);
    // A folder as the target reports EISDIR.
    EXPECT_FALSE(CopyFileReplace(Path("src.tbi"), Path("bak"), code));
    EXPECT_EQ(code, EISDIR);
    EXPECT_FALSE(CopyFileReplace(Path("missing"), Path("bak/x"), code));
    EXPECT_EQ(code, ENOENT);
}

TEST_F(FileOpsTest, MakeFolderPath) {
    int code = -1;
    // Doubled and trailing slashes are accepted, and every missing level is made.
    EXPECT_TRUE(MakeFolderPath(Path("a/b//c/"), code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(QFileInfo(Path("a/b/c")).isDir());
    // A path whose folders already exist still succeeds.
    EXPECT_TRUE(MakeFolderPath(Path("a/b"), code));
    WriteFile(Path("a/file"), "x");
    // A file in the path reports ENOTDIR, whether it stands in the middle or at the end.
    EXPECT_FALSE(MakeFolderPath(Path("a/file/d"), code));
    EXPECT_EQ(code, ENOTDIR);
    EXPECT_FALSE(MakeFolderPath(Path("a/file"), code));
    EXPECT_EQ(code, ENOTDIR);
}

} // namespace
