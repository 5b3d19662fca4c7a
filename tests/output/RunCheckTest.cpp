// The check of the options before a run: the first problem, in the order the checks run,
// with its message, the page to show and the control to focus.
#include "output/RunCheck.h"

#include <functional>
#include <gtest/gtest.h>
#include <ostream>

namespace {

const QString kBadSaveDir = QStringLiteral(
    "“保存到指定的文件夹”路径不合法，请重新输入！\r\n"
    "文件夹路径可直接填入，也可以点击按钮选择保存位置。\r\n"
    "\r\n"
    "提示：文件夹路径一般形如：/home/xxx/xxx/，其中xxx里面不能包含下面字符之一:\\ / * ? \" : < > | "
    "和 前后带空格。");

const QString kBadBakDir = QString(kBadSaveDir).replace(1, 2, QStringLiteral("备份"));

// Options that pass every check, with every checked option switched on.
TOutputOptions AcceptedOptions() {
    TOutputOptions o;
    o.UDSuffix = 2;
    o.UserSuffix = "tbi";
    o.UDExportDir = false;
    o.ExportOtherDir = "/out";
    o.BakSource = true;
    o.BakDir = "/bak/";
    o.UDRename = false;
    o.RRule = "IMG_###";
    return o;
}

struct CheckCase {
    const char* Name;
    bool ListEmpty;
    std::function<void(TOutputOptions&)> Change;
    QString Message;
    TRunCheckPage Page;
    const char* Focus;
};

void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.Name;
}

class CheckRunOptionsTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckRunOptionsTest, FirstProblem) {
    const CheckCase& c = GetParam();
    TOutputOptions o = AcceptedOptions();
    c.Change(o);
    const auto problem = CheckRunOptions(c.ListEmpty, o);
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->Message, c.Message);
    EXPECT_EQ(problem->Page, c.Page);
    EXPECT_EQ(problem->FocusControl, QString(c.Focus));
}

const QString kNoImages = QStringLiteral("请先添加(勾选)图片文件再添加水印！");
const QString kNoSuffix = QStringLiteral("“使用自定义扩展名”不能为空！");
const QString kNoSaveDir = QStringLiteral("“保存到指定的文件夹”不能为空！");
const QString kNoBakDir = QStringLiteral("“备份到指定的文件夹”不能为空！");
const QString kNoRule = QStringLiteral("“重命名规则”不能为空！");
constexpr auto kFiles = TRunCheckPage::Files;
constexpr auto kOptions = TRunCheckPage::Options;

INSTANTIATE_TEST_SUITE_P(
    Checks, CheckRunOptionsTest,
    ::testing::Values(
        CheckCase{"EmptyListFirst", true,
                  [](TOutputOptions& o) {
                      o.UserSuffix = " ";
                      o.ExportOtherDir.clear();
                  },
                  kNoImages, kFiles, ""},
        CheckCase{"BlankSuffixBeforeFolders", false,
                  [](TOutputOptions& o) {
                      o.UserSuffix = " \t";
                      o.ExportOtherDir.clear();
                  },
                  kNoSuffix, kOptions, "edtUserSuffix"},
        CheckCase{"EmptySaveFolderBeforeBackup", false,
                  [](TOutputOptions& o) {
                      o.ExportOtherDir = "  ";
                      o.BakDir.clear();
                  },
                  kNoSaveDir, kOptions, "edtExportOtherDir"},
        CheckCase{"BadSaveFolder", false, [](TOutputOptions& o) { o.ExportOtherDir = "/out/a*b/"; },
                  kBadSaveDir, kOptions, "edtExportOtherDir"},
        CheckCase{"SaveFolderNameWithLeadingBlank", false,
                  [](TOutputOptions& o) { o.ExportOtherDir = "/out/ x/"; }, kBadSaveDir, kOptions,
                  "edtExportOtherDir"},
        CheckCase{"RelativeSaveFolder", false, [](TOutputOptions& o) { o.ExportOtherDir = "out/x"; },
                  kBadSaveDir, kOptions, "edtExportOtherDir"},
        CheckCase{"DriveSaveFolderIsNoFolderHere", false,
                  [](TOutputOptions& o) { o.ExportOtherDir = "d:\\out"; }, kBadSaveDir, kOptions,
                  "edtExportOtherDir"},
        CheckCase{"EmptyBackupFolderBeforeRule", false,
                  [](TOutputOptions& o) {
                      o.BakDir.clear();
                      o.RRule.clear();
                  },
                  kNoBakDir, kOptions, "edtBakDir"},
        CheckCase{"BadBackupFolder", false, [](TOutputOptions& o) { o.BakDir = "/bak/a?b/c"; }, kBadBakDir,
                  kOptions, "edtBakDir"},
        CheckCase{"BlankRule", false, [](TOutputOptions& o) { o.RRule = "   "; }, kNoRule, kOptions,
                  "edtRRule"},
        CheckCase{"SlashInSuffix", false, [](TOutputOptions& o) { o.UserSuffix = "x/../y"; },
                  QStringLiteral("“使用自定义扩展名”不能包含字符 / ！"), kOptions, "edtUserSuffix"},
        CheckCase{"SlashInRule", false, [](TOutputOptions& o) { o.RRule = "../IMG_###"; },
                  QStringLiteral("“重命名规则”不能包含字符 / ！"), kOptions, "edtRRule"},
        CheckCase{"SlashChecksComeLast", false,
                  [](TOutputOptions& o) {
                      o.RRule = "a/b";
                      o.BakDir.clear();
                  },
                  kNoBakDir, kOptions, "edtBakDir"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(CheckRunOptions, OptionsSwitchedOffAreNotChecked) {
    EXPECT_FALSE(CheckRunOptions(false, AcceptedOptions()).has_value());
    TOutputOptions o = AcceptedOptions();
    o.ExportOtherDir = "/out"; // a last name without '/' is not examined
    o.BakDir = "/bak/x*";
    EXPECT_FALSE(CheckRunOptions(false, o).has_value());
    o.UDSuffix = 0;
    o.UserSuffix.clear();
    o.UDExportDir = true;
    o.ExportOtherDir = "nonsense*/";
    o.BakSource = false;
    o.BakDir.clear();
    o.UDRename = true;
    o.RRule = "a/b";
    EXPECT_FALSE(CheckRunOptions(false, o).has_value());
}

} // namespace
