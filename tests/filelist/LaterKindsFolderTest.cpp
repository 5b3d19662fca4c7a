// The picture kinds added to the store's patterns later (HEIF, WebP, AVIF, TIFF): a folder
// added after the store gained them lists their files; one added before keeps its own.
#include "StoreFixture.h"
#include "TreeFixture.h"
#include "filelist/FileRows.h"
#include "filelist/Imgfile.h"

#include <gtest/gtest.h>

namespace {

class LaterKindsFolderTest : public StoreFixture {
  protected:
    qint32 AddFolder(const QString& folder) {
        const qint32 id = AddFileRow(Db(), folder, folder, FErr, true, false);
        EXPECT_GT(id, 0) << FErr.toStdString();
        return id;
    }
    // The files of every listed folder, sorted.
    QStringList Listed() {
        TImgFileList list;
        int total = -1;
        EXPECT_TRUE(list.GetFileListFromDB(Db(), TListQuery{true, true, false, 0}, total, FErr))
            << FErr.toStdString();
        QStringList names;
        for (const TImgFileInfo& f : list.Files())
            names << f.IFileName.mid(f.IFileName.lastIndexOf('/') + 1);
        names.sort();
        return names;
    }

    TTree FTree;
    QString FErr;
};

} // namespace

TEST_F(LaterKindsFolderTest, AFolderAddedAfterTheUpgradeListsTheLaterKinds) {
    // The store as the version before left it: the first six patterns only.
    Exec("DELETE FROM allext WHERE ID > 6");
    Exec("PRAGMA user_version = 0");
    const QStringList files{"a.jpg", "b.heic", "c.HEIF", "d.webp", "e.avif", "f.tif", "g.TIFF", "h.txt"};
    for (const QString& f : files) {
        FTree.File("old/" + f);
        FTree.File("new/" + f);
    }
    AddFolder(FTree.Path("old"));

    ASSERT_TRUE(FDm.SeedAllExt(FErr)) << FErr.toStdString(); // the next start
    AddFolder(FTree.Path("new"));

    const QStringList later{"b.heic", "c.HEIF", "d.webp", "e.avif", "f.tif", "g.TIFF"};
    EXPECT_EQ(Listed(), QStringList{"a.jpg"} + QStringList{"a.jpg"} + later);
    // The older folder's patterns are its own: six, marked as they were.
    EXPECT_EQ(Count("fileext WHERE fid = 1"), 6);
    EXPECT_EQ(Count("fileext WHERE fid = 2"), 10);
}
