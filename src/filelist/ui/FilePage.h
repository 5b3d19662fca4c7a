#pragma once
// Page "一 选择图片文件": the listed files and folders with their commands.
#include "app/Options.h"
#include <QWidget>

class QCheckBox;
class QPushButton;
class TUiServices;

class TFilePage : public QWidget {
    Q_OBJECT
public:
    TFilePage(TUiServices& ui, QWidget* parent = nullptr);
    void ApplyOptions(const TOptions& o);
    void CollectOptions(TOptions& o) const;

    QPushButton *btnAddFile, *btnAddDir, *btnRemoveSel, *btnRemoveAll, *btnRemoveInvalid;
    QCheckBox* chkInclSubDir;

signals:
    void OptionsEdited();

private:
    TUiServices& FUi;
    bool FApplying = false;
};
