#include "support/SaveFile.h"
#include "OrdinaryUser.h"
#include "support/FileOps.h"
#include "support/TmpfsMount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tuple>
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

// Temporaries get a name at once while it lives, as on file systems without unnamed files.
class TNamedTempFiles {
  public:
    explicit TNamedTempFiles(bool on = true) { UseNamedTempFilesOnly(on); }
    ~TNamedTempFiles() { UseNamedTempFilesOnly(false); }
    TNamedTempFiles(const TNamedTempFiles&) = delete;
    TNamedTempFiles& operator=(const TNamedTempFiles&) = delete;
};

std::string TempKindName(bool named) {
    return named ? "Named" : "Unnamed";
}

// The writer's behaviour with both kinds of temporary file: unnamed where the file system
// can, named elsewhere (FAT, some network file systems).
class SaveFileKindTest : public SaveFileTest, public ::testing::WithParamInterface<bool> {
  protected:
    TNamedTempFiles FKind{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Temporaries, SaveFileKindTest, ::testing::Bool(),
                         [](const auto& info) { return TempKindName(info.param); });

TEST_P(SaveFileKindTest, BytesReplaceTheOldFileWhole) {
    QString err = "stale";
    ASSERT_TRUE(WriteFileAtomic(Path("a.ini"), "first", err)) << err.toStdString();
    EXPECT_TRUE(err.isEmpty());
    ASSERT_TRUE(WriteFileAtomic(Path("a.ini"), "second, longer", err));
    EXPECT_EQ(ReadFile(Path("a.ini")), "second, longer");
    ASSERT_TRUE(WriteFileAtomic(Path("a.ini"), "", err));
    EXPECT_EQ(QFileInfo(Path("a.ini")).size(), 0);
    EXPECT_EQ(Names(), QStringList{"a.ini"});
}

TEST_P(SaveFileKindTest, StreamedContentArrivesInPieces) {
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
TEST_P(SaveFileKindTest, AWriterThatGivesUpLeavesTheOldFile) {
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
    const auto check = [&c](const QString& folder) {
        c.Prepare(folder);
        const QStringList before =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QString err;
        EXPECT_FALSE(WriteFileAtomic(folder + '/' + c.Target, "new", err));
        EXPECT_FALSE(err.isEmpty());
        const auto write = [](QIODevice& out, QString&) { return out.write("new") == 3; };
        EXPECT_FALSE(WriteFileAtomic(folder + '/' + c.Target, write, err));
        EXPECT_FALSE(err.isEmpty());
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    };
    if (!c.NeedsNonRoot) {
        check(FDir.path());
        return;
    }
    // Root writes into read-only folders: the check runs as an ordinary user.
    ExpectAsOrdinaryUser([&] {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        check(dir.path());
    });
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

TEST_P(SaveFileKindTest, NoReplaceWritesOnlyUnderAFreeName) {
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

// Encoders write through the device as into a file: TIFF goes back to fill in its header.
TEST_P(SaveFileKindTest, EncodersWriteThroughTheDevice) {
    QImage image(9, 7, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 20, y * 30, 99));
    for (const char* format : {"png", "tiff"}) {
        if (!QImageWriter::supportedImageFormats().contains(format)) continue;
        const QString name = Path(QStringLiteral("out.") + QLatin1String(format));
        const auto encode = [&](QIODevice& out, QString& why) {
            QImageWriter writer(&out, format);
            if (writer.write(image)) return true;
            why = writer.errorString();
            return false;
        };
        QString err;
        ASSERT_TRUE(WriteFileAtomic(name, encode, err)) << format << ": " << err.toStdString();
        EXPECT_EQ(QImage(name).convertToFormat(QImage::Format_RGB32), image) << format;
    }
}

// The temporary name does not grow with the target's: a name of the longest length the
// file system allows is written in place, new or replaced.
TEST_P(SaveFileKindTest, LongestNameIsWrittenInPlace) {
    const QString name = QString(251, u'a') + ".jpg";
    ASSERT_EQ(QFile::encodeName(name).size(), 255);
    bool taken = false;
    QString err;
    ASSERT_TRUE(WriteFileNoReplace(Path(name), "first", taken, err)) << err.toStdString();
    ASSERT_TRUE(WriteFileAtomic(Path(name), "second", err)) << err.toStdString();
    EXPECT_EQ(ReadFile(Path(name)), "second");
    EXPECT_EQ(Names(), QStringList{name});
}

// What stood under the name keeps its kind: a replaced file its mode (a private settings
// file stays private), a symbolic link stays a link to the file that is rewritten. A new
// file is 0644 less the umask.
TEST_P(SaveFileKindTest, ReplacingKeepsModeAndLinks) {
    QString err;
    WriteFile(Path("private.ini"), "old");
    ASSERT_EQ(::chmod(QFile::encodeName(Path("private.ini")).constData(), 0600), 0);
    ASSERT_TRUE(WriteFileAtomic(Path("private.ini"), "new", err)) << err.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(Path("private.ini")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    const mode_t mask = ::umask(0);
    ::umask(mask);
    ASSERT_TRUE(WriteFileAtomic(Path("fresh.ini"), "new", err)) << err.toStdString();
    ASSERT_EQ(::stat(QFile::encodeName(Path("fresh.ini")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u & ~mask);

    ASSERT_TRUE(QFile::link(Path("private.ini"), Path("link.ini")));
    ASSERT_TRUE(WriteFileAtomic(Path("link.ini"), "through the link", err)) << err.toStdString();
    EXPECT_TRUE(QFileInfo(Path("link.ini")).isSymLink());
    EXPECT_EQ(ReadFile(Path("private.ini")), "through the link");
    EXPECT_EQ(Names(), QStringList({"fresh.ini", "link.ini", "private.ini"}));
}

// ---- Writes that fail half-way: the old file stays byte for byte, nothing is left ----

// A photo's worth of bytes that are not all alike.
QByteArray Pattern(int size, char seed) {
    QByteArray out(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        out[i] = static_cast<char>(seed + i % 251);
    return out;
}

struct TWriterCase {
    const char* Name;
    // Writes `bytes` over `photo`; a copy takes them from `source`, which holds them.
    bool (*Write)(const QString& photo, const QByteArray& bytes, const QString& source, QString& err);
};

void PrintTo(const TWriterCase& c, std::ostream* os) {
    *os << c.Name;
}

const TWriterCase kWriters[] = {
    {"Bytes", [](const QString& photo, const QByteArray& bytes, const QString&,
                 QString& err) { return WriteFileAtomic(photo, bytes, err); }},
    {"Pieces",
     [](const QString& photo, const QByteArray& bytes, const QString&, QString& err) {
         const auto write = [&bytes](QIODevice& out, QString&) {
             for (qsizetype at = 0; at < bytes.size(); at += 1000) {
                 const QByteArray piece = bytes.mid(at, 1000);
                 if (out.write(piece) != piece.size()) return false;
             }
             return true;
         };
         return WriteFileAtomic(photo, write, err);
     }},
    {"Copy", [](const QString& photo, const QByteArray&, const QString& source,
                QString& err) { return CopyFileForce(source, photo, err); }},
};

class SaveFileFailureTest : public SaveFileTest,
                            public ::testing::WithParamInterface<std::tuple<TWriterCase, bool>> {
  protected:
    // Writes 12 KB over an 8 KB photo in `folder` (less than any buffer, so a writer that
    // only finds out when it closes would be caught) and checks the outcome. `around` is
    // called with true right before the write and with false right after it.
    void ExpectFailureKeepsPhoto(const QString& folder, const QString& reason,
                                 const std::function<void(bool)>& around) {
        const QString photo = folder + "/photo.jpg";
        const QByteArray old = Pattern(8000, 'o');
        const QByteArray bytes = Pattern(12000, 'n');
        QDir().mkpath(folder);
        WriteFile(photo, old);
        WriteFile(Path("source.jpg"), bytes);
        QString err;
        bool written = false;
        QStringList before;
        {
            const TNamedTempFiles kind(std::get<1>(GetParam()));
            around(true);
            before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            written = std::get<0>(GetParam()).Write(photo, bytes, Path("source.jpg"), err);
            around(false);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(err.toStdString(), reason.toStdString());
        EXPECT_EQ(ReadFile(photo), old);
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    }
};

INSTANTIATE_TEST_SUITE_P(Writers, SaveFileFailureTest,
                         ::testing::Combine(::testing::ValuesIn(kWriters), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).Name) +
                                    TempKindName(std::get<1>(info.param));
                         });

TEST_P(SaveFileFailureTest, FullDisk) {
    const TTmpfsMount disk(256 << 10);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
    ExpectFailureKeepsPhoto(disk.Path(), QStringLiteral("磁盘空间不足（错误 28）"), [&disk](bool on) {
        if (on) disk.FillUp("filler");
    });
}

// A size limit makes a write fail on any machine, as a full disk does: the failure path
// without mounting anything.
TEST_P(SaveFileFailureTest, FileSizeLimit) {
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ExpectFailureKeepsPhoto(FDir.path() + "/out", QStringLiteral("文件太大（错误 27）"), [&old](bool on) {
        struct rlimit low = old;
        low.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, on ? &low : &old);
    });
    std::signal(SIGXFSZ, oldHandler);
}

// ---- Leftovers of writers that died ----

TEST_F(SaveFileTest, CleanerRemovesOnlyDeadWritersTemporaries) {
    const QStringList stale = {".qm-abcd1234.tmp", ".qm-copy-Ab12Cd"};
    const QStringList others = {".qm-abcd1234.tmp.jpg", ".qm-ABCD1234.tmp", "qm-abcd1234.tmp",
                                ".qm-abc.tmp",          ".qm-copy-Ab12C",   "photo.jpg"};
    for (const QString& name : stale + others)
        WriteFile(Path(name), "x");
    WriteFile(Path(".qm-held0000.tmp"), "a live writer's");
    const int held = ::open(QFile::encodeName(Path(".qm-held0000.tmp")).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    ASSERT_TRUE(QFile::link(Path("photo.jpg"), Path(".qm-link0000.tmp")));
    ASSERT_TRUE(QDir(FDir.path()).mkdir(".qm-dir00000.tmp"));

    EXPECT_EQ(RemoveStaleTempFiles(FDir.path()), 2);
    QStringList left = others + QStringList{".qm-held0000.tmp", ".qm-link0000.tmp", ".qm-dir00000.tmp"};
    left.sort();
    EXPECT_EQ(
        QDir(FDir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
        left);
    EXPECT_EQ(ReadFile(Path("photo.jpg")), "x");

    ::close(held); // its writer is gone
    EXPECT_EQ(RemoveStaleTempFiles(FDir.path()), 1);
    EXPECT_FALSE(QFileInfo::exists(Path(".qm-held0000.tmp")));
}

TEST_F(SaveFileTest, CleanerLeavesALiveWriterAlone) {
    const TNamedTempFiles named;
    int removed = -1;
    QStringList during;
    const auto write = [&](QIODevice& out, QString&) {
        if (out.write("first half, ") != 12) return false;
        during = Names();
        removed = RemoveStaleTempFiles(FDir.path());
        return out.write("second half") == 11;
    };
    QString err;
    ASSERT_TRUE(WriteFileAtomic(Path("out.txt"), write, err)) << err.toStdString();
    EXPECT_EQ(removed, 0);
    ASSERT_EQ(during.size(), 1);
    EXPECT_TRUE(during[0].startsWith(".qm-")) << during[0].toStdString();
    EXPECT_EQ(ReadFile(Path("out.txt")), "first half, second half");
    EXPECT_EQ(Names(), QStringList{"out.txt"});
}

} // namespace
