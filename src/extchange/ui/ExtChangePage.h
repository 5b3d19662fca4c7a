#pragma once
// Page "修改扩展名": renames the extensions of a folder's files in one go.
#include "app/Options.h"
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TUiServices;

class TExtChangePage : public QWidget {
    Q_OBJECT
  public:
    TExtChangePage(TUiServices& ui, QWidget* parent = nullptr);
    void ApplyOptions(const TOptions& o);
    void CollectOptions(TOptions& o) const;
    // edtBakDir_Ext is only editable while backups are on.
    void UpdateBakEnable();

    QComboBox *cbborigin, *cbbmodifiy;
    QLineEdit *btnOrginDir, *btnmodifydir; // folder fields, each with its browse button
    QCheckBox *chkInclSubDir_Ext, *chkBakSource_Ext;
    QLineEdit* edtBakDir_Ext;
    QPushButton* cxButton30;
    QProgressBar* cxProgressBar;
    QLabel* cxLabel33;

  signals:
    void OptionsEdited();

  private:
    TUiServices& FUi;
    bool FApplying = false;
};
