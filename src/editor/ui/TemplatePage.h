#pragma once
// Page "二 选择水印模板": the preview strip, the template preview and list, the border.
#include "app/Options.h"
#include <QWidget>

class QGroupBox;
class QLabel;
class QPushButton;
class TSpinEdit;
class TUiServices;

class TTemplatePage : public QWidget {
    Q_OBJECT
public:
    TTemplatePage(TUiServices& ui, QWidget* parent = nullptr);
    void RecordControlDefaults();
    void ApplyOptions(const TOptions& o);
    void CollectOptions(TOptions& o);

    TSpinEdit* SEdtDspNum;
    QPushButton* btnRefreshList;  // "刷新图片列表"
    QGroupBox* GbTem;
    QLabel* imgTem;

signals:
    void OptionsEdited();
    void DspNumChanged(int value);

private:
    TUiServices& FUi;
    bool FApplying = false;
};
