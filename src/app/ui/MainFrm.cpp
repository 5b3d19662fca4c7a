/*
 * Builds and runs the main window: seven tab pages, a bottom bar with the run buttons and progress
 * bar, and a status bar, all sharing one window context that holds the store, the options, the
 * template state and the image list. The constructor builds the pages first and the bottom bar
 * second, because the bar goes into the central layout that BuildPages creates. InitMainWindow
 * must run before the window is shown. Each page edit is collected into the shared options at
 * once, and the baseline writes only the user's changes back, on close and when a run starts.
 */
#include "app/ui/MainFrm.h"

#include "app/ui/OptionsPage.h"
#include "app/ui/OtherPage.h"
#include "app/ui/Skins.h"
#include "editor/ui/DrawMode.h"
#include "editor/ui/EditorShared.h"
#include "editor/ui/FontPage.h"
#include "editor/ui/ImagePage.h"
#include "editor/ui/TemplatePage.h"
#include "editor/ui/TemplateSwitch.h"
#include "extchange/ui/ExtChangePage.h"
#include "filelist/ui/FilePage.h"
#include "filelist/ui/ThumbStrip.h"
#include "output/ui/PreviewPresenter.h"
#include "output/ui/RunController.h"
#include "render/ui/BorderOverlay.h"
#include "settings/OptionsFile.h"
#include "store/DataMod.h"
#include "store/ProgramStore.h"
#include "support/AppPaths.h"
#include "support/ProgramResources.h"
#include "support/ProgramVersion.h"
#include "support/ui/SpinEdit.h"
#include "support/ui/UiServices.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {
const QString kInitFailed =
    QStringLiteral("初始化参数失败，请重新打开软件试下，如果仍然出现该问题，请联系我们协助解决！");
const QString kCrLf = QStringLiteral("\r\n");
} // namespace

QString MainCaption() {
    return QStringLiteral("Quillmark V") + ProgramVersion();
}

