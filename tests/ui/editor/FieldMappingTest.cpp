// Every edit control of the text page, the image page and the border: a new row shows the
// values a new watermark or template is made with, and a distinct value set through each
// control reaches its own column, its own field of the record in memory, and comes back
// into the control when the template is loaded again. One table, walked control by
// control, so a swapped pair (say FHPx and FVPx) shows at the first of the two.
#include "EditorFixture.h"

#include "editor/ui/EditorFieldTable.h"
#include "store/RecordFields.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <map>

namespace {

enum class TCtl { Spin, Bar, Check, Radio, Anchor, Color, Size, FontName, Text, Index };

struct TFieldRow {
    const char* Control;
    TCtl Kind;
    TViewKind Table; // vkTemplet, vkFont or vkImage
    const char* Column;
    QVariant Default; // the value a new row is made with
    QVariant Edited;  // set through the control; distinct from every other row's
    bool Loaded;      // shown back when the record is loaded ("背景" tab: not)
};

const char* TableName(TViewKind t) {
    return t == vkTemplet ? "templet" : t == vkFont ? "font" : "img";
}

// The record fields, spelled out here as the columns name them (not taken from the code).
#define FIELD(col, member)                                                                                   \
    {                                                                                                        \
        col, [](const auto& r) { return QVariant(r.member); }                                                \
    }
const std::map<QString, std::function<QVariant(const TTemplet&)>> kTempletFields = {
    FIELD("Border", Border), FIELD("BColor", BColor),   FIELD("BAlpha", BAlpha),
    FIELD("BStyle", BStyle), FIELD("BPos", BPos),       FIELD("TopW", TopW),
    FIELD("RightW", RightW), FIELD("BottomW", BottomW), FIELD("LeftW", LeftW)};
const std::map<QString, std::function<QVariant(const TFontInfo&)>> kFontFields = {
    FIELD("FText", FText),
    FIELD("FAlpha", FAlpha),
    FIELD("FAngle", FAngle),
    FIELD("FBlur", FBlur),
    FIELD("FNoise", FNoise),
    FIELD("FSplash", FSplash),
    FIELD("FVMirror", FVMirror),
    FIELD("FHMirror", FHMirror),
    FIELD("OutLine", OutLine),
    FIELD("FPosition", FPosition),
    FIELD("FOffsetX", FOffsetX),
    FIELD("FOffsetY", FOffsetY),
    FIELD("FOrient", FOrient),
    FIELD("FHPx", FHpx),
    FIELD("FVPx", FVpx),
    FIELD("FRowN", FRowN),
    FIELD("FColumnN", FColumnN),
    FIELD("FName", FName),
    FIELD("FSize", FSize),
    FIELD("FColor", FColor),
    FIELD("FCharSet", FCharSet),
    FIELD("Overstriking", Overstriking),
    FIELD("Slant", Slant),
    FIELD("Underline", Underline),
    FIELD("StrikeThrough", StrikeThrough),
    FIELD("FShadow", FShadow),
    FIELD("SColor", SColor),
    FIELD("SBlur", SBlur),
    FIELD("SAlpha", SAlpha),
    FIELD("SOffsetX", SOffsetX),
    FIELD("SOffsetY", SOffsetY)};
const std::map<QString, std::function<QVariant(const TImagesInfo&)>> kImageFields = {
    FIELD("IPosition", IPosition), FIELD("IOffsetX", IOffsetX), FIELD("IOffsetY", IOffsetY),
    FIELD("IOrient", IOrient),     FIELD("IHPx", IHpx),         FIELD("IVPx", IVpx),
    FIELD("IRowN", IRowN),         FIELD("IColumnN", IColumnN), FIELD("IScaling", IScaling),
    FIELD("IAlpha", IAlpha),       FIELD("IAngle", IAngle),     FIELD("IRemove", IRemove),
    FIELD("IVMirror", IVMirror),   FIELD("IHMirror", IHMirror)};
#undef FIELD

// Defaults are the literal values of a new template and of new watermarks.
std::vector<TFieldRow> Rows() {
    const QVariant f(false), t(true);
    return {
        // Border of the template.
        {"chkborder", TCtl::Check, vkTemplet, "Border", f, t, true},
        {"cbbBColor", TCtl::Color, vkTemplet, "BColor", 0, 0x0A0B0C, true},
        {"TBarBAlpha", TCtl::Bar, vkTemplet, "BAlpha", 200, 213, true},
        {"cbbBStyle", TCtl::Index, vkTemplet, "BStyle", 0, 3, true},
        {"cbbBPos", TCtl::Index, vkTemplet, "BPos", 1, 0, true},
        {"SEdtTopW", TCtl::Spin, vkTemplet, "TopW", 0, 214, true},
        {"SEdtRightW", TCtl::Spin, vkTemplet, "RightW", 0, 215, true},
        {"SEdtBottomW", TCtl::Spin, vkTemplet, "BottomW", 0, 216, true},
        {"SEdtLeftW", TCtl::Spin, vkTemplet, "LeftW", 0, 217, true},
        // Text watermark, tab "字体和阴影".
        {"MmoFont", TCtl::Text, vkFont, "FText", QStringLiteral("请在这里输入文字"),
         QStringLiteral("映射 map"), true},
        {"SEdtFAlpha", TCtl::Spin, vkFont, "FAlpha", 255, 101, true},
        {"TBarFAlpha", TCtl::Bar, vkFont, "FAlpha", 255, 102, true},
        {"SEdtFAngle", TCtl::Spin, vkFont, "FAngle", 0, 103, true},
        {"TBarFAngle", TCtl::Bar, vkFont, "FAngle", 0, 104, true},
        {"SEdtFBlur", TCtl::Spin, vkFont, "FBlur", 0, 11, true},
        {"TBarFBlur", TCtl::Bar, vkFont, "FBlur", 0, 12, true},
        {"SEdtFNoise", TCtl::Spin, vkFont, "FNoise", 0, 105, true},
        {"SEdtFSplash", TCtl::Spin, vkFont, "FSplash", 0, 106, true},
        {"chkFVMirror", TCtl::Check, vkFont, "FVMirror", f, t, true},
        {"chkFHMirror", TCtl::Check, vkFont, "FHMirror", f, t, true},
        {"chkOutline", TCtl::Check, vkFont, "OutLine", f, t, true},
        {"rbFTile", TCtl::Radio, vkFont, "FPosition", 1, 3, true},
        {"SEdtFOffsetX", TCtl::Spin, vkFont, "FOffsetX", 0, 107, true},
        {"SEdtFOffsetY", TCtl::Spin, vkFont, "FOffsetY", 0, -108, true},
        {"btnFCenterRight", TCtl::Anchor, vkFont, "FOrient", 1, 6, true},
        {"SEdtFHpx", TCtl::Spin, vkFont, "FHPx", 0, 109, true},
        {"SEdtFVpx", TCtl::Spin, vkFont, "FVPx", 0, 110, true},
        {"SEdtFRowN", TCtl::Spin, vkFont, "FRowN", 0, 111, true},
        {"SEdtFColumnN", TCtl::Spin, vkFont, "FColumnN", 0, 112, true},
        {"cbbFName", TCtl::FontName, vkFont, "FName", QStringLiteral("宋体"), QVariant(), true},
        {"cbbFSize", TCtl::Size, vkFont, "FSize", 72, 113, true},
        {"cbbFColor", TCtl::Color, vkFont, "FColor", 0, 0x123456, true},
        {"cbbFCharSet", TCtl::Index, vkFont, "FCharSet", 0, 7, true},
        {"chkOverstriking", TCtl::Check, vkFont, "Overstriking", f, t, true},
        {"chkSlant", TCtl::Check, vkFont, "Slant", f, t, true},
        {"chkUnderline", TCtl::Check, vkFont, "Underline", f, t, true},
        {"chkStrikeThrough", TCtl::Check, vkFont, "StrikeThrough", f, t, true},
        {"chkFShadow", TCtl::Check, vkFont, "FShadow", f, t, true},
        {"cbbSColor", TCtl::Color, vkFont, "SColor", 0, 0x654321, true},
        {"SEdtSBlur", TCtl::Spin, vkFont, "SBlur", 0, 13, true},
        {"SEdtSAlpha", TCtl::Spin, vkFont, "SAlpha", 255, 114, true},
        {"SEdtSOffsetX", TCtl::Spin, vkFont, "SOffsetX", 2, 115, true},
        {"SEdtSOffsetY", TCtl::Spin, vkFont, "SOffsetY", 2, -116, true},
        // Tab "背景": the same fields, never loaded into these controls.
        {"cxCheckBox1", TCtl::Check, vkFont, "FShadow", f, f, false},
        {"cxSpinEdit1", TCtl::Spin, vkFont, "FAlpha", 255, 117, false},
        {"cxTrackBar1", TCtl::Bar, vkFont, "FAlpha", 255, 118, false},
        // Image watermark.
        {"rbIRandom", TCtl::Radio, vkImage, "IPosition", 1, 4, true},
        {"SEdtIOffsetX", TCtl::Spin, vkImage, "IOffsetX", 0, 201, true},
        {"SEdtIOffsetY", TCtl::Spin, vkImage, "IOffsetY", 0, -202, true},
        {"btnIBottomCenter", TCtl::Anchor, vkImage, "IOrient", 1, 8, true},
        {"SEdtIHpx", TCtl::Spin, vkImage, "IHPx", 0, 203, true},
        {"SEdtIVpx", TCtl::Spin, vkImage, "IVPx", 0, 204, true},
        {"SEdtIRowN", TCtl::Spin, vkImage, "IRowN", 0, 205, true},
        {"SEdtIColumnN", TCtl::Spin, vkImage, "IColumnN", 0, 206, true},
        {"SEdtIScaling", TCtl::Spin, vkImage, "IScaling", 100, 207, true},
        {"TBarIScaling", TCtl::Bar, vkImage, "IScaling", 100, 208, true},
        {"SEdtIAlpha", TCtl::Spin, vkImage, "IAlpha", 255, 209, true},
        {"TBarIAlpha", TCtl::Bar, vkImage, "IAlpha", 255, 210, true},
        {"SEdtIAngle", TCtl::Spin, vkImage, "IAngle", 0, 211, true},
        {"TBarIAngle", TCtl::Bar, vkImage, "IAngle", 0, 212, true},
        {"chkIRemove", TCtl::Check, vkImage, "IRemove", f, t, true},
        {"chkIVMirror", TCtl::Check, vkImage, "IVMirror", f, t, true},
        {"chkIHMirror", TCtl::Check, vkImage, "IHMirror", f, t, true},
    };
}

// Booleans are stored as -1 and 0.
QVariant StoredForm(const QVariant& v) {
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? -1 : 0;
    return v;
}

bool SameValue(const QVariant& a, const QVariant& b) {
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.toString() == b.toString();
    if (a.typeId() == QMetaType::Bool || b.typeId() == QMetaType::Bool) return a.toBool() == b.toBool();
    return a.toLongLong() == b.toLongLong();
}

std::string Show(const QVariant& v) {
    return v.toString().toStdString();
}

} // namespace

