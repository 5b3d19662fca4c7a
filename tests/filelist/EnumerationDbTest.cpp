// The images of the stored list: row order, the one display budget, marks, patterns,
// exclusions, counting and folders that cannot be walked.
#include "StoreFixture.h"
#include "TreeFixture.h"
#include "filelist/FileRows.h"
#include "filelist/Imgfile.h"

#include <QDir>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Tests how TImgFileList fills its list and its counts from rows stored in a real database
// (StoreFixture's Db()) over real folders built by TTree. AddFolder and AddFile store rows through
// AddFileRow, and Enumerate runs GetFileListFromDB. WalkAll gives a direct walk of one folder,
// which serves as the reference order. Each test stores rows and then changes disk contents, marks
// or the folder lister. It then checks the listed names, GetFileCountFromDB, the error text left
// in FErr and SkippedFolders. FTree, FList and FErr live for one test, and FErr holds the text of
// the most recent failure.
class EnumerationDbTest : public StoreFixture {
  protected:
    qint32 AddFolder(const QString& folder) {
        // Passes the folder as both path and base, with the last flag false. FileRowsTest shows
        // that this flag set to false stores a folder row (type -1) with all ten patterns marked.
        const qint32 id = AddFileRow(Db(), folder, folder, FErr, true, false);
        EXPECT_GT(id, 0) << FErr.toStdString();
        return id;
    }
    qint32 AddFile(const QString& file, const QString& base) {
        // The last flag true stores a plain file row, and `base` becomes its parent path
        // (IParentPath once listed).
        const qint32 id = AddFileRow(Db(), file, base, FErr, true, true);
        EXPECT_GT(id, 0) << FErr.toStdString();
        return id;
    }
    // The folder's images as a walk lists them, all of them.
    std::vector<TImgFileInfo> WalkAll(const QString& folder) {
        TImgFileList list;
        // Asks for jpg and jpeg only, which is enough for the trees these tests walk. The budget
        // of 0 passed next is the value these tests also pass together with `all` to list
        // everything.
        list.AddExt("*.jpg;*.jpeg");
        EXPECT_TRUE(list.GetFileListFromDir(folder, true, true, 0, FErr));
        return list.Files();
    }
    QStringList Names(const TImgFileList& list) const {
        QStringList names;
        for (const TImgFileInfo& f : list.Files())
            names << f.IFileName;
        return names;
    }
    bool Enumerate(bool inclSub, bool all, int dspNum) {
        // Starts at -1 so the check below proves the call writes the total. Every enumeration in
        // these tests is expected to report 0 there.
        int total = -1;
        // The third query field stays false in every test here.
        const bool ok = FList.GetFileListFromDB(Db(), TListQuery{inclSub, all, false, dspNum}, total, FErr);
        EXPECT_EQ(total, 0);
        return ok;
    }

    TTree FTree;
    TImgFileList FList;
    QString FErr;
};

TEST_F(EnumerationDbTest, OneDisplayBudgetAcrossAllRows) {
    const QString folder = FTree.Folder("ten");
    // Ten images inside the folder row plus two loose file rows give twelve in all. The rows are
    // the folder first, then loose1, then loose2.
    FTree.Files("ten", "img", ".jpg", 10);
    AddFolder(folder);
    AddFile(FTree.File("loose1.jpg"), FTree.Path(""));
    AddFile(FTree.File("loose2.jpg"), FTree.Path(""));

    ASSERT_TRUE(Enumerate(true, false, 5)) << FErr.toStdString();
    const std::vector<TImgFileInfo> walked = WalkAll(folder);
    // A budget of 5 is used up inside the folder row, and in the order a direct walk gives, so the
    // list is exactly the walk's first five.
    EXPECT_EQ(FList.Files(), std::vector<TImgFileInfo>(walked.begin(), walked.begin() + 5));

    ASSERT_TRUE(Enumerate(true, false, 11));
    EXPECT_EQ(FList.GetFileCount(), 11);
    // With 11, the folder's ten leave room for one more, so loose1 ends the list and loose2 is cut
    // off.
    EXPECT_EQ(FList.Files().back().IFileName, FTree.Path("loose1.jpg"));

    ASSERT_TRUE(Enumerate(true, true, 5)); // with all the number is ignored
    // 10 + 2 = 12, so nothing is dropped once `all` is set.
    EXPECT_EQ(FList.GetFileCount(), 12);
}

