// Page "修改扩展名" driven by its controls: the checks with their texts and focus, a whole
// run on a real folder, the listing failure, and the page inside the main window.
#include "extchange/ui/ExtChangePage.h"
#include "../app/WindowFixture.h"
#include "FakeUiServices.h"
#include "extchange/ExtTree.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Page is created as a child of Window, so Window deletes it unless a test has already done so. Ui
// records the messages and opened URLs and hands out the queued answers.
class ExtChangePageTest : public ::testing::Test {
  protected:
    TFakeUiServices Ui;
    QWidget Window; // stands for the main window: its caption titles the boxes
    TExtChangePage* Page = nullptr;
    TExtTree Tree;

    // The window is shown and exposed before each test so that the clicks and focus checks act on
    // visible widgets.
    void SetUp() override {
        Window.setWindowTitle(QStringLiteral("Quillmark 测试"));
        Page = new TExtChangePage(Ui, &Window);
        Window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    }

    // Sets the controls directly, without typing. btnOrginDir and btnmodifydir take the folder
    // paths as text.
    void Fill(const QString& origin, const QString& modify, const QString& source, const QString& target,
              bool bak = true, const QString& bakDir = QStringLiteral("bak")) {
        Page->cbborigin->setCurrentText(origin);
        Page->cbbmodifiy->setCurrentText(modify);
        Page->btnOrginDir->setText(source);
        Page->btnmodifydir->setText(target);
        Page->chkBakSource_Ext->setChecked(bak);
        Page->edtBakDir_Ext->setText(bakDir);
    }

    // Clicks "开始修改" and waits until the run has ended.
    bool RunAndWait() {
        QTest::mouseClick(Page->cxButton30, Qt::LeftButton);
        return QTest::qWaitFor([this] { return !Page->IsRunning(); }, 20000);
    }
};

// One refused start: the values of the controls, the objectName that must hold focus afterwards,
// and the exact message text.
struct TPageCheckCase {
    const char* Name;
    const char* Origin;
    const char* Modify;
    const char* Source;
    const char* Target;
    bool Bak;
    const char* BakDir;
    const char* Focus;
    const char* Text;
};

class ExtChangePageCheckTest : public ExtChangePageTest,
                               public ::testing::WithParamInterface<TPageCheckCase> {};

TEST_P(ExtChangePageCheckTest, ShowsTextAndFocusesControl) {
    const TPageCheckCase& c = GetParam();
    Tree.File("S/a.tbi");
    // A path that starts with "/" is taken inside the tree, so "/S" becomes Tree.Path("S"). Any
    // other value passes unchanged, so "" stays empty, " " stays blank and "T" stays relative.
    auto dir = [this](const char* d) {
        return QString(d).startsWith(u'/') ? Tree.Path(QString(d).mid(1)) : QString(d);
    };
    Fill(c.Origin, c.Modify, dir(c.Source), dir(c.Target), c.Bak, c.BakDir);
    // Focus is put on the start button first, so the check shows that the page itself moved focus
    // to the control at fault.
    Page->cxButton30->setFocus();
    QTest::mouseClick(Page->cxButton30, Qt::LeftButton);

    EXPECT_FALSE(Page->IsRunning());
    ASSERT_EQ(Ui.Messages.size(), 1u);
    EXPECT_EQ(Ui.Messages[0].text, QString::fromUtf8(c.Text));
    EXPECT_EQ(Ui.Messages[0].title, QStringLiteral("Quillmark 测试"));
    EXPECT_EQ(Ui.Messages[0].icon, TMsgIcon::Information);
    ASSERT_NE(Window.focusWidget(), nullptr);
    EXPECT_EQ(Window.focusWidget()->objectName(), QString(c.Focus));
    EXPECT_TRUE(Page->cxButton30->isEnabled());
    // The only file is still in place, so no refused start moves anything.
    EXPECT_EQ(Tree.Snapshot(), Tree.Expected({"S/a.tbi"}));
}