class FieldMappingTest : public EditorFixture {
  protected:
    using TKey = std::pair<TViewKind, QString>;
    std::map<TKey, QVariant> Expected;

    QVariant RecordValue(TViewKind table, const QString& column) {
        switch (table) {
        case vkTemplet:
            return kTempletFields.at(column)(St().Templet);
        case vkFont:
            return kFontFields.at(column)(*St().FontInfoList.at(St().CurFontIndex));
        default:
            return kImageFields.at(column)(*St().ImagesInfoList.at(St().CurImageIndex));
        }
    }

    // The tag of the checked one among the radio buttons or anchor buttons of a page.
    int CheckedTag(const QString& prefix, bool anchors) {
        for (QWidget* w : W->findChildren<QWidget*>()) {
            if (!w->objectName().startsWith(prefix) || !w->property("tag").isValid()) continue;
            if (anchors) {
                if (auto* b = qobject_cast<QToolButton*>(w); b && !b->icon().isNull())
                    return w->property("tag").toInt();
            } else if (auto* r = qobject_cast<QRadioButton*>(w); r && r->isChecked()) {
                return w->property("tag").toInt();
            }
        }
        return -1;
    }

    QVariant Shown(const TFieldRow& r) {
        QWidget* w = Find<QWidget>(r.Control);
        switch (r.Kind) {
        case TCtl::Spin:
            return static_cast<TSpinEdit*>(w)->value();
        case TCtl::Bar:
            return static_cast<QSlider*>(w)->value();
        case TCtl::Check:
            return static_cast<QCheckBox*>(w)->isChecked();
        case TCtl::Radio:
            return CheckedTag(QString::fromLatin1(r.Control).left(3), false);
        case TCtl::Anchor:
            return CheckedTag(QString::fromLatin1(r.Control).left(4), true);
        case TCtl::Color:
            return static_cast<TColorBox*>(w)->ColorValue();
        case TCtl::Size:
            return static_cast<QComboBox*>(w)->currentText().toInt();
        case TCtl::FontName:
            return static_cast<QComboBox*>(w)->currentText();
        case TCtl::Text:
            return static_cast<QPlainTextEdit*>(w)->toPlainText();
        case TCtl::Index:
            return static_cast<QComboBox*>(w)->currentIndex();
        }
        return {};
    }

