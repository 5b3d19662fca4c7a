/*
 * Table tests for splitting paths into a folder part, which keeps its trailing separator, a name
 * part, and a title, which is the name without its last extension. Slash and backslash both count
 * as separators, and the last one wins. A drive letter with its colon counts as the folder even
 * without a separator. Extensions are cut at the last dot. GetFileExtNoQuery also drops a ?query
 * and returns the extension with or without its dot.
 */
#include "support/FileNames.h"

#include <gtest/gtest.h>

namespace {

struct TNameCase {
    const char* Name;
    // UTF-16 literals, so the Chinese case compares exactly after QString::fromUtf16.
    const char16_t* File;
    const char16_t* Dir;      // GetFileDir
    const char16_t* NamePart; // GetFileNamePart
    const char16_t* Title;    // GetFileTitle
};

class FileNameSplitTest : public ::testing::TestWithParam<TNameCase> {};

TEST_P(FileNameSplitTest, Splits) {
    const auto& c = GetParam();
    EXPECT_EQ(GetFileDir(c.File), QString::fromUtf16(c.Dir));
    EXPECT_EQ(GetFileNamePart(c.File), QString::fromUtf16(c.NamePart));
    EXPECT_EQ(GetFileTitle(c.File), QString::fromUtf16(c.Title));
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileNameSplitTest,
    ::testing::Values(TNameCase{"UnixPath", u"/home/a/photo.jpg", u"/home/a/", u"photo.jpg", u"photo"},
                      TNameCase{"WindowsPath", u"C:\\pics\\a.b.png", u"C:\\pics\\", u"a.b.png", u"a.b"},
                      TNameCase{"DriveOnly", u"C:x.jpg", u"C:", u"x.jpg", u"x"},
                      TNameCase{"MixedLastWins", u"/a\\b/c\\d.gif", u"/a\\b/c\\", u"d.gif", u"d"},
                      TNameCase{"NoSeparator", u"name", u"", u"name", u"name"},
                      TNameCase{"TrailingSlash", u"/dir/", u"/dir/", u"", u""},
                      TNameCase{"Chinese", u"/图片/水印.jpg", u"/图片/", u"水印.jpg", u"水印"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(GetFileExtNoQuery, CutsAtLastDotAndQuery) {
    EXPECT_EQ(GetFileExtNoQuery(u"photo.JPG", true), QStringLiteral("JPG"));
    EXPECT_EQ(GetFileExtNoQuery(u"photo.JPG", false), QStringLiteral(".JPG"));
    EXPECT_EQ(GetFileExtNoQuery(u"archive.tar.gz", true), QStringLiteral("gz"));
    EXPECT_EQ(GetFileExtNoQuery(u"a.png?x=1", true), QStringLiteral("png"));
    EXPECT_EQ(GetFileExtNoQuery(u"a.png?x=1", false), QStringLiteral(".png"));
    EXPECT_EQ(GetFileExtNoQuery(u"noext", true), QString());
    // A trailing dot gives an empty extension, not a lone dot.
    EXPECT_EQ(GetFileExtNoQuery(u"trailing.", true), QString());
}

TEST(RemoveFileExt, TakesLastDotAnywhere) {
    // RemoveFileExt ignores separators: the last dot here lies in the folder part, so everything
    // from it on goes and only a is left.
    EXPECT_EQ(RemoveFileExt(u"a.b\\c"), QStringLiteral("a"));
    EXPECT_EQ(RemoveFileExt(u"x.tar.gz"), QStringLiteral("x.tar"));
    EXPECT_EQ(RemoveFileExt(u"plain"), QStringLiteral("plain"));
    // A name whose only dot comes first loses everything and comes back empty.
    EXPECT_EQ(RemoveFileExt(u".hidden"), QString());
}

} // namespace
