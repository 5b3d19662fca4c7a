#pragma once
// Page "三 添加文字水印": the text watermark list of the current template, the controls that
// edit the current text watermark (tabs "字体和阴影" and "背景") and a preview.
#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class TAnchorPad;
class TColorBox;
class TEditorLinks;
class TMarkGrid;
class TSizeBox;
class TSpinEdit;
struct TFontInfo;
struct TWindowContext;

class TFontPage : public QWidget {
    Q_OBJECT
  public:
    explicit TFontPage(TWindowContext& ctx, QWidget* parent = nullptr);

    // Sets "合并全部水印" without running its handler; true when the box has that state.
    bool InitFontAll(bool enable);
    // The text controls to the values of a new watermark.
    bool InitFontDef();
    // The text controls from the record at `index` of the current template's text list.
    bool InitFont(int index);

    void EnableFont(bool on);
    void EnableFontHead(bool on);
    void EnableFontSub(bool on);
    void EnableFontShadow(bool on);
    void ShowFontPosition(int mode);
    void ShowFontAnchor(int anchor);

    // Writes one column of the current text watermark to the store and to its record.
    // False while the controls are being loaded, with no current watermark, or on a store
    // error (which has been shown).
    bool WriteFontField(const QString& field, const QVariant& value);

    // The text view moved its cursor, was reloaded or refreshed.
    void FontAfterScroll();

    // Commands.
    void AddFontMark();
    void DeleteFontMark();
    void ToggleAllMarks(QAction* item);

    TMarkGrid* grdtvFont;
    QPushButton *btnFAdd, *btnFDel, *btnFPre, *btnFNext;
    QCheckBox* chkFAll;
    QMenu* pmListFont;
    QAction *mniListFontDis, *mniListFontLoc;

    QTabWidget* FontTabs;
    QPlainTextEdit* MmoFont;
    TSpinEdit *SEdtFAlpha, *SEdtFAngle, *SEdtFBlur, *SEdtFNoise, *SEdtFSplash;
    QSlider *TBarFAlpha, *TBarFAngle, *TBarFBlur;
    QCheckBox *chkFVMirror, *chkFHMirror, *chkOutline;
    QRadioButton *rbFFixed, *rbFFill, *rbFTile, *rbFRandom;
    QGroupBox *GbFFixed, *GbFTile;
    TSpinEdit *SEdtFOffsetX, *SEdtFOffsetY, *SEdtFHpx, *SEdtFVpx, *SEdtFRowN, *SEdtFColumnN;
    TAnchorPad* FAnchors;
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

    QGroupBox* GbFont;
    QLabel* imgFont;

  private:
    QWidget* BuildListArea();
    QWidget* BuildFontTab();
    QWidget* BuildBackTab();
    void WireControls();
    void LoadControls(const TFontInfo& f);
    TFontInfo* CurrentRecord() const;
    void ShowContextMenu(const QPoint& at);

    TWindowContext& FCtx;
    TEditorLinks& FLinks;
    QButtonGroup* FPositions;
    QList<QWidget*> FSubControls;    // EnableFontSub
    QList<QWidget*> FShadowControls; // EnableFontShadow
    bool FMenuAttached = true;
};
