// The template list and the enable states that follow from it.
#include "EditorFixture.h"

#include <QComboBox>
#include <QStackedWidget>

namespace {
// These controls must be off whenever the editor has no template; they are checked before the
// first one is added and after the last one is deleted.
const char* const kOffWithoutTemplate[] = {"btnTDel", "chkborder", "cbbBColor", "TBarBAlpha",  "btnFAdd",
                                           "btnIAdd", "btnFDel",   "chkFAll",   "MmoFont",     "SEdtFAlpha",
                                           "btnIDel", "chkIAll",   "btnISel",   "SEdtIScaling"};
}

// Adding the first template turns on the controls that need one, and deleting the last template
// turns them all off again without showing any message.
TEST_F(EditorFixture, FirstTemplateMakesTheEditorUsableAndDeletingTheLastOneTurnsItOff) {
    EXPECT_TRUE(Enabled("btnTAdd"));
    for (const char* name : kOffWithoutTemplate)
        EXPECT_FALSE(Enabled(name)) << name;
    EXPECT_EQ(Find<QLabel>("grdtvTemFooterCount")->text(), "0");

    Click("btnTAdd");
    EXPECT_EQ(Find<QLabel>("grdtvTemFooterCount")->text(), "1");
    // The first template is named 模板1.
    EXPECT_EQ(GridModel("grdtvTem")->index(0, 0).data().toString(), "模板1");
    for (const char* name : {"btnTDel", "chkborder", "btnFAdd", "btnIAdd"})
        EXPECT_TRUE(Enabled(name)) << name;
    // Border off, no watermarks yet: their details stay off.
    for (const char* name :
         {"cbbBColor", "btnAddBorder", "btnFDel", "chkFAll", "MmoFont", "btnIDel", "btnISel"})
        EXPECT_FALSE(Enabled(name)) << name;
    // The background tab is never switched off.
    EXPECT_TRUE(Enabled("cxCheckBox1"));

    // Checking the border stores -1 (true) and turns on the colour choice.
    Find<QCheckBox>("chkborder")->click();
    EXPECT_TRUE(Enabled("cbbBColor"));
    EXPECT_TRUE(St().Templet.Border);
    EXPECT_EQ(Stored("templet", CurrentId(vkTemplet), "Border").toInt(), -1);

    MakeTemplate(1, 1); // 模板2, current, with one watermark of each kind
    EXPECT_EQ(St().FontInfoList.size(), 1u);
    // Each template keeps its own border, so the new template's box is unchecked.
    EXPECT_FALSE(Find<QCheckBox>("chkborder")->isChecked()) << "the new template's own border";
    // Deleting the current template makes 模板1 current again and loads its empty watermark lists
    // and its checked border.
    Click("btnTDel");
    EXPECT_EQ(GridModel("grdtvTem")->index(0, 0).data().toString(), "模板1");
    EXPECT_TRUE(St().FontInfoList.empty());
    EXPECT_TRUE(Find<QCheckBox>("chkborder")->isChecked());

    Click("btnTDel");
    EXPECT_EQ(Find<QLabel>("grdtvTemFooterCount")->text(), "0");
    EXPECT_EQ(Find<QLabel>("grdtvFontFooterCount")->text(), "0");
    for (const char* name : kOffWithoutTemplate)
        EXPECT_FALSE(Enabled(name)) << name;
    EXPECT_FALSE(Find<QCheckBox>("chkborder")->isChecked());
    EXPECT_TRUE(Enabled("btnTAdd"));
    EXPECT_TRUE(Ui.Messages.empty()) << Ui.LastText().toStdString();
}

// Deleting 模板2 makes its neighbour 模板3 current, and the next new template takes 2, the lowest free
// number.
TEST_F(EditorFixture, TemplatesAreNamedWithTheFirstFreeNumber) {
    MakeTemplate();
    MakeTemplate();
    MakeTemplate();
    SelectRow("grdtvTem", 1);
    Click("btnTDel");
    // The next template takes the neighbour; the freed name is used again.
    EXPECT_EQ(St().Templet.name, "模板3");
    MakeTemplate();
    EXPECT_EQ(St().Templet.name, "模板2");
}

