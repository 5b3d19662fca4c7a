// The check before a run: which field refuses it first, with what text.
#include "output/RunCheck.h"

#include <functional>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// Expected text for an invalid save folder, compared whole, line breaks included.
const QString kBadSaveDir = QStringLiteral(
    "“保存到指定的文件夹”路径不合法，请重新输入！\r\n"
    "文件夹路径可直接填入，也可以点击按钮选择保存位置。\r\n"
    "\r\n"
    "提示：文件夹路径一般形如：/home/xxx/xxx/，其中xxx里面不能包含下面字符之一:\\ / * ? \" : < > | "
    "和 前后带空格。");

// Copies the save-folder text and replaces the two characters after the opening quote, giving a
// backup-folder message that differs only in that word.
const QString kBadBakDir = QString(kBadSaveDir).replace(1, 2, QStringLiteral("备份"));

// Options that pass every check, with every checked option switched on.
TOutputOptions AcceptedOptions() {
    TOutputOptions o;
    // A non-zero UDSuffix switches the suffix check on; SwitchedOffNotChecked sets it to 0 to
    // switch it off.
    o.UDSuffix = 2;
    o.UserSuffix = "tbi";
    // False here means the save folder is checked; the switched-off case sets it to true.
    o.UDExportDir = false;
    o.ExportOtherDir = "/out";
    // Backing up is on, so BakDir is checked.
    o.BakSource = true;
    o.BakDir = "/bak/";
    // False here means the rename rule is checked.
    o.UDRename = false;
    o.RRule = "IMG_###";
    return o;
}

// One check case: whether the image list is empty, the change applied to the accepted options, and
// the message and field expected from the first check that refuses the run.
struct CheckCase {
    const char* Name;
    bool ListEmpty;
    std::function<void(TOutputOptions&)> Change;
    QString Message;
    TRunOptionsField Field;
};

// Lets gtest print a case by its name instead of its raw bytes in failure output.
void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.Name;
}

class RunOptionsCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(RunOptionsCheckTest, FirstProblem) {
    const CheckCase& c = GetParam();
    TOutputOptions o = AcceptedOptions();
    c.Change(o);
    // Filled beforehand, so the test shows that CheckRunOptions overwrites the text, and leaves it
    // empty when nothing fails.
    QString text = "stale";
    // The returned field names the first refusing check; cases with two faults fix the order:
    // image list, suffix, save folder, backup folder, rule, and the slash checks last.
    EXPECT_EQ(CheckRunOptions(c.ListEmpty, o, text), c.Field);
    EXPECT_EQ(text, c.Message);
}

// Messages for empty fields, each compared whole with the text the check writes.
const QString kNoImages = QStringLiteral("请先添加(勾选)图片文件再添加水印！");
const QString kNoSuffix = QStringLiteral("“使用自定义扩展名”不能为空！");
const QString kNoSaveDir = QStringLiteral("“保存到指定的文件夹”不能为空！");
const QString kNoBakDir = QStringLiteral("“备份到指定的文件夹”不能为空！");
const QString kNoRule = QStringLiteral("“重命名规则”不能为空！");
using F = TRunOptionsField;

// Each case starts from AcceptedOptions and changes only what it lists, so any refusal comes from
// those changes.
INSTANTIATE_TEST_SUITE_P(
    Checks, RunOptionsCheckTest,
    ::testing::Values(
        CheckCase{"EmptyListFirst", true,
                  [](TOutputOptions& o) {
                      // Two other faults are present as well, but the empty image list is reported
                      // first.
                      o.UserSuffix = " ";
                      o.ExportOtherDir.clear();
                  },
                  kNoImages, F::ImageList},
        CheckCase{"BlankSuffixBeforeFolders", false,
                  [](TOutputOptions& o) {
                      // Spaces and tabs alone count as empty.
                      o.UserSuffix = " \t";
                      o.ExportOtherDir.clear();
                  },
                  kNoSuffix, F::UserSuffix},
        CheckCase{"EmptySaveFolderBeforeBackup", false,
                  [](TOutputOptions& o) {
                      // A save folder of spaces counts as empty and is reported before the cleared
                      // backup folder.
                      o.ExportOtherDir = "  ";
                      o.BakDir.clear();
                  },
                  kNoSaveDir, F::ExportOtherDir},
        CheckCase{"BadSaveFolder", false, [](TOutputOptions& o) { o.ExportOtherDir = "/out/a*b/"; },
                  kBadSaveDir, F::ExportOtherDir},
        CheckCase{"SaveFolderNameWithLeadingBlank", false,
                  [](TOutputOptions& o) { o.ExportOtherDir = "/out/ x/"; }, kBadSaveDir, F::ExportOtherDir},
        CheckCase{"RelativeSaveFolder", false, [](TOutputOptions& o) { o.ExportOtherDir = "out/x"; },
                  kBadSaveDir, F::ExportOtherDir},
        CheckCase{"DriveSaveFolderIsNoFolderHere", false,
                  [](TOutputOptions& o) { o.ExportOtherDir = "d:\\out"; }, kBadSaveDir, F::ExportOtherDir},
        CheckCase{"EmptyBackupFolderBeforeRule", false,
                  [](TOutputOptions& o) {
                      // Both are empty; the backup folder is checked first.
                      o.BakDir.clear();
                      o.RRule.clear();
                  },
                  kNoBakDir, F::BakDir},
        CheckCase{"BadBackupFolder", false, [](TOutputOptions& o) { o.BakDir = "/bak/a?b/c"; }, kBadBakDir,
                  F::BakDir},
        CheckCase{"BlankRule", false, [](TOutputOptions& o) { o.RRule = "   "; }, kNoRule, F::RRule},
        CheckCase{"SlashInSuffix", false, [](TOutputOptions& o) { o.UserSuffix = "x/../y"; },
                  QStringLiteral("“使用自定义扩展名”不能包含字符 / ！"), F::UserSuffix},
        CheckCase{"SlashInRule", false, [](TOutputOptions& o) { o.RRule = "../IMG_###"; },
                  QStringLiteral("“重命名规则”不能包含字符 / ！"), F::RRule},
        CheckCase{"SlashChecksComeLast", false,
                  [](TOutputOptions& o) {
                      // A slash in the rule would be refused on its own, but the empty backup
                      // folder comes first.
                      o.RRule = "a/b";
                      o.BakDir.clear();
                  },
                  kNoBakDir, F::BakDir},
        CheckCase{"Accepted", false, [](TOutputOptions&) {}, QString(), F::None},
        // Options switched off are not looked at.
        CheckCase{"SwitchedOffNotChecked", false,
                  [](TOutputOptions& o) {
                      // Every checked option is switched off, so none of the invalid values below
                      // is examined.
                      o.UDSuffix = 0;
                      o.UserSuffix.clear();
                      o.UDExportDir = true;
                      o.ExportOtherDir = "nonsense*/";
                      o.BakSource = false;
                      o.BakDir.clear();
                      o.UDRename = true;
                      o.RRule = "a/b";
                  },
                  QString(), F::None},
        // A last name without '/' is not examined.
        CheckCase{"LastNameOfAFolderNotExamined", false,
                  [](TOutputOptions& o) {
                      // No trailing slash: the whole path is one folder name checked as a folder.
                      o.ExportOtherDir = "/out";
                      // "x*" follows the last slash, so its forbidden character is not examined
                      // and the run is accepted.
                      o.BakDir = "/bak/x*";
                  },
                  QString(), F::None}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
