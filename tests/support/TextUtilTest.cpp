/*
 * Checks the text helpers against fixed examples: FormatFileSize and ReplaceAllText run as
 * parameterized tables, and PosText and RoundHalfAway take direct checks. Each table row carries a
 * Name, which the lambda after each table turns into that case's test-name suffix. The cases with
 * surrogate pairs use raw char16_t arrays, since the interesting input cannot be spelled as a
 * literal.
 */
#include "support/TextUtil.h"
#include "support/Rounding.h"

#include <gtest/gtest.h>

namespace {

// A lone second half of a surrogate pair cannot be written as a literal.
const char16_t kPairThenLow[] = {0xD83D, 0xDE00, 0xDE00, 0};
// The lone low half serves as the old text. The expected result keeps the pair at indexes 0 and 1
// whole and replaces only the unpaired low half at index 2.
const char16_t kLow[] = {0xDE00, 0};
const char16_t kPairThenX[] = {0xD83D, 0xDE00, u'x', 0};

// Text is the expected output in UTF-8, decoded before comparing.
struct TSizeCase {
    const char* Name;
    int64_t Bytes;
    const char* Text;
};

class FormatFileSizeTest : public ::testing::TestWithParam<TSizeCase> {};

TEST_P(FormatFileSizeTest, GivesText) {
    // 1536 bytes is 1536/1024 = 1.5 KB, giving "1.50KB". An exact 1024 gives "1KB", so whole
    // values lose their decimals.
    EXPECT_EQ(FormatFileSize(GetParam().Bytes), QString::fromUtf8(GetParam().Text));
}

// 2^40 bytes gives "1024GB", so GB is the largest unit the table expects.
INSTANTIATE_TEST_SUITE_P(
    Sizes, FormatFileSizeTest,
    ::testing::Values(TSizeCase{"Zero", 0, "0Byte(s) "}, TSizeCase{"Negative", -5, "-5Byte(s) "},
                      TSizeCase{"JustBelowKB", 1023, "1023Byte(s) "}, TSizeCase{"OneKB", 1024, "1KB"},
                      TSizeCase{"HalfKB", 1536, "1.50KB"}, TSizeCase{"TwoMB", 2097152, "2MB"},
                      TSizeCase{"OneAndHalfMB", 1572864, "1.50MB"}, TSizeCase{"OneGB", 1073741824, "1GB"},
                      // 1048575 bytes round up to "1024.00KB": the branch is chosen by whole units.
                      TSizeCase{"RoundsUpInsideKB", 1048575, "1024KB"},
                      TSizeCase{"Terabyte", int64_t(1) << 40, "1024GB"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Source, Old, New and Result are null-terminated UTF-16 strings. CaseSensitive false asks for A-Z
// folding only.
struct TReplaceCase {
    const char* Name;
    const char16_t* Source;
    const char16_t* Old;
    const char16_t* New;
    bool CaseSensitive;
    const char16_t* Result;
};

class ReplaceAllTextTest : public ::testing::TestWithParam<TReplaceCase> {};

TEST_P(ReplaceAllTextTest, Replaces) {
    const auto& c = GetParam();
    // Each QStringView runs up to the terminating 0 of its array.
    EXPECT_EQ(ReplaceAllText(QStringView(c.Source), QStringView(c.Old), QStringView(c.New), c.CaseSensitive),
              QString::fromUtf16(c.Result));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceAllTextTest,
    ::testing::Values(TReplaceCase{"FoldsAscii", u"xabcx", u"ABC", u"-", false, u"x-x"},
                      TReplaceCase{"CaseSensitiveKeeps", u"xabcx", u"ABC", u"-", true, u"xabcx"},
                      TReplaceCase{"EmptyOldUnchanged", u"abc", u"", u"z", false, u"abc"},
                      TReplaceCase{"EmptyNewRemoves", u"a.00b.00", u".00", u"", false, u"ab"},
                      TReplaceCase{"NoOverlap", u"aaaa", u"aa", u"b", false, u"bb"},
                      TReplaceCase{"InsertedNotRescanned", u"ab", u"a", u"aa", false, u"aab"},
                      // Only A-Z fold: accented and full-width letters compare only to themselves.
                      TReplaceCase{"NoFoldOutsideAscii", u"\u00e9\u00c9", u"\u00c9", u"x", false, u"\u00e9x"},
                      TReplaceCase{"NoFoldFullWidth", u"\uff41", u"\uff21", u"x", false, u"\uff41"},
                      TReplaceCase{"ChineseText", u"水印水印", u"印", u"", false, u"水水"},
                      // The low half of a pair never starts a match, even if it equals the old text.
                      TReplaceCase{"NeverSplitsPair", kPairThenLow, kLow, u"x", false, kPairThenX},
                      TReplaceCase{"WholePairReplaced", u"a\U0001F600b", u"\U0001F600", u"-", false, u"a-b"}),
    [](const auto& info) { return std::string(info.param.Name); });

// PosText(needle, text, caseSensitive) gives the 1-based position of the first match, and 0 when
// there is none. An empty needle, or one longer than the text, also gives 0.
TEST(PosText, FindsFirstOneBased) {
    EXPECT_EQ(PosText(u"b", u"abcb", true), 2);
    EXPECT_EQ(PosText(u"B", u"abcb", true), 0);
    EXPECT_EQ(PosText(u"B", u"abcb", false), 2);
    EXPECT_EQ(PosText(u"\u00c9", u"\u00e9", false), 0);
    EXPECT_EQ(PosText(u"", u"abc", false), 0);
    EXPECT_EQ(PosText(u"abcd", u"abc", false), 0);
    // The low half inside the pair at index 1 is skipped, so the match is the lone one at index 2,
    // reported as 3.
    EXPECT_EQ(PosText(kLow, kPairThenLow, false), 3);
}

TEST(RoundHalfAway, HalvesGoAwayFromZero) {
    EXPECT_EQ(RoundHalfAway(2.5), 3);
    EXPECT_EQ(RoundHalfAway(-2.5), -3);
    EXPECT_EQ(RoundHalfAway(2.49), 2);
    EXPECT_EQ(RoundHalfAway(-2.49), -2);
    EXPECT_EQ(RoundHalfAway(0.0), 0);
    // 1e12 + 0.5 is exact in a double, so the half really rounds away to 1000000000001.
    EXPECT_EQ(RoundHalfAway(1e12 + 0.5), int64_t(1000000000001));
}

} // namespace
