// Walking one folder on disk: sub-folders, the display budget, exclusions, symbolic
// links, folders that cannot be walked, and the order of the names.
#include "filelist/FolderWalk.h"
#include "OrdinaryUser.h"
#include "PipeUnblocker.h"
#include "TreeFixture.h"
#include "filelist/Imgfile.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSet>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QSet<QString> NamesOf(const TImgFileList& list) {
    QSet<QString> names;
    for (const TImgFileInfo& f : list.Files())
        names.insert(f.IFileName);
    return names;
}

class FolderWalkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FList.AddExt("*.jpg;*.jpeg");
        FList.AddExt("*.png");
    }
    TTree FTree;
    TImgFileList FList;
    QString FErr;
};

TEST_F(FolderWalkTest, SubFoldersAtEveryDepthTakeTheTopFolderAsBase) {
    const QString a = FTree.File("a.JPG");
    const QString b = FTree.File("sub/b.png");
    const QString c = FTree.File("sub/deep/c.jpeg");
    const QString hidden = FTree.File(".hidden/.d.jpg");
    FTree.File("sub/notes.txt");
    FTree.File("sub/noext");
    FTree.File("sub/e.gif");                                     // not among the patterns
    ASSERT_TRUE(FTree.Link(FTree.Path("gone.jpg"), "dead.jpg")); // broken link: not a file

    ASSERT_TRUE(FList.GetFileListFromDir(FTree.Root(), true, true, 0, FErr)) << FErr.toStdString();
    EXPECT_TRUE(FErr.isEmpty());
    EXPECT_EQ(NamesOf(FList), (QSet<QString>{a, b, c, hidden}));
    for (const TImgFileInfo& f : FList.Files())
        EXPECT_EQ(f.IParentPath, FTree.Root());

    ASSERT_TRUE(FList.GetFileListFromDir(FTree.Root(), false, true, 0, FErr));
    EXPECT_EQ(NamesOf(FList), QSet<QString>{a});
}

TEST_F(FolderWalkTest, FilesOfASubFolderStandTogetherInItsPlace) {
    FTree.Files("", "top", ".jpg", 4);
    FTree.Files("s1", "one", ".jpg", 3);
    FTree.Files("s1/inner", "two", ".png", 2);
    ASSERT_TRUE(FList.GetFileListFromDir(FTree.Root(), true, true, 0, FErr));
    ASSERT_EQ(FList.GetFileCount(), 9);
    // The walk never interleaves: once it leaves s1 (with s1/inner inside it), s1 is done.
    QStringList runs;
    for (const TImgFileInfo& f : FList.Files()) {
        const QString rel = f.IFileName.mid(FTree.Root().size() + 1);
        const QString group = rel.startsWith("s1/") ? "s1" : "top";
        if (runs.isEmpty() || runs.back() != group) runs << group;
    }
    EXPECT_EQ(runs.count("s1"), 1) << runs.join(',').toStdString();
}

TEST_F(FolderWalkTest, DisplayBudgetTakesTheFirstEntriesOnly) {
    FTree.Files("", "p", ".jpg", 6);
    FTree.Files("sub", "q", ".jpg", 6);
    ASSERT_TRUE(FList.GetFileListFromDir(FTree.Root(), true, true, 3, FErr));
    const std::vector<TImgFileInfo> all = FList.Files();
    ASSERT_EQ(all.size(), 12u); // with all the number is ignored

    for (int budget : {0, 1, 5, 7, 12, 50}) {
        ASSERT_TRUE(FList.GetFileListFromDir(FTree.Root(), true, false, budget, FErr));
        const std::vector<TImgFileInfo> expected(all.begin(),
                                                 all.begin() + std::min<size_t>(budget, all.size()));
        EXPECT_EQ(FList.Files(), expected) << "budget " << budget;
    }
}

TEST_F(FolderWalkTest, ExclusionsIgnoreCaseAndNeverTheTopFolder) {
    const QString keep = FTree.File("keep/a.jpg");
    FTree.File("Bak/b.jpg");
    FTree.File("Bak/deeper/c.jpg");
    const QString top = FTree.File("t.jpg");
    FList.AddExclude(FTree.Root() + "/bAK/");
    FList.AddExclude(FTree.Root()); // the top folder itself is walked anyway
    ASSERT_TRUE(FList.GetFileListFromDir(FTree.Root(), true, true, 0, FErr)) << FErr.toStdString();
    EXPECT_EQ(NamesOf(FList), (QSet<QString>{keep, top}));
}

