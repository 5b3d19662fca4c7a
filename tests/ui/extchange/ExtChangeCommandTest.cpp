// quillmark extchange: the saved page options, texts on the right streams, exit codes.
#include "app/ExtChangeCommand.h"
#include "TempHome.h"
#include "extchange/ExtTree.h"
#include "settings/OptionsFile.h"

#include <QTextStream>
#include <cerrno>
#include <gtest/gtest.h>

namespace {

// Tree builds the folders and files that each test works on, and Out and Err collect the command's
// standard output and standard error.
class ExtChangeCommandTest : public ::testing::Test {
  protected:
    TempHome Home;
    TExtTree Tree;
    QString Out, Err;

    // Saves the page's options as the window would when it closes.
    void Save(int origin, int modify, const QString& source, const QString& target, bool bak = true,
              const QString& bakDir = QStringLiteral("bak")) {
        // Starts from the default options and sets only the fields of the extchange page, then
        // saves them in the Main group; a failed save stops the test and shows the error text.
        TOptions o = DefaultOptions();
        o.UDorigin = origin;
        o.UDmodifiy = modify;
        o.OrginDir = source;
        o.ModifyDir = target;
        o.BakSource_Ext = bak;
        o.BakDir_Ext = bakDir;
        QString err;
        ASSERT_TRUE(SaveOptionGroup(o, TOptionGroup::Main, err)) << err.toStdString();
    }
    // Clears both buffers so that each call sees only its own output. The streams are flushed
    // before returning, because QTextStream buffers its writes.
    int Run(const QStringList& args = {}) {
        Out.clear();
        Err.clear();
        QTextStream out(&Out), err(&Err);
        const int code = RunExtChangeCommand(args, out, err);
        out.flush();
        err.flush();
        return code;
    }
};

TEST_F(ExtChangeCommandTest, RenamesWithTheSavedOptions) {
    Tree.File("S/a.TBI");
    Tree.File("S/x/b.tbi");
    // Origin index 0 and modify index 3 stand for *.TBI and *.JPG, as the comment says. The file
    // b.tbi has a lowercase extension and is matched as well.
    Save(0, 3, Tree.Path("S"), Tree.Path("T")); // *.TBI -> *.JPG
    EXPECT_EQ(Run(), 0) << Err.toStdString();
    // Standard output carries only the count of renamed files; the progress lines go to standard
    // error.
    EXPECT_EQ(Out, "2\n");
    // Each entry reads path:content, and a file made without content holds its first path, so
    // T/a.jpg:S/a.TBI shows where the file came from.
    EXPECT_EQ(Tree.Snapshot(), Tree.Expected({"T/a.jpg:S/a.TBI", "T/x/b.jpg:S/x/b.tbi", "T/bak/a.TBI:S/a.TBI",
                                              "T/bak/x/b.tbi:S/x/b.tbi"}));
    const QStringList lines = Err.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("命名成功，已经重命名 1 个文件，持续执行... "));
    EXPECT_EQ(lines[2], QStringLiteral("处理完毕，已经重命名 2 个文件！"));
}

// T/a.jpg already exists, so the move of a.TBI fails with EEXIST while b.TBI still moves; a single
// failure makes the exit code 1.
TEST_F(ExtChangeCommandTest, AFileThatCannotMoveFailsTheRun) {
    Tree.File("S/a.TBI");
    Tree.File("S/b.TBI");
    Tree.File("T/a.jpg");
    Save(0, 3, Tree.Path("S"), Tree.Path("T"), false);
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(Out, "1\n");
    EXPECT_TRUE(Err.contains(QStringLiteral("修改扩展名失败，请重试！ ") + QString::number(EEXIST)))
        << Err.toStdString();
    EXPECT_EQ(Tree.Snapshot(), Tree.Expected({"S/a.TBI", "T/a.jpg", "T/b.jpg:S/b.TBI"}));
}

struct TRefusedCase {
    const char* Name;
    int Origin, Modify;
    const char* Source; // below the tree; "" for none
    const char* Text;   // the start of what goes to standard error
    const char* BakDir = "bak";
};

class ExtChangeCommandRefusedTest : public ExtChangeCommandTest,
                                    public ::testing::WithParamInterface<TRefusedCase> {};

// Each refused case must exit with 2, start its standard error with the case text, write nothing
// to standard output and leave the tree as it was.
TEST_P(ExtChangeCommandRefusedTest, ExitsTwoAndTouchesNothing) {
    const TRefusedCase& c = GetParam();
    Tree.File("S/a.TBI");
    Tree.File("S/a.jpg");
    // The content "unrelated" lets the snapshot show that T/a.jpg was neither replaced nor backed
    // up over.
    Tree.File("T/a.jpg", "unrelated");
    // An empty Source is saved as a single space, so the command sees a blank folder rather than a
    // path.
    Save(c.Origin, c.Modify, *c.Source ? Tree.Path(c.Source) : QString(" "), Tree.Path("T"), true, c.BakDir);
    EXPECT_EQ(Run(), 2);
    EXPECT_TRUE(Err.startsWith(QString::fromUtf8(c.Text))) << Err.toStdString();
    EXPECT_TRUE(Out.isEmpty());
    EXPECT_EQ(Tree.Snapshot(), Tree.Expected({"S/a.TBI", "S/a.jpg", "T/a.jpg:unrelated"}));
}

INSTANTIATE_TEST_SUITE_P(
    Options, ExtChangeCommandRefusedTest,
    ::testing::Values(
        TRefusedCase{"SameExtension", 3, 3, "S", "“原文件扩展”与“修改成扩展”相同，不用修改！\n"},
        TRefusedCase{"NoSource", 0, 3, "", "请输入“源文件目录”！\n"},
        TRefusedCase{"MissingSource", 0, 3, "gone", "获取源文件目录失败，原因："},
        // The backup would have replaced the target's own
        // a.jpg, or gone outside the target folder.
        TRefusedCase{"BackupFolderDot", 3, 10, "S", "备份子文件夹“.”不可用", "."},
        TRefusedCase{"BackupFolderOutside", 0, 3, "S", "备份子文件夹“../../x”不可用", "../../x"}),
    [](const auto& info) { return std::string(info.param.Name); });

// -h behaves like --help; an unknown option exits with 2 and puts the usage on standard error.
TEST_F(ExtChangeCommandTest, HelpAndUsage) {
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_TRUE(Out.startsWith(QStringLiteral("用法：quillmark extchange"))) << Out.toStdString();
    EXPECT_TRUE(Err.isEmpty());
    EXPECT_EQ(Run({"-h"}), 0);
    EXPECT_EQ(Run({"--bogus"}), 2);
    EXPECT_TRUE(Err.contains(QStringLiteral("用法：")));
}

} // namespace
