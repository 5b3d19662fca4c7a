// Text and image watermark lists and their edit controls.
#include "EditorFixture.h"

#include "render/TextTokens.h"
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>

namespace {

// Hooks the counter to the view's BeforePost signal, so each record post adds one to it; the
// lambda keeps the raw pointer, so the int must stay alive as long as the view can still post.
int Posts(TRowSet& view, int* counter) {
    QObject::connect(&view, &TRowSet::BeforePost, [counter] { ++*counter; });
    return 0;
}

} // namespace

// Checks that a template starts with one default text watermark, that edits reach the stored row,
// and that locking turns off its detail controls but not delete or the background tab's box. It
// also checks that Add copies the current row's values into a new, unlocked row.
TEST_F(EditorFixture, AddingAWatermarkCopiesTheCurrentOneUnlockedAndLockingDisablesItsControls) {
    MakeTemplate(1);
    EXPECT_EQ(St().FontInfoList.size(), 1u);
    EXPECT_EQ(St().FontInfoList[0]->FText, "请在这里输入文字");
    EXPECT_TRUE(Enabled("MmoFont"));
    EXPECT_TRUE(Enabled("btnFDel"));
    EXPECT_FALSE(Enabled("SEdtSAlpha")) << "shadow details follow 添加阴影";

    // The values go in through the controls, so they reach the stored row by the same path a
    // user's edits take.
    Find<TSpinEdit>("SEdtFAlpha")->setValue(100);
    Find<QPlainTextEdit>("MmoFont")->setPlainText("abc");
    const qint32 first = CurrentId(vkFont);
    EXPECT_EQ(Stored("font", first, "FAlpha").toInt(), 100);
    EXPECT_EQ(Stored("font", first, "FText").toString(), "abc");

    // Lock it from the grid: its details go off at once, the background tab stays on.
    SetCheckCell("grdtvFont", 0, 2, true);
    // The lock cell must reach the in-memory list entry as well as the stored IsLoc column.
    EXPECT_TRUE(St().FontInfoList[0]->FIsLoc);
    for (const char* name : {"MmoFont", "SEdtFAlpha", "TBarFAlpha", "cbbFSize", "chkFShadow", "btnFTopLeft"})
        EXPECT_FALSE(Enabled(name)) << name;
    EXPECT_TRUE(Enabled("btnFDel"));
    EXPECT_TRUE(Enabled("cxCheckBox1"));

    // Add copies the row that is current at that moment, here the locked one with alpha 100 and
    // text "abc".
    Click("btnFAdd");
    const qint32 copy = CurrentId(vkFont);
    EXPECT_NE(copy, first);
    // The copy gets the next numbered name rather than the source's name.
    EXPECT_EQ(Ctx().Dm.AdqFont().AsText("name"), "文字2");
    EXPECT_EQ(Stored("font", copy, "FAlpha").toInt(), 100);
    EXPECT_EQ(Stored("font", copy, "FText").toString(), "abc");
    // The copy is stored unlocked even though its source is locked.
    EXPECT_EQ(Stored("font", copy, "IsLoc").toInt(), 0);
    EXPECT_EQ(Find<TSpinEdit>("SEdtFAlpha")->value(), 100);
    EXPECT_TRUE(Enabled("MmoFont")) << "the copy is unlocked";

    // Enable states follow the current row, so selecting the locked original turns its details off
    // again.
    SelectRow("grdtvFont", 0);
    EXPECT_FALSE(Enabled("MmoFont"));
    // Unchecking the lock cell re-enables the details and writes IsLoc back to 0.
    SetCheckCell("grdtvFont", 0, 2, false);
    EXPECT_TRUE(Enabled("MmoFont"));
    EXPECT_EQ(Stored("font", first, "IsLoc").toInt(), 0);
}

// Name is the suffix of the generated test name, Typed is the key sequence sent to the box, and
// Shown is both the expected box text and the stored size.
struct TSizeCase {
    const char* Name;
    const char* Typed;
    const char* Shown;
};

class SizeBoxTest : public EditorFixture, public ::testing::WithParamInterface<TSizeCase> {};