TMainFrm::TMainFrm(TUiServices& ui, TDm& dm, TOptions& options, QWidget* parent)
    : QMainWindow(parent), FCtx(ui, dm, options, FState, FCurrentList) {
    setObjectName(QStringLiteral("MainFrm"));
    FCtx.Window = this;
    FCtx.Pools = &FPools;
    FCtx.Caption = MainCaption();
    // Closing only hides the window; the object stays alive after a close.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowIcon(QIcon(QStringLiteral(":/icons/quillmark.svg")));
    BuildPages();
    BuildBottomBar();
    // The window is then centred on the primary screen's free area; with no screen reported, it
    // keeps its default place.
    resize(934, 662);
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

TMainFrm::~TMainFrm() {
    // A run still going hands pictures to the batch pool: it ends before the pools do.
    delete Runs;
}

void TMainFrm::BuildPages() {
    auto* central = new QWidget(this);
    auto* lay = new QVBoxLayout(central);
    lay->setContentsMargins(4, 4, 4, 4);
    PageControl = new QTabWidget(central);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    // The pages are created without a parent; addTab below reparents them into the tab widget,
    // which then owns them.
    ExtChangePage = new TExtChangePage(FCtx.Ui);
    FilePage = new TFilePage(FCtx);
    TemplatePage = new TTemplatePage(FCtx);
    FontPage = new TFontPage(FCtx);
    ImagePage = new TImagePage(FCtx);
    OptionsPage = new TOptionsPage(FCtx.Ui);
    OtherPage = new TOtherPage;
    // The tab order must match TPageIndex, since piFiles and piOptions select pages by position.
    PageControl->addTab(ExtChangePage, QStringLiteral("修改扩展名"));
    PageControl->addTab(FilePage, QStringLiteral("一 选择图片文件"));
    PageControl->addTab(TemplatePage, QStringLiteral("二 选择水印模板"));
    PageControl->addTab(FontPage, QStringLiteral("三 添加文字水印"));
    PageControl->addTab(ImagePage, QStringLiteral("三 添加图片水印"));
    PageControl->addTab(OptionsPage, QStringLiteral("四 保存选项"));
    PageControl->addTab(OtherPage, QStringLiteral("其它选项"));
    lay->addWidget(PageControl, 1);
    setCentralWidget(central);

    // Every control writes into the options as soon as the user changes it.
    connect(ExtChangePage, &TExtChangePage::OptionsEdited, this,
            [this] { ExtChangePage->CollectOptions(FCtx.Options); });
    connect(FilePage, &TFilePage::OptionsEdited, this, [this] { FilePage->CollectOptions(FCtx.Options); });
    connect(TemplatePage, &TTemplatePage::OptionsEdited, this,
            [this] { TemplatePage->CollectOptions(FCtx.Options); });
    connect(OptionsPage, &TOptionsPage::OptionsEdited, this,
            [this] { OptionsPage->CollectOptions(FCtx.Options); });
    connect(OtherPage, &TOtherPage::OptionsEdited, this, [this] { OtherPage->CollectOptions(FCtx.Options); });
    connect(OtherPage, &TOtherPage::SkinChosen, this, &TMainFrm::ApplySkinChoice);
    connect(OptionsPage, &TOptionsPage::RestoreDefaultsClicked, this, &TMainFrm::RestoreDefaults);
    connect(OptionsPage, &TOptionsPage::HelpClicked, this,
            [this] { OpenHelp(QStringLiteral("#Formatandextension")); });
    // Each tab switch sets the draw mode for the page that has just become current, by its index.
    connect(PageControl, &QTabWidget::currentChanged, this,
            [this](int page) { SwitchPageDrawMode(FCtx, page); });
    // LinkPages needs every page built, so it runs only after all seven exist.
    LinkPages();
    setAcceptDrops(true);
}

void TMainFrm::LinkPages() {
    // The preview strip belongs to the file list and is shown on the template page, whose
    // controls drive it; the text and image pages step through it.
    FilePage->AttachStrip(TemplatePage->StripHost);
    TemplatePage->btnRefreshList->setEnabled(true);
    connect(TemplatePage->btnRefreshList, &QPushButton::clicked, FilePage, &TFilePage::RefreshList);
    connect(TemplatePage, &TTemplatePage::DspNumChanged, FilePage, &TFilePage::OnDspNumChanged);
    // The editor pages do not know each other: the template switch joins them.
    new TTemplateSwitch(FCtx, TemplatePage, FontPage, ImagePage, FilePage->Strip()->LVImage, this);
    connect(FilePage, &TFilePage::PageWanted, this, [this] { PageControl->setCurrentWidget(FilePage); });
    // LoadDir and, below, ReFreshGpImage let code that holds only the context reach the file page
    // and the presenter.
    FCtx.LoadDir = [this] { FilePage->LoadDir(); };

    // The three preview pictures show one canvas, fitted into the template page's box.
    TPreviewTargets targets;
    targets.Box = TemplatePage->GbTem;
    targets.Pictures = {TemplatePage->imgTem, FontPage->ImgPreview, ImagePage->ImgPreview};
    targets.Overlay = TemplatePage->BorderOverlay;
    FPreview = new TPreviewPresenter(FCtx, targets, this);
    FCtx.ReFreshGpImage = [this] { FPreview->ReFreshGpImage(); };
    connect(FilePage->Strip(), &TThumbStrip::PicturesCleared, FPreview, &TPreviewPresenter::ClearPictures);
}

void TMainFrm::BuildBottomBar() {
    auto* bar = new QWidget(this);
    auto* l = new QHBoxLayout(bar);
    l->setContentsMargins(4, 0, 4, 0);
    btnPreview = new QPushButton(QStringLiteral("预览效果"));
    btnPreview->setObjectName(QStringLiteral("btnPreview"));
    btnSimpleAdd = new QPushButton(QStringLiteral("单张添加水印"));
    btnSimpleAdd->setObjectName(QStringLiteral("btnSimpleAdd"));
    btnBatchAdd = new QPushButton(QStringLiteral("批量添加水印"));
    btnBatchAdd->setObjectName(QStringLiteral("btnBatchAdd"));
    cxProgressBar1 = new QProgressBar;
    cxProgressBar1->setObjectName(QStringLiteral("cxProgressBar1"));
    // A range of 0 to 1 at value 0 shows an empty bar.
    cxProgressBar1->setRange(0, 1);
    cxProgressBar1->setValue(0);
    for (auto* b : {btnPreview, btnSimpleAdd, btnBatchAdd})
        l->addWidget(b);
    l->addWidget(cxProgressBar1, 1);
    centralWidget()->layout()->addWidget(bar);

    TRunController::THooks hooks;
    hooks.CollectOptions = [this] { CollectOptions(); };
    // The run controller names the page that has the problem and the objectName of the field to
    // focus. The four edits are matched by the names OptionsPage gave them, so renaming one there
    // loses the focus.
    hooks.ShowProblem = [this](TRunCheckPage page, const QString& focus) {
        PageControl->setCurrentIndex(page == TRunCheckPage::Files ? piFiles : piOptions);
        for (QLineEdit* w : {OptionsPage->edtUserSuffix, OptionsPage->edtExportOtherDir,
                             OptionsPage->edtBakDir, OptionsPage->edtRRule})
            if (w->objectName() == focus) w->setFocus();
    };
    hooks.RefreshFileList = [this] { FilePage->RefreshList(); };
    hooks.RemoveAllFiles = [this] { FilePage->RemoveAll(); };
    // A run reports its serial through ShowSerial, so the window shows the serial without counting
    // it as an edit.
    hooks.SetSerial = [this](int serial) { ShowSerial(serial); };
    hooks.TakeSerialFromFile = [this](QString& err) { return TakeSerialFromFile(err); };
    hooks.CloseWindow = [this] { close(); };
    // The controller gets the three buttons and the bar, and the hooks are moved in. The file page
    // and the strip then forward their run requests to it.
    Runs = new TRunController(FCtx, btnPreview, btnSimpleAdd, btnBatchAdd, cxProgressBar1, std::move(hooks),
                              this);
    connect(FilePage, &TFilePage::SimpleAddRequested, Runs, &TRunController::RunSingle);
    connect(FilePage, &TFilePage::PreviewRequested, Runs, &TRunController::RunViewerPreview);
    connect(FilePage->Strip(), &TThumbStrip::PreviewRequested, Runs, &TRunController::PreviewCurrent);

    QStatusBar* sb = statusBar();
    sb->setObjectName(QStringLiteral("dxStatusBar1"));
    // The first two panels grow with their text rather than cut it ("修改日期：" and a full
    // time stamp need more than the designed 170 pixels in some fonts).
    const int widths[] = {250, 170, 0};
    // With widths 250, 170 and 0, the first two panels get a minimum width and stretch 0. The
    // third gets no minimum and stretch 1, so it takes the rest of the bar.
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel;
        StatusPanels[i]->setObjectName(QStringLiteral("dxStatusBar1Panel%1").arg(i));
        if (widths[i]) StatusPanels[i]->setMinimumWidth(widths[i]);
        sb->addWidget(StatusPanels[i], widths[i] ? 0 : 1);
    }
    FilePage->AttachStatusPanels(StatusPanels[0], StatusPanels[1], StatusPanels[2]);
}

