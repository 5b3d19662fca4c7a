// Tokens in a text watermark replaced from the photo's data, and what a missing value
// takes with it.
#include "render/TextTokens.h"
#include <gtest/gtest.h>

namespace {

// Builds a TPhotoInfo whose fields give every token a value, except Focal35Mm, so the focal token
// shows only "50mm" unless a case sets the 35 mm value.
TPhotoInfo Full() {
    TPhotoInfo i;
    i.Title = "IMG_0412";
    i.Taken = QDateTime(QDate(2026, 10, 3), QTime(14, 7, 55));
    i.Make = "Canon";
    i.Model = "Canon EOS R6";
    i.Lens = "RF24-105mm F4 L IS USM";
    i.FNumber = 4;
    i.Exposure = 1.0 / 250;
    i.Iso = 400;
    i.FocalMm = 50;
    i.Upright = QSize(3000, 4000);
    i.Today = QDate(2026, 12, 14);
    return i;
}

// Name becomes the test's suffix through the name generator of the suite. An empty Change leaves
// the info from Full() as it is.
struct Case {
    const char* Name;
    QString Text;
    std::function<void(TPhotoInfo&)> Change;
    QString Expected;
};

class ExpandTest : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(ExpandTest, Expands) {
    TPhotoInfo info = Full();
    // An empty std::function must not be called, since calling it throws std::bad_function_call.
    if (GetParam().Change) GetParam().Change(info);
    EXPECT_EQ(ExpandTextTokens(GetParam().Text, info), GetParam().Expected);
}

// Worked cases: an exposure of 0.0125 s is 1/80, so it prints "1/80s". An exposure of 0 counts as
// missing, so in "【光圈】 · 【快门】 · 【ISO】" the shutter token and one " · " go, leaving "f/4 · ISO
// 400". A line whose tokens are all empty is removed together with its line break.
INSTANTIATE_TEST_SUITE_P(
    Tokens, ExpandTest,
    ::testing::Values(
        Case{"Title", "【文件原名】", {}, "IMG_0412"}, Case{"Date", "【拍摄日期】", {}, "2026-10-03"},
        Case{"DateTime", "【拍摄时间】", {}, "2026-10-03 14:07:55"},
        Case{"CameraMakeOnce", "【相机】", {}, "Canon EOS R6"},
        Case{"CameraMakeAdded", "【相机】", [](TPhotoInfo& i) { i.Make = "FUJIFILM", i.Model = "X-T5"; },
             "FUJIFILM X-T5"},
        Case{"CameraCorporation", "【相机】",
             [](TPhotoInfo& i) { i.Make = "NIKON CORPORATION", i.Model = "NIKON D850"; }, "NIKON D850"},
        Case{"Lens", "【镜头】", {}, "RF24-105mm F4 L IS USM"}, Case{"ApertureWhole", "【光圈】", {}, "f/4"},
        Case{"ApertureDecimal", "【光圈】", [](TPhotoInfo& i) { i.FNumber = 2.8; }, "f/2.8"},
        Case{"ShutterFraction", "【快门】", {}, "1/250s"},
        Case{"ShutterSeconds", "【快门】", [](TPhotoInfo& i) { i.Exposure = 2; }, "2s"},
        Case{"ShutterOddFraction", "【快门】", [](TPhotoInfo& i) { i.Exposure = 0.0125; }, "1/80s"},
        Case{"Iso", "【ISO】", {}, "ISO 400"}, Case{"Focal", "【焦距】", {}, "50mm"},
        Case{"FocalWithEquivalent", "【焦距】", [](TPhotoInfo& i) { i.Focal35Mm = 75; }, "50mm (75mm)"},
        Case{"Size", "【图片尺寸】", {}, "3000×4000"}, Case{"Today", "【今天】", {}, "2026-12-14"},
        Case{"OtherBracketsStay", "【作者】 【文件原名", {}, "【作者】 【文件原名"},
        Case{"MixedLine", "© 小明 · 【拍摄日期】", {}, "© 小明 · 2026-10-03"},
        Case{"MissingTakesItsSeparator", "【相机】 · 【镜头】", [](TPhotoInfo& i) { i.Lens.clear(); },
             "Canon EOS R6"},
        Case{"MissingFirstTakesTheNext", "【镜头】 · 【相机】", [](TPhotoInfo& i) { i.Lens.clear(); },
             "Canon EOS R6"},
        Case{"MissingInTheMiddle", "【光圈】 · 【快门】 · 【ISO】", [](TPhotoInfo& i) { i.Exposure = 0; },
             "f/4 · ISO 400"},
        Case{"EmptyLineDropped", "【文件原名】\n【相机】 · 【镜头】\n© 小明",
             [](TPhotoInfo& i) { i.Make.clear(), i.Model.clear(), i.Lens.clear(); }, "IMG_0412\n© 小明"},
        Case{"LiteralKeptWhenValueMissing", "拍摄于【拍摄日期】", [](TPhotoInfo& i) { i.Taken = {}; },
             "拍摄于"},
        Case{"NoTokensUntouched", "  plain · text  \n\n", {}, "  plain · text  \n\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Every token that TextTokens() lists must be detected by HasTextTokens, give a value for the full
// info and give nothing for a default TPhotoInfo. Bracketed text that is not in the list is not a
// token.
TEST(TextTokens, EveryListedTokenIsKnown) {
    for (const TTextToken& t : TextTokens()) {
        EXPECT_TRUE(HasTextTokens(QStringLiteral("x") + t.Token)) << t.Token.toStdString();
        EXPECT_FALSE(TokenValue(t.Token, Full()).isEmpty()) << t.Token.toStdString();
        EXPECT_TRUE(TokenValue(t.Token, TPhotoInfo{}).isEmpty()) << t.Token.toStdString();
    }
    EXPECT_FALSE(HasTextTokens("【作者】"));
}
