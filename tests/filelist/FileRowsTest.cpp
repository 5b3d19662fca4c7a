// The stored file list: adding files and folders, scanning folders into rows, refreshing,
// removing and unmarking, against a real database and real folders.
#include "filelist/FileRows.h"
#include "StoreFixture.h"
#include "TreeFixture.h"
#include "support/TextUtil.h"

#include <QFile>
#include <QSet>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// Tests the FileRows functions against a real database from StoreFixture and real folders built by
// TTree. FileRows() gathers every stored row by path, so a test compares whole rows at once. The
// tests cover adding file and folder rows, ScanFolderToRows with and without sub-folders and with
// a lister that refuses one folder, and SetRowMarks in each mode over many IDs. They also cover
// dropping missing rows, refreshing sizes, unmarking, deleting, and the error text when a table is
// gone.
class FileRowsTest : public StoreFixture {
  protected:
    // path -> (ppath, type, Ext, OriSize, IsSel) of every row.
    QMap<QString, QVariantList> FileRows() const {
        // Columns 1.. become the value list, so r[0] below is ppath and r[3] is the size text.
        // QMap orders its keys by path, not by ID, which is why keys() comes out sorted by name.
        QMap<QString, QVariantList> rows;
        for (const QVariantList& r :
             Rows("SELECT path, ppath, type, Ext, OriSize, IsSel FROM file ORDER BY ID"))
            rows.insert(r[0].toString(), r.mid(1));
        return rows;
    }
    TTree FTree;
    QString FErr;
};

TEST_F(FileRowsTest, AddingAFileAgainOnlyMarksItAgain) {
    // 1536 bytes is 1.5 x 1024, stored as the text "1.50KB". The extension keeps its capitals and
    // the new row is marked (-1).
    const QString file = FTree.File("pics/Photo.JPG", 1536);
    const QString base = FTree.Path("pics/");
    const qint32 id = AddFileRow(Db(), file, base, FErr, true, true);
    ASSERT_GT(id, 0) << FErr.toStdString();
    EXPECT_EQ(FileRows().value(file), (QVariantList{base, 0, ".JPG", "1.50KB", -1}));

    Exec("UPDATE file SET IsSel = 0");
    FTree.File("pics/Photo.JPG", 4096); // grown on disk: the stored size text stays
    // Adding the same path again returns the old ID. The new base and the fourth flag change
    // nothing, and only the mark comes back to -1.
    EXPECT_EQ(AddFileRow(Db(), file, "/elsewhere/", FErr, false, true), id);
    EXPECT_TRUE(FErr.isEmpty());
    EXPECT_EQ(Count("file"), 1);
    EXPECT_EQ(FileRows().value(file), (QVariantList{base, 0, ".JPG", "1.50KB", -1}));
}

TEST_F(FileRowsTest, AFolderRowGetsEveryPatternMarked) {
    const QString folder = FTree.Folder("album") + '/';
    const qint32 id = AddFileRow(Db(), folder, folder, FErr, true, false);
    ASSERT_GT(id, 0) << FErr.toStdString();
    // A folder row is its own parent path, with type -1, a fixed text in the Ext column, an empty
    // size and a mark.
    EXPECT_EQ(FileRows().value(folder), (QVariantList{folder, -1, QStringLiteral("文件夹"), "", -1}));
    const QList<QVariantList> exts = Rows("SELECT Ext, IsSel FROM fileext WHERE fid = ? ORDER BY ID", {id});
    // Ten pattern rows, all marked, in this fixed order. Related endings share one row.
    EXPECT_EQ(exts, (QList<QVariantList>{{"*.jpg;*.jpeg", -1},
                                         {"*.gif", -1},
                                         {"*.bmp", -1},
                                         {"*.png", -1},
                                         {"*.tbi", -1},
                                         {"*.ali", -1},
                                         {"*.heic;*.heif", -1},
                                         {"*.webp", -1},
                                         {"*.avif", -1},
                                         {"*.tif;*.tiff", -1}}));
    // Adding the folder again returns the same ID and adds no second set of patterns, so there are
    // still 10.
    EXPECT_EQ(AddFileRow(Db(), folder, folder, FErr, true, false), id);
    EXPECT_EQ(Count("fileext"), 10);
    EXPECT_EQ(GetMaxFileId(Db(), FErr), id);
}

TEST_F(FileRowsTest, AVanishedFileIsNotListed) {
    // A file missing on disk is refused with 0 and an error naming it, and no row is written.
    EXPECT_EQ(AddFileRow(Db(), FTree.Path("gone.jpg"), FTree.Path(""), FErr, true, true), 0);
    EXPECT_TRUE(FErr.contains(FTree.Path("gone.jpg"))) << FErr.toStdString();
    EXPECT_EQ(Count("file"), 0);
}