    // Changes the control as the user would, ending at the value.
    void Set(const TFieldRow& r, const QVariant& v) {
        QWidget* w = Find<QWidget>(r.Control);
        switch (r.Kind) {
        case TCtl::Spin:
            static_cast<TSpinEdit*>(w)->setValue(v.toInt());
            break;
        case TCtl::Bar:
            static_cast<QSlider*>(w)->setValue(v.toInt());
            break;
        case TCtl::Check: {
            auto* c = static_cast<QCheckBox*>(w);
            if (c->isChecked() == v.toBool()) c->click(); // a box already there goes away and back
            c->click();
            break;
        }
        case TCtl::Radio:
            static_cast<QRadioButton*>(w)->click();
            break;
        case TCtl::Anchor:
            static_cast<QToolButton*>(w)->click();
            break;
        case TCtl::Color: {
            auto* c = static_cast<TColorBox*>(w);
            Ui.Colors.push_back(StoredToQColor(v.toInt()));
            c->activated(c->count() - 1); // "自定义..." and the desktop's colour dialog
            break;
        }
        case TCtl::Size:
            static_cast<QComboBox*>(w)->setEditText(QString::number(v.toInt()));
            break;
        case TCtl::FontName: {
            auto* c = static_cast<QComboBox*>(w);
            const int at = c->findText(v.toString());
            ASSERT_GE(at, 0) << Show(v);
            c->setCurrentIndex(at);
            c->activated(at);
            break;
        }
        case TCtl::Text:
            static_cast<QPlainTextEdit*>(w)->setPlainText(v.toString());
            break;
        case TCtl::Index:
            static_cast<QComboBox*>(w)->setCurrentIndex(v.toInt());
            break;
        }
    }

