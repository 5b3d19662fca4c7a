#pragma once
// Page "四 保存选项": output format, extension, folders, backup, size constraint,
// watermark sizing, renaming and the after-run options.
#include "settings/Options.h"
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QToolButton;
class TSpinEdit;
class TUiServices;

class TOptionsPage : public QWidget {
    Q_OBJECT
  public:
    TOptionsPage(TUiServices& ui, QWidget* parent = nullptr);

    // The options whose table rows name a control of this page; the others are left alone.
    void ApplyOptions(const TOptions& o);
    void CollectOptions(TOptions& o);
    // Fallback values of the spin edits, before options are applied.
    void RecordControlDefaults();

  signals:
    void OptionsEdited();    // any control changed by the user
    void WaterModeClicked(); // rbWaterFix / rbWaterAuto: the preview needs a redraw
    void RestoreDefaultsClicked();
    void HelpClicked();

  private:
    void Build();
    void UpdateFormatEnable();
    void UpdateSuffixEnable();
    void UpdateFolderEnable();
    void UpdateRatioEnable();
    void UpdateRenameEnable();
    void FormatChanged();
    void Edited();

    TUiServices& FUi;
    bool FApplying = false;

  public:
    // Controls, named as the rest of the program refers to them.
    QRadioButton *rbOrignFormat, *rbOtherFormat;
    QComboBox* cbbFormat;
    TSpinEdit* SEdtCQuality;
    QToolButton* btnCQuality;
    QMenu* pmCQuality;
    QComboBox* cbbCLevel;
    QCheckBox* chkSaveExif;

    QRadioButton *rbOrignSuffix, *rbOtherSuffix, *rbUserSuffix;
    QComboBox* cbbOtherSuffixIndex;
    QLineEdit* edtUserSuffix;
    QComboBox* cbbRExtend;

    QRadioButton *rbExportOrgin, *rbExportOther;
    QLineEdit* edtExportOtherDir;
    QPushButton* BtnExpOther;
    QCheckBox* chkBakSource;
    QLineEdit* edtBakDir;
    QPushButton* btnBakDir;

    QCheckBox* chkRatio;
    TSpinEdit *SEdtRatioWidth, *SEdtRatioHeight;
    QComboBox* cbbRatioMode;
    QToolButton* btnRatio;
    QMenu* pmRatio;
    QWidget* FRatioBox; // the limits and their labels, enabled together

    QRadioButton *rbWaterFix, *rbWaterAuto;

    QRadioButton *rbROrigin, *rbRRule;
    QLineEdit* edtRRule;
    QToolButton* btnRRule;
    QMenu* pmRRule;
    TSpinEdit* SEdtRStart;
    QWidget* FRuleBox;

    QRadioButton *rbAddall, *rbAddDisplay;
    QRadioButton *rbAllExport, *rbNumExport; // kept in a hidden group

    QCheckBox *chkOverrightExist, *chkOpenOutput, *chkCloseProgram, *chkRemoveList, *chkRestamp;
    QPushButton *btnRestoreDefaults, *btnHelp;
};