TEST_F(FileRowsTest, ScanningTakesTheChosenFolderAsBaseAtEveryDepth) {
    const QString top = FTree.File("top.jpg");
    const QString one = FTree.File("a/one.JPEG");
    const QString two = FTree.File("a/b/two.png");
    const QString three = FTree.File("a/b/c/three.jpg");
    FTree.File("a/b/skip.gif");
    FTree.File("a/readme");
    // a/b/c/loop links back up to a, so a walk that followed it would never end.
    ASSERT_TRUE(FTree.Link(FTree.Path("a"), "a/b/c/loop")); // must not scan forever

    // Without sub-folders only top.jpg qualifies. skip.gif and readme would fail the patterns
    // anyway.
    ASSERT_TRUE(ScanFolderToRows(Db(), FTree.Root(), QString(), "*.jpg;*.jpeg;*.png", 0, false, FErr));
    EXPECT_EQ(FileRows().keys(), QStringList{top});

    ASSERT_TRUE(ScanFolderToRows(Db(), FTree.Root(), QString(), "*.jpg;*.jpeg;*.png", 0, true, FErr))
        << FErr.toStdString();
    const auto rows = FileRows();
    EXPECT_EQ(QSet<QString>(rows.keyBegin(), rows.keyEnd()), (QSet<QString>{top, one, two, three}));
    for (const QVariantList& r : rows) {
        // Every row takes the chosen root as its parent path, not the folder the file sits in.
        EXPECT_EQ(r[0].toString(), FTree.Root());
        EXPECT_EQ(r[1].toInt(), 0);
        // Every default file here yields the size text of a 3-byte file.
        EXPECT_EQ(r[3].toString(), FormatFileSize(3));
    }
    // The stored extension keeps the file's own capitals.
    EXPECT_EQ(rows.value(one)[2], ".JPEG");

    // Scanning again lists nothing twice and marks the cleared rows again.
    Exec("UPDATE file SET IsSel = 0");
    // The second scan adds nothing new, so there are still 4 rows, and all 4 are marked again.
    ASSERT_TRUE(ScanFolderToRows(Db(), FTree.Root(), QString(), "*.jpg;*.jpeg;*.png", 0, true, FErr));
    EXPECT_EQ(Count("file"), 4);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM file WHERE IsSel = -1").value(0).value(0), 4);
}

// Rows come in the order a file manager shows the names, so the grid does too; a
// sub-folder that cannot be listed is passed over and named.
TEST_F(FileRowsTest, ScanningAddsRowsInNameOrderAndPassesOverUnreadableFolders) {
    // Names mixed so that plain text order would differ from file manager order, with files and
    // folders interleaved and numbers of different lengths.
    for (const char* rel :
         {"p10.jpg", "p9.jpg", "b/p1.jpg", "locked/p.jpg", "c/p12.jpg", "c/p2.jpg", "a.jpg"})
        FTree.File(QString::fromLatin1(rel));
    const QString locked = FTree.Path("locked");
    // Refuses only `locked` and passes every other folder on to the real disk lister.
    const TFolderLister lister = [&](const QString& folder, std::vector<TFolderEntry>& entries,
                                     QString& err) {
        if (folder != locked) return ListFolderOnDisk(folder, entries, err);
        err = QStringLiteral("权限不够");
        return false;
    };
    QStringList skipped;
    ASSERT_TRUE(ScanFolderToRows(Db(), FTree.Root(), QString(), "*.jpg", 0, true, FErr, &skipped, lister))
        << FErr.toStdString();
    QStringList order;
    for (const QVariantList& r : Rows("SELECT path FROM file ORDER BY ID"))
        order << r[0].toString().mid(FTree.Root().size() + 1);
    // Folders are placed among files by name, and numbers compare as numbers: p2 before p12, p9
    // before p10. Nothing comes from `locked`.
    EXPECT_EQ(order, (QStringList{"a.jpg", "b/p1.jpg", "c/p2.jpg", "c/p12.jpg", "p9.jpg", "p10.jpg"}));
    EXPECT_EQ(skipped, QStringList{locked});
}

struct MarkCase {
    const char* Name;
    TMarkChange How;
    // Maps a row's mark before the change to its expected mark after it, giving one rule per mode.
    bool (*MarkedAfter)(bool before); // a given row's mark afterwards
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const MarkCase& c, std::ostream* os) {
    *os << c.Name;
}