    // Every column against what is expected: the row in the store and the record in memory.
    void CheckStoreAndRecords(const std::string& when) {
        for (const auto& [key, value] : Expected) {
            const auto& [table, column] = key;
            const QVariant stored = Stored(TableName(table), CurrentId(table), column.toLatin1().constData());
            EXPECT_TRUE(SameValue(stored, StoredForm(value)))
                << when << ": column " << column.toStdString() << " holds " << Show(stored) << ", expected "
                << Show(StoredForm(value));
            const QVariant rec = RecordValue(table, column);
            EXPECT_TRUE(SameValue(rec, value)) << when << ": record field for " << column.toStdString()
                                               << " is " << Show(rec) << ", expected " << Show(value);
        }
    }

    void CheckControls(const std::vector<TFieldRow>& rows, const std::string& when) {
        for (const TFieldRow& r : rows) {
            if (!r.Loaded) continue;
            const QVariant want = Expected.at({r.Table, QString::fromLatin1(r.Column)});
            const QVariant shown = Shown(r);
            EXPECT_TRUE(SameValue(shown, want))
                << when << ": " << r.Control << " shows " << Show(shown) << ", expected " << Show(want);
        }
    }

    // Another template and back: the border, the lists and the controls are loaded afresh.
    void ReloadTemplate() {
        SelectRow("grdtvTem", 0);
        SelectRow("grdtvTem", 1);
        ASSERT_EQ(St().FontInfoList.size(), 1u);
        ASSERT_EQ(St().CurFontIndex, 0);
        ASSERT_EQ(St().CurImageIndex, 0);
    }
};