// Types each case into the size box and checks the box text, the stored FSize and the in-memory
// FSize, which must all agree.
TEST_P(SizeBoxTest, TypedSizeIsNormalisedAndStored) {
    MakeTemplate(1);
    auto* box = Find<TSizeBox>("cbbFSize");
    QLineEdit* edit = box->lineEdit();
    // Typed as a user does, into the focused box (the list completes only there).
    W->show();
    // The font page must be current so the box is visible and can take focus.
    W->PageControl->setCurrentIndex(piFontMarks);
    QApplication::setActiveWindow(W);
    box->setFocus();
    box->setEditText("36"); // a size other than every expected one
    // Confirms that the starting value was written before the typed text replaces it.
    ASSERT_EQ(Stored("font", CurrentId(vkFont), "FSize").toInt(), 36);
    // Selecting all and then pressing Backspace empties the box, so the keys that follow replace
    // the text instead of being appended.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QString::fromUtf8(GetParam().Typed));
    // Return commits the text, and that is when it is normalised and stored.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(box->currentText(), GetParam().Shown);
    EXPECT_EQ(Stored("font", CurrentId(vkFont), "FSize").toString(), GetParam().Shown);
    EXPECT_EQ(QString::number(St().FontInfoList[0]->FSize), GetParam().Shown);
}