INSTANTIATE_TEST_SUITE_P(
    Checks, ExtChangePageCheckTest,
    ::testing::Values(
        TPageCheckCase{"SameExtension", "*.TBI", "*.TBI", "", "", true, "", "cbbmodifiy",
                       "“原文件扩展”与“修改成扩展”相同，不用修改！"},
        TPageCheckCase{"NoSource", "*.TBI", "*.JPG", " ", "/T", true, "bak", "btnOrginDir",
                       "请输入“源文件目录”！"},
        TPageCheckCase{"NoTarget", "*.TBI", "*.JPG", "/S", "", true, "bak", "btnmodifydir",
                       "请输入“修改后文件目录”！"},
        TPageCheckCase{"NoBackupFolder", "*.TBI", "*.JPG", "/S", "/T", true, "", "edtBakDir_Ext",
                       "请输入备份子文件夹！"},
        TPageCheckCase{"BackupFolderIsTheTarget", "*.TBI", "*.JPG", "/S", "/T", true, ".", "edtBakDir_Ext",
                       "备份子文件夹“.”不可用：它必须是“修改后文件目录”下的子文件夹，不能是“.”或“..”，"
                       "不能以 / 开头，也不能含有“..”！"},
        TPageCheckCase{"BackupFolderOutside", "*.TBI", "*.JPG", "/S", "/T", true, "../../x", "edtBakDir_Ext",
                       "备份子文件夹“../../x”不可用：它必须是“修改后文件目录”下的子文件夹，"
                       "不能是“.”或“..”，不能以 / 开头，也不能含有“..”！"},
        TPageCheckCase{"RelativeTarget", "*.TBI", "*.JPG", "/S", "T", false, "", "btnmodifydir",
                       "“修改后文件目录”必须是完整的路径（以 / 开头）！"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ExtChangePageTest, RunMovesFilesAndOffersTheTarget) {
    Tree.File("S/a.TBI");
    Tree.File("S/x/b.tbi");
    Tree.File("S/x/c.png");
    // The target is padded with spaces, and the files still land in T/.
    Fill("*.TBI", "*.jpg", Tree.Path("S"), " " + Tree.Path("T") + " ");
    QSignalSpy done(Page, &TExtChangePage::RunDone);

    QTest::mouseClick(Page->cxButton30, Qt::LeftButton);
    // The button is disabled the moment the run starts, before it ends.
    EXPECT_FALSE(Page->cxButton30->isEnabled()); // no second start while it runs
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Page->IsRunning(); }, 20000));

    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(Tree.Snapshot(), Tree.Expected({"T/a.jpg:S/a.TBI", "T/x/b.jpg:S/x/b.tbi", "T/bak/a.TBI:S/a.TBI",
                                              "T/bak/x/b.tbi:S/x/b.tbi", "S/x/c.png"}));
    EXPECT_EQ(Page->cxLabel33->text(), QStringLiteral("处理完毕，已经重命名 2 个文件！"));
    // After the run the bar is reset to 0, and its maximum is the number of matched files, 2;
    // c.png does not match.
    EXPECT_EQ(Page->cxProgressBar->value(), 0);
    EXPECT_EQ(Page->cxProgressBar->maximum(), 2);
    EXPECT_TRUE(Page->cxButton30->isEnabled());
    ASSERT_EQ(Ui.Messages.size(), 1u);
    EXPECT_EQ(Ui.Messages[0].text, QStringLiteral("处理完毕，是否打开查看目录？"));
    EXPECT_EQ(Ui.Messages[0].icon, TMsgIcon::Question);
    EXPECT_EQ(Ui.Messages[0].buttons, TMsgButtons::YesNo);
    // No answer was queued, and the question led to opening T once.
    ASSERT_EQ(Ui.OpenedUrls.size(), 1u);
    EXPECT_EQ(Ui.OpenedUrls[0], QUrl::fromLocalFile(Tree.Path("T")));

    // Again, with the destinations taken: nothing moves, the failures are counted, and
    // "No" opens nothing.
    Tree.File("S/a.TBI", "second");
    // The queued No answers the closing question, so no second folder is opened.
    Ui.Answers.push_back(TMsgResult::No);
    ASSERT_TRUE(RunAndWait());
    EXPECT_EQ(Page->cxLabel33->text(),
              QStringLiteral("处理完毕，已经重命名 0 个文件！ 其中 1 个文件修改扩展名失败。"));
    // The first backup stays; the second takes the next free name.
    EXPECT_EQ(Tree.Snapshot(), Tree.Expected({"T/a.jpg:S/a.TBI", "T/x/b.jpg:S/x/b.tbi", "T/bak/a.TBI:S/a.TBI",
                                              "T/bak/a(1).TBI:second", "T/bak/x/b.tbi:S/x/b.tbi", "S/x/c.png",
                                              "S/a.TBI:second"}));
    EXPECT_EQ(Ui.OpenedUrls.size(), 1u);
}