TEST_F(FieldMappingTest, EveryControlWritesItsOwnColumnAndRecordFieldAndShowsItBack) {
    MakeTemplate();     // a template without watermarks, to switch away to
    MakeTemplate(1, 1); // the one edited
    std::vector<TFieldRow> rows = Rows();
    // A real face other than the default one, from the offered list.
    auto* names = Find<QComboBox>("cbbFName");
    for (int i = 0; i < names->count(); ++i)
        if (names->itemText(i) != QStringLiteral("宋体")) {
            for (TFieldRow& r : rows)
                if (r.Kind == TCtl::FontName) r.Edited = names->itemText(i);
            break;
        }
    for (const TFieldRow& r : rows)
        Expected[{r.Table, QString::fromLatin1(r.Column)}] = r.Default;

    // A new template and new watermarks: the literal creation values everywhere.
    CheckStoreAndRecords("new rows");
    CheckControls(rows, "new rows");
    ReloadTemplate();
    CheckControls(rows, "new rows reloaded");

    for (const TFieldRow& r : rows) {
        ASSERT_TRUE(r.Edited.isValid()) << r.Control;
        if (r.Kind != TCtl::Check) { // check boxes are clicked away and back
            ASSERT_FALSE(SameValue(r.Edited, Expected.at({r.Table, QString::fromLatin1(r.Column)})))
                << r.Control << ": pick a value that changes the column";
        }
        Set(r, r.Edited);
        Expected[{r.Table, QString::fromLatin1(r.Column)}] = r.Edited;
        const std::string step = std::string("after ") + r.Control;
        CheckStoreAndRecords(step);
        ReloadTemplate();
        CheckStoreAndRecords(step + ", reloaded");
        CheckControls(rows, step + ", reloaded");
        if (HasFailure()) break; // the first wrong pair is the one to read
    }
    EXPECT_TRUE(Ui.Messages.empty()) << Ui.LastText().toStdString();
}

namespace {

// The list above names one button of a group (rbFTile, btnFCenterRight); a group is known by
// the prefix its buttons share, as CheckedTag reads it.
bool SameControl(const TFieldRow& r, const char* control) {
    const QString mine = QString::fromLatin1(r.Control), other = QString::fromLatin1(control);
    if (r.Kind == TCtl::Radio) return other.startsWith(u"rb") && other.left(3) == mine.left(3);
    if (r.Kind == TCtl::Anchor) return other.startsWith(u"btn") && other.left(4) == mine.left(4);
    return mine == other;
}

template <class TRec>
void ExpectSameCoverage(const std::vector<TEditorField>& table, const std::vector<TRecordField<TRec>>& fields,
                        TViewKind kind, const std::vector<TFieldRow>& rows) {
    const char* name = TableName(kind);
    for (const TEditorField& e : table) {
        const TRecordField<TRec>* f = FindField(fields, QLatin1String(e.Column));
        EXPECT_TRUE(f && f->Get && f->Set) << name << "." << e.Column << " is edited through " << e.Control
                                           << ", but the record has no such member";
        const bool listed = std::any_of(rows.begin(), rows.end(), [&](const TFieldRow& r) {
            return r.Table == kind && qstrcmp(r.Column, e.Column) == 0 && SameControl(r, e.Control);
        });
        EXPECT_TRUE(listed) << name << "." << e.Column << " is edited through " << e.Control
                            << ", which the control list of this test does not check for that column";
    }
    for (const TFieldRow& r : rows) {
        if (r.Table != kind) continue;
        EXPECT_TRUE(FindEditorField(table, QLatin1String(r.Column)))
            << r.Control << " edits " << name << "." << r.Column
            << ", which has no edit control in the editor's table";
        for (const TEditorField& g : table) {
            if (SameControl(r, g.Control)) {
                EXPECT_STREQ(g.Column, r.Column)
                    << "the editor's table binds " << r.Control << " to " << name << "." << g.Column;
            }
        }
    }
}

} // namespace

// A column given an edit control in the editor's tables without a row above, or a control
// the tables bind to another column than the one it is checked against, fails here.
TEST(FieldMappingCoverageTest, FieldTablesAndControlListAgree) {
    const std::vector<TFieldRow> rows = Rows();
    ExpectSameCoverage(TempletEditorFields(), TempletFields(), vkTemplet, rows);
    ExpectSameCoverage(FontEditorFields(), FontInfoFields(), vkFont, rows);
    ExpectSameCoverage(ImageEditorFields(), ImagesInfoFields(), vkImage, rows);
}
