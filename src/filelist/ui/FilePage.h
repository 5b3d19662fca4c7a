#pragma once
// Page "一 选择图片文件": the listed files and folders with their commands.
#include "app/Options.h"
#include <QWidget>

class QCheckBox;
class QPushButton;
struct TWindowContext;

class TFilePage : public QWidget {
    Q_OBJECT
public:
    explicit TFilePage(TWindowContext& ctx, QWidget* parent = nullptr);
    void ApplyOptions(const TOptions& o);
    void CollectOptions(TOptions& o) const;

    // The preview strip is shown on the template page, inside `host`.
    void AttachStrip(QWidget* host);
    // Binds the grid to the file views (after they are first loaded).
    void BindGrid();
    // Names dropped on the main window.
    void TakeDroppedFiles(const QStringList& names);

    QPushButton *btnAddFile, *btnAddDir, *btnRemoveSel, *btnRemoveAll, *btnRemoveInvalid;
    QCheckBox* chkInclSubDir;

signals:
    void OptionsEdited();

private:
    TWindowContext& FCtx;
    bool FApplying = false;
};