class RowMarksTest : public StoreFixture, public ::testing::WithParamInterface<MarkCase> {};

// More IDs than one statement takes, so the change runs in several parts: each given row
// changes, no other row does.
TEST_P(RowMarksTest, ChangesTheGivenRowsOnly) {
    // IDs 1..1100 are given, and 1101..1201 are left alone to show that the change stops there.
    constexpr int kRows = 1201, kGiven = 1100;
    {
        // Inserts all 1201 rows under one transaction with one commit.
        ASSERT_TRUE(Db().transaction());
        QSqlQuery q(Db());
        ASSERT_TRUE(q.prepare("INSERT INTO file(ID, path, ppath, type, IsSel) VALUES(?, ?, '', 0, ?)"));
        for (int id = 1; id <= kRows; ++id) {
            q.addBindValue(id);
            q.addBindValue(QStringLiteral("/p/%1.jpg").arg(id));
            // Odd IDs start marked. Under Invert, row 7 becomes 0 and row 8 becomes -1, while row
            // 1101 stays marked.
            q.addBindValue(id % 2 ? -1 : 0); // odd rows marked
            ASSERT_TRUE(q.exec());
        }
        ASSERT_TRUE(Db().commit());
    }
    QList<qint32> ids;
    // Descending order shows that the order of the IDs does not matter.
    for (int id = kGiven; id >= 1; --id) // any order
        ids << id;
    QString err;
    ASSERT_TRUE(SetRowMarks(Db(), err, TMarkTable::File, ids, GetParam().How)) << err.toStdString();
    for (const QVariantList& r : Rows("SELECT ID, IsSel FROM file ORDER BY ID")) {
        const int id = r[0].toInt();
        const bool before = id % 2 != 0;
        // Given rows follow the mode's rule, and the rest must keep exactly the mark they had.
        const int expected = (id <= kGiven ? GetParam().MarkedAfter(before) : before) ? -1 : 0;
        ASSERT_EQ(r[1].toInt(), expected) << "row " << id;
    }

    // The patterns of a folder row take the same change.
    const qint32 folder = AddFileRow(Db(), "/some/folder", "/some/folder", err, true, false);
    ASSERT_GT(folder, 0) << err.toStdString();
    const QList<QVariantList> exts = Rows("SELECT ID FROM fileext WHERE fid = ? ORDER BY ID", {folder});
    ASSERT_EQ(exts.size(), 10);
    // The first pattern starts unmarked and the second stays marked, so both starting states meet
    // the change.
    Exec("UPDATE fileext SET IsSel = 0 WHERE ID = ?", {exts[0][0]});
    ASSERT_TRUE(SetRowMarks(Db(), err, TMarkTable::FileExt, {exts[0][0].toInt(), exts[1][0].toInt()},
                            GetParam().How));
    const QList<QVariantList> after = Rows("SELECT IsSel FROM fileext WHERE fid = ? ORDER BY ID", {folder});
    EXPECT_EQ(after[0][0].toInt() != 0, GetParam().MarkedAfter(false));
    EXPECT_EQ(after[1][0].toInt() != 0, GetParam().MarkedAfter(true));
    // The third pattern was not given and keeps its mark.
    EXPECT_EQ(after[2][0].toInt(), -1);
    // The earlier rows plus the one folder row: changing pattern marks adds or removes no file
    // rows.
    EXPECT_EQ(Count("file"), kRows + 1);
}

