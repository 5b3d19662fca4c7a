#pragma once
// Page "其它选项": the skin and the desktop shortcut choice.
#include "settings/Options.h"
#include <QWidget>

class QCheckBox;
class TRadioGroup;

class TOtherPage : public QWidget {
    Q_OBJECT
  public:
    explicit TOtherPage(QWidget* parent = nullptr);
    void ApplyOptions(const TOptions& o);
    void CollectOptions(TOptions& o) const;

    TRadioGroup* RgSkin;
    QCheckBox* chkDsktShrtCut;

  signals:
    void OptionsEdited();
    void SkinChosen(int index);
};
