/*
 * Builds the extension rename form and checks its options when the start button is pressed. It
 * runs one TExtChangeJob at a time, shows the job's progress and finally offers to open the target
 * folder. ApplyOptions and CollectOptions move the form to and from the settings. OptionsEdited
 * fires only for user edits, because FApplying masks the signals that ApplyOptions' own setters
 * cause. FJob is non-null only from StartRun until RunFinished.
 */
#include "extchange/ui/ExtChangePage.h"

#include "extchange/ExtChangeJob.h"
#include "support/ui/SkippedFolders.h"
#include "support/ui/TypedComboText.h"
#include "support/ui/UiServices.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>

namespace {
// Sets the object name and returns the same widget, so a widget is created and named in one
// expression.
template <class T> T* Named(T* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}
} // namespace

TExtChangePage::TExtChangePage(TUiServices& ui, QWidget* parent) : QWidget(parent), FUi(ui) {
    cbborigin = Named(new QComboBox, "cbborigin");
    cbbmodifiy = Named(new QComboBox, "cbbmodifiy");
    for (auto* cb : {cbborigin, cbbmodifiy}) {
        cb->setEditable(true);
        // Typed text is never added to the list, so the item indexes stored in the settings keep
        // matching ExtChangeItems.
        cb->setInsertPolicy(QComboBox::NoInsert);
        cb->addItems(ExtChangeItems());
        KeepTypedText(cb); // "*.jpg" typed beside the item "*.JPG" stays "*.jpg"
    }
    cbborigin->setCurrentIndex(0);
    // The defaults are items 0 and 3 of ExtChangeItems, "*.TBI" and "*.JPG".
    cbbmodifiy->setCurrentIndex(3);
    btnOrginDir = Named(new QLineEdit, "btnOrginDir");
    btnmodifydir = Named(new QLineEdit, "btnmodifydir");
    for (auto* e : {btnOrginDir, btnmodifydir}) {
        QAction* browse =
            e->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
        browse->setToolTip(QStringLiteral("浏览文件夹"));
        connect(browse, &QAction::triggered, this, [this, e] {
            // The dialog starts at the folder already typed. An empty answer, as from a cancelled
            // dialog, leaves the text as it was.
            const QString dir = FUi.GetExistingDirectory(this, QStringLiteral("请选择文件夹"), e->text());
            if (!dir.isEmpty()) e->setText(dir);
        });
    }
    chkInclSubDir_Ext = Named(new QCheckBox(QStringLiteral("包含子文件夹")), "chkInclSubDir_Ext");
    chkBakSource_Ext = Named(new QCheckBox(QStringLiteral("自动备份源文件到子文件夹中")), "chkBakSource_Ext");
    edtBakDir_Ext = Named(new QLineEdit(QStringLiteral("bak")), "edtBakDir_Ext");
    cxButton30 = Named(new QPushButton(QStringLiteral("开始修改")), "cxButton30");
    cxProgressBar = Named(new QProgressBar, "cxProgressBar");
    cxProgressBar->setFormat(QStringLiteral("修改进度 %p%"));
    cxProgressBar->setValue(0);
    cxLabel33 = Named(new QLabel, "cxLabel33");
    chkInclSubDir_Ext->setChecked(true);
    chkBakSource_Ext->setChecked(true);

    auto* box = new QGroupBox(QStringLiteral("批量修改文件扩展名"));
    auto* g = new QGridLayout(box);
    g->addWidget(new QLabel(QStringLiteral("原文件扩展名")), 0, 0);
    g->addWidget(cbborigin, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("修改成扩展名")), 1, 0);
    g->addWidget(cbbmodifiy, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("请选择源文件目录")), 2, 0);
    g->addWidget(btnOrginDir, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("修改之后文件目录")), 3, 0);
    g->addWidget(btnmodifydir, 3, 1);
    g->addWidget(chkInclSubDir_Ext, 4, 1);
    g->addWidget(chkBakSource_Ext, 5, 1);
    g->addWidget(edtBakDir_Ext, 6, 1);
    g->addWidget(cxButton30, 7, 1, Qt::AlignLeft);
    g->addWidget(cxProgressBar, 8, 0, 1, 2);
    g->addWidget(cxLabel33, 9, 0, 1, 2);
    g->setColumnStretch(1, 1);
    auto* outer = new QGridLayout(this);
    outer->addWidget(box, 0, 0);
    outer->setRowStretch(1, 1);

    // This box both enables the sub-folder field and counts as an edit, unless ApplyOptions is
    // setting it.
    connect(chkBakSource_Ext, &QCheckBox::toggled, this, [this] {
        UpdateBakEnable();
        if (!FApplying) emit OptionsEdited();
    });
    auto edited = [this] {
        if (!FApplying) emit OptionsEdited();
    };
    for (auto* cb : {cbborigin, cbbmodifiy})
        connect(cb, &QComboBox::currentIndexChanged, this, edited);
    for (auto* e : {btnOrginDir, btnmodifydir, edtBakDir_Ext})
        connect(e, &QLineEdit::textChanged, this, edited);
    connect(chkInclSubDir_Ext, &QCheckBox::toggled, this, edited);
    connect(cxButton30, &QPushButton::clicked, this, &TExtChangePage::StartRun);
    // One run at a time, on a thread of its own.
    FPool.setMaxThreadCount(1);
    UpdateBakEnable();
}

