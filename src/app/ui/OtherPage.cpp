/*
 * Builds the skin page from a radio group filled with SkinNames() and a shortcut check box. Edits
 * leave as signals: choosing a skin emits SkinChosen and then OptionsEdited, and toggling the box
 * emits only OptionsEdited. ApplyOptions and CollectOptions copy SelectSkin and IsDsktShrtCut
 * between TOptions and the controls.
 */
#include "app/ui/OtherPage.h"

#include "app/ui/Skins.h"
#include "support/ui/RadioGroup.h"

#include <QCheckBox>
#include <QVBoxLayout>

TOtherPage::TOtherPage(QWidget* parent) : QWidget(parent) {
    RgSkin = new TRadioGroup(QStringLiteral("选择皮肤"), SkinNames(), this);
    RgSkin->setObjectName(QStringLiteral("RgSkin"));
    chkDsktShrtCut = new QCheckBox(QStringLiteral("生成桌面快捷方式"), this);
    chkDsktShrtCut->setObjectName(QStringLiteral("chkDsktShrtCut"));
    auto* l = new QVBoxLayout(this);
    l->addWidget(RgSkin);
    l->addWidget(chkDsktShrtCut);
    l->addStretch(1);
    connect(RgSkin, &TRadioGroup::ItemIndexChanged, this, [this](int i) {
        emit SkinChosen(i);
        emit OptionsEdited();
    });
    connect(chkDsktShrtCut, &QCheckBox::toggled, this, &TOtherPage::OptionsEdited);
}

void TOtherPage::ApplyOptions(const TOptions& o) {
    // Setting the item applies the skin through SkinChosen.
    if (RgSkin->ItemIndex() == o.SelectSkin) emit SkinChosen(o.SelectSkin);
    RgSkin->SetItemIndex(o.SelectSkin);
    chkDsktShrtCut->setChecked(o.IsDsktShrtCut);
}

void TOtherPage::CollectOptions(TOptions& o) const {
    // A negative index (no item chosen) is stored as 0, the plain look.
    o.SelectSkin = qMax(0, RgSkin->ItemIndex());
    o.IsDsktShrtCut = chkDsktShrtCut->isChecked();
}