// A link may lead anywhere: out of the chosen folder, back into it, round in a loop. None
// is entered, each is named; a link to a file is an image like any other, and a folder the
// user listed is walked as given even when it is a link.
TEST_F(FolderWalkTest, LinksToFoldersAreNamedNotEntered) {
    const QString x = FTree.File("a/x.jpg");
    const QString y = FTree.File("a/b/y.jpg");
    ASSERT_TRUE(FTree.Link(FTree.Root(), "a/b/up"));       // back to the top
    ASSERT_TRUE(FTree.Link(FTree.Path("a"), "a/b/again")); // back into a walked folder
    TTree other;
    other.File("o/z.png");
    ASSERT_TRUE(FTree.Link(other.Path("o"), "a/out")); // out of the chosen folder
    ASSERT_TRUE(FTree.Link(other.Path("o/z.png"), "a/file.jpg"));

    ASSERT_TRUE(FList.GetFileListFromDir(FTree.Root(), true, true, 0, FErr)) << FErr.toStdString();
    EXPECT_EQ(NamesOf(FList), (QSet<QString>{x, y, FTree.Path("a/file.jpg")}));
    EXPECT_EQ(FList.LinkedFolders(),
              (QStringList{FTree.Path("a/b/again"), FTree.Path("a/b/up"), FTree.Path("a/out")}));
    EXPECT_TRUE(FList.SkippedFolders().isEmpty()) << "a link is no unreadable folder";

    // Counting meets them too; without sub-folders no folder is entered, so none is named.
    std::vector<TImgFileInfo> target;
    int count = 0, remaining = 0;
    TWalkRules rules;
    rules.CountOnly = true;
    rules.Patterns = FList.ExtList();
    TWalkMisses misses;
    ASSERT_TRUE(WalkFolder(FTree.Root(), QString(), target, 0, FErr, count, remaining, rules, &misses));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(misses.Links.size(), 3);
    ASSERT_TRUE(FList.GetFileListFromDir(FTree.Path("a"), false, true, 0, FErr));
    EXPECT_TRUE(FList.LinkedFolders().isEmpty());

    // The listed folder itself is a link: used as given, its files under the link's name.
    ASSERT_TRUE(FList.GetFileListFromDir(FTree.Path("a/out"), true, true, 0, FErr)) << FErr.toStdString();
    ASSERT_EQ(FList.GetFileCount(), 1);
    EXPECT_EQ(FList.Files()[0], (TImgFileInfo{FTree.Path("a/out/z.png"), FTree.Path("a/out")}));
}

// Pipes, sockets and devices (and links to them) named like images are named, never opened:
// opening a pipe for reading would wait for a writer for ever.
TEST_F(FolderWalkTest, PipesAndDevicesNamedLikeImagesAreNamedNeverOpened) {
    const QString a = FTree.File("a.jpg");
    const QString pipe = FTree.Path("x.jpg");
    ASSERT_TRUE(MakePipe(pipe));
    ASSERT_TRUE(MakePipe(FTree.Folder("sub") + "/p.png"));
    ASSERT_TRUE(MakePipe(FTree.Path("notes.txt"))); // matches no pattern: not named
    ASSERT_TRUE(FTree.Link("/dev/null", "dev.jpg"));
    ASSERT_TRUE(FTree.Link(pipe, "link.jpg"));
    const TPipeUnblocker unblock(pipe);

    ASSERT_TRUE(FList.GetFileListFromDir(FTree.Root(), true, true, 0, FErr)) << FErr.toStdString();
    EXPECT_EQ(NamesOf(FList), QSet<QString>{a});
    EXPECT_EQ(FList.NotFiles(),
              (QStringList{FTree.Path("dev.jpg"), FTree.Path("link.jpg"), FTree.Path("sub/p.png"), pipe}));
    EXPECT_FALSE(unblock.Rescued());
}

TEST_F(FolderWalkTest, CountingWalkCountsEveryDepthAndGathersNothing) {
    FTree.Files("", "p", ".jpg", 2);
    FTree.Files("s/t", "q", ".png", 3);
    std::vector<TImgFileInfo> target;
    int count = 0, remaining = 0;
    TWalkRules rules;
    rules.CountOnly = true;
    rules.Patterns = FList.ExtList();
    ASSERT_TRUE(WalkFolder(FTree.Root(), QString(), target, 0, FErr, count, remaining, rules));
    EXPECT_EQ(count, 5);
    EXPECT_TRUE(target.empty());
}

