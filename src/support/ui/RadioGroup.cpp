/*
 * Stacks one radio button per item in a group box, and each button's id is its item index.
 */
#include "support/ui/RadioGroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), FGroup(new QButtonGroup(this)) {
    auto* lay = new QVBoxLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* rb = new QRadioButton(items[i], this);
        FGroup->addButton(rb, i);
        lay->addWidget(rb);
    }
    lay->addStretch(1);
    connect(FGroup, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        // idToggled also fires for the button turned off; only the one turned on is reported, so a
        // change emits once.
        if (on) emit ItemIndexChanged(id);
    });
}

int TRadioGroup::ItemIndex() const {
    return FGroup->checkedId();
}

int TRadioGroup::Count() const {
    return static_cast<int>(FGroup->buttons().size());
}

void TRadioGroup::SetItemIndex(int index) {
    if (QAbstractButton* b = FGroup->button(index)) {
        b->setChecked(true);
        return;
    }
    if (QAbstractButton* cur = FGroup->checkedButton()) {
        // An exclusive group won't uncheck its checked button, so exclusivity is lifted while
        // clearing.
        FGroup->setExclusive(false);
        cur->setChecked(false);
        FGroup->setExclusive(true);
    }
}
