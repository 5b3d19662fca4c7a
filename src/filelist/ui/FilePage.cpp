#include "filelist/ui/FilePage.h"

#include "filelist/CurrentImages.h"
#include "filelist/Imgfile.h"
#include "filelist/ui/FileCommands.h"
#include "filelist/ui/FileGridView.h"
#include "filelist/ui/ThumbStrip.h"
#include "store/DataMod.h"
#include "support/ui/SkippedFolders.h"
#include "support/ui/WindowContext.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton* Button(const QString& caption, const char* name) {
    auto* b = new QPushButton(caption);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

TFilePage::TFilePage(TWindowContext& ctx, QWidget* parent) : QWidget(parent), FCtx(ctx) {
    btnAddFile = Button(QStringLiteral("&F添加文件..."), "btnAddFile");
    btnAddDir = Button(QStringLiteral("&P添加文件夹..."), "btnAddDir");
    btnRemoveSel = Button(QStringLiteral("&S移除选择"), "btnRemoveSel");
    btnRemoveAll = Button(QStringLiteral("&R移除全部"), "btnRemoveAll");
    btnRemoveInvalid = Button(QStringLiteral("&I移除失效"), "btnRemoveInvalid");
    chkInclSubDir = new QCheckBox(QStringLiteral("包含子文件夹"));
    chkInclSubDir->setObjectName(QStringLiteral("chkInclSubDir"));
    chkInclSubDir->setChecked(true);

    FView = new TFileGridView(FCtx);
    grdtvFile = FView->grdtvFile;

    auto* bar = new QHBoxLayout;
    for (auto* b : {btnAddFile, btnAddDir, btnRemoveSel, btnRemoveAll, btnRemoveInvalid})
        bar->addWidget(b);
    bar->addWidget(chkInclSubDir);
    bar->addStretch(1);
    auto* l = new QVBoxLayout(this);
    l->addLayout(bar);
    l->addWidget(FView, 1);
    l->setSpacing(4);

    FCommands = new TFileCommands(FCtx, *FView, this);
    connect(FCommands, &TFileCommands::ListChanged, this, &TFilePage::LoadDir);
    connect(FCommands, &TFileCommands::PageWanted, this, &TFilePage::PageWanted);
    connect(FCommands, &TFileCommands::SimpleAddRequested, this, &TFilePage::SimpleAddRequested);
    connect(FCommands, &TFileCommands::PreviewRequested, this, &TFilePage::PreviewRequested);
    connect(FView, &TFileGridView::MarkEdited, this, &TFilePage::LoadDir);

    connect(btnAddFile, &QPushButton::clicked, FCommands, &TFileCommands::AddFiles);
    connect(btnAddDir, &QPushButton::clicked, FCommands, [this] { FCommands->AddFolder(); });
    connect(btnRemoveSel, &QPushButton::clicked, FCommands, &TFileCommands::RemoveSelected);
    connect(btnRemoveAll, &QPushButton::clicked, FCommands, &TFileCommands::RemoveAll);
    connect(btnRemoveInvalid, &QPushButton::clicked, FCommands, &TFileCommands::RemoveInvalid);
    connect(chkInclSubDir, &QCheckBox::toggled, this, [this] {
        if (FApplying) return;
        emit OptionsEdited();
        FCtx.Options.InclSubDir = chkInclSubDir->isChecked();
        if (FCtx.MIsInitRdy) LoadDir();
    });

    // The strip lives here until the template page takes it.
    FStrip = new TThumbStrip(FCtx, this);
    FStrip->hide();
    connect(FStrip, &TThumbStrip::RefreshRequested, this, [this] {
        // A refresh rebuilds the strip, which could ask again; one at a time.
        if (FRefreshingForStrip) return;
        FRefreshingForStrip = true;
        RefreshList();
        FRefreshingForStrip = false;
    });
}

void TFilePage::BindGrid() {
    FView->Bind();
}

TFileGridModel* TFilePage::GridModel() const {
    return FView->Model();
}

void TFilePage::AddFiles() {
    FCommands->AddFiles();
}
bool TFilePage::AddFolder(const QString& presetPath, bool refresh) {
    return FCommands->AddFolder(presetPath, refresh);
}
void TFilePage::TakeDroppedFiles(const QStringList& names) {
    FCommands->TakeDroppedFiles(names);
}
void TFilePage::RemoveSelected() {
    FCommands->RemoveSelected();
}
void TFilePage::RemoveAll() {
    FCommands->RemoveAll();
}
void TFilePage::RemoveInvalid() {
    FCommands->RemoveInvalid();
}
void TFilePage::RefreshList() {
    FCommands->RefreshList();
}

// ---------------------------------------------------------------- the common step

// The working folder, and the backup folder while sources are backed up, stay out of the
// strip's listing.
void TFilePage::ExcludeFromStrip() {
    const TOptions& o = FCtx.Options;
    FCtx.CurrentList.SetExcludes(ListExclusions(FCtx.FTmpFilePath, o.BakSource ? o.BakDir : QString()));
}

void TFilePage::LoadDir() {
    ExcludeFromStrip();
    const TOptions& o = FCtx.Options;
    const TCurrentImages current =
        ListCurrentImages(FCtx.CurrentList, FCtx.Dm.Connection(), PreviewListQuery(o),
                          FCommands->TakeScanSkipped(), FCtx.MErrMsg);
    ShowCount(current.Count, current.Skipped);
    if (!current.Listed && !FCtx.MErrMsg.isEmpty()) FCtx.ShowErrMsg();
    // The strip follows the list, also after a failure, so no thumbnail points at an entry
    // that is gone.
    FStrip->Rebuild();
}

void TFilePage::ShowCount(int n, const QStringList& skipped) {
    // A count that could not be made leaves the panel empty rather than showing an old one.
    const QString text = CurrentImagesText(n, FCtx.Options.InclSubDir, static_cast<int>(skipped.size()));
    FStrip->CountText = text;
    // The panel says how many folders were passed over; its tip names them in full, one a
    // line, so a long path never squeezes the panels beside it.
    if (FCountPanel) {
        FCountPanel->setText(text);
        FCountPanel->setToolTip(SkippedFoldersTip(skipped));
    }
}

void TFilePage::OnDspNumChanged(int value) {
    FCtx.Options.UDDspNum = value;
    if (FCtx.MIsInitRdy) LoadDir();
}

void TFilePage::AttachStrip(QWidget* host) {
    if (!host) return;
    if (!host->layout()) new QVBoxLayout(host);
    host->layout()->addWidget(FStrip);
    FStrip->show();
}

void TFilePage::AttachStatusPanels(QLabel* count, QLabel* modified, QLabel* file) {
    FCountPanel = count;
    FStrip->AttachStatusPanels(count, modified, file);
}

// ---------------------------------------------------------------- options

void TFilePage::ApplyOptions(const TOptions& o) {
    FApplying = true;
    chkInclSubDir->setChecked(o.InclSubDir);
    FApplying = false;
}

void TFilePage::CollectOptions(TOptions& o) const {
    o.InclSubDir = chkInclSubDir->isChecked();
}