bool TMainFrm::InitMainWindow() {
    setWindowTitle(MainCaption());

    // When opening the store fails, OpenStore has already dealt with telling the user.
    if (!OpenStore()) return false;

    // The working folder of the runs.
    FCtx.FTmpFilePath = GetAppDir() + QStringLiteral("Images/");
    QDir().mkpath(FCtx.FTmpFilePath);
    // Images in the working folder are never listed.
    FCtx.CurrentList.Clear(true);
    FCtx.CurrentList.AddExclude(FCtx.FTmpFilePath);
    FCtx.State.FPointDatas = {};

    QString err;
    // Load fills FCtx.Options from the settings file and records in FSaved what it read, which
    // later saves compare against. ApplyOptions then pushes those options into the pages.
    if (!FSaved.Load(FCtx.Options, TOptionGroup::Main, GetSettingsFile(false), err) || !ApplyOptions()) {
        ReportInitFailure();
        return false;
    }

    PageControl->setCurrentIndex(piFiles);
    // Both change flags start cleared and every watermark is drawn, before the text and image
    // pages are initialised.
    FCtx.IsEditPChange = false;
    FCtx.IsBarPChange = false;
    FCtx.State.MarkDrawMode = mdAll;
    FontPage->InitAll(true);
    ImagePage->InitAll(true);

    // Position the views: files, folder extensions, then the templates, whose cursor lands
    // on the default template and loads its watermarks.
    FCtx.Dm.ReloadView(vkFile, 0);
    FCtx.Dm.ReloadView(vkFileExt, 0);
    FCtx.Dm.ReloadView(vkTemplet, 0);
    FilePage->BindGrid();
    // MIsInitRdy is set by ApplyOptions, so images are reloaded only once the options have reached
    // the pages.
    if (FCtx.MIsInitRdy) FCtx.ReloadImages();
    return true;
}

