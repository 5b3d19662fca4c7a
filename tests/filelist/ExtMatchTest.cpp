// Which names count as images, and the small folder-text helpers.
#include "filelist/ExtMatch.h"
#include "filelist/TrailingChar.h"

#include <gtest/gtest.h>

namespace {

// Tests which names ExtMatches takes as images for a given pattern list, through a parameterised
// table in which each TMatchCase's Label becomes the test's name. It also tests HasImageExt's
// built-in set, AsciiLower and the trailing-character helpers. The table shows that case is
// ignored, that only the text after the last dot of the last path part counts, and that a pattern
// list can be matched by containment.
struct TMatchCase {
    const char* Label;
    const char* Name;
    const char* Patterns;
    bool Expected;
};

class ExtMatchesTest : public ::testing::TestWithParam<TMatchCase> {};

TEST_P(ExtMatchesTest, Matches) {
    const TMatchCase& c = GetParam();
    EXPECT_EQ(ExtMatches(QString::fromUtf8(c.Name), QString::fromUtf8(c.Patterns)), c.Expected);
}

// Each Values entry becomes one test, named by the lambda after its Label.
INSTANTIATE_TEST_SUITE_P(
    Names, ExtMatchesTest,
    ::testing::Values(TMatchCase{"UpperCaseExt", "/a/photo.JPG", "*.jpg", true},
                      TMatchCase{"UpperCasePattern", "/a/photo.jpg", "*.JPG;*.JPEG", true},
                      TMatchCase{"SecondOfTwo", "/a/p.jpeg", "*.jpg;*.jpeg", true},
                      // Containment, not whole patterns: a shorter extension inside a longer one.
                      TMatchCase{"ContainedPrefix", "/a/p.jp", "*.jpg;*.jpeg", true},
                      TMatchCase{"NoExtension", "/a/notes", "*.jpg", false},
                      TMatchCase{"BareDot", "/a/notes.", "*.jpg", false},
                      TMatchCase{"DotInFolderOnly", "/a.jpg/notes", "*.jpg", false},
                      TMatchCase{"LastDotCounts", "/a/p.jpg.txt", "*.jpg", false},
                      TMatchCase{"HiddenName", "/a/.png", "*.png", true},
                      TMatchCase{"OtherExt", "/a/p.gif", "*.jpg;*.jpeg", false},
                      TMatchCase{"ChineseName", "/图片/照片.PNG", "*.png", true}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST(HasImageExtTest, BuiltInPatterns) {
    // Upper-case endings pass too, covering every pattern group a folder row is given, including
    // both spellings of tif, heif and jpeg.
    for (const char* n : {"a.jpg", "a.JPEG", "a.gif", "a.bmp", "a.png", "a.tbi", "a.ali", "a.tif", "a.TIFF",
                          "a.webp", "a.heic", "a.HEIF", "a.avif"})
        EXPECT_TRUE(HasImageExt(QString::fromUtf8(n))) << n;
    // psd and names without a dot fall outside the built-in set.
    for (const char* n : {"a.txt", "a", "a.psd"})
        EXPECT_FALSE(HasImageExt(QString::fromUtf8(n))) << n;
}

TEST(AsciiLowerTest, FoldsAsciiOnly) {
    EXPECT_EQ(AsciiLower(u"AbZ.JPG"), QStringLiteral("abz.jpg"));
    // Non-ASCII capitals stay: folder names compare the way the rest of the program folds.
    EXPECT_EQ(AsciiLower(u"ÄÖ"), QStringLiteral("ÄÖ"));
}

TEST(TrailingCharTest, StripAndAppend) {
    // Stripping removes a single trailing character, and does nothing on an empty string.
    EXPECT_EQ(StripTrailingChar("/a/b/", u'/'), "/a/b");
    EXPECT_EQ(StripTrailingChar("/a/b//", u'/'), "/a/b/"); // one at most
    EXPECT_EQ(StripTrailingChar("/a/b", u'/'), "/a/b");
    EXPECT_EQ(StripTrailingChar("", u'/'), "");
    EXPECT_EQ(AppendTrailingChar("/a/b", u'/'), "/a/b/");
    // Appending does not double a character that is already there.
    EXPECT_EQ(AppendTrailingChar("/a/b/", u'/'), "/a/b/");
    // An empty string also gets the character, giving "/".
    EXPECT_EQ(AppendTrailingChar("", u'/'), "/");
}

} // namespace
