// The pages joined from outside: a template switch in the window reloads both watermark
// pages' controls, the editor's field table gives each control its column's range, and a
// field the store refuses to write is reported, leaving the record in memory as it was.
#include "EditorFixture.h"

#include "editor/ui/EditorFieldTable.h"
#include "store/SqlExec.h"

#include <QComboBox>
#include <QRadioButton>
#include <QToolButton>

TEST_F(EditorFixture, SwitchingTemplateReloadsBothWatermarkPages) {
    MakeTemplate(1, 1); // 模板1
    Find<TSpinEdit>("SEdtFAlpha")->setValue(33);
    Find<TSpinEdit>("SEdtIScaling")->setValue(44);
    Find<QRadioButton>("rbITile")->click();
    MakeTemplate(1, 0); // 模板2: a text watermark of its own, no image watermark
    Find<TSpinEdit>("SEdtFAlpha")->setValue(77);

    SelectRow("grdtvTem", 0);
    EXPECT_EQ(Find<TSpinEdit>("SEdtFAlpha")->value(), 33);
    EXPECT_EQ(Find<QSlider>("TBarFAlpha")->value(), 33);
    EXPECT_EQ(Find<TSpinEdit>("SEdtIScaling")->value(), 44);
    EXPECT_TRUE(Find<QRadioButton>("rbITile")->isChecked());
    EXPECT_TRUE(Find<QWidget>("GbITile")->isVisibleTo(Find<QWidget>("GbITile")->parentWidget()));
    EXPECT_TRUE(Enabled("SEdtIScaling"));
    EXPECT_TRUE(Enabled("btnIDel"));

    SelectRow("grdtvTem", 1);
    EXPECT_EQ(Find<TSpinEdit>("SEdtFAlpha")->value(), 77);
    // No image watermark here: the image page shows a new one's values, switched off.
    EXPECT_EQ(Find<TSpinEdit>("SEdtIScaling")->value(), 100);
    EXPECT_TRUE(Find<QRadioButton>("rbIFixed")->isChecked());
    EXPECT_FALSE(Enabled("SEdtIScaling"));
    EXPECT_FALSE(Enabled("btnIDel"));
    EXPECT_TRUE(Enabled("btnIAdd"));
    EXPECT_TRUE(Ui.Messages.empty()) << Ui.LastText().toStdString();
}

TEST_F(EditorFixture, MergeAllBoxesFollowEachOtherAcrossThePages) {
    MakeTemplate(1, 1);
    auto* fontAll = Find<QCheckBox>("chkFAll");
    auto* imageAll = Find<QCheckBox>("chkIAll");
    fontAll->click();
    EXPECT_FALSE(imageAll->isChecked());
    EXPECT_EQ(St().MarkDrawMode, mdCurrentFont);
    imageAll->click();
    EXPECT_TRUE(fontAll->isChecked());
    EXPECT_EQ(St().MarkDrawMode, mdAll);
}

// Every control the editor's table names offers the range the table gives its column.
TEST_F(EditorFixture, ControlsOfferTheRangeOfTheirColumn) {
    for (const auto* table : {&TempletEditorFields(), &FontEditorFields(), &ImageEditorFields()}) {
        for (const TEditorField& e : *table) {
            if (e.Min == 0 && e.Max == 0) continue;
            SCOPED_TRACE(e.Control);
            QWidget* w = Find<QWidget>(e.Control);
            ASSERT_NE(w, nullptr);
            int min = 0, max = 0;
            if (auto* s = qobject_cast<TSpinEdit*>(w)) {
                min = s->minimum(), max = s->maximum();
            } else if (auto* b = qobject_cast<QSlider*>(w)) {
                min = b->minimum(), max = b->maximum();
            } else if (qobject_cast<TSizeBox*>(w)) {
                min = TSizeBox::kMin, max = TSizeBox::kMax;
            } else if (auto* l = qobject_cast<QComboBox*>(w)) {
                min = 0, max = l->count() - 1;
            } else {
                // A group of buttons: the tags of its buttons, which share the first one's prefix.
                const QString prefix =
                    QString::fromLatin1(e.Control).left(qobject_cast<QRadioButton*>(w) ? 3 : 4);
                min = INT_MAX, max = INT_MIN;
                for (QWidget* b : W->findChildren<QWidget*>()) {
                    if (!b->objectName().startsWith(prefix) || !b->property("tag").isValid()) continue;
                    min = std::min(min, b->property("tag").toInt());
                    max = std::max(max, b->property("tag").toInt());
                }
            }
            EXPECT_EQ(min, e.Min);
            EXPECT_EQ(max, e.Max);
        }
    }
}

namespace {

struct TRefusedCase {
    const char* Name;
    const char* Control; // a spin edit or a track bar
    const char* Table;
    const char* Column;
    const char* Head; // the message starts so
};

class FieldWriteRefusedTest : public EditorFixture, public ::testing::WithParamInterface<TRefusedCase> {};

} // namespace

TEST_P(FieldWriteRefusedTest, IsShownAndLeavesTheRecordAsItWas) {
    const TRefusedCase& c = GetParam();
    MakeTemplate(1, 1);
    const TViewKind kind = QByteArray(c.Table) == "templet" ? vkTemplet
                           : QByteArray(c.Table) == "font"  ? vkFont
                                                            : vkImage;
    const qint32 id = CurrentId(kind);
    const QVariant before = Stored(c.Table, id, c.Column);
    auto memory = [&] {
        return kind == vkTemplet ? St().Templet.BAlpha
               : kind == vkFont  ? St().FontInfoList.at(St().CurFontIndex)->FAlpha
                                 : St().ImagesInfoList.at(St().CurImageIndex)->IAlpha;
    };
    const int kept = memory();
    // The store refuses every write from here on.
    ExecSql(Ctx().Dm.Connection(), QStringLiteral("PRAGMA query_only = ON"));

    QWidget* w = Find<QWidget>(c.Control);
    if (auto* s = qobject_cast<TSpinEdit*>(w))
        s->setValue(kept == 61 ? 62 : 61);
    else
        qobject_cast<QSlider*>(w)->setValue(kept == 61 ? 62 : 61);

    ASSERT_FALSE(Ui.Messages.empty());
    EXPECT_TRUE(Ui.Messages[0].text.startsWith(QString::fromUtf8(c.Head)))
        << Ui.Messages[0].text.toStdString();
    EXPECT_GT(Ui.Messages[0].text.size(), QString::fromUtf8(c.Head).size()) << "with the reason";
    EXPECT_EQ(Ui.Messages[0].title, Ctx().Caption);
    EXPECT_EQ(Ui.Messages[0].icon, TMsgIcon::Information);
    ExecSql(Ctx().Dm.Connection(), QStringLiteral("PRAGMA query_only = OFF"));
    EXPECT_EQ(Stored(c.Table, id, c.Column), before);
    EXPECT_EQ(memory(), kept);
}

INSTANTIATE_TEST_SUITE_P(EditorPages, FieldWriteRefusedTest,
                         ::testing::Values(TRefusedCase{"Border", "TBarBAlpha", "templet", "BAlpha",
                                                        "更新模板失败，原因: "},
                                           TRefusedCase{"TextWatermark", "SEdtFAlpha", "font", "FAlpha",
                                                        "更新文字水印失败，原因: "},
                                           TRefusedCase{"ImageWatermark", "SEdtIAlpha", "img", "IAlpha",
                                                        "更新图片水印失败，原因: "}),
                         [](const auto& info) { return std::string(info.param.Name); });