bool TMainFrm::OpenStore() {
    bool created = false;
    if (!OpenProgramStore(FCtx.Dm, TStoreOpening::MakeMissing, created, FCtx.MErrMsg))
        return ReportStartupFailure();
    return true;
}

bool TMainFrm::ReportStartupFailure() {
    // An empty message counts as success: nothing is shown and start-up carries on.
    if (FCtx.MErrMsg.isEmpty()) return true;
    // Yes opens the help page at its start-up errors anchor; either answer ends start-up.
    if (FCtx.Ui.Message(this, MainCaption(), FCtx.MErrMsg, TMsgIcon::Question, TMsgButtons::YesNo) ==
        TMsgResult::Yes)
        OpenHelp(QStringLiteral("#StartupErrors"));
    return false;
}

void TMainFrm::ReportInitFailure() {
    ShowError(FCtx, kInitFailed, TMsgIcon::Error);
}

bool TMainFrm::ApplyOptions() {
    // MIsInitRdy stays false while the pages are filled and is set again at the end.
    FCtx.MIsInitRdy = false;
    TemplatePage->RecordControlDefaults();
    OptionsPage->RecordControlDefaults();
    const TOptions o = FCtx.Options; // the pages' change handlers write into FCtx.Options while we go
    OtherPage->ApplyOptions(o);
    ExtChangePage->ApplyOptions(o);
    FilePage->ApplyOptions(o);
    TemplatePage->ApplyOptions(o);
    OptionsPage->ApplyOptions(o);
    // Restoring the copy undoes whatever the pages' change handlers wrote into FCtx.Options while
    // their controls were being set.
    FCtx.Options = o;
    FCtx.MIsInitRdy = true;
    // Returns true in every case, so the failure paths of callers are taken only when Load fails.
    return true;
}

void TMainFrm::CollectOptions() {
    // Five pages write their controls into the options; the text and image pages are not asked.
    OtherPage->CollectOptions(FCtx.Options);
    ExtChangePage->CollectOptions(FCtx.Options);
    FilePage->CollectOptions(FCtx.Options);
    TemplatePage->CollectOptions(FCtx.Options);
    OptionsPage->CollectOptions(FCtx.Options);
}

bool TMainFrm::SaveOptions() {
    CollectOptions();
    QString err;
    // Only what the user changed here: a run from the command line may have moved the
    // serial on (or another writer a key) while the window was open, and the window's
    // older copy must not go back over it.
    if (FSaved.SaveChanges(FCtx.Options, TOptionGroup::Main, GetSettingsFile(false), err)) return true;
    ShowError(FCtx,
              QStringLiteral("保存参数失败，请重新打开软件试下，如果仍然出现该问题，请联系我们协助解决！"),
              TMsgIcon::Error);
    return false;
}

bool TMainFrm::TakeSerialFromFile(QString& err) {
    CollectOptions();
    const QString file = GetSettingsFile(false);
    // Pending window edits go to the file first, so the reload below cannot discard them.
    if (!FSaved.SaveChanges(FCtx.Options, TOptionGroup::Main, file, err)) return false;
    TOptions o = FCtx.Options;
    // Only the RStart key is re-read, into a copy, so the other values in FCtx.Options stay as
    // they are.
    if (!FSaved.Reload(o, u"RStart", file, err)) return false;
    ShowSerial(o.RStart);
    return true;
}