TExtChangePage::~TExtChangePage() {
    // A run still going stops after the file in hand; the pool waits for it. The job
    // itself goes with the page's children.
    if (FJob) FJob->Cancel();
    // Blocks until the worker returns. The job's own destructor, which runs later as a child of
    // the page, then clears Owner.
    FPool.waitForDone();
}

bool TExtChangePage::IsRunning() const {
    // This is false between the job's creation and Start, and again once Finished has been
    // emitted.
    return FJob && FJob->IsRunning();
}

TExtChangeOptions TExtChangePage::RunOptions() const {
    TExtChangeOptions o;
    o.OriginExt = cbborigin->currentText();
    o.ModifyExt = cbbmodifiy->currentText();
    o.OrginDir = btnOrginDir->text();
    o.ModifyDir = btnmodifydir->text();
    o.InclSubDir = chkInclSubDir_Ext->isChecked();
    o.BakSource = chkBakSource_Ext->isChecked();
    o.BakDir = edtBakDir_Ext->text();
    return o;
}

QString TExtChangePage::Caption() const {
    // Message boxes take the window's title rather than one of the page's own.
    return window()->windowTitle();
}

void TExtChangePage::StartRun() {
    // A second click while a run is going does nothing, even though the button is also disabled.
    if (IsRunning()) return;
    const TExtChangeOptions o = RunOptions();
    QString text;
    const TExtChangeField bad = CheckExtChangeOptions(o, text);
    if (bad != TExtChangeField::None) {
        FUi.Message(this, Caption(), text, TMsgIcon::Information);
        QWidget* focus = bad == TExtChangeField::ModifyExt   ? static_cast<QWidget*>(cbbmodifiy)
                         : bad == TExtChangeField::OrginDir  ? btnOrginDir
                         : bad == TExtChangeField::ModifyDir ? btnmodifydir
                                                             : edtBakDir_Ext;
        focus->setFocus();
        return;
    }

    // Saved at start, because the folder field may be edited during the run and the open-folder
    // offer must use the folder that was actually run.
    FTargetDir = o.ModifyDir.trimmed();
    cxButton30->setEnabled(false);
    // Clears the tip naming the skipped folders of the previous run.
    cxLabel33->setToolTip(QString());
    FJob = new TExtChangeJob(o, this);
    connect(FJob, &TExtChangeJob::Listed, this, [this](int total) {
        // A range of 0..0 would turn the bar into a busy indicator that never stops.
        cxProgressBar->setRange(0, qMax(1, total));
        cxProgressBar->setValue(0);
    });
    connect(FJob, &TExtChangeJob::Progress, this, [this](int done, int, const QString& status) {
        // The total is ignored here, since the range was already set when the job emitted Listed.
        cxProgressBar->setValue(done);
        cxLabel33->setText(status);
    });
    connect(FJob, &TExtChangeJob::Finished, this, &TExtChangePage::RunFinished);
    FJob->Start(FPool);
}

void TExtChangePage::RunFinished() {
    // Copied before the job is released, because the result lives in the job.
    const TExtChangeResult result = FJob->Result();
    // Deleted later: this slot was called by the job's own signal.
    FJob->deleteLater();
    FJob = nullptr;
    cxButton30->setEnabled(true);
    if (!result.Listed) {
        // On a listing failure the message is the only report; the label, the bar and RunDone are
        // left alone.
        FUi.Message(this, Caption(), result.ListError, TMsgIcon::Information);
        return;
    }
    cxLabel33->setText(result.LastStatus);
    // The status counts the folders passed over; its tip names them.
    cxLabel33->setToolTip(SkippedFoldersTip(result.SkippedFolders));
    // The bar goes back to empty, while the label keeps the final text with its failure counts.
    cxProgressBar->setValue(0);
    emit RunDone();
    if (FUi.Message(this, Caption(), QStringLiteral("处理完毕，是否打开查看目录？"), TMsgIcon::Question,
                    TMsgButtons::YesNo) == TMsgResult::Yes)
        OpenLocalPath(FUi, this, Caption(), FTargetDir, TLocalKind::Folder);
}

void TExtChangePage::UpdateBakEnable() {
    edtBakDir_Ext->setEnabled(chkBakSource_Ext->isChecked());
}

void TExtChangePage::ApplyOptions(const TOptions& o) {
    FApplying = true;
    // Stored indexes are clamped to the list. For example, 20 with 11 items gives 10, and -1 gives
    // 0.
    cbborigin->setCurrentIndex(qBound(0, o.UDorigin, cbborigin->count() - 1));
    cbbmodifiy->setCurrentIndex(qBound(0, o.UDmodifiy, cbbmodifiy->count() - 1));
    chkInclSubDir_Ext->setChecked(o.InclSubDir_Ext);
    btnOrginDir->setText(o.OrginDir);
    btnmodifydir->setText(o.ModifyDir);
    chkBakSource_Ext->setChecked(o.BakSource_Ext);
    edtBakDir_Ext->setText(o.BakDir_Ext);
    UpdateBakEnable();
    FApplying = false;
}

void TExtChangePage::CollectOptions(TOptions& o) const {
    // currentIndex is -1 when nothing is selected, and that is stored as 0, the first item.
    o.UDorigin = qMax(0, cbborigin->currentIndex());
    o.UDmodifiy = qMax(0, cbbmodifiy->currentIndex());
    o.InclSubDir_Ext = chkInclSubDir_Ext->isChecked();
    o.OrginDir = btnOrginDir->text();
    o.ModifyDir = btnmodifydir->text();
    o.BakSource_Ext = chkBakSource_Ext->isChecked();
    o.BakDir_Ext = edtBakDir_Ext->text();
}
