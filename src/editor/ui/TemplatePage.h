#pragma once
// Page "二 选择水印模板": the preview strip, the template preview, the template list and the
// border of the current template with the commands of its inner rectangle. The watermark
// pages follow the current template through its signals, which the window connects.
#include "editor/ui/FieldControls.h"
#include "settings/Options.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QSlider;
class QStackedWidget;
class TBorderOverlay;
class TColorBox;
class TMarkGrid;
class TThrottle;
class TSpinEdit;
struct TTemplet;
struct TWindowContext;

class TTemplatePage : public QWidget {
    Q_OBJECT
  public:
    explicit TTemplatePage(TWindowContext& ctx, QWidget* parent = nullptr);
    void RecordControlDefaults();
    void ApplyOptions(const TOptions& o);
    void CollectOptions(TOptions& o);

    // The template view moved its cursor, was reloaded or refreshed: the border controls, the
    // current template's watermark lists and the watermark views follow.
    void TemplateAfterScroll();

    bool InitBorderDef();
    // Puts a template row's border values into the controls (the caller guards the writes).
    void ShowBorderValues(const TTemplet& t);
    bool InitBorder();
    void EnableTem(bool on);
    void EnableBorder(bool on);
    void EnableBorderSub(bool on);
    // Non-zero: the inner rectangle's buttons; 0: the four widths.
    void ShowBorderPosGroup(int pos);
    // Writes one column of the current template to the store and to the template in memory.
    bool WriteBorderField(const QString& field, const QVariant& value);

    // Commands.
    void AddTemplet();
    void DeleteTemplet();
    void SelectBorder();  // "矩形选框"
    void ClearBorder();   // "清除选框"
    void AddBorder();     // "添加边框"
    void RepaintBorder(); // "重画边框"
    // The template list's menu: the current template to a template file, and one back in.
    void ExportTemplet(); // "导出模板…"
    void ImportTemplet(); // "导入模板…"
    // Asks where to save a template file (caption, suggested name); empty: cancelled.
    // The desktop's save dialog unless a test puts its own answer here.
    std::function<QString(const QString& caption, const QString& suggested)> ChooseSaveFile;

    TSpinEdit* SEdtDspNum;
    QWidget* StripHost;          // the preview strip lives here
    QPushButton* btnRefreshList; // "刷新图片列表"
    QGroupBox* GbTem;
    QLabel* imgTem;
    TBorderOverlay* BorderOverlay; // the border rectangle is drawn on it, above imgTem

    TMarkGrid* grdtvTem;
    QMenu* pmTem;
    QAction *actExportTem, *actImportTem;
    QPushButton *btnTAdd, *btnTDel;
    QCheckBox* chkborder;
    TColorBox* cbbBColor;
    QSlider* TBarBAlpha;
    QComboBox *cbbBStyle, *cbbBPos;
    QStackedWidget* BorderPosStack;
    QGroupBox *GbBposOuter, *GbBposInner;
    TSpinEdit *SEdtTopW, *SEdtRightW, *SEdtBottomW, *SEdtLeftW;
    QPushButton *btnSelBorder, *BtnClrBorder, *btnAddBorder, *btnRepaintBorder;

  signals:
    void OptionsEdited();
    void DspNumChanged(int value);
    // Whether there is a template to add watermarks to.
    void TemplateEnabled(bool on);
    // The current template's watermarks are in the template state (none without a
    // template); their views are reloaded next.
    void MarksRead();

  private:
    QWidget* BuildListArea();
    QWidget* BuildBorderArea();
    void WireBorder();
    // The size of the picture shown in the template preview.
    QSize PreviewPictureSize() const;
    void ResetBorderPoints();
    // Hands the typed "显示前" count to the strip (once typing pauses, or on Enter).
    void ApplyDspNum();

    TWindowContext& FCtx;
    std::vector<TBoundField<TTemplet>> FBound; // the border controls of the editor's field table
    QList<QWidget*> FBorderSub;                // EnableBorderSub
    TThrottle* FDspNumPause;
    int FDspNumApplied = 0; // the count the strip was last given
    bool FApplying = false;
};
