#pragma once
// Page "三 添加文字水印": the text watermark list of the current template, the controls that
// edit the current text watermark (tabs "字体和阴影" and "背景") and a preview.
#include "editor/ui/MarkPage.h"

class QComboBox;
class QPlainTextEdit;
class QToolButton;
class QTabWidget;
class TColorBox;
class TSizeBox;

class TFontPage : public TMarkPage<TFontInfo> {
    Q_OBJECT
  public:
    explicit TFontPage(TWindowContext& ctx, QWidget* parent = nullptr);

    void EnableFontShadow(bool on);

    QTabWidget* FontTabs;
    QPlainTextEdit* MmoFont;
    QToolButton* btnInsertInfo; // "插入信息": a token at the cursor
    TSpinEdit *SEdtFAlpha, *SEdtFAngle, *SEdtFBlur, *SEdtFNoise, *SEdtFSplash;
    QSlider *TBarFAlpha, *TBarFAngle, *TBarFBlur;
    QCheckBox *chkFVMirror, *chkFHMirror, *chkOutline;
    QComboBox* cbbFName;
    TSizeBox* cbbFSize;
    TColorBox* cbbFColor;
    QComboBox* cbbFCharSet;
    QCheckBox *chkOverstriking, *chkSlant, *chkUnderline, *chkStrikeThrough;
    QCheckBox* chkFShadow;
    TColorBox* cbbSColor;
    TSpinEdit *SEdtSBlur, *SEdtSAlpha, *SEdtSOffsetX, *SEdtSOffsetY;
    // Tab "背景".
    QCheckBox* cxCheckBox1;
    TSpinEdit* cxSpinEdit1;
    QSlider* cxTrackBar1;

  protected:
    void LoadControls(const TFontInfo& f) override;
    void AfterEnableSub(bool on) override;

  private:
    QWidget* BuildFontTab();
    QWidget* BuildBackTab();
    void WireOwnControls();

    QList<QWidget*> FShadowControls; // EnableFontShadow
};