TEST_F(EnumerationDbTest, RowsInOrderWithTheirBaseFolders) {
    const QString first = FTree.File("first.txt"); // a file row needs no matching pattern
    AddFile(first, FTree.Path(""));
    const QString folder = FTree.Folder("album");
    const QString inner = FTree.File("album/sub/in.JPG");
    const QString outer = FTree.File("album/out.jpeg");
    // The row keeps its trailing '/', yet the checks below expect its files' parent path to be
    // `folder` without it.
    AddFileRow(Db(), folder + '/', folder + '/', FErr, true, false); // stored with its trailing '/'
    const QString last = FTree.File("last.png");
    AddFile(last, FTree.Path(""));
    ASSERT_TRUE(QFile::remove(last)); // nor does it need to exist

    ASSERT_TRUE(Enumerate(true, true, 0)) << FErr.toStdString();
    const QStringList names = Names(FList);
    ASSERT_EQ(names.size(), 4);
    EXPECT_EQ(names.front(), first);
    // The two album images sit between the file rows in row order. Their order relative to each
    // other is not pinned here, hence the set.
    EXPECT_EQ(QSet<QString>(names.begin() + 1, names.begin() + 3), (QSet<QString>{inner, outer}));
    EXPECT_EQ(names.back(), last);
    EXPECT_EQ(FList.Files()[0].IParentPath, FTree.Path(""));
    EXPECT_EQ(FList.Files()[1].IParentPath, folder);
    EXPECT_EQ(FList.Files()[2].IParentPath, folder);

    ASSERT_TRUE(Enumerate(false, true, 0));
    // Without sub-folders, album/sub/in.JPG drops out, while the file rows and album/out.jpeg
    // stay.
    EXPECT_EQ(Names(FList), (QStringList{first, outer, last}));
}

TEST_F(EnumerationDbTest, MarksAndPatternsDecideWhatContributes) {
    const QString a = FTree.Folder("a");
    FTree.File("a/p.jpg");
    const QString png = FTree.File("a/q.png");
    FTree.File("a/r.gif");
    const qint32 idA = AddFolder(a);
    // Leaves folder a with only its *.png pattern marked, so p.jpg and r.gif stop counting and
    // q.png alone remains.
    Exec("UPDATE fileext SET IsSel = 0 WHERE fid = ? AND Ext <> '*.png'", {idA});

    const QString b = FTree.Folder("b");
    FTree.File("b/s.jpg");
    const qint32 idB = AddFolder(b);
    ASSERT_TRUE(UncheckAll(Db(), FErr, false, idB)); // no marked pattern: contributes nothing
    // Had the unmarked folder b been walked, its removal would fail the run, as a vanished folder
    // row does further down.
    ASSERT_TRUE(QDir(b).removeRecursively());        // ... and is not even looked for

    const QString c = FTree.Folder("c");
    FTree.File("c/t.jpg");
    const qint32 idC = AddFolder(c);
    // Unmarking the file row of c drops that whole folder.
    Exec("UPDATE file SET IsSel = 0 WHERE ID = ?", {idC});

    ASSERT_TRUE(Enumerate(true, true, 0)) << FErr.toStdString();
    EXPECT_EQ(Names(FList), QStringList{png});
}

TEST_F(EnumerationDbTest, CountingCoversEveryDepthAndEveryMarkedFileRow) {
    const QString folder = FTree.Folder("deep");
    // deep holds 3 jpg at the top and 4 png three levels down. notes.txt matches no pattern.
    FTree.Files("deep", "a", ".jpg", 3);
    FTree.Files("deep/x/y/z", "b", ".png", 4);
    FTree.File("deep/x/notes.txt");
    AddFolder(folder);
    AddFile(FTree.File("one.jpg"), FTree.Path(""));
    const QString missing = FTree.File("two.jpg");
    AddFile(missing, FTree.Path(""));
    // two.jpg is gone from disk but its row stays marked, so it still counts below.
    ASSERT_TRUE(QFile::remove(missing));
    const qint32 unmarked = AddFile(FTree.File("three.jpg"), FTree.Path(""));
    // three.jpg is on disk but unmarked, so it is left out of both counts.
    Exec("UPDATE file SET IsSel = 0 WHERE ID = ?", {unmarked});

    // Puts one entry in the list to show that counting leaves it in place.
    FList.AddFile("/kept/by/counting.jpg", "/kept");
    // 3 + 4 from the folder, plus one.jpg and the missing two.jpg: 9.
    EXPECT_EQ(FList.GetFileCountFromDB(Db(), true, FErr), 9);
    EXPECT_TRUE(FErr.isEmpty()) << FErr.toStdString();
    // Without sub-folders the 4 png go: 3 + 1 + 1 = 5.
    EXPECT_EQ(FList.GetFileCountFromDB(Db(), false, FErr), 5);
    EXPECT_EQ(FList.GetFileCount(), 1); // counting gathers nothing and keeps the list
}

