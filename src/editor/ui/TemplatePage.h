#pragma once
// Page "二 选择水印模板": the preview strip, the template preview and list, the border.
#include "app/Options.h"
#include <QWidget>

class QGroupBox;
class QLabel;
class QPushButton;
class TSpinEdit;
struct TWindowContext;

class TTemplatePage : public QWidget {
    Q_OBJECT
public:
    explicit TTemplatePage(TWindowContext& ctx, QWidget* parent = nullptr);
    void RecordControlDefaults();
    void ApplyOptions(const TOptions& o);
    void CollectOptions(TOptions& o);

    // Hooks the template view's cursor to the editor; runs before the views are first loaded.
    void InitTemplateView();

    TSpinEdit* SEdtDspNum;
    QWidget* StripHost;  // the preview strip lives here
    QPushButton* btnRefreshList;  // "刷新图片列表"
    QGroupBox* GbTem;
    QLabel* imgTem;

signals:
    void OptionsEdited();
    void DspNumChanged(int value);

private:
    TWindowContext& FCtx;
    bool FApplying = false;
};
