#include "support/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>
#include <unistd.h>

namespace {

QByteArray ReadFile(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void WriteFile(const QString& name, const QByteArray& data) {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

class SaveFileTest : public ::testing::Test {
  protected:
    QString Path(const QString& name) const { return FDir.filePath(name); }
    // Every name in the folder, hidden ones included: a temporary left behind shows here.
    QStringList Names() const {
        return QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    QTemporaryDir FDir;
};

TEST_F(SaveFileTest, BytesReplaceTheOldFileWhole) {
    QString err = "stale";
    ASSERT_TRUE(WriteFileAtomic(Path("a.ini"), "first", err)) << err.toStdString();
    EXPECT_TRUE(err.isEmpty());
    ASSERT_TRUE(WriteFileAtomic(Path("a.ini"), "second, longer", err));
    EXPECT_EQ(ReadFile(Path("a.ini")), "second, longer");
    ASSERT_TRUE(WriteFileAtomic(Path("a.ini"), "", err));
    EXPECT_EQ(QFileInfo(Path("a.ini")).size(), 0);
    EXPECT_EQ(Names(), QStringList{"a.ini"});
}

TEST_F(SaveFileTest, StreamedContentArrivesInPieces) {
    WriteFile(Path("copy.bin"), "old");
    const auto write = [](QIODevice& out, QString&) {
        for (int i = 0; i < 3; ++i)
            if (out.write(QByteArray(1000, char('a' + i))) != 1000) return false;
        return true;
    };
    QString err;
    ASSERT_TRUE(WriteFileAtomic(Path("copy.bin"), write, err)) << err.toStdString();
    EXPECT_EQ(ReadFile(Path("copy.bin")),
              QByteArray(1000, 'a') + QByteArray(1000, 'b') + QByteArray(1000, 'c'));
    EXPECT_EQ(Names(), QStringList{"copy.bin"});
}

// A writer that gives up half-way (an encoder refusing a picture, a source that cannot be
// read): the old file stays as it was, no temporary is left, and the writer's own reason
// reaches the caller; without one, the file's reason, never the note of the cancelling.
TEST_F(SaveFileTest, AWriterThatGivesUpLeavesTheOldFile) {
    WriteFile(Path("out.png"), "good picture");
    QString err;
    const auto refuse = [](QIODevice& out, QString& why) {
        out.write("half a pic");
        why = QStringLiteral("编码失败");
        return false;
    };
    EXPECT_FALSE(WriteFileAtomic(Path("out.png"), refuse, err));
    EXPECT_EQ(err, QStringLiteral("编码失败"));
    EXPECT_EQ(ReadFile(Path("out.png")), "good picture");
    EXPECT_EQ(Names(), QStringList{"out.png"});

    const auto silent = [](QIODevice& out, QString&) {
        out.write("half");
        return false;
    };
    EXPECT_FALSE(WriteFileAtomic(Path("out.png"), silent, err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_FALSE(err.contains(QStringLiteral("cancel"), Qt::CaseInsensitive)) << err.toStdString();
    EXPECT_EQ(ReadFile(Path("out.png")), "good picture");
    EXPECT_EQ(Names(), QStringList{"out.png"});
}

// Where the file cannot be written at all, the system's reason comes back and whatever
// stood under the name stays.
struct TBlockedCase {
    const char* Name;
    const char* Target;
    void (*Prepare)(const QString& dir);
    bool NeedsNonRoot;
};

void PrintTo(const TBlockedCase& c, std::ostream* os) {
    *os << c.Name;
}

class SaveFileBlockedTest : public SaveFileTest, public ::testing::WithParamInterface<TBlockedCase> {};

TEST_P(SaveFileBlockedTest, FailsWithAReasonAndTouchesNothing) {
    const TBlockedCase& c = GetParam();
    if (c.NeedsNonRoot && ::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    c.Prepare(FDir.path());
    const QStringList before =
        QDir(FDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QString err;
    EXPECT_FALSE(WriteFileAtomic(Path(c.Target), "new", err));
    EXPECT_FALSE(err.isEmpty());
    const auto write = [](QIODevice& out, QString&) { return out.write("new") == 3; };
    EXPECT_FALSE(WriteFileAtomic(Path(c.Target), write, err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    QFile::setPermissions(FDir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SaveFileBlockedTest,
    ::testing::Values(TBlockedCase{"MissingFolder", "no/such/folder/a.ini", [](const QString&) {}, false},
                      TBlockedCase{"FolderUnderTheName", "taken",
                                   [](const QString& dir) { QDir(dir).mkdir("taken"); }, false},
                      TBlockedCase{"ReadOnlyFolder", "a.ini",
                                   [](const QString& dir) {
                                       QFile f(dir + "/a.ini");
                                       if (f.open(QIODevice::WriteOnly)) f.write("old");
                                       f.close();
                                       QFile::setPermissions(dir,
                                                             QFileDevice::ReadOwner | QFileDevice::ExeOwner);
                                   },
                                   true}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SaveFileTest, NoReplaceWritesOnlyUnderAFreeName) {
    bool taken = true;
    QString err = "stale";
    ASSERT_TRUE(WriteFileNoReplace(Path("out.jpg"), "picture", taken, err)) << err.toStdString();
    EXPECT_FALSE(taken);
    EXPECT_TRUE(err.isEmpty());
    EXPECT_EQ(ReadFile(Path("out.jpg")), "picture");
    // An output is a plain document: readable by all, writable by its owner.
    const auto kinds = QFileDevice::Permissions(0x7077); // owner, group, other; not "user"
    EXPECT_EQ(
        (QFileInfo(Path("out.jpg")).permissions() & kinds).toInt(),
        (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther)
            .toInt());

    EXPECT_FALSE(WriteFileNoReplace(Path("out.jpg"), "another", taken, err));
    EXPECT_TRUE(taken);
    EXPECT_EQ(ReadFile(Path("out.jpg")), "picture");
    EXPECT_EQ(Names(), QStringList{"out.jpg"});

    EXPECT_FALSE(WriteFileNoReplace(Path("no/folder/out.jpg"), "x", taken, err));
    EXPECT_FALSE(taken);
    EXPECT_FALSE(err.isEmpty());
}

} // namespace
