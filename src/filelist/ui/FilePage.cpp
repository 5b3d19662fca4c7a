#include "filelist/ui/FilePage.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QPushButton* Button(const QString& caption, const char* name) {
    auto* b = new QPushButton(caption);
    b->setObjectName(QLatin1String(name));
    return b;
}
}  // namespace

TFilePage::TFilePage(TWindowContext& ctx, QWidget* parent) : QWidget(parent), FCtx(ctx) {
    btnAddFile = Button(QStringLiteral("&F添加文件..."), "btnAddFile");
    btnAddDir = Button(QStringLiteral("&P添加文件夹..."), "btnAddDir");
    btnRemoveSel = Button(QStringLiteral("&S移除选择"), "btnRemoveSel");
    btnRemoveAll = Button(QStringLiteral("&R移除全部"), "btnRemoveAll");
    btnRemoveInvalid = Button(QStringLiteral("&I移除失效"), "btnRemoveInvalid");
    chkInclSubDir = new QCheckBox(QStringLiteral("包含子文件夹"));
    chkInclSubDir->setObjectName(QStringLiteral("chkInclSubDir"));
    chkInclSubDir->setChecked(true);

    auto* bar = new QHBoxLayout;
    for (auto* b : {btnAddFile, btnAddDir, btnRemoveSel, btnRemoveAll, btnRemoveInvalid}) {
        b->setEnabled(false);  // the file list commands join with the list itself
        bar->addWidget(b);
    }
    bar->addWidget(chkInclSubDir);
    bar->addStretch(1);
    auto* l = new QVBoxLayout(this);
    l->addLayout(bar);
    l->addStretch(1);
    connect(chkInclSubDir, &QCheckBox::toggled, this, [this] {
        if (!FApplying) emit OptionsEdited();
    });
}

void TFilePage::AttachStrip(QWidget* /*host*/) {}

void TFilePage::BindGrid() {}

void TFilePage::TakeDroppedFiles(const QStringList& /*names*/) {}

void TFilePage::ApplyOptions(const TOptions& o) {
    FApplying = true;
    chkInclSubDir->setChecked(o.InclSubDir);
    FApplying = false;
}

void TFilePage::CollectOptions(TOptions& o) const { o.InclSubDir = chkInclSubDir->isChecked(); }
