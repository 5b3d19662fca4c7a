#pragma once
// Page "修改扩展名": renames the extensions of a folder's files in one go.
#include "extchange/ExtChangeRun.h"
#include "settings/Options.h"

#include <QThreadPool>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TExtChangeJob;
class TUiServices;

class TExtChangePage : public QWidget {
    Q_OBJECT
  public:
    TExtChangePage(TUiServices& ui, QWidget* parent = nullptr);
    ~TExtChangePage() override;
    void ApplyOptions(const TOptions& o);
    void CollectOptions(TOptions& o) const;
    // edtBakDir_Ext is only editable while backups are on.
    void UpdateBakEnable();
    // "开始修改": the checks, then the run on a worker thread; the button stays disabled
    // until the run has ended.
    void StartRun();
    bool IsRunning() const;
    // What a run takes from the controls now.
    TExtChangeOptions RunOptions() const;

    QComboBox *cbborigin, *cbbmodifiy;
    QLineEdit *btnOrginDir, *btnmodifydir; // folder fields, each with its browse button
    QCheckBox *chkInclSubDir_Ext, *chkBakSource_Ext;
    QLineEdit* edtBakDir_Ext;
    QPushButton* cxButton30;
    QProgressBar* cxProgressBar;
    QLabel* cxLabel33;

  signals:
    void OptionsEdited();
    // A run has ended (after the listing succeeded), just before the closing question.
    void RunDone();

  private:
    void RunFinished();
    QString Caption() const;

    TUiServices& FUi;
    bool FApplying = false;
    QString FTargetDir;
    QThreadPool FPool;
    TExtChangeJob* FJob = nullptr; // the run going on, a child of the page
};
