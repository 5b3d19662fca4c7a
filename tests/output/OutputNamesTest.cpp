/*
 * Tests the pure naming functions that turn a source path and the output options into output names
 * and paths. FillSerial fills runs of '#' in a rename rule with a serial number. BuildOutputName
 * chooses the name and the extension. GetOutputDir, PathBelowBase, PlanTargetPath and
 * PlanBackupPath place that name in a folder and number it when the name is taken. Whether a name
 * is taken is decided only by a TPathExists predicate built from a set of paths, so each case
 * states exactly which files exist.
 */
#include "output/OutputNames.h"

#include <QSet>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// Format numbers as the encoders use them.
constexpr int kJpeg = 1, kGif = 3, kBmp = 4, kPng = 5, kTiff = 10, kWebp = 11;

// The set is captured by copy, so a predicate does not see later inserts. A caller that adds
// planned paths must build a new predicate each time, as the loop in
// FixedRuleNumbersEachOutputOfARun does.
TPathExists ExistsIn(const QSet<QString>& taken) {
    return [taken](const QString& p) { return taken.contains(p); };
}

// ---------------------------------------------------------------- FillSerial

struct SerialCase {
    // Name becomes the gtest parameter name through the lambda in INSTANTIATE_TEST_SUITE_P, so it
    // may hold only letters, digits and underscores.
    const char* Name;
    const char16_t* Rule;
    const char16_t* Serial;
    const char16_t* Expected;
};

// Lets gtest print a failing case by its Name instead of dumping the struct's bytes.
void PrintTo(const SerialCase& c, std::ostream* os) {
    *os << c.Name;
}

class FillSerialTest : public ::testing::TestWithParam<SerialCase> {};

TEST_P(FillSerialTest, FillsRunsRightAligned) {
    const SerialCase& c = GetParam();
    EXPECT_EQ(FillSerial(QString::fromUtf16(c.Rule), QString::fromUtf16(c.Serial)),
              QString::fromUtf16(c.Expected));
}