TEST_F(EnumerationDbTest, ExcludedSubFoldersIgnoreCase) {
    const QString folder = FTree.Folder("shots");
    const QString keep = FTree.File("shots/keep/a.jpg");
    FTree.File("shots/Backup/b.jpg");
    FTree.File("shots/Backup/more/c.jpg");
    AddFolder(folder);
    // The exclusion is written in capitals with a trailing '/', yet it removes shots/Backup and
    // shots/Backup/more alike.
    FList.SetExcludes(ListExclusions("/app/Images", folder + "/BACKUP/"));
    ASSERT_TRUE(Enumerate(true, true, 0)) << FErr.toStdString();
    EXPECT_EQ(Names(FList), QStringList{keep});
    // The count obeys the same exclusion, leaving only keep/a.jpg.
    EXPECT_EQ(FList.GetFileCountFromDB(Db(), true, FErr), 1);
}

TEST_F(EnumerationDbTest, AVanishedFolderRowFailsButKeepsWhatCameBefore) {
    const QString file = FTree.File("before.jpg");
    AddFile(file, FTree.Path(""));
    const QString folder = FTree.Folder("vanishing");
    FTree.File("vanishing/v.jpg");
    AddFolder(folder);
    ASSERT_TRUE(QDir(folder).removeRecursively());

    // The file row comes first and fits within the budget of 5, so the folder row is reached and
    // fails on the missing folder.
    EXPECT_FALSE(Enumerate(true, false, 5));
    // The error is a fixed prefix followed by the reason, and the reason names the folder.
    EXPECT_TRUE(FErr.startsWith(QStringLiteral("加载图片列表时失败，原因："))) << FErr.toStdString();
    EXPECT_TRUE(FErr.contains(folder));
    // What the earlier row contributed stays in the list after the failure.
    EXPECT_EQ(Names(FList), QStringList{file});

    // Only the error text is checked here. The value of such a count is checked in the next test.
    FList.GetFileCountFromDB(Db(), true, FErr);
    EXPECT_TRUE(FErr.startsWith(QStringLiteral("计算当前选择的图片数量时失败，原因：")))
        << FErr.toStdString();

    // A budget spent before the folder's turn never reaches it.
    EXPECT_TRUE(Enumerate(true, false, 1)) << FErr.toStdString();
    // before.jpg uses up the budget of 1, so the missing folder is never opened and the call
    // succeeds.
    EXPECT_EQ(Names(FList), QStringList{file});
}

// The count says how many images are left: a listed folder that went away counts nothing
// and is reported, and the rows after it count all the same.
TEST_F(EnumerationDbTest, ACountGoesOnPastAVanishedFolderRow) {
    AddFile(FTree.File("before.jpg"), FTree.Path(""));
    const QString gone = FTree.Folder("gone");
    FTree.Files("gone", "g", ".jpg", 6);
    AddFolder(gone);
    const QString after = FTree.Folder("after");
    FTree.Files("after/deep", "a", ".jpg", 3);
    AddFolder(after);
    AddFile(FTree.File("last.jpg"), FTree.Path(""));
    // 1 + 6 + 3 + 1 = 11 with every folder present.
    EXPECT_EQ(FList.GetFileCountFromDB(Db(), true, FErr), 11);

    ASSERT_TRUE(QDir(gone).removeRecursively());
    // Dropping gone's 6 leaves 11 - 6 = 5: the rows after the missing folder are still counted.
    EXPECT_EQ(FList.GetFileCountFromDB(Db(), true, FErr), 5);
    EXPECT_TRUE(FErr.startsWith(QStringLiteral("计算当前选择的图片数量时失败，原因：")))
        << FErr.toStdString();
    // The count's error uses its own prefix, distinct from the list's, and names the missing
    // folder.
    EXPECT_TRUE(FErr.contains(gone)) << FErr.toStdString();

    // Building the list still stops there, as a run must not go on without it.
    EXPECT_FALSE(Enumerate(true, true, 0));
    // Only the file row before the missing folder made it into the list.
    EXPECT_EQ(Names(FList), QStringList{FTree.Path("before.jpg")});
}

