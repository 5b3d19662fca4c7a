// Where an output goes when its name is taken: a numbered name moves the serial on (or,
// in a slice of a run, takes "(n)") and never replaces a file; any other name replaces
// unless that would lose a photo of the run.
#include "output/TargetChoice.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

struct TChoiceCase {
    const char* Name;
    const char* Rule; // empty: the source's own name
    int Start;
    bool Advance;          // a whole run (not a slice)
    QStringList Existing;  // names in the output folder
    QStringList Protected; // of them, photos of the run
    const char* Target;    // expected file name
    bool Replace;
    int Serial;
};

class TargetChoiceTest : public ::testing::TestWithParam<TChoiceCase> {};

TEST_P(TargetChoiceTest, PicksTheName) {
    const TChoiceCase& c = GetParam();
    TOutputOptions o;
    o.UDExportDir = false;
    o.ExportOtherDir = "/out/";
    o.UDSelFormat = true;
    o.UDSuffix = 0;
    o.RExtend = 2;
    o.OverrightExist = true;
    o.UDRename = QString::fromUtf8(c.Rule).isEmpty();
    o.RRule = QString::fromUtf8(c.Rule);
    o.RStart = c.Start;
    QSet<QString> existing, protectedOnes;
    for (const QString& e : c.Existing)
        existing.insert("/out/" + e);
    for (const QString& e : c.Protected)
        protectedOnes.insert("/out/" + e);
    const TImgFileInfo item{"/photos/IMG_1.jpg", "/photos/"};
    const TTargetChoice t = ChooseOutputTarget(
        item, 1, o, c.Advance, [&](const QString& p) { return existing.contains(p); },
        [&](const QString& p) { return protectedOnes.contains(p); });
    EXPECT_EQ(t.Target, "/out/" + QString::fromUtf8(c.Target));
    EXPECT_EQ(t.Replace, c.Replace);
    EXPECT_EQ(t.Serial, c.Serial);
}

const TChoiceCase kCases[] = {
    {"FreeNumberedName", "P_###", 1, true, {}, {}, "P_001.jpg", false, 1},
    {"TakenNumbersMoveTheSerialOn", "P_###", 1, true, {"P_001.jpg", "P_002.jpg"}, {}, "P_003.jpg", false, 3},
    {"OnlyTheTakenOnesArePassed", "P_###", 1, true, {"P_002.jpg"}, {}, "P_001.jpg", false, 1},
    {"ASliceKeepsItsSerialAndNumbersTheName", "P_###", 1, false, {"P_001.jpg"}, {}, "P_001(1).jpg", false, 1},
    {"TooShortARunOfHashesNumbersTheName",
     "P_#",
     9,
     true,
     {"P_9.jpg", "P_#.jpg"},
     {},
     "P_#(1).jpg",
     false,
     10},
    {"TitleAndSerialIsStillNumbered",
     "【文件原名】_##",
     1,
     true,
     {"IMG_1_01.jpg"},
     {},
     "IMG_1_02.jpg",
     false,
     2},
    {"OwnNameReplaces", "", 1, true, {"IMG_1.jpg"}, {}, "IMG_1.jpg", true, 1},
    {"OwnNameNeverReplacesAPhotoOfTheRun",
     "",
     1,
     true,
     {"IMG_1.jpg"},
     {"IMG_1.jpg"},
     "IMG_1(1).jpg",
     false,
     1},
    {"RuleWithoutSerialReplaces", "【文件原名】_wm", 1, true, {"IMG_1_wm.jpg"}, {}, "IMG_1_wm.jpg", true, 1},
};

INSTANTIATE_TEST_SUITE_P(Names, TargetChoiceTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