void TMainFrm::ShowSerial(int serial) {
    OptionsPage->SEdtRStart->setValue(serial); // its change handler collects into the options
    // The serial is set directly as well, so the options hold it before Adopt reads them.
    FCtx.Options.RStart = serial;
    // Adopt takes RStart into the baseline as it now stands, so the next SaveChanges does not
    // treat it as the user's change.
    FSaved.Adopt(FCtx.Options, u"RStart");
}

void TMainFrm::RestoreDefaults() {
    if (FCtx.Ui.Message(this, MainCaption(),
                        QStringLiteral("是否需要将软件所有的选项还原到最初(默认)的设置？"),
                        TMsgIcon::Information, TMsgButtons::YesNo) != TMsgResult::Yes)
        return;
    const QString failed = QStringLiteral("还原失败，请重试该功能，如果仍然出现该问题，请联系我们协助解决！");
    QString backup, err;
    int errorCode = 0;
    // The settings file is moved aside first, so the reload below finds no old values to read.
    if (!MoveSettingsToBackup(backup, errorCode, err)) {
        // The old file is still in place: reloading would read the old values again and
        // call that a reset.
        ShowError(FCtx,
                  QStringLiteral("修改选项备份文件名失败，错误代码：") + QString::number(errorCode) + kCrLf +
                      QStringLiteral("请重试该功能，如果仍然出现该问题，请联系我们协助解决！"),
                  TMsgIcon::Error);
        ShowError(FCtx, failed, TMsgIcon::Error);
        return;
    }
    // With the old file moved aside, Load reads the settings file afresh, and ApplyOptions pushes
    // the result into every page.
    if (FSaved.Load(FCtx.Options, TOptionGroup::Main, GetSettingsFile(false), err) && ApplyOptions()) {
        // The backup path is shown with the platform's separators.
        FCtx.Ui.Message(this, MainCaption(),
                        QStringLiteral("还原成功，所有选项已经恢复到默认设置！原来的选项全部备份在：") +
                            kCrLf + QDir::toNativeSeparators(backup) + kCrLf + kCrLf +
                            QStringLiteral("如果您需要查看原来的设置，只要把settings_bak_wm.ini改成settings_"
                                           "wm.ini，然后重启软件即可！"),
                        TMsgIcon::Information);
    } else {
        ShowError(FCtx, failed, TMsgIcon::Error);
    }
}

void TMainFrm::OpenHelp(const QString& anchor) {
    FCtx.Ui.OpenUrl(HelpPageUrl(anchor));
}

void TMainFrm::ApplySkinChoice(int index) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Under a plain QCoreApplication, the cast yields null and the skin choice is dropped without
    // a message.
    if (!app) return;
    QString err;
    if (!ApplySkin(*app, index, err)) ShowError(FCtx, QStringLiteral("当前选择的皮肤不存在，原因: ") + err);
}

void TMainFrm::dragEnterEvent(QDragEnterEvent* e) {
    // Any drag that carries URLs is accepted; dropEvent later keeps only the local ones.
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TMainFrm::dropEvent(QDropEvent* e) {
    QStringList names;
    for (const QUrl& u : e->mimeData()->urls())
        if (u.isLocalFile()) names << u.toLocalFile();
    e->acceptProposedAction();
    FilePage->TakeDroppedFiles(names);
}

void TMainFrm::closeEvent(QCloseEvent* e) {
    // Saving and closing the store happen before the base class handles the close.
    CloseMainWindow();
    QMainWindow::closeEvent(e);
}

void TMainFrm::CloseMainWindow() {
    // FClosed makes the save and the store close run only once, even when close events repeat.
    if (FClosed) return;
    FClosed = true;
    SaveOptions();
    QString ignored;
    // The error text from closing the store is not shown; closing goes ahead either way.
    FCtx.Dm.CloseDatabase(ignored);
}