TEST_F(FolderWalkTest, FoldersThatCannotBeWalkedFailWithTheirName) {
    const QString missing = FTree.Path("vanished");
    EXPECT_FALSE(FList.GetFileListFromDir(missing, true, true, 0, FErr));
    EXPECT_TRUE(FErr.contains(missing)) << FErr.toStdString();

    const QString file = FTree.File("plain.jpg");
    EXPECT_FALSE(FList.GetFileListFromDir(file, true, true, 0, FErr));
    EXPECT_TRUE(FErr.contains(file)) << FErr.toStdString();

    EXPECT_FALSE(FList.GetFileListFromDir(QString(), true, true, 0, FErr));
    EXPECT_FALSE(FErr.isEmpty());
}

TEST_F(FolderWalkTest, UnreadableSubFolderIsPassedOverAndNamed) {
    const QString a = FTree.File("a.jpg");
    const QString locked = FTree.Folder("locked");
    FTree.File("locked/b.jpg");
    const QString z = FTree.File("z/c.jpg"); // met after the locked folder
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions()));
    // The super-user reads every folder, so then the walk runs as an ordinary user.
    const auto rwx = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const auto other = QFileDevice::ReadOther | QFileDevice::ExeOther;
    QFile::setPermissions(FTree.Root(), rwx | other);
    QFile::setPermissions(FTree.Path("z"), rwx | other);
    const int result = RunAsOrdinaryUser([&] {
        const bool ok = FList.GetFileListFromDir(FTree.Root(), true, true, 0, FErr);
        return ok && FErr.isEmpty() && NamesOf(FList) == QSet<QString>{a, z} &&
                       FList.SkippedFolders() == QStringList{locked}
                   ? 0
                   : 1;
    });
    QFile::setPermissions(locked, rwx);
    EXPECT_EQ(result, 0);
}