INSTANTIATE_TEST_SUITE_P(Changes, RowMarksTest,
                         ::testing::Values(MarkCase{"On", TMarkChange::On, [](bool) { return true; }},
                                           MarkCase{"Off", TMarkChange::Off, [](bool) { return false; }},
                                           MarkCase{"Invert", TMarkChange::Invert,
                                                    [](bool b) { return !b; }}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FileRowsTest, ScanningAFolderThatCannotBeReadFails) {
    // A chosen folder that cannot be read fails the whole scan, unlike a sub-folder, which is
    // passed over.
    EXPECT_FALSE(ScanFolderToRows(Db(), FTree.Path("nope"), QString(), "*.jpg", 0, true, FErr));
    EXPECT_TRUE(FErr.contains(FTree.Path("nope"))) << FErr.toStdString();
}

TEST_F(FileRowsTest, RefreshDropsMissingFilesAndRecomputesSizes) {
    const QString kept = FTree.File("kept.jpg", 10);
    const QString lost = FTree.File("lost.jpg", 10);
    const QString folder = FTree.Folder("gone-folder");
    ASSERT_GT(AddFileRow(Db(), kept, FTree.Path(""), FErr, false, true), 0);
    ASSERT_GT(AddFileRow(Db(), lost, FTree.Path(""), FErr, false, true), 0);
    ASSERT_GT(AddFileRow(Db(), folder, folder, FErr, false, false), 0);
    ASSERT_TRUE(QFile::remove(lost));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    FTree.File("kept.jpg", 2048);

    ASSERT_TRUE(DeleteMissingFileRows(Db(), FErr)) << FErr.toStdString();
    // The missing file's row goes. The folder row stays even though its folder was removed. Keys
    // are in name order.
    EXPECT_EQ(FileRows().keys(), (QStringList{folder, kept}));
    // 10 bytes shows as this text, trailing space included. Deleting rows does not recompute
    // sizes.
    EXPECT_EQ(FileRows().value(kept)[3], "10Byte(s) "); // sizes untouched

    ASSERT_TRUE(RefreshFileRows(Db(), FErr)) << FErr.toStdString();
    // The refresh reads the new 2048 bytes: 2048 / 1024 = 2, shown as "2KB".
    EXPECT_EQ(FileRows().value(kept)[3], "2KB");
    EXPECT_TRUE(FileRows().contains(folder)); // folder rows are never removed by a refresh
    EXPECT_EQ(Count("fileext"), 10);
}

TEST_F(FileRowsTest, RemovingAndUnmarking) {
    const QString f1 = FTree.Folder("f1"), f2 = FTree.Folder("f2"), f3 = FTree.Folder("f3");
    const qint32 id1 = AddFileRow(Db(), f1, f1, FErr, true, false);
    const qint32 id2 = AddFileRow(Db(), f2, f2, FErr, true, false);
    const qint32 id3 = AddFileRow(Db(), f3, f3, FErr, true, false);
    ASSERT_GT(AddFileRow(Db(), FTree.File("x.png"), FTree.Path(""), FErr, true, true), 0);

    // Clearing with the first flag false and an ID unmarks that folder's patterns only.
    ASSERT_TRUE(UncheckAll(Db(), FErr, false, id2));
    QStringList marked;
    ASSERT_TRUE(GetFolderExts(Db(), id2, marked, FErr));
    EXPECT_TRUE(marked.isEmpty());
    Exec("UPDATE fileext SET IsSel = 0 WHERE fid = ? AND Ext = '*.gif'", {id1});
    ASSERT_TRUE(GetFolderExts(Db(), id1, marked, FErr));
    // Only *.gif is missing, and the marked patterns come back in their stored order.
    EXPECT_EQ(marked, (QStringList{"*.jpg;*.jpeg", "*.bmp", "*.png", "*.tbi", "*.ali", "*.heic;*.heif",
                                   "*.webp", "*.avif", "*.tif;*.tiff"}));

    // With the first flag true, every file row is unmarked.
    ASSERT_TRUE(UncheckAll(Db(), FErr, true));
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM file WHERE IsSel <> 0").value(0).value(0), 0);

    ASSERT_TRUE(DeleteFolderExts(Db(), FErr, {id1, id3}));
    // Only folder 2's patterns remain after deleting those of folders 1 and 3.
    EXPECT_EQ(Rows("SELECT DISTINCT fid FROM fileext"), (QList<QVariantList>{{id2}}));

    ASSERT_TRUE(DeleteAllFileRows(Db(), FErr));
    EXPECT_EQ(Count("file"), 0);
    EXPECT_EQ(Count("fileext"), 0);
    // With no rows left the highest ID is 0, and that is not an error.
    EXPECT_EQ(GetMaxFileId(Db(), FErr), 0);
    EXPECT_TRUE(FErr.isEmpty());
}

TEST_F(FileRowsTest, EngineFailuresComeBackAsText) {
    Exec("DROP TABLE fileext");
    const QString folder = FTree.Folder("f");
    // Without the pattern table a folder row cannot be added, and the call returns 0.
    EXPECT_EQ(AddFileRow(Db(), folder, folder, FErr, true, false), 0);
    EXPECT_FALSE(FErr.isEmpty());
    // The failed add leaves no half-made file row behind.
    EXPECT_EQ(Count("file"), 0); // no folder row without its patterns
    EXPECT_FALSE(DeleteAllFileRows(Db(), FErr));
    EXPECT_FALSE(FErr.isEmpty());
    QStringList exts{"stale"};
    EXPECT_FALSE(GetFolderExts(Db(), 1, exts, FErr));
    EXPECT_FALSE(FErr.isEmpty());
}

} // namespace
