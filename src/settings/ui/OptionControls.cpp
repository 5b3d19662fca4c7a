/*
 * Walks every row of the option table, finds the controls the row names among a page's children,
 * and then moves the option value into those widgets (Apply), reads it back (Collect), connects
 * their change signals (Watch) or sets spin ranges (Configure). A row with several controls is a
 * radio set, and the position of the checked button is the value. A row with one control is
 * handled by its widget type and the row's kind. A row is skipped when any control it names is
 * missing, so a page touches only its own options.
 */
#include "settings/ui/OptionControls.h"

#include "settings/OptionTable.h"
#include "support/ui/RadioGroup.h"
#include "support/ui/SpinEdit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QWidget>
#include <vector>

namespace {

// The row's controls among the page's children; empty when the row shows elsewhere.
std::vector<QWidget*> ControlsOf(const QWidget* page, const TOptionDef& row) {
    std::vector<QWidget*> out;
    // The names end at the first null entry; later entries are not looked at.
    for (const char* name : row.Controls) {
        if (!name) break;
        QWidget* w = page->findChild<QWidget*>(QLatin1String(name));
        // One missing control drops the whole row, so a radio set that is only partly on the page
        // is never applied or read by position.
        if (!w) return {};
        out.push_back(w);
    }
    return out;
}

// Radio buttons stand for the values in order: a yes/no's yes is the first.
int ChosenIndex(const std::vector<QWidget*>& radios) {
    // Gives the position of the first checked button: with three radios and the second checked,
    // the result is 1.
    for (std::size_t i = 0; i < radios.size(); ++i)
        if (static_cast<QAbstractButton*>(radios[i])->isChecked()) return int(i);
    return int(radios.size()) - 1; // none chosen reads as the last, as the page always did
}

void ApplyRow(const TOptionDef& row, const std::vector<QWidget*>& ws, const TOptions& o) {
    if (ws.size() > 1) {
        // A Bool maps true to button 0 and false to button 1; an Int is the button position
        // itself, so IntField 2 checks the third radio.
        int i = row.Kind == TOptionKind::Bool ? (o.*row.BoolField ? 0 : 1) : o.*row.IntField;
        if (i < 0 || i >= int(ws.size())) i = 0; // a number that names no button: the first
        if (auto* b = qobject_cast<QAbstractButton*>(ws[i])) b->setChecked(true);
        return;
    }
    QWidget* w = ws.front();
    switch (row.Kind) {
    case TOptionKind::Bool:
        if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setChecked(o.*row.BoolField);
        break;
    case TOptionKind::Int: {
        const int v = o.*row.IntField;
        if (auto* s = qobject_cast<TSpinEdit*>(w))
            s->setValue(v);
        else if (auto* c = qobject_cast<QComboBox*>(w))
            c->setCurrentIndex(qBound(0, v, c->count() - 1));
        else if (auto* g = qobject_cast<TRadioGroup*>(w))
            g->SetItemIndex(v);
        break;
    }
    case TOptionKind::Text:
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setText(o.*row.TextField);
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->setText(o.*row.TextField);
        break;
    }
}

void CollectRow(const TOptionDef& row, const std::vector<QWidget*>& ws, TOptions& o) {
    if (ws.size() > 1) {
        // Inverse of ApplyRow: button 0 reads back as true for a Bool, and any other position as
        // false; for an Int the position is stored as it is.
        const int i = ChosenIndex(ws);
        if (row.Kind == TOptionKind::Bool)
            o.*row.BoolField = i == 0;
        else
            o.*row.IntField = i;
        return;
    }
    QWidget* w = ws.front();
    switch (row.Kind) {
    case TOptionKind::Bool:
        if (auto* b = qobject_cast<QAbstractButton*>(w)) o.*row.BoolField = b->isChecked();
        break;
    case TOptionKind::Int:
        if (auto* s = qobject_cast<TSpinEdit*>(w)) {
            s->NormalizeSpinEdit();
            o.*row.IntField = s->value();
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            // currentIndex() is -1 when nothing is selected; qMax stores that as 0.
            o.*row.IntField = qMax(0, c->currentIndex());
        } else if (auto* g = qobject_cast<TRadioGroup*>(w)) {
            // A negative index from the group is stored as 0, as with the combo box.
            o.*row.IntField = qMax(0, g->ItemIndex());
        }
        break;
    case TOptionKind::Text:
        if (auto* e = qobject_cast<QLineEdit*>(w))
            o.*row.TextField = e->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            o.*row.TextField = b->text();
        break;
    }
}

void WatchRow(QWidget* page, const std::vector<QWidget*>& ws, const std::function<void()>& edited) {
    if (ws.size() > 1) {
        for (QWidget* w : ws)
            if (auto* b = qobject_cast<QAbstractButton*>(w))
                QObject::connect(b, &QAbstractButton::toggled, page, [edited](bool on) {
                    if (on) edited();
                });
        return;
    }
    QWidget* w = ws.front();
    if (auto* s = qobject_cast<TSpinEdit*>(w))
        QObject::connect(s, &TSpinEdit::valueChanged, page, edited);
    else if (auto* c = qobject_cast<QComboBox*>(w))
        QObject::connect(c, &QComboBox::currentIndexChanged, page, edited);
    else if (auto* g = qobject_cast<TRadioGroup*>(w))
        QObject::connect(g, &TRadioGroup::ItemIndexChanged, page, edited);
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        QObject::connect(e, &QLineEdit::textChanged, page, edited);
    else if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable())
        QObject::connect(b, &QAbstractButton::toggled, page, edited);
}

} // namespace

void ApplyOptionControls(const QWidget* page, const TOptions& o) {
    for (const TOptionDef& row : OptionTable())
        if (const auto ws = ControlsOf(page, row); !ws.empty()) ApplyRow(row, ws, o);
}

void CollectOptionControls(const QWidget* page, TOptions& o) {
    for (const TOptionDef& row : OptionTable())
        if (const auto ws = ControlsOf(page, row); !ws.empty()) CollectRow(row, ws, o);
}

void WatchOptionControls(QWidget* page, const std::function<void()>& edited) {
    for (const TOptionDef& row : OptionTable())
        if (const auto ws = ControlsOf(page, row); !ws.empty()) WatchRow(page, ws, edited);
}

void ConfigureOptionSpins(const QWidget* page) {
    for (const TOptionDef& row : OptionTable()) {
        if (row.Kind != TOptionKind::Int) continue;
        const auto ws = ControlsOf(page, row);
        // Only an Int row with a single control can be a spin edit; radio sets and combo boxes in
        // Int rows keep their own limits.
        if (ws.size() == 1)
            if (auto* s = qobject_cast<TSpinEdit*>(ws.front())) {
                s->setRange(row.Min, row.Max);
                s->SetFallback(row.Fallback);
            }
    }
}