// Names that are not valid UTF-8 (an old camera's card, a disk from another system) cannot
// be opened by the decoded name: they are named, never dropped in silence.
TEST_F(FolderWalkTest, NamesThatAreNotUtf8AreNamedNotDropped) {
    const QString a = FTree.File("a.jpg");
    const QByteArray root = QFile::encodeName(FTree.Root());
    const QByteArray badFile = root + "/caf\xE9.jpg", badText = root + "/caf\xE9.txt",
                     badDir = root + "/d\xFF";
    for (const QByteArray& f : {badFile, badText}) {
        const int fd = ::open(f.constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    ASSERT_EQ(::mkdir(badDir.constData(), 0755), 0);
    ASSERT_TRUE(FList.GetFileListFromDir(FTree.Root(), true, true, 0, FErr)) << FErr.toStdString();
    EXPECT_EQ(NamesOf(FList), QSet<QString>{a});
    ASSERT_EQ(FList.BadNames().size(), 1) << "the .txt matches no pattern";
    EXPECT_TRUE(FList.BadNames()[0].endsWith(".jpg"));
    EXPECT_EQ(FList.SkippedFolders(), QStringList{FTree.Root() + '/' + QFile::decodeName("d\xFF")});
}

// A folder that goes away between being listed and being entered, as happens to any
// walk over a disk in use. The walk then meets a real missing folder, also as the
// super-user.
TEST_F(FolderWalkTest, SubFolderGoneDuringTheWalkIsPassedOverOnce) {
    const QString a = FTree.File("a/x.jpg");
    FTree.File("b/y.jpg");
    FTree.File("b/deeper/w.jpg");
    const QString c = FTree.File("c/z.jpg");
    const QString top = FTree.File("d.jpg");
    FList.SetFolderLister([&](const QString& folder, std::vector<TFolderEntry>& entries, QString& err) {
        const bool ok = ListFolderOnDisk(folder, entries, err);
        if (folder == FTree.Root()) QDir(FTree.Path("b")).removeRecursively();
        return ok;
    });
    ASSERT_TRUE(FList.GetFileListFromDir(FTree.Root(), true, true, 0, FErr)) << FErr.toStdString();
    EXPECT_TRUE(FErr.isEmpty());
    EXPECT_EQ(NamesOf(FList), (QSet<QString>{a, c, top}));
    EXPECT_EQ(FList.SkippedFolders(), QStringList{FTree.Path("b")});

    // The walk starts afresh: nothing is passed over now, and nothing is remembered.
    FList.SetFolderLister({});
    ASSERT_TRUE(FList.GetFileListFromDir(FTree.Root(), true, true, 0, FErr));
    EXPECT_TRUE(FList.SkippedFolders().isEmpty());

    // The folder a walk starts from stays an error, whoever lists it.
    FList.SetFolderLister([](const QString&, std::vector<TFolderEntry>&, QString& err) {
        err = QStringLiteral("拒绝访问");
        return false;
    });
    EXPECT_FALSE(FList.GetFileListFromDir(FTree.Root(), true, true, 0, FErr));
    EXPECT_EQ(FErr, QStringLiteral("拒绝访问"));
}

// Names as a file manager shows them, files and sub-folders alike; a sub-folder's files
// stand in its place.
TEST_F(FolderWalkTest, EntriesComeInNameOrderWithDigitsByValue) {
    for (const char* rel : {"img10.jpg", "img2.jpg", "img1.jpg", "Img3.png", "b.jpg", "img5/y10.jpg",
                            "img5/y9.jpg", "img5/x.jpg", "A/k.jpg"})
        FTree.File(QString::fromLatin1(rel));
    ASSERT_TRUE(FList.GetFileListFromDir(FTree.Root(), true, true, 0, FErr)) << FErr.toStdString();
    QStringList got;
    for (const TImgFileInfo& f : FList.Files())
        got << f.IFileName.mid(FTree.Root().size() + 1);
    EXPECT_EQ(got, (QStringList{"A/k.jpg", "b.jpg", "img1.jpg", "img2.jpg", "Img3.png", "img5/x.jpg",
                                "img5/y9.jpg", "img5/y10.jpg", "img10.jpg"}));

    // The display budget takes the first names, not whatever the disk lists first.
    ASSERT_TRUE(FList.GetFileListFromDir(FTree.Root(), true, false, 4, FErr));
    EXPECT_EQ(FList.GetFileCount(), 4);
    EXPECT_EQ(FList.Files().back().IFileName, FTree.Path("img2.jpg"));
}

struct OrderCase {
    const char* Name;
    QLocale::Language Language; // the user's language; C stands for none named
    QStringList Given;
    QStringList Expected;
};

void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.Name;
}

class NameOrderTest : public ::testing::TestWithParam<OrderCase> {
  protected:
    void SetUp() override { FSaved = QLocale(); }
    void TearDown() override { QLocale::setDefault(FSaved); }
    QLocale FSaved;
};

TEST_P(NameOrderTest, SortsAsAFileManagerShows) {
    const OrderCase& c = GetParam();
    QLocale::setDefault(c.Language == QLocale::C ? QLocale::c() : QLocale(c.Language));
    const TNameOrder order;
    QStringList names = c.Given;
    order.Sort(names);
    EXPECT_EQ(names, c.Expected);
    // The order never depends on the order given.
    QStringList reversed(c.Given.rbegin(), c.Given.rend());
    order.Sort(reversed);
    EXPECT_EQ(reversed, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NameOrderTest,
    ::testing::Values(
        OrderCase{"DigitsByValue",
                  QLocale::C,
                  {"img10.jpg", "img2.jpg", "img1.jpg", "img100.jpg"},
                  {"img1.jpg", "img2.jpg", "img10.jpg", "img100.jpg"}},
        OrderCase{"LeadingZerosByValue",
                  QLocale::C,
                  {"p010.jpg", "p9.jpg", "p0011.jpg"},
                  {"p9.jpg", "p010.jpg", "p0011.jpg"}},
        OrderCase{
            "EqualValuesStillOneOrder", QLocale::C, {"img1.jpg", "img01.jpg"}, {"img01.jpg", "img1.jpg"}},
        OrderCase{"CaseComesSecond", QLocale::C, {"b.jpg", "C.jpg", "A.jpg"}, {"A.jpg", "b.jpg", "C.jpg"}},
        OrderCase{"ChineseByPinyin",
                  QLocale::Chinese,
                  {"上海.jpg", "北京.jpg", "安徽.jpg"},
                  {"安徽.jpg", "北京.jpg", "上海.jpg"}},
        OrderCase{"ChineseWhenNoLanguageIsNamed",
                  QLocale::C,
                  {"上海.jpg", "北京.jpg", "安徽.jpg"},
                  {"安徽.jpg", "北京.jpg", "上海.jpg"}},
        OrderCase{"EnglishDigitsByValue",
                  QLocale::English,
                  {"Scan 12.png", "scan 3.png", "Scan 2.png"},
                  {"Scan 2.png", "scan 3.png", "Scan 12.png"}}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