// What is typed into the extension boxes is what the run takes: an item of the list that
// differs only in case, or begins with the typed text, never replaces it.
struct TTypedExtCase {
    const char* Name;
    const char* Typed;
};

class ExtChangeTypedTest : public ExtChangePageTest, public ::testing::WithParamInterface<TTypedExtCase> {};

// Each box is cleared, typed into, left with Tab, then given Return; after both steps it must hold
// exactly the typed text. The modify box's text then has to reach RunOptions.
TEST_P(ExtChangeTypedTest, TypedExtensionStaysWhenTheFocusLeaves) {
    const QString typed = QString::fromUtf8(GetParam().Typed);
    for (QComboBox* box : {Page->cbbmodifiy, Page->cbborigin}) {
        box->setFocus();
        // Select-all followed by Backspace empties the line edit, so keyClicks types into an empty
        // box.
        box->lineEdit()->selectAll();
        QTest::keyClick(box->lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(box->lineEdit(), typed);
        QTest::keyClick(box->lineEdit(), Qt::Key_Tab); // the focus leaves
        // Lets the focus-out handling run before currentText is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(box->currentText(), typed) << box->objectName().toStdString();
        box->setFocus();
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(box->currentText(), typed) << box->objectName().toStdString();
    }
    EXPECT_EQ(Page->RunOptions().ModifyExt, typed);
}

INSTANTIATE_TEST_SUITE_P(Page, ExtChangeTypedTest,
                         ::testing::Values(TTypedExtCase{"LowerCaseOfAnItem", "*.jpg"},
                                           TTypedExtCase{"PrefixOfAnItem", "*.JP"},
                                           TTypedExtCase{"MixedCase", "*.Tif"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Origin *.JPG and modify *.jpg differ only in case. With backup off and source equal to target,
// a.JPG is renamed to a.jpg in place.
TEST_F(ExtChangePageTest, RenamingJpgToLowerCaseRunsFromTheTypedBoxes) {
    Tree.File("S/a.JPG");
    Fill("*.TBI", "*.TBI", Tree.Path("S"), Tree.Path("S"), false);
    // Typing over the selected text replaces it, and Tab moves the focus away so the box takes the
    // typed value.
    for (auto [box, text] : {std::pair{Page->cbborigin, "*.JPG"}, std::pair{Page->cbbmodifiy, "*.jpg"}}) {
        box->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), QString::fromLatin1(text));
        QTest::keyClick(box->lineEdit(), Qt::Key_Tab);
    }
    Ui.Answers.push_back(TMsgResult::No);
    ASSERT_TRUE(RunAndWait());
    EXPECT_EQ(Page->cxLabel33->text(), QStringLiteral("处理完毕，已经重命名 1 个文件！"))
        << Ui.LastText().toStdString();
    EXPECT_EQ(Tree.Snapshot(), Tree.Expected({"S/a.jpg:S/a.JPG"}));
}

// A sub-folder that cannot be read is counted in the end status and named in its tip.
TEST_F(ExtChangePageTest, SkippedFolderIsCountedInTheStatusAndNamedInItsTip) {
    Tree.File("S/a.tbi");
    // The folder name is built from raw bytes with encodeName, and the tip is expected to show it
    // back through decodeName.
    const QByteArray bad = QFile::encodeName(Tree.Path("S")) + "/d\xFF";
    ASSERT_EQ(::mkdir(bad.constData(), 0755), 0);
    Fill("*.TBI", "*.JPG", Tree.Path("S"), Tree.Path("T"), false);
    Ui.Answers.push_back(TMsgResult::No);
    ASSERT_TRUE(RunAndWait());
    EXPECT_EQ(
        Page->cxLabel33->text(),
        QStringLiteral("处理完毕，已经重命名 1 个文件！ 其中 1 个子文件夹无法读取，其中的文件未处理。"));
    EXPECT_EQ(Page->cxLabel33->toolTip(), QStringLiteral("无法读取的文件夹：\n") + QFile::decodeName(bad));
}

// With OpenUrlWorks false the open is still tried and recorded, then a second message says that no
// program could open the folder.
TEST_F(ExtChangePageTest, NoProgramToOpenTheTargetIsSaid) {
    Tree.File("S/a.tbi");
    Fill("*.TBI", "*.JPG", Tree.Path("S"), Tree.Path("T"), false);
    Ui.OpenUrlWorks = false;
    ASSERT_TRUE(RunAndWait());
    ASSERT_EQ(Ui.OpenedUrls.size(), 1u);
    ASSERT_EQ(Ui.Messages.size(), 2u);
    EXPECT_EQ(Ui.Messages[1].text,
              QStringLiteral("无法打开文件夹“%1”：没有找到可以打开它的程序。").arg(Tree.Path("T")));
    EXPECT_EQ(Ui.Messages[1].title, QStringLiteral("Quillmark 测试"));
}

// A missing source folder ends the run with one message. The label keeps its earlier text, the
// button is enabled again, and T is never created.
TEST_F(ExtChangePageTest, SourceFolderThatCannotBeListed) {
    Fill("*.TBI", "*.JPG", Tree.Path("missing"), Tree.Path("T"));
    Page->cxLabel33->setText(QStringLiteral("before"));
    ASSERT_TRUE(RunAndWait());
    ASSERT_EQ(Ui.Messages.size(), 1u);
    EXPECT_TRUE(Ui.Messages[0].text.startsWith(QStringLiteral("获取源文件目录失败，原因：")))
        << Ui.Messages[0].text.toStdString();
    EXPECT_EQ(Ui.Messages[0].icon, TMsgIcon::Information);
    EXPECT_EQ(Page->cxLabel33->text(), QStringLiteral("before"));
    EXPECT_TRUE(Page->cxButton30->isEnabled());
    EXPECT_TRUE(Ui.OpenedUrls.empty());
    EXPECT_FALSE(QFileInfo::exists(Tree.Path("T")));
}

TEST_F(ExtChangePageTest, ClosingDuringARunStopsIt) {
    // 300 files give the run enough work that deleting the page falls in the middle of it.
    for (int i = 0; i < 300; ++i)
        Tree.File(QStringLiteral("S/%1.tbi").arg(i));
    Fill("*.TBI", "*.JPG", Tree.Path("S"), Tree.Path("T"), false);
    QTest::mouseClick(Page->cxButton30, Qt::LeftButton);
    delete Page; // waits for the file in hand; no signal reaches the dead page
    Page = nullptr;
    QApplication::processEvents();
    // Every file is in exactly one place.
    const QStringList files = Tree.Snapshot();
    EXPECT_EQ(files.size(), 300);
    for (const QString& f : files) {
        // The name comes before the first colon and the content after it.
        const QString name = f.left(f.indexOf(u':'));
        const QString first = f.mid(f.indexOf(u':') + 1);
        // A file that was not moved still holds its own path as content, and a moved one sits
        // under T/ with .jpg; together with the count of 300, no file is lost or doubled.
        EXPECT_TRUE(name == first || (name.startsWith("T/") && name.endsWith(".jpg"))) << f.toStdString();
    }
}

class ExtChangeWindowTest : public WindowFixture {};

// Drives the page through the real main window by object names. Backup is off, so a.ali is renamed
// in place to a.jpg.
TEST_F(ExtChangeWindowTest, RunsFromTheMainWindow) {
    TExtTree tree;
    tree.File("S/a.ali");
    ASSERT_NE(Start(), nullptr);
    auto* origin = Find<QComboBox>("cbborigin");
    auto* modify = Find<QComboBox>("cbbmodifiy");
    origin->setCurrentIndex(1); // *.ALI
    modify->setCurrentIndex(3); // *.JPG
    Find<QLineEdit>("btnOrginDir")->setText(tree.Path("S"));
    Find<QLineEdit>("btnmodifydir")->setText(tree.Path("S"));
    Find<QCheckBox>("chkBakSource_Ext")->setChecked(false);
    QTest::mouseClick(Find<QPushButton>("cxButton30"), Qt::LeftButton);
    // Waits until the start button is enabled again, which marks the end of the run.
    ASSERT_TRUE(QTest::qWaitFor([this] { return Find<QPushButton>("cxButton30")->isEnabled(); }, 20000));
    EXPECT_EQ(tree.Snapshot(), tree.Expected({"S/a.jpg:S/a.ali"}));
    ASSERT_FALSE(Ui.Messages.empty());
    EXPECT_EQ(Ui.Messages.back().title, Window->windowTitle());
    EXPECT_EQ(Ui.Messages.back().text, QStringLiteral("处理完毕，是否打开查看目录？"));
    // The page's choices are the options that are saved.
    EXPECT_EQ(Window->Options().UDorigin, 1);
    EXPECT_EQ(Window->Options().OrginDir, tree.Path("S"));
    CloseWindow();
}

} // namespace