// A listed data disk holds a folder only the super-user may read (lost+found): that one
// is passed over, everything around it still counts, and it is named once.
TEST_F(EnumerationDbTest, AnUnreadableFolderBelowAListedFolderIsPassedOver) {
    const QString disk = FTree.Folder("disk");
    const QString a = FTree.File("disk/a/1.jpg");
    FTree.File("disk/lost+found/x.jpg");
    const QString z = FTree.File("disk/z/2.jpg");
    AddFolder(disk);
    const QString loose = FTree.File("loose.jpg");
    AddFile(loose, FTree.Path(""));
    const QString locked = FTree.Path("disk/lost+found");
    // Refuses only the locked folder and passes every other folder to the real lister. This lets
    // the test run without a folder that is really unreadable.
    FList.SetFolderLister([&](const QString& folder, std::vector<TFolderEntry>& entries, QString& err) {
        if (folder != locked) return ListFolderOnDisk(folder, entries, err);
        err = QStringLiteral("权限不够");
        return false;
    });

    ASSERT_TRUE(Enumerate(true, true, 0)) << FErr.toStdString();
    // Folder entries come in name order (a, lost+found, z), and the loose file row follows the
    // folder row.
    EXPECT_EQ(Names(FList), (QStringList{a, z, loose}));
    // The refused folder is recorded once and is not treated as a failure.
    EXPECT_EQ(FList.SkippedFolders(), QStringList{locked});

    // x.jpg inside the refused folder is not counted: a, z and loose give 3.
    EXPECT_EQ(FList.GetFileCountFromDB(Db(), true, FErr), 3);
    EXPECT_TRUE(FErr.isEmpty()) << FErr.toStdString();
    // After both the enumeration and the count, the folder still appears only once.
    EXPECT_EQ(FList.SkippedFolders(), QStringList{locked});

    ASSERT_TRUE(Enumerate(false, true, 0)); // without sub-folders it is never met
    // The skipped list starts over with each enumeration. disk holds no images of its own, so only
    // loose is listed.
    EXPECT_TRUE(FList.SkippedFolders().isEmpty());
}

TEST_F(EnumerationDbTest, LoopingLinksInAListedFolderEndTheWalk) {
    const QString folder = FTree.Folder("root");
    const QString a = FTree.File("root/a.jpg");
    const QString b = FTree.File("root/sub/b.jpg");
    // sub/loop points back at root, so following it would reach a.jpg and sub/b.jpg again and
    // again.
    ASSERT_TRUE(FTree.Link(folder, "root/sub/loop"));
    AddFolder(folder);
    ASSERT_TRUE(Enumerate(true, true, 0)) << FErr.toStdString();
    const QStringList names = Names(FList);
    // Each real file appears exactly once, whatever path the walk took through the link.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()), (QSet<QString>{a, b}));
    EXPECT_EQ(FList.GetFileCountFromDB(Db(), true, FErr), 2);
}

TEST_F(EnumerationDbTest, AMissingTableIsReported) {
    // Dropping the table makes the database query itself fail.
    Exec("DROP TABLE file");
    EXPECT_FALSE(Enumerate(true, false, 5));
    EXPECT_TRUE(FErr.startsWith(QStringLiteral("加载图片列表时失败，原因："))) << FErr.toStdString();
    // Something must follow the prefix, namely the engine's reason.
    EXPECT_GT(FErr.size(), QStringLiteral("加载图片列表时失败，原因：").size());
    // -1 separates a count that failed from an empty selection.
    EXPECT_EQ(FList.GetFileCountFromDB(Db(), true, FErr), -1) << "no count at all, not a count of 0";
}

} // namespace