TEST_F(EditorFixture, SwitchingTemplatesLoadsTheirValuesAndWritesNothing) {
    MakeTemplate(2, 1);
    Find<QSlider>("TBarBAlpha")->setValue(90);
    MakeTemplate(1, 0);
    int posts = 0;
    // Listens on all three views, so that a post from any of them would be counted.
    for (TViewKind k : {vkTemplet, vkFont, vkImage})
        QObject::connect(&Ctx().Dm.View(k), &TRowSet::BeforePost, [&] { ++posts; });

    SelectRow("grdtvTem", 0);
    EXPECT_EQ(Find<QSlider>("TBarBAlpha")->value(), 90);
    EXPECT_EQ(St().FontInfoList.size(), 2u);
    EXPECT_EQ(St().ImagesInfoList.size(), 1u);
    EXPECT_TRUE(Enabled("btnIDel"));
    SelectRow("grdtvTem", 1);
    // The second template kept its unedited alpha of 200, and it has no image, so the image
    // controls are off.
    EXPECT_EQ(Find<QSlider>("TBarBAlpha")->value(), 200);
    EXPECT_EQ(St().FontInfoList.size(), 1u);
    EXPECT_FALSE(Enabled("btnIDel"));
    EXPECT_FALSE(Enabled("btnISel"));
    // Loading a template's values into the controls must never write them back.
    EXPECT_EQ(posts, 0);
}

TEST_F(EditorFixture, BorderWidthsAndPositionAreStoredWithoutRedrawingColourAndAlphaRedraw) {
    MakeTemplate();
    Find<QCheckBox>("chkborder")->click();
    const qint32 id = CurrentId(vkTemplet);

    auto* pos = Find<QComboBox>("cbbBPos");
    auto* stack = Find<QStackedWidget>("BorderPosStack");
    Redraws = 0;
    // Index 0 shows the outer group of the stack and index 1 the inner group.
    pos->setCurrentIndex(0);
    EXPECT_EQ(stack->currentWidget()->objectName(), "GbBposOuter");
    Find<TSpinEdit>("SEdtLeftW")->setValue(12);
    // Widths and position are stored without a redraw, while alpha and colour do redraw.
    EXPECT_EQ(Redraws, 0);
    EXPECT_EQ(Stored("templet", id, "BPos").toInt(), 0);
    EXPECT_EQ(Stored("templet", id, "LeftW").toInt(), 12);
    pos->setCurrentIndex(1);
    EXPECT_EQ(stack->currentWidget()->objectName(), "GbBposInner");

    Find<QSlider>("TBarBAlpha")->setValue(50);
    EXPECT_EQ(Redraws, 1);
    EXPECT_EQ(St().Templet.BAlpha, 50);

    // A custom colour through the desktop's dialog; cancelling it changes nothing.
    auto* color = Find<TColorBox>("cbbBColor");
    // A queued nullopt stands for the dialog being cancelled, so the stored colour stays 0.
    Ui.Colors.push_back(std::nullopt);
    color->activated(color->count() - 1);
    EXPECT_EQ(Stored("templet", id, "BColor").toInt(), 0);
    Ui.Colors.push_back(QColor(0x12, 0x34, 0x56));
    color->activated(color->count() - 1);
    // QColor(0x12, 0x34, 0x56) gives red 0x12 in the low byte, then green 0x34 and blue 0x56 in
    // the high byte, which makes 0x563412.
    EXPECT_EQ(Stored("templet", id, "BColor").toInt(), 0x563412) << "red in the low byte";
    EXPECT_EQ(St().Templet.BColor, 0x563412);
    EXPECT_EQ(color->ColorValue(), 0x563412);
    // Two redraws, one for alpha and one for the accepted colour; the cancelled dialog drew
    // nothing.
    EXPECT_EQ(Redraws, 2);
}

TEST_F(EditorFixture, StartUpLoadsTheDefaultTemplateWithItsWatermarksIntoTheControls) {
    MakeTemplate(2, 1);
    SelectRow("grdtvFont", 0);
    Find<TSpinEdit>("SEdtFAlpha")->setValue(120);
    Find<QCheckBox>("chkborder")->click();
    // The template made last is not the one loaded after Restart.
    MakeTemplate();

    // After a restart the first template is loaded with the first watermark of each kind current,
    // both controls of each linked pair agree, and both merge-all boxes are checked in mdAll mode.
    Restart();
    EXPECT_EQ(St().Templet.name, "模板1");
    EXPECT_EQ(St().FontInfoList.size(), 2u);
    EXPECT_EQ(St().ImagesInfoList.size(), 1u);
    EXPECT_EQ(St().CurFontIndex, 0);
    EXPECT_EQ(St().CurImageIndex, 0);
    EXPECT_EQ(Find<TSpinEdit>("SEdtFAlpha")->value(), 120);
    EXPECT_EQ(Find<QSlider>("TBarFAlpha")->value(), 120);
    EXPECT_TRUE(Find<QCheckBox>("chkborder")->isChecked());
    for (const char* name : {"btnTDel", "cbbBColor", "btnFDel", "MmoFont", "btnIDel", "btnISel"})
        EXPECT_TRUE(Enabled(name)) << name;
    EXPECT_TRUE(Find<QCheckBox>("chkFAll")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>("chkIAll")->isChecked());
    EXPECT_EQ(St().MarkDrawMode, mdAll);
}
