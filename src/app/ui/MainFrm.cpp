#include "app/ui/MainFrm.h"

#include "app/OptionsFile.h"
#include "app/ui/OptionsPage.h"
#include "app/ui/OtherPage.h"
#include "app/ui/ProgramResources.h"
#include "app/ui/Skins.h"
#include "editor/ui/MarkPage.h"
#include "editor/ui/TemplatePage.h"
#include "extchange/ui/ExtChangePage.h"
#include "filelist/ui/FilePage.h"
#include "store/DataMod.h"
#include "support/AppPaths.h"
#include "support/ui/UiServices.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {
const QString kInitFailed = QStringLiteral("初始化参数失败，请重新打开软件试下，如果仍然出现该问题，请联系我们协助解决！");
const QString kCrLf = QStringLiteral("\r\n");
}  // namespace

QString MainCaption() {
    return QStringLiteral("Quillmark V") + QString::asprintf("%.2f.%d", 228 / 100.0, 1);
}

TMainFrm::TMainFrm(TUiServices& ui, TDm& dm, TOptions& options, QWidget* parent)
    : QMainWindow(parent), FUi(ui), FDm(dm), FOptions(options) {
    setObjectName(QStringLiteral("MainFrm"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowIcon(QIcon(QStringLiteral(":/icons/quillmark.svg")));
    BuildPages();
    BuildBottomBar();
    resize(934, 662);
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

TMainFrm::~TMainFrm() = default;

void TMainFrm::BuildPages() {
    auto* central = new QWidget(this);
    auto* lay = new QVBoxLayout(central);
    lay->setContentsMargins(4, 4, 4, 4);
    PageControl = new QTabWidget(central);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    ExtChangePage = new TExtChangePage(FUi);
    FilePage = new TFilePage(FUi);
    TemplatePage = new TTemplatePage(FUi);
    FontPage = new TMarkPage(QStringLiteral("Font"));
    ImagePage = new TMarkPage(QStringLiteral("Image"));
    OptionsPage = new TOptionsPage(FUi);
    OtherPage = new TOtherPage;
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
    connect(ExtChangePage, &TExtChangePage::OptionsEdited, this, [this] { ExtChangePage->CollectOptions(FOptions); });
    connect(FilePage, &TFilePage::OptionsEdited, this, [this] { FilePage->CollectOptions(FOptions); });
    connect(TemplatePage, &TTemplatePage::OptionsEdited, this, [this] { TemplatePage->CollectOptions(FOptions); });
    connect(OptionsPage, &TOptionsPage::OptionsEdited, this, [this] { OptionsPage->CollectOptions(FOptions); });
    connect(OtherPage, &TOtherPage::OptionsEdited, this, [this] { OtherPage->CollectOptions(FOptions); });
    connect(OtherPage, &TOtherPage::SkinChosen, this, &TMainFrm::ApplySkinChoice);
    connect(OptionsPage, &TOptionsPage::RestoreDefaultsClicked, this, &TMainFrm::RestoreDefaults);
    connect(OptionsPage, &TOptionsPage::HelpClicked, this, [this] { OpenHelp(QStringLiteral("#Formatandextension")); });
    connect(PageControl, &QTabWidget::currentChanged, this, &TMainFrm::SwitchPageDrawMode);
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
    cxProgressBar1->setRange(0, 1);
    cxProgressBar1->setValue(0);
    for (auto* b : {btnPreview, btnSimpleAdd, btnBatchAdd}) {
        b->setEnabled(false);  // the runs join with the output pipeline
        l->addWidget(b);
    }
    l->addWidget(cxProgressBar1, 1);
    centralWidget()->layout()->addWidget(bar);

    QStatusBar* sb = statusBar();
    sb->setObjectName(QStringLiteral("dxStatusBar1"));
    const int widths[] = {250, 170, 0};
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel;
        StatusPanels[i]->setObjectName(QStringLiteral("dxStatusBar1Panel%1").arg(i));
        if (widths[i]) StatusPanels[i]->setFixedWidth(widths[i]);
        sb->addWidget(StatusPanels[i], widths[i] ? 0 : 1);
    }
}

bool TMainFrm::InitMainWindow() {
    setWindowTitle(MainCaption());

    if (!OpenStore()) return false;

    // The working folder of the runs.
    FTmpFilePath = GetAppDir() + QStringLiteral("Images/");
    QDir().mkpath(FTmpFilePath);
    IsRfshImgFinshi = true;
    FState.FPointDatas = {};

    QString err;
    if (!LoadOptionGroup(FOptions, TOptionGroup::Main, err) || !ApplyOptions()) {
        ReportInitFailure();
        return false;
    }

    PageControl->setCurrentIndex(piFiles);
    IsEditPChange = false;
    IsBarPChange = false;
    FState.MarkDrawMode = mdAll;

    // Position the views: files, folder extensions, then the templates, whose cursor lands
    // on the default template and loads its watermarks.
    FDm.ReloadView(vkFile, 0);
    FDm.ReloadView(vkFileExt, 0);
    FDm.ReloadView(vkTemplet, 0);
    return true;
}

bool TMainFrm::OpenStore() {
    const QString db = GetAppDir() + QStringLiteral("DB4.MDB");
    if (!QFileInfo::exists(db) && !FDm.CreateDatabase(db, MErrMsg)) return ReportStartupFailure();
    if (!FDm.OpenDatabase(db, MErrMsg)) return ReportStartupFailure();
    QStringList names;
    if (FDm.GetStoreTableNames(names, MErrMsg) && !FDm.CheckTables(names, MErrMsg)) return ReportStartupFailure();
    if (!MErrMsg.isEmpty()) return ReportStartupFailure();
    if (!FDm.SeedAllExt(MErrMsg)) return ReportStartupFailure();
    return true;
}

bool TMainFrm::ReportStartupFailure() {
    if (MErrMsg.isEmpty()) return true;
    if (FUi.Message(this, MainCaption(), MErrMsg, TMsgIcon::Question, TMsgButtons::YesNo) == TMsgResult::Yes)
        OpenHelp(QStringLiteral("#StartupErrors"));
    return false;
}

void TMainFrm::ReportInitFailure() { FUi.Message(this, MainCaption(), kInitFailed, TMsgIcon::Error); }

bool TMainFrm::ApplyOptions() {
    MIsInitRdy = false;
    TemplatePage->RecordControlDefaults();
    OptionsPage->RecordControlDefaults();
    const TOptions o = FOptions;  // the pages' change handlers write into FOptions while we go
    OtherPage->ApplyOptions(o);
    ExtChangePage->ApplyOptions(o);
    FilePage->ApplyOptions(o);
    TemplatePage->ApplyOptions(o);
    OptionsPage->ApplyOptions(o);
    FOptions = o;
    MIsInitRdy = true;
    return true;
}

void TMainFrm::CollectOptions() {
    OtherPage->CollectOptions(FOptions);
    ExtChangePage->CollectOptions(FOptions);
    FilePage->CollectOptions(FOptions);
    TemplatePage->CollectOptions(FOptions);
    OptionsPage->CollectOptions(FOptions);
}

void TMainFrm::SaveOptions() {
    CollectOptions();
    QString err;
    if (!SaveOptionGroup(FOptions, TOptionGroup::Main, err))
        FUi.Message(this, MainCaption(),
                    QStringLiteral("保存参数失败，请重新打开软件试下，如果仍然出现该问题，请联系我们协助解决！"),
                    TMsgIcon::Error);
}

void TMainFrm::RestoreDefaults() {
    if (FUi.Message(this, MainCaption(), QStringLiteral("是否需要将软件所有的选项还原到最初(默认)的设置？"),
                    TMsgIcon::Information, TMsgButtons::YesNo) != TMsgResult::Yes)
        return;
    QString backup, err;
    if (!MoveSettingsToBackup(backup, err))
        FUi.Message(this, MainCaption(),
                    QStringLiteral("修改选项备份文件名失败，错误代码：") + err + kCrLf +
                        QStringLiteral("请重试该功能，如果仍然出现该问题，请联系我们协助解决！"),
                    TMsgIcon::Error);
    if (LoadOptionGroup(FOptions, TOptionGroup::Main, err) && ApplyOptions()) {
        FUi.Message(this, MainCaption(),
                    QStringLiteral("还原成功，所有选项已经恢复到默认设置！原来的选项全部备份在：") + kCrLf +
                        QDir::toNativeSeparators(backup) + kCrLf + kCrLf +
                        QStringLiteral("如果您需要查看原来的设置，只要把settings_bak_wm.ini改成settings_wm.ini，然后重启软件即可！"),
                    TMsgIcon::Information);
    } else {
        FUi.Message(this, MainCaption(), QStringLiteral("还原失败，请重试该功能，如果仍然出现该问题，请联系我们协助解决！"),
                    TMsgIcon::Error);
    }
}

void TMainFrm::OpenHelp(const QString& anchor) {
    QUrl url = QUrl::fromLocalFile(FindProgramResource(QStringLiteral("help.html")));
    url.setFragment(anchor.startsWith(u'#') ? anchor.mid(1) : anchor);
    FUi.OpenUrl(url);
}

bool TMainFrm::ShowErrMsg() {
    if (MErrMsg.isEmpty()) return false;
    FUi.Message(this, MainCaption(), MErrMsg, TMsgIcon::Information);
    return true;
}

void TMainFrm::ApplySkinChoice(int index) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return;
    QString err;
    if (!ApplySkin(*app, index, err))
        FUi.Message(this, MainCaption(), QStringLiteral("当前选择的皮肤不存在，原因: ") + err, TMsgIcon::Information);
}

void TMainFrm::SwitchPageDrawMode(int /*page*/) {
    // The draw-mode rule of the watermark pages is wired in by the template editor.
}

void TMainFrm::closeEvent(QCloseEvent* e) {
    CloseMainWindow();
    QMainWindow::closeEvent(e);
}

void TMainFrm::CloseMainWindow() {
    if (FClosed) return;
    FClosed = true;
    SaveOptions();
    QString ignored;
    FDm.CloseDatabase(ignored);
}
