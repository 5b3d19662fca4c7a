// Walking one folder on disk: sub-folders, the display budget, exclusions, symbolic
// links and folders that cannot be walked.
#include "filelist/FolderWalk.h"
#include "TreeFixture.h"
#include "filelist/Imgfile.h"

#include <QFile>
#include <QSet>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs `body` in a child process without the super-user's rights when the tests run as
// root, else right here. The result is `body`'s, -1 when the child could not run it.
int RunAsOrdinaryUser(const std::function<int()>& body) {
    if (geteuid() != 0) return body();
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        const uid_t nobody = 65534;
        if (setgid(nobody) != 0 || setuid(nobody) != 0) _exit(2);
        _exit(body());
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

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

TEST_F(FolderWalkTest, SymbolicLinkLoopsAreWalkedOnce) {
    const QString a = FTree.File("a/x.jpg");
    const QString b = FTree.File("a/b/y.jpg");
    ASSERT_TRUE(FTree.Link(FTree.Root(), "a/b/up"));       // back to the top
    ASSERT_TRUE(FTree.Link(FTree.Path("a"), "a/b/again")); // back into a walked folder
    ASSERT_TRUE(FTree.Link(FTree.Path("a/b/again"), "a/chain"));

    TTree other; // a link out of the tree is an ordinary folder and is walked
    const QString outside = other.File("o/z.png");
    ASSERT_TRUE(FTree.Link(other.Path("o"), "a/out"));

    ASSERT_TRUE(FList.GetFileListFromDir(FTree.Root(), true, true, 0, FErr)) << FErr.toStdString();
    EXPECT_EQ(FList.GetFileCount(), 3);
    EXPECT_EQ(NamesOf(FList), (QSet<QString>{a, b, FTree.Path("a/out/z.png")}));
    Q_UNUSED(outside);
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

TEST_F(FolderWalkTest, UnreadableSubFolderFailsTheWalk) {
    FTree.File("a.jpg");
    const QString locked = FTree.Folder("locked");
    FTree.File("locked/b.jpg");
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions()));
    // The super-user reads every folder, so then the walk runs as an ordinary user.
    const auto rwx = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    QFile::setPermissions(FTree.Root(), rwx | QFileDevice::ReadOther | QFileDevice::ExeOther);
    const int result = RunAsOrdinaryUser([&] {
        const bool ok = FList.GetFileListFromDir(FTree.Root(), true, true, 0, FErr);
        return !ok && FErr.contains(locked) ? 0 : 1;
    });
    QFile::setPermissions(locked, rwx);
    EXPECT_EQ(result, 0) << FErr.toStdString();
}

} // namespace
