/*
 * Parameterized checks of two judgments on UTF-16 text. HasIllegalNameChars flags reserved
 * characters, an ampersand followed later by a semicolon, and a blank or dot at the start or a
 * blank, dot or tab at the end. IsValidDirPath accepts absolute slash paths and letter-drive
 * paths, rejecting them when an inner component fails the name check.
 */
#include "support/NameChecks.h"

#include <gtest/gtest.h>

namespace {

struct TCheckCase {
    const char* Name;
    const char16_t* Text;
    bool Expected;
};

// Turns each case's Name into the gtest test suffix, so a failure names the case that failed.
std::string CaseName(const ::testing::TestParamInfo<TCheckCase>& info) {
    return info.param.Name;
}

class HasIllegalNameCharsTest : public ::testing::TestWithParam<TCheckCase> {};

TEST_P(HasIllegalNameCharsTest, Judges) {
    EXPECT_EQ(HasIllegalNameChars(GetParam().Text), GetParam().Expected);
}

// EntityLike is flagged, but SemicolonBeforeAmp is not, so only an ampersand followed later by a
// semicolon counts. Non-ASCII text such as Chinese passes.
INSTANTIATE_TEST_SUITE_P(
    Names, HasIllegalNameCharsTest,
    ::testing::Values(TCheckCase{"Empty", u"", false}, TCheckCase{"Plain", u"photos", false},
                      TCheckCase{"Chinese", u"图片备份", false},
                      TCheckCase{"InnerBlankAndDot", u"a b.c", false}, TCheckCase{"Star", u"a*b", true},
                      TCheckCase{"Question", u"a?", true}, TCheckCase{"Quote", u"a\"b", true},
                      TCheckCase{"Colon", u"a:b", true}, TCheckCase{"Less", u"a<b", true},
                      TCheckCase{"Pipe", u"a|b", true}, TCheckCase{"Backslash", u"a\\b", true},
                      TCheckCase{"Slash", u"a/b", true}, TCheckCase{"EntityLike", u"a&b;c", true},
                      TCheckCase{"AmpersandOnly", u"a&b", false},
                      TCheckCase{"SemicolonBeforeAmp", u"a;b&c", false},
                      TCheckCase{"LeadingBlank", u" x", true}, TCheckCase{"LeadingDot", u".x", true},
                      TCheckCase{"TrailingBlank", u"x ", true}, TCheckCase{"TrailingDot", u"x.", true},
                      TCheckCase{"TrailingTab", u"x\t", true}),
    CaseName);

class IsValidDirPathTest : public ::testing::TestWithParam<TCheckCase> {};

TEST_P(IsValidDirPathTest, Judges) {
    EXPECT_EQ(IsValidDirPath(GetParam().Text), GetParam().Expected);
}

// The last component is never checked: /out/im*ges passes but /a*b/c fails. A drive path needs a
// letter, a colon and then a backslash or nothing, so C:x and C:/x are rejected.
INSTANTIATE_TEST_SUITE_P(
    Paths, IsValidDirPathTest,
    ::testing::Values(
        // Absolute paths.
        TCheckCase{"Root", u"/", true}, TCheckCase{"OneFolder", u"/out", true},
        TCheckCase{"NestedWithSlash", u"/home/a/b/", true}, TCheckCase{"Chinese", u"/图片/输出/", true},
        TCheckCase{"LastNotExamined", u"/out/im*ges", true}, TCheckCase{"BadMiddle", u"/a*b/c", false},
        TCheckCase{"BlankMiddle", u"/tmp/ x/", false}, TCheckCase{"BackslashInName", u"/a\\b/c", false},
        TCheckCase{"Relative", u"out/images", false}, TCheckCase{"Empty", u"", false},
        TCheckCase{"Dot", u"./x", false},
        // Drive paths, as a settings file written on Windows holds them.
        TCheckCase{"Drive", u"C:", true}, TCheckCase{"DriveRoot", u"C:\\", true},
        TCheckCase{"DriveLastNotExamined", u"C:\\a\\b*c", true},
        TCheckCase{"DriveImages", u"D:\\out\\images", true}, TCheckCase{"DigitDrive", u"1:\\x", false},
        TCheckCase{"NoBackslash", u"C:x", false}, TCheckCase{"DriveBadMiddle", u"C:\\a*b\\c", false},
        TCheckCase{"DriveBlankMiddle", u"C:\\Temp\\ x\\", false},
        TCheckCase{"DriveForwardSlash", u"C:/x", false}, TCheckCase{"LetterOnly", u"C", false}),
    CaseName);

} // namespace