// Cases: 4000 is clamped to 3000; an empty box falls back to 72; 0 is raised to 1; letters are
// stripped, so "a3b6" becomes "36"; and "4" is kept as typed rather than completed.
INSTANTIATE_TEST_SUITE_P(Editor, SizeBoxTest,
                         ::testing::Values(TSizeCase{"AboveTheRange", "4000", "3000"},
                                           TSizeCase{"Empty", "", "72"}, TSizeCase{"Zero", "0", "1"},
                                           TSizeCase{"LettersAreDropped", "a3b6", "36"},
                                           TSizeCase{"APrefixOfAListedSizeStaysAsTyped", "4", "4"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// When a spin edit is emptied it takes a fixed fallback value rather than its previous value, and
// typed values beyond its range are clamped. The fallback is 255 for alpha and 0 for the X offset.
TEST_F(EditorFixture, SpinEditsFallBackAndClampWhenTyped) {
    MakeTemplate(1);
    const qint32 id = CurrentId(vkFont);
    // Drives the spin's inner line edit with the same clear, type and Return sequence that a
    // user's keyboard produces.
    auto type = [](TSpinEdit* spin, const QString& text) {
        QLineEdit* edit = spin->findChild<QLineEdit*>();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    };
    auto* alpha = Find<TSpinEdit>("SEdtFAlpha");
    alpha->setValue(100);
    type(alpha, "");
    // Alpha was 100 before, yet the empty box gives 255; the linked slider follows the spin, and
    // the stored value does too.
    EXPECT_EQ(alpha->value(), 255);
    EXPECT_EQ(Stored("font", id, "FAlpha").toInt(), 255);
    EXPECT_EQ(Find<QSlider>("TBarFAlpha")->value(), 255);

    auto* offset = Find<TSpinEdit>("SEdtFOffsetX");
    type(offset, "2000");
    // 2000 is clamped to the spin's maximum of 1000, and that clamped value is what gets stored.
    EXPECT_EQ(offset->value(), 1000);
    EXPECT_EQ(Stored("font", id, "FOffsetX").toInt(), 1000);
    type(offset, "");
    EXPECT_EQ(Stored("font", id, "FOffsetX").toInt(), 0);
}

// Moving one of a linked slider and spin pair moves the other, and each change costs one post and
// one redraw, not one per widget.
TEST_F(EditorFixture, TrackBarAndSpinEditFollowEachOtherWithOneWritePerChange) {
    MakeTemplate(1, 1);
    int fontPosts = 0, imagePosts = 0;
    Posts(Ctx().Dm.AdqFont(), &fontPosts);
    Posts(Ctx().Dm.AdqImages(), &imagePosts);
    // Reset after MakeTemplate so that only the changes below are counted.
    Redraws = 0;

    Find<QSlider>("TBarFAlpha")->setValue(77);
    EXPECT_EQ(Find<TSpinEdit>("SEdtFAlpha")->value(), 77);
    EXPECT_EQ(fontPosts, 1);
    EXPECT_EQ(Redraws, 1);
    EXPECT_EQ(St().FontInfoList[0]->FAlpha, 77);

    auto* scale = Find<TSpinEdit>("SEdtIScaling");
    auto* bar = Find<QSlider>("TBarIScaling");
    scale->setValue(5000);
    // The bar tops out at 999 while the spin accepts 5000; the stored value is the spin's 5000, so
    // the bar clamps only what it shows.
    EXPECT_EQ(bar->value(), 999);
    EXPECT_EQ(Stored("img", CurrentId(vkImage), "IScaling").toInt(), 5000);
    bar->setValue(500);
    EXPECT_EQ(scale->value(), 500);
    EXPECT_EQ(St().ImagesInfoList[0]->IScaling, 500);
    // Two posts, one for each scale change, even though each change moved both widgets.
    EXPECT_EQ(imagePosts, 2);
}

TEST_F(EditorFixture, MergeAllBoxesStayInStepAndPagesPickTheirOwnWatermark) {
    MakeTemplate(1, 1);
    auto* fontAll = Find<QCheckBox>("chkFAll");
    auto* imageAll = Find<QCheckBox>("chkIAll");
    ASSERT_EQ(St().MarkDrawMode, mdAll);
    // In this test, page 3 selects the current-font mode and page 4 the current-image mode; page 2
    // leaves the mode as it was.
    W->PageControl->setCurrentIndex(3);
    Redraws = 0;

    // Unchecking the font box also unchecks the image box, so the two boxes act as one shared
    // setting.
    fontAll->click();
    EXPECT_FALSE(imageAll->isChecked());
    EXPECT_EQ(St().MarkDrawMode, mdCurrentFont);
    EXPECT_EQ(Redraws, 1);
    W->PageControl->setCurrentIndex(4);
    EXPECT_EQ(St().MarkDrawMode, mdCurrentImage);
    W->PageControl->setCurrentIndex(2);
    EXPECT_EQ(St().MarkDrawMode, mdCurrentImage);
    W->PageControl->setCurrentIndex(3);
    EXPECT_EQ(St().MarkDrawMode, mdCurrentFont);
    // Three redraws: one for the click and one each for the switches to page 4 and back to page 3;
    // the switch to page 2 changes no mode and draws nothing.
    EXPECT_EQ(Redraws, 3);

    // Checking either box checks both and restores mdAll, which page switches then leave alone.
    imageAll->click();
    EXPECT_TRUE(fontAll->isChecked());
    EXPECT_EQ(St().MarkDrawMode, mdAll);
    W->PageControl->setCurrentIndex(4);
    EXPECT_EQ(St().MarkDrawMode, mdAll);
    imageAll->click();
    EXPECT_EQ(St().MarkDrawMode, mdCurrentImage);
    EXPECT_FALSE(fontAll->isChecked());
}

TEST_F(EditorFixture, DeletingAWatermarkMakesItsNeighbourCurrent) {
    MakeTemplate(3);
    // Fatal mode aborts the test as soon as the grid model emits an inconsistent signal during the
    // deletions.
    QAbstractItemModelTester tester(GridModel("grdtvFont"),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The ids are read in view order before any deletion shifts the rows.
    const qint32 ids[3] = {Ctx().Dm.AdqFont().ValueAt(0, 0).toInt(), Ctx().Dm.AdqFont().ValueAt(1, 0).toInt(),
                           Ctx().Dm.AdqFont().ValueAt(2, 0).toInt()};
    SelectRow("grdtvFont", 1);
    ASSERT_EQ(CurrentId(vkFont), ids[1]);
    Click("btnFDel");
    // After the middle row is deleted, the row that followed it becomes current, and the list
    // index and footer count agree with that.
    EXPECT_EQ(CurrentId(vkFont), ids[2]) << "the next one wins";
    ASSERT_GE(St().CurFontIndex, 0);
    EXPECT_EQ(St().FontInfoList[St().CurFontIndex]->FId, ids[2]);
    EXPECT_EQ(Find<QLabel>("grdtvFontFooterCount")->text(), "2");
    Click("btnFDel");
    // ids[2] was the last row, so with no next row the previous one, ids[0], becomes current.
    EXPECT_EQ(CurrentId(vkFont), ids[0]) << "else the previous one";
    Click("btnFDel");
    EXPECT_TRUE(St().FontInfoList.empty());
    // With the list empty the current index is -1; delete and the details go off while Add stays
    // on.
    EXPECT_EQ(St().CurFontIndex, -1);
    EXPECT_FALSE(Enabled("btnFDel"));
    EXPECT_FALSE(Enabled("MmoFont"));
    EXPECT_TRUE(Enabled("btnFAdd"));
}

// Each menu action flips every watermark of the current template and changes its text to the
// opposite command; watermarks of other templates are left as they were.
TEST_F(EditorFixture, ShowAllAndLockAllToggleEveryWatermarkOfTheTemplateOnly) {
    MakeTemplate(1);
    const qint32 other = CurrentId(vkFont);
    SetCheckCell("grdtvFont", 0, 1, false);
    MakeTemplate(2);
    SetCheckCell("grdtvFont", 0, 1, false);
    auto* show = W->findChild<QAction*>("mniListFontDis");
    auto* lock = W->findChild<QAction*>("mniListFontLoc");
    ASSERT_TRUE(show && lock);

    // The first trigger sets IsDis to -1 (true) on the current template's two rows only, which
    // gives the count of 2; the second trigger clears all three rows back to 0.
    show->trigger();
    EXPECT_EQ(show->text(), "全部隐藏(&H)");
    for (auto& f : St().FontInfoList)
        EXPECT_TRUE(f->FIsDis);
    EXPECT_EQ(ExecScalar(Ctx().Dm.Connection(), "SELECT COUNT(*) FROM font WHERE IsDis=-1").toInt(), 2);
    EXPECT_EQ(Stored("font", other, "IsDis").toInt(), 0) << "another template's watermark";
    show->trigger();
    EXPECT_EQ(show->text(), "全部显示(&D)");
    EXPECT_EQ(ExecScalar(Ctx().Dm.Connection(), "SELECT COUNT(*) FROM font WHERE IsDis=0").toInt(), 3);

    lock->trigger();
    EXPECT_EQ(lock->text(), "全部解锁(&J)");
    EXPECT_FALSE(Enabled("MmoFont"));
    // Lock-all checks the lock cell of every row, row 1 included, not just the current row.
    EXPECT_EQ(GridModel("grdtvFont")->index(1, 2).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    lock->trigger();
    EXPECT_EQ(lock->text(), "全部锁定(&S)");
    EXPECT_TRUE(Enabled("MmoFont"));
}

TEST_F(EditorFixture, PositionAnchorAndBackgroundTabWriteTheirFields) {
    MakeTemplate(1);
    const qint32 id = CurrentId(vkFont);
    auto* fixed = Find<QGroupBox>("GbFFixed");
    auto* tile = Find<QGroupBox>("GbFTile");
    // Tile shows the tile group and hides the fixed group; fill hides both groups.
    Find<QRadioButton>("rbFTile")->click();
    EXPECT_EQ(Stored("font", id, "FPosition").toInt(), pmTile);
    EXPECT_TRUE(!tile->isHidden());
    EXPECT_FALSE(!fixed->isHidden());
    Find<QRadioButton>("rbFFill")->click();
    EXPECT_FALSE(!tile->isHidden());
    EXPECT_FALSE(!fixed->isHidden());

    // The anchor writes 9, and only the chosen anchor's button shows an icon.
    Find<QToolButton>("btnFBottomRight")->click();
    EXPECT_EQ(Stored("font", id, "FOrient").toInt(), 9);
    EXPECT_FALSE(Find<QToolButton>("btnFBottomRight")->icon().isNull());
    EXPECT_TRUE(Find<QToolButton>("btnFTopLeft")->icon().isNull());

    // The background tab writes the same fields; the first tab then shows them too.
    Find<QCheckBox>("cxCheckBox1")->click();
    // True is stored as -1; the first tab's shadow box follows, and the shadow details it controls
    // are switched on.
    EXPECT_EQ(Stored("font", id, "FShadow").toInt(), -1);
    EXPECT_TRUE(Find<QCheckBox>("chkFShadow")->isChecked());
    EXPECT_TRUE(Enabled("SEdtSAlpha"));
    // The background tab's slider and spin form a second alpha pair that writes the same FAlpha,
    // and the first tab's spin shows the result.
    Find<QSlider>("cxTrackBar1")->setValue(40);
    EXPECT_EQ(Find<TSpinEdit>("cxSpinEdit1")->value(), 40);
    EXPECT_EQ(Stored("font", id, "FAlpha").toInt(), 40);
    EXPECT_EQ(Find<TSpinEdit>("SEdtFAlpha")->value(), 40);
    EXPECT_EQ(St().FontInfoList[0]->FAlpha, 40);
}

TEST_F(EditorFixture, PreviousAndNextStepThroughThePreviewStripWithoutPassingItsEnds) {
    auto* strip = Find<QListWidget>("LVImage");
    for (const char* name : {"a", "b", "c"})
        strip->addItem(QString::fromLatin1(name));
    // With no row selected, previous has nothing to go back to and leaves the row at -1.
    Click("btnFPre");
    EXPECT_EQ(strip->currentRow(), -1) << "nothing selected: no previous one";
    // Next from -1 goes to row 0 and stops at the last row, so the fourth click leaves it at 2.
    for (int expected : {0, 1, 2, 2}) {
        Click("btnINext");
        EXPECT_EQ(strip->currentRow(), expected);
    }
    for (int expected : {1, 0, 0}) {
        Click("btnFPre");
        EXPECT_EQ(strip->currentRow(), expected);
    }
    // The font and image buttons step through the same strip, so next followed by previous ends
    // back on row 0.
    Click("btnFNext");
    Click("btnIPre");
    EXPECT_EQ(strip->currentRow(), 0);
}

TEST_F(EditorFixture, AFailedWriteIsShownAndTheRecordKeepsItsValue) {
    MakeTemplate(1);
    // Renaming the table makes every font write fail while the template stays loaded; it is
    // renamed back at the end.
    ExecSql(Ctx().Dm.Connection(), "ALTER TABLE font RENAME TO font_gone");
    Redraws = 0;
    Find<TSpinEdit>("SEdtFAngle")->setValue(45);
    ASSERT_EQ(Ui.Messages.size(), 1u);
    EXPECT_TRUE(Ui.Messages[0].text.startsWith("更新文字水印失败，原因: ")) << Ui.LastText().toStdString();
    EXPECT_EQ(Ui.Messages[0].title, Ctx().Caption);
    // The in-memory value is updated only after a successful write, so it stays at 0.
    EXPECT_EQ(St().FontInfoList[0]->FAngle, 0);
    EXPECT_EQ(Find<TSpinEdit>("SEdtFAngle")->value(), 45) << "the control keeps what was typed";
    EXPECT_EQ(Redraws, 1) << "the pair redraws whatever the write did";

    // Position and anchor act only on a successful write.
    Find<QRadioButton>("rbFTile")->click();
    // After a failed write, tile mode neither shows its group nor changes the in-memory position,
    // and it does not redraw; only the message count grows.
    EXPECT_TRUE(Find<QGroupBox>("GbFTile")->isHidden());
    EXPECT_EQ(St().FontInfoList[0]->FPosition, pmFixed);
    EXPECT_EQ(Redraws, 1);
    EXPECT_EQ(Ui.Messages.size(), 2u);
    ExecSql(Ctx().Dm.Connection(), "ALTER TABLE font_gone RENAME TO font");
}

// "插入信息" lists every token by its Chinese name and puts the chosen one at the cursor;
// the text reaches the template like typed text.
TEST_F(EditorFixture, InsertInfoPutsATokenAtTheCursor) {
    MakeTemplate(1);
    auto* text = Find<QPlainTextEdit>("MmoFont");
    text->setPlainText("© 小明 ");
    text->moveCursor(QTextCursor::End);
    auto* button = Find<QToolButton>("btnInsertInfo");
    auto* menu = button->findChild<QMenu*>();
    ASSERT_TRUE(menu);
    const QList<QAction*> actions = menu->actions();
    // The menu has one action per entry in TextTokens.
    ASSERT_EQ(actions.size(), TextTokens().size());
    QAction* date = nullptr;
    // The action is found by the prefix of its Chinese name, since its full text may carry more.
    for (QAction* a : actions)
        if (a->text().startsWith(QStringLiteral("拍摄日期"))) date = a;
    ASSERT_NE(date, nullptr);
    date->trigger();
    // The token goes in at the cursor, at the end of the text, wrapped in 【】, and reaches FText as
    // typed text would.
    EXPECT_EQ(text->toPlainText(), QStringLiteral("© 小明 【拍摄日期】"));
    EXPECT_EQ(St().FontInfoList[0]->FText, QStringLiteral("© 小明 【拍摄日期】"));
}