// Each run of '#' is handled on its own. A run at least as long as the serial gets the serial
// left-padded with '0' to the run's length. A shorter run stays as '#'. For "#-####" with "42",
// the one-'#' run is too short and is kept, while the four-'#' run becomes "0042", giving
// "#-0042". Length counts characters, so the wide characters in "图##片" leave the run's two slots
// intact.
INSTANTIATE_TEST_SUITE_P(
    Rules, FillSerialTest,
    ::testing::Values(SerialCase{"PaddedRun", u"IMG_###", u"7", u"IMG_007"},
                      SerialCase{"WholeRule", u"#####", u"12", u"00012"},
                      SerialCase{"RunTooShortStays", u"##", u"123", u"##"},
                      SerialCase{"EveryRunFilled", u"A##B###", u"5", u"A05B005"},
                      SerialCase{"ExactFit", u"x###y", u"123", u"x123y"},
                      SerialCase{"ShortRunBesideLongRun", u"#-####", u"42", u"#-0042"},
                      SerialCase{"NoRun", u"photo", u"5", u"photo"},
                      SerialCase{"PastTheSpinMaximumFits", u"######", u"100000", u"100000"},
                      SerialCase{"PastTheSpinMaximumTooLong", u"#####", u"100000", u"#####"},
                      SerialCase{"ZeroSerial", u"##", u"0", u"00"},
                      SerialCase{"WideCharactersAround", u"图##片", u"3", u"图03片"}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------- BuildOutputName

struct NameCase {
    const char* Name;
    const char16_t* Source;
    // One of the kJpeg…kWebp format numbers, and it decides the extension when UDSuffix is 0.
    int Format;
    int UDSuffix;   // 0 by format, 1 chosen item, 2 typed
    int OtherIndex; // item of *.jpg *.jpeg *.gif *.bmp *.png *.tif *.tiff *.tbi *.ali *.webp
    const char16_t* User;
    int RExtend;          // 0 like the source, 1 upper, 2 lower
    const char16_t* Rule; // nullptr: keep the source's name
    int Serial;
    const char16_t* Expected;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.Name;
}

class BuildOutputNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(BuildOutputNameTest, Name) {
    const NameCase& c = GetParam();
    TOutputOptions o;
    o.UDSuffix = c.UDSuffix;
    o.OtherSuffixIndex = c.OtherIndex;
    o.UserSuffix = QString::fromUtf16(c.User);
    o.RExtend = c.RExtend;
    // With no rule the source's name is kept. RRule is only assigned when a rule is given, so the
    // default RRule is left untouched otherwise.
    o.UDRename = c.Rule == nullptr;
    if (c.Rule) o.RRule = QString::fromUtf16(c.Rule);
    EXPECT_EQ(BuildOutputName(QString::fromUtf16(c.Source), c.Format, o, c.Serial),
              QString::fromUtf16(c.Expected));
}

// With RExtend 0 the extension case follows the source's extension. Only when every letter is a
// capital, as in "JPG", "TIFF" or a missing extension, is it upper case. A digit is not a capital,
// so "JP2" gives lower case. Only the text after the last dot of the file name counts; dots in
// folders do not. A chosen item past the list clamps to its last entry, ".webp". A typed extension
// is trimmed and taken from its first dot, so "x.y.z" gives ".y.z". Forced case changes ASCII
// letters only.
INSTANTIATE_TEST_SUITE_P(
    Extensions, BuildOutputNameTest,
    ::testing::Values(
        // The extension follows the format; case like the source's extension.
        NameCase{"CapitalSourceKeepsCapitals", u"/p/a.JPG", kJpeg, 0, 0, u"", 0, nullptr, 1, u"a.JPG"},
        NameCase{"MixedCaseSourceGivesLower", u"/p/a.Jpg", kJpeg, 0, 0, u"", 0, nullptr, 1, u"a.jpg"},
        NameCase{"DigitIsNoCapital", u"/p/a.JP2", kJpeg, 0, 0, u"", 0, nullptr, 1, u"a.jpg"},
        NameCase{"PngWrittenAsJpeg", u"/p/x.png", kJpeg, 0, 0, u"", 0, nullptr, 1, u"x.jpg"},
        NameCase{"Gif", u"/p/x.jpg", kGif, 0, 0, u"", 0, nullptr, 1, u"x.gif"},
        NameCase{"Bmp", u"/p/x.jpg", kBmp, 0, 0, u"", 0, nullptr, 1, u"x.bmp"},
        NameCase{"Png", u"/p/x.jpg", kPng, 0, 0, u"", 0, nullptr, 1, u"x.png"},
        NameCase{"Tiff", u"/p/X.TIFF", kTiff, 0, 0, u"", 0, nullptr, 1, u"X.TIF"},
        NameCase{"Webp", u"/p/x.webp", kWebp, 0, 0, u"", 0, nullptr, 1, u"x.webp"},
        NameCase{"WebpLikeCapitalSource", u"/p/X.HEIC", kWebp, 0, 0, u"", 0, nullptr, 1, u"X.WEBP"},
        NameCase{"WebpForcedUpper", u"/p/x.jpg", kWebp, 0, 0, u"", 1, nullptr, 1, u"x.WEBP"},
        NameCase{"WebpSourceWrittenAsJpeg", u"/p/x.WEBP", kJpeg, 0, 0, u"", 0, nullptr, 1, u"x.JPG"},
        NameCase{"NoSourceExtensionCountsAsCapitals", u"/p/README", kPng, 0, 0, u"", 0, nullptr, 1,
                 u"README.PNG"},
        NameCase{"DotInFolderOnly", u"/p/v1.Old/scan", kJpeg, 0, 0, u"", 0, nullptr, 1, u"scan.JPG"},
        NameCase{"LastDotOfName", u"/p/my.photo.PNG", kJpeg, 0, 0, u"", 0, nullptr, 1, u"my.photo.JPG"},
        NameCase{"BackslashIsPartOfTheName", u"/p/a\\b.png", kJpeg, 0, 0, u"", 0, nullptr, 1, u"a\\b.jpg"},
        // Forced case; the name itself keeps its letters.
        NameCase{"ForcedUpper", u"/p/Abc.png", kJpeg, 0, 0, u"", 1, nullptr, 1, u"Abc.JPG"},
        NameCase{"ForcedLower", u"/p/ABC.PNG", kJpeg, 0, 0, u"", 2, nullptr, 1, u"ABC.jpg"},
        // A chosen item: from its first dot.
        NameCase{"ItemJpeg", u"/p/a.PNG", kJpeg, 1, 1, u"", 0, nullptr, 1, u"a.JPEG"},
        NameCase{"ItemTbi", u"/p/a.png", kJpeg, 1, 7, u"", 0, nullptr, 1, u"a.tbi"},
        NameCase{"ItemWebp", u"/p/a.PNG", kWebp, 1, 9, u"", 0, nullptr, 1, u"a.WEBP"},
        NameCase{"ItemPastTheListTakesTheLast", u"/p/a.png", kJpeg, 1, 42, u"", 0, nullptr, 1, u"a.webp"},
        // A typed extension: trimmed, a dot added, or from its first dot.
        NameCase{"TypedTrimmed", u"/p/a.jpg", kJpeg, 2, 0, u" tbi ", 0, nullptr, 1, u"a.tbi"},
        NameCase{"TypedWithDot", u"/p/a.JPG", kJpeg, 2, 0, u".ali", 0, nullptr, 1, u"a.ALI"},
        NameCase{"TypedFromFirstDot", u"/p/a.png", kJpeg, 2, 0, u"x.y.z", 0, nullptr, 1, u"a.y.z"},
        NameCase{"OnlyAsciiChangesCase", u"/p/a.png", kJpeg, 2, 0, u"jpgäß", 1, nullptr, 1, u"a.JPGäß"},
        NameCase{"OnlyAsciiChangesCaseLower", u"/p/a.png", kJpeg, 2, 0, u"JPGÄ", 2, nullptr, 1, u"a.jpgÄ"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The rule replaces the name but not the extension. 【文件原名】 becomes the source's name without its
// last extension, and it can appear more than once. A '#' brought in by that title is not filled,
// and only the rule's own runs take the serial. The rule is used untrimmed, and the extension's
// case still follows the source, as in "IMG_007.JPG".
INSTANTIATE_TEST_SUITE_P(
    Rules, BuildOutputNameTest,
    ::testing::Values(
        NameCase{"Serial9", u"/p/x.png", kJpeg, 0, 0, u"", 0, u"IMG_####", 9, u"IMG_0009.jpg"},
        NameCase{"Serial10", u"/p/y.png", kJpeg, 0, 0, u"", 0, u"IMG_####", 10, u"IMG_0010.jpg"},
        NameCase{"Serial11", u"/p/z.png", kJpeg, 0, 0, u"", 0, u"IMG_####", 11, u"IMG_0011.jpg"},
        NameCase{"RuleCaseFollowsSource", u"/p/x.PNG", kJpeg, 0, 0, u"", 0, u"IMG_###", 7, u"IMG_007.JPG"},
        NameCase{"FileTitle", u"/p/my.photo.png", kJpeg, 0, 0, u"", 0, u"【文件原名】_##", 3,
                 u"my.photo_03.jpg"},
        NameCase{"FileTitleTwice", u"/p/x.png", kPng, 0, 0, u"", 0, u"【文件原名】-【文件原名】", 1,
                 u"x-x.png"},
        NameCase{"HashInTitleNotFilled", u"/p/a#b.png", kJpeg, 0, 0, u"", 0, u"【文件原名】-###", 4,
                 u"a#b-004.jpg"},
        NameCase{"TitleIgnoresDotsOfTypedExtension", u"/p/x.png", kJpeg, 2, 0, u".y.z", 0, u"【文件原名】", 1,
                 u"x.y.z"},
        NameCase{"NoHashNoTitleIsFixed", u"/p/x.png", kJpeg, 0, 0, u"", 0, u"fixed", 5, u"fixed.jpg"},
        NameCase{"RuleNotTrimmed", u"/p/x.png", kJpeg, 0, 0, u"", 0, u" a ", 5, u" a .jpg"},
        NameCase{"SerialPastMaximumTooLongForRun", u"/p/x.png", kJpeg, 0, 0, u"", 0, u"IMG_#####", 100000,
                 u"IMG_#####.jpg"},
        NameCase{"SerialPastMaximumFitsRun", u"/p/x.png", kJpeg, 0, 0, u"", 0, u"IMG_######", 100000,
                 u"IMG_100000.jpg"},
        NameCase{"SerialZero", u"/p/x.png", kJpeg, 0, 0, u"", 0, u"IMG_###", 0, u"IMG_000.jpg"}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------- folders and targets

TEST(OutputFolders, OutputDirEndsWithSlash) {
    // UDExportDir picks the base folder, otherwise ExportOtherDir. Either way the result ends in
    // exactly one '/'. An empty other folder gives "/".
    TOutputOptions o;
    o.UDExportDir = true;
    o.ExportOtherDir = "/elsewhere";
    EXPECT_EQ(GetOutputDir("/p/base", o), "/p/base/");
    EXPECT_EQ(GetOutputDir("/p/base/", o), "/p/base/");
    o.UDExportDir = false;
    EXPECT_EQ(GetOutputDir("/p/base", o), "/elsewhere/");
    o.ExportOtherDir = "/out/";
    EXPECT_EQ(GetOutputDir("/p/base", o), "/out/");
    o.ExportOtherDir.clear();
    EXPECT_EQ(GetOutputDir("/p/base", o), "/");
}

struct BelowCase {
    const char* Name;
    const char* Source;
    const char* Base;
    const char* Expected;
};

void PrintTo(const BelowCase& c, std::ostream* os) {
    *os << c.Name;
}

class PathBelowBaseTest : public ::testing::TestWithParam<BelowCase> {};

// Folders are matched as whole components: "/basement" is not below "/base", and the base prefix
// is removed once. A source outside the base, or one that climbs out with "..", reduces to its
// file name. A doubled slash collapses.
TEST_P(PathBelowBaseTest, Rel) {
    const BelowCase& c = GetParam();
    EXPECT_EQ(PathBelowBase(c.Source, c.Base), QString(c.Expected));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PathBelowBaseTest,
    ::testing::Values(BelowCase{"SubFoldersKept", "/base/a/b/x.png", "/base", "a/b/x.png"},
                      BelowCase{"BaseWithSlash", "/base/a/x.png", "/base/", "a/x.png"},
                      BelowCase{"FileListedByItself", "/base/x.png", "/base", "x.png"},
                      BelowCase{"RecurringFolderNameRemovedOnce", "/p/q/p/x.jpg", "/p", "q/p/x.jpg"},
                      BelowCase{"BaseNameRecursBelow", "/data/img/data/x.jpg", "/data/img", "data/x.jpg"},
                      BelowCase{"SimilarPrefixIsNotBase", "/basement/x.jpg", "/base", "x.jpg"},
                      BelowCase{"NotBelowGivesName", "/other/a/x.jpg", "/base", "x.jpg"},
                      BelowCase{"DotDotCannotLeave", "/base/../etc/x.jpg", "/base", "x.jpg"},
                      BelowCase{"RootBase", "/a/x.jpg", "/", "a/x.jpg"},
                      BelowCase{"DoubleSlash", "/base//a/x.jpg", "/base", "a/x.jpg"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The target is the output folder plus the source's sub-folders below the base plus the built
// name. So "/base/a/b/x.png" lands in "/out/a/b/" or back in "/base/a/b/".
TEST(OutputTargets, SubFoldersBelowBaseGoToOtherFolder) {
    TOutputOptions o;
    o.UDExportDir = false;
    o.ExportOtherDir = "/out";
    const QString src = "/base/a/b/x.png";
    const QString name = BuildOutputName(src, kJpeg, o, 1);
    EXPECT_EQ(PlanTargetPath(src, "/base", name, o, ExistsIn({})), "/out/a/b/x.jpg");
    o.UDExportDir = true;
    EXPECT_EQ(PlanTargetPath(src, "/base", name, o, ExistsIn({})), "/base/a/b/x.jpg");
    // The base folder's name recurring below it does not move the output.
    o.UDExportDir = false;
    EXPECT_EQ(PlanTargetPath("/p/q/p/x.jpg", "/p", "x.jpg", o, ExistsIn({})), "/out/q/p/x.jpg");
}

// When OverrightExist is false, a taken target gets "(n)" before its last extension, with n
// counting up from 1 to the first free name. A name without an extension gets "(n)" at its end.
// Only the target's own folder is checked.
TEST(OutputTargets, CollisionsAreNumberedUnlessOverwriting) {
    TOutputOptions o;
    o.UDExportDir = true;
    o.OverrightExist = false;
    // x.jpg into its own folder: the source itself takes the name.
    EXPECT_EQ(PlanTargetPath("/p/x.jpg", "/p", "x.jpg", o, ExistsIn({"/p/x.jpg"})), "/p/x(1).jpg");
    EXPECT_EQ(PlanTargetPath("/p/x.jpg", "/p", "x.jpg", o, ExistsIn({"/p/x.jpg", "/p/x(1).jpg"})),
              "/p/x(2).jpg");
    // Only the output's own folder counts.
    EXPECT_EQ(PlanTargetPath("/p/a/x.jpg", "/p", "x.jpg", o, ExistsIn({"/p/x.jpg"})), "/p/a/x.jpg");
    EXPECT_EQ(PlanTargetPath("/p/readme", "/p", "readme", o, ExistsIn({"/p/readme"})), "/p/readme(1)");
    EXPECT_EQ(PlanTargetPath("/p/a.b.c", "/p", "a.b.c", o, ExistsIn({"/p/a.b.c"})), "/p/a.b(1).c");

    // With overwriting on, the first name is returned even though it and "(1)" are taken.
    o.OverrightExist = true;
    EXPECT_EQ(PlanTargetPath("/p/x.jpg", "/p", "x.jpg", o, ExistsIn({"/p/x.jpg", "/p/x(1).jpg"})),
              "/p/x.jpg");
}

// Every output of this run gets the name "fixed.jpg". Distinct targets come only from feeding each
// planned path back into the predicate before planning the next one.
TEST(OutputTargets, FixedRuleNumbersEachOutputOfARun) {
    TOutputOptions o;
    o.UDRename = false;
    o.RRule = "fixed";
    o.UDExportDir = false;
    o.ExportOtherDir = "/out";
    o.OverrightExist = false;
    QSet<QString> written;
    QStringList targets;
    for (const char* src : {"/in/a.png", "/in/b.png", "/in/c.png"}) {
        const QString t = PlanTargetPath(src, "/in", BuildOutputName(src, kJpeg, o, 1), o, ExistsIn(written));
        written.insert(t);
        targets << t;
    }
    EXPECT_EQ(targets, (QStringList{"/out/fixed.jpg", "/out/fixed(1).jpg", "/out/fixed(2).jpg"}));
}

// ---------------------------------------------------------------- backup names

TEST(BackupNames, BatchKeepsSubFoldersSingleDoesNot) {
    // The batch flag true keeps the sub-folders below the base under BakDir. False keeps only the
    // file name. A trailing '/' on BakDir makes no difference, and a recurring base name is
    // removed only once.
    TOutputOptions o;
    o.BakDir = "/bak";
    EXPECT_EQ(PlanBackupPath("/base/a/b/x.jpg", "/base", true, o, ExistsIn({})), "/bak/a/b/x.jpg");
    EXPECT_EQ(PlanBackupPath("/base/a/b/x.jpg", "/base", false, o, ExistsIn({})), "/bak/x.jpg");
    o.BakDir = "/bak/";
    EXPECT_EQ(PlanBackupPath("/base/p/base/x.jpg", "/base", true, o, ExistsIn({})), "/bak/p/base/x.jpg");
}

// A taken backup name gets "_bakN" before the extension, with N from 1. The extension is taken
// from the file name only, so "v1.2/x" becomes "x_bak1".
TEST(BackupNames, TakenNamesGetBakNumbers) {
    TOutputOptions o;
    o.BakDir = "/bak";
    EXPECT_EQ(PlanBackupPath("/s/x.jpg", "/s", true, o, ExistsIn({"/bak/x.jpg"})), "/bak/x_bak1.jpg");
    EXPECT_EQ(PlanBackupPath("/s/x.jpg", "/s", true, o, ExistsIn({"/bak/x.jpg", "/bak/x_bak1.jpg"})),
              "/bak/x_bak2.jpg");
    // The extension is the file's, not a dot in a folder name.
    EXPECT_EQ(PlanBackupPath("/s/v1.2/x", "/s", true, o, ExistsIn({"/bak/v1.2/x"})), "/bak/v1.2/x_bak1");
}

} // namespace
