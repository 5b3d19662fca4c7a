// The list object itself: entries, current position, exclusions.
#include "filelist/Imgfile.h"

#include <gtest/gtest.h>

namespace {

// Delete(i) sets the position to i-1 whatever it was before: with position 2, Delete(0) gives -1
// (no current entry), and then Delete(1) gives 0, which now points at b.jpg.
TEST(ImgFileListTest, DeleteMovesPositionToThePreviousEntry) {
    TImgFileList list;
    list.AddFile("/p/a.jpg", "/p");
    // AddFile accepts either a name and parent pair or a ready TImgFileInfo, and the two forms can
    // be mixed in one list.
    list.AddFile(TImgFileInfo{"/p/b.jpg", "/p"});
    list.AddFile("/p/c.jpg", "/p");
    list.SetIndex(2);
    list.Delete(0);
    EXPECT_EQ(list.GetIndex(), -1);
    EXPECT_EQ(list.GetFileCount(), 2);
    EXPECT_EQ(list.GetCurFullFN(), QString()); // no current entry, no crash
    list.Delete(1);
    EXPECT_EQ(list.GetIndex(), 0);
    EXPECT_EQ(list.GetCurFullFN(), "/p/b.jpg");
    list.Delete(5); // out of range: nothing happens
    EXPECT_EQ(list.GetFileCount(), 1);
}

// GetCurFilePath keeps its trailing '/', and the name keeps its space and upper-case extension.
// The parent path is the folder passed to AddFile, two levels above the file here, and is not cut
// from the name.
TEST(ImgFileListTest, CurrentEntryParts) {
    TImgFileList list;
    list.AddFile("/photos/2023/trip/a b.JPG", "/photos/2023");
    list.SetIndex(0);
    EXPECT_EQ(list.GetCurFullFN(), "/photos/2023/trip/a b.JPG");
    EXPECT_EQ(list.GetCurFilePath(), "/photos/2023/trip/");
    EXPECT_EQ(list.GetCurFileName(), "a b.JPG");
    EXPECT_EQ(list.GetCurParentPath(), "/photos/2023");
}

// Clear(false) empties the entries and resets the position to -1 but keeps patterns and
// exclusions; Clear(true) drops those as well.
TEST(ImgFileListTest, ClearKeepsPatternsAndExclusionsUnlessAll) {
    TImgFileList list;
    list.AddFile("/p/a.jpg", "/p");
    list.AddExt("*.jpg");
    list.AddExclude("/p/bak");
    list.SetIndex(0);
    list.Clear(false);
    EXPECT_EQ(list.GetFileCount(), 0);
    EXPECT_EQ(list.GetIndex(), -1);
    EXPECT_EQ(list.ExtList(), QStringList{"*.jpg"});
    EXPECT_EQ(list.ExcludePathList(), QStringList{"/p/bak"});
    list.Clear(true);
    EXPECT_TRUE(list.ExtList().isEmpty());
    EXPECT_TRUE(list.ExcludePathList().isEmpty());
}

TEST(ImgFileListTest, SetExcludesDropsAnEarlierBackupFolder) {
    TImgFileList list;
    list.AddExclude("/old/bak");
    list.AddExclude("/app/Images");
    // SetExcludes replaces the whole exclusion list, so "/old/bak" from AddExclude is gone. The
    // trailing '/' of the backup folder is trimmed, so "/new/bak/" is stored as "/new/bak".
    list.SetExcludes(ListExclusions("/app/Images", "/new/bak/"));
    EXPECT_EQ(list.ExcludePathList(), (QStringList{"/app/Images", "/new/bak"}));
    // Set again with the same folders (the strip reloads often), the list does not grow.
    list.SetExcludes(ListExclusions("/app/Images", "/new/bak"));
    EXPECT_EQ(list.ExcludePathList(), (QStringList{"/app/Images", "/new/bak"}));
    // Backups switched off: only the working folder stays out.
    list.SetExcludes(ListExclusions("/app/Images", QString()));
    EXPECT_EQ(list.ExcludePathList(), QStringList{"/app/Images"});
}

// CopyFileList replaces the entries and resets the position to -1. Passing the list's own Files()
// still leaves both entries in place.
TEST(ImgFileListTest, CopyFileListReplacesEntriesEvenFromItself) {
    TImgFileList list;
    list.AddFile("/p/old.jpg", "/p");
    list.CopyFileList({{"/q/a.jpg", "/q"}, {"/q/b.jpg", "/q"}});
    ASSERT_EQ(list.GetFileCount(), 2);
    EXPECT_EQ(list.Files()[1].IFileName, "/q/b.jpg");
    EXPECT_EQ(list.GetIndex(), -1);
    list.CopyFileList(list.Files());
    EXPECT_EQ(list.GetFileCount(), 2);
}

} // namespace
