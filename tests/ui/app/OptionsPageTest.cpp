// The option table against the window: every row that names a control finds it, of the
// kind its value needs, and the value goes into the control and comes back unchanged.
#include "app/ui/OptionsPage.h"
#include "WindowFixture.h"
#include "settings/OptionTable.h"
#include "support/ui/RadioGroup.h"
#include "support/ui/SpinEdit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <variant>

namespace {

using TValue = std::variant<bool, int, QString>;

// Reads the option the row names through the member pointer that matches its Kind. The Text case
// leaves the switch and is read by the return below it.
TValue Get(const TOptions& o, const TOptionDef& row) {
    switch (row.Kind) {
    case TOptionKind::Bool:
        return o.*row.BoolField;
    case TOptionKind::Int:
        return o.*row.IntField;
    case TOptionKind::Text:
        break;
    }
    return o.*row.TextField;
}

// std::get throws bad_variant_access if v holds a different alternative from the row's Kind, so
// callers must pass the matching one.
void Set(TOptions& o, const TOptionDef& row, const TValue& v) {
    switch (row.Kind) {
    case TOptionKind::Bool:
        o.*row.BoolField = std::get<bool>(v);
        break;
    case TOptionKind::Int:
        o.*row.IntField = std::get<int>(v);
        break;
    case TOptionKind::Text:
        o.*row.TextField = std::get<QString>(v);
        break;
    }
}

// Turns a value of any kind into text, so one EXPECT_EQ can compare and print bool, int and text
// rows alike.
std::string Show(const TValue& v) {
    if (auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    if (auto* i = std::get_if<int>(&v)) return std::to_string(*i);
    return std::get<QString>(v).toStdString();
}

// A value of the row other than its default, inside its range.
TValue Other(const TOptionDef& row) {
    // A value-initialised TOptions supplies the defaults, so the result differs from what a fresh
    // window starts with.
    const TOptions d;
    switch (row.Kind) {
    case TOptionKind::Bool:
        return !(d.*row.BoolField);
    case TOptionKind::Int: {
        const int v = d.*row.IntField;
        // Stays inside the row's range. A default of 5 below Max gives 6, and a default of 100
        // with Max 100 gives 99.
        return v < row.Max ? v + 1 : v - 1;
    }
    case TOptionKind::Text:
        break;
    }
    // Text rows get a path with non-Latin characters followed by the key, so each text row ends
    // with a distinct value.
    return QStringLiteral("/值/") + QLatin1String(row.Key);
}

// Rows whose first control name is null have no control on any page and are left out.
std::vector<const TOptionDef*> RowsWithControls() {
    std::vector<const TOptionDef*> out;
    for (const TOptionDef& row : OptionTable())
        if (row.Controls[0]) out.push_back(&row);
    return out;
}

int ControlCount(const TOptionDef& row) {
    int n = 0;
    // Counts names up to the first null entry or the end of the array.
    while (n < int(row.Controls.size()) && row.Controls[n])
        ++n;
    return n;
}

// The control can hold the row's kind of value.
bool FitsKind(const TOptionDef& row, QWidget* w) {
    // More than one control name means one radio button per choice, whatever the row's kind.
    if (ControlCount(row) > 1) return qobject_cast<QRadioButton*>(w) != nullptr;
    switch (row.Kind) {
    case TOptionKind::Bool:
        return qobject_cast<QCheckBox*>(w) != nullptr;
    case TOptionKind::Int:
        return qobject_cast<TSpinEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<TRadioGroup*>(w);
    case TOptionKind::Text:
        return qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractButton*>(w);
    }
    return false;
}

// What a user does to show `v` in the row's controls.
void UserSets(QWidget* page, const TOptionDef& row, const TValue& v) {
    auto find = [page](const char* name) { return page->findChild<QWidget*>(QLatin1String(name)); };
    if (ControlCount(row) > 1) {
        // With radio buttons, a bool checks the first button for true and the second for false. An
        // int is the index of the button to check.
        const int i = row.Kind == TOptionKind::Bool ? (std::get<bool>(v) ? 0 : 1) : std::get<int>(v);
        qobject_cast<QRadioButton*>(find(row.Controls[i]))->setChecked(true);
        return;
    }
    QWidget* w = find(row.Controls[0]);
    // Each cast is tried in turn; the first that matches sets the value and returns.
    if (auto* c = qobject_cast<QCheckBox*>(w)) return c->setChecked(std::get<bool>(v));
    if (auto* s = qobject_cast<TSpinEdit*>(w)) return s->setValue(std::get<int>(v));
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->setCurrentIndex(std::get<int>(v));
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->setText(std::get<QString>(v));
    ADD_FAILURE() << "no way to set " << row.Key;
}

} // namespace

TEST_F(WindowFixture, EveryOptionRowNamesControlsOfItsKindThatGiveItsValueBack) {
    ASSERT_NE(Start(), nullptr);
    // A copy of the window's options is changed row by row, then handed to the controls in one
    // ApplyOptions.
    TOptions shown = Window->Options();
    for (const TOptionDef* row : RowsWithControls()) {
        SCOPED_TRACE(row->Key);
        for (int i = 0; i < ControlCount(*row); ++i) {
            const auto found = Window->findChildren<QWidget*>(QLatin1String(row->Controls[i]));
            // Exactly one widget may carry each name; otherwise a lookup by name could reach a
            // different control.
            ASSERT_EQ(found.size(), 1) << row->Controls[i] << ": one control of that name";
            EXPECT_TRUE(FitsKind(*row, found.front())) << row->Controls[i];
        }
        Set(shown, *row, Other(*row));
    }
    Window->Options() = shown;
    ASSERT_TRUE(Window->ApplyOptions());
    // Resetting to defaults before collecting ensures every value read back came from the
    // controls, not from the earlier assignment.
    Window->Options() = TOptions{};
    Window->CollectOptions();
    for (const TOptionDef* row : RowsWithControls())
        EXPECT_EQ(Show(Get(Window->Options(), *row)), Show(Other(*row))) << row->Key;
}

// The options page on its own: what its controls show comes back, the options of the other
// pages are left alone, and each change a user makes is reported once.
TEST(OptionsPageTest, AppliesCollectsAndReportsOnlyItsOwnRows) {
    TFakeUiServices ui;
    TOptionsPage page(ui);
    std::vector<const TOptionDef*> own;
    TOptions shown;
    for (const TOptionDef* row : RowsWithControls())
        if (page.findChild<QWidget*>(QLatin1String(row->Controls[0]))) {
            own.push_back(row);
            Set(shown, *row, Other(*row));
        }
    EXPECT_GE(own.size(), 27u) << "the page shows the format, names, folders, size and after-run rows";

    QSignalSpy edited(&page, &TOptionsPage::OptionsEdited);
    page.ApplyOptions(shown);
    EXPECT_EQ(edited.count(), 0) << "showing options is no edit";
    TOptions back;
    // SelectSkin is not one of this page's rows, so CollectOptions must leave the 4 set here
    // untouched.
    Set(back, *FindOptionDef(u"SelectSkin"), 4); // another page's option stays as it is
    page.CollectOptions(back);
    for (const TOptionDef& row : OptionTable()) {
        const bool isOwn = std::find(own.begin(), own.end(), &row) != own.end();
        // Own rows should read what was shown, SelectSkin keeps 4, and every other row keeps its
        // default.
        const TValue want = isOwn                                  ? Get(shown, row)
                            : row.Key == std::string("SelectSkin") ? TValue(4)
                                                                   : Get(TOptions{}, row);
        EXPECT_EQ(Show(Get(back, row)), Show(want)) << row.Key;
    }

    for (const TOptionDef* row : own) {
        SCOPED_TRACE(row->Key);
        edited.clear();
        // The default always differs from the Other value shown, so the control really changes.
        // Exactly one OptionsEdited is then expected per row.
        UserSets(&page, *row, Get(TOptions{}, *row));
        EXPECT_EQ(edited.count(), 1);
        TOptions after = shown;
        page.CollectOptions(after);
        EXPECT_EQ(Show(Get(after, *row)), Show(Get(TOptions{}, *row)));
    }
}
