/*
 * A modal dialog for adding a folder. It holds a path, a choice between one folder row and the
 * folder's image files, a subfolder option, and two pattern lists between which patterns are
 * moved. Execute loads the remembered AddFolder settings into FOptions and the controls, then runs
 * the dialog. done writes the controls back and saves only the keys that changed, whether the
 * dialog is accepted or cancelled. TryAccept accepts only an existing absolute folder; the caller
 * then reads Folder, FolderRowMode, IncludeSubDirs and the chosen patterns. The subfolder box and
 * the pattern widgets are enabled only in file mode.
 */
#include "filelist/ui/PathOpt.h"

#include "settings/Options.h"
#include "settings/OptionsFile.h"
#include "support/AppPaths.h"
#include "support/ImagePatterns.h"
#include "support/ProgramResources.h"
#include "support/ui/UiServices.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Shown when the remembered settings cannot be read; kSaveFailed below is its counterpart for
// writing. In both cases WithReason adds the settings file's reason.
const QString kInitFailed =
    QStringLiteral("初始化参数失败，请重新打开软件试下，如果仍然出现该问题，请联系我们协助解决！");
const QString kSaveFailed =
    QStringLiteral("保存参数失败，请重新打开软件试下，如果仍然出现该问题，请联系我们协助解决！");

// The settings file's own complaint (a full disk, a file that is not ours) under the plea.
QString WithReason(const QString& text, const QString& err) {
    // With no reason, the plea is shown alone.
    return err.isEmpty() ? text : text + QStringLiteral("\n原因: ") + err;
}

// Sorts by text ignoring case, as the lists' header clicks ask for.
class TPatternItem : public QTreeWidgetItem {
  public:
    explicit TPatternItem(const QString& text) : QTreeWidgetItem(QStringList{text}) {}
    // Case is ignored when comparing, so "*.JPG" sorts before "*.png".
    bool operator<(const QTreeWidgetItem& other) const override {
        return QString::compare(text(0), other.text(0), Qt::CaseInsensitive) < 0;
    }
};

QTreeWidget* PatternList(const QString& caption, const char* name) {
    auto* l = new QTreeWidget;
    l->setObjectName(QLatin1String(name));
    l->setColumnCount(1);
    l->setHeaderLabels({caption});
    l->setRootIsDecorated(false);
    l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    l->header()->setSectionsClickable(true);
    l->header()->setSortIndicatorShown(true);
    // Every click on the header reverses the order, starting with ascending.
    QObject::connect(l->header(), &QHeaderView::sectionClicked, l, [l](int) {
        // qmSorted records that the list has been sorted by a click; before that, the indicator's
        // order means nothing. The first click sorts ascending, and each later click flips the
        // order: ascending to descending, descending to ascending.
        const Qt::SortOrder next =
            l->property("qmSorted").toBool() && l->header()->sortIndicatorOrder() == Qt::AscendingOrder
                ? Qt::DescendingOrder
                : Qt::AscendingOrder;
        l->setProperty("qmSorted", true);
        l->header()->setSortIndicator(0, next);
        l->sortItems(0, next);
    });
    return l;
}

// The texts of the top-level items in their current displayed order.
QStringList Texts(const QTreeWidget* l) {
    QStringList out;
    for (int i = 0; i < l->topLevelItemCount(); ++i)
        out << l->topLevelItem(i)->text(0);
    return out;
}

} // namespace

QStringList TPathOpt::BuiltInPatterns() {
    return ImagePatternGroups();
}

TPathOpt::TPathOpt(TUiServices& ui, TOptions& options, const QString& caption, QWidget* parent)
    : QDialog(parent), FUi(ui), FOptions(options), FCaption(caption) {
    setObjectName(QStringLiteral("PathOpt"));
    setWindowTitle(QStringLiteral("添加文件夹选项"));
    setModal(true);

    edtPath = new QLineEdit;
    edtPath->setObjectName(QStringLiteral("edtPath"));
    btnBrowse = new QToolButton;
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setText(QStringLiteral("..."));
    rbAddFolderRow = new QRadioButton(QStringLiteral(
        "添加一条“文件夹路径”的记录(所有图片都包含在内，在表格里面可选择需要加水印的文件扩展名)"));
    rbAddFolderRow->setObjectName(QStringLiteral("rbAddFolderRow"));
    rbAddFiles = new QRadioButton(QStringLiteral("添加文件夹里面下面指定的所有“图片文件路径”"));
    rbAddFiles->setObjectName(QStringLiteral("rbAddFiles"));
    auto* modes = new QButtonGroup(this);
    modes->addButton(rbAddFolderRow);
    modes->addButton(rbAddFiles);
    rbAddFolderRow->setChecked(true);
    chkSubDir = new QCheckBox(QStringLiteral("包含子文件夹"));
    chkSubDir->setObjectName(QStringLiteral("chkSubDir"));
    chkSubDir->setChecked(true);
    lblExtHint = new QLabel(QStringLiteral("请在下面选择文件扩展名，只有选中扩展名的文件才会添加进表格"));
    lblExtHint->setObjectName(QStringLiteral("lblExtHint"));
    // The available list always holds every built-in pattern; choosing one copies it and does not
    // remove it.
    lvAvailExt = PatternList(QStringLiteral("待选的文件扩展名"), "lvAvailExt");
    for (const QString& p : BuiltInPatterns())
        lvAvailExt->addTopLevelItem(new TPatternItem(p));
    lvSelExt = PatternList(QStringLiteral("选中的文件扩展名"), "lvSelExt");
    btnToSel = new QToolButton;
    btnToSel->setObjectName(QStringLiteral("btnToSel"));
    btnToSel->setArrowType(Qt::RightArrow);
    btnToAvail = new QToolButton;
    btnToAvail->setObjectName(QStringLiteral("btnToAvail"));
    btnToAvail->setArrowType(Qt::LeftArrow);
    btnOK = new QPushButton(QStringLiteral("&A添加"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&C取消"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnHelp = new QPushButton(QStringLiteral("&H使用帮助>>"));
    btnHelp->setObjectName(QStringLiteral("btnHelp"));

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(QStringLiteral("请选择文件夹")));
    folderRow->addWidget(edtPath, 1);
    folderRow->addWidget(btnBrowse);
    auto* arrows = new QVBoxLayout;
    arrows->addStretch(1);
    arrows->addWidget(btnToSel);
    arrows->addWidget(btnToAvail);
    arrows->addStretch(1);
    auto* lists = new QHBoxLayout;
    lists->addWidget(lvAvailExt, 1);
    lists->addLayout(arrows);
    lists->addWidget(lvSelExt, 1);
    auto* filesBox = new QVBoxLayout;
    filesBox->setContentsMargins(20, 0, 0, 0);
    filesBox->addWidget(chkSubDir);
    filesBox->addWidget(lblExtHint);
    filesBox->addLayout(lists, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnHelp);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* l = new QVBoxLayout(this);
    l->addLayout(folderRow);
    l->addWidget(rbAddFolderRow);
    l->addWidget(rbAddFiles);
    l->addLayout(filesBox, 1);
    l->addLayout(buttons);
    resize(700, 420);

    // The two buttons are exclusive and toggle together, so listening to one of them covers both.
    connect(rbAddFiles, &QRadioButton::toggled, this, &TPathOpt::UpdateEnabled);
    connect(btnToSel, &QToolButton::clicked, this, &TPathOpt::MoveToChosen);
    connect(btnToAvail, &QToolButton::clicked, this, &TPathOpt::RemoveChosen);
    connect(lvAvailExt, &QTreeWidget::itemDoubleClicked, this, &TPathOpt::MoveToChosen);
    connect(lvSelExt, &QTreeWidget::itemDoubleClicked, this, &TPathOpt::RemoveChosen);
    connect(btnOK, &QPushButton::clicked, this, &TPathOpt::TryAccept);
    connect(btnCancel, &QPushButton::clicked, this, &TPathOpt::reject);
    connect(btnBrowse, &QToolButton::clicked, this, &TPathOpt::Browse);
    connect(btnHelp, &QPushButton::clicked, this, &TPathOpt::OpenHelp);
    // Sets the first enabled state to match the default folder-row mode.
    UpdateEnabled();
}

bool TPathOpt::Execute(const QString& presetPath) {
    LoadRemembered(presetPath);
    // A preset path is fixed: neither the path box nor the browse button can change it.
    edtPath->setEnabled(presetPath.isEmpty());
    btnBrowse->setEnabled(presetPath.isEmpty());
    if (parentWidget()) {
        // Centred over the window, however large the window is now.
        const QRect pr = parentWidget()->window()->frameGeometry();
        // Moves the dialog so its centre sits on the window's frame centre.
        move(pr.center() - rect().center());
    }
    return exec() == QDialog::Accepted;
}

void TPathOpt::LoadRemembered(const QString& presetPath) {
    // Loads into a copy, so a failed load leaves FOptions as it was. Only the four keys of this
    // dialog are taken over.
    TOptions o = FOptions;
    QString err;
    if (LoadOptionGroup(o, TOptionGroup::AddFolder, err)) {
        FOptions.PathRec = o.PathRec;
        FOptions.AddfileRec_Ext = o.AddfileRec_Ext;
        FOptions.AddRecOption = o.AddRecOption;
        FOptions.AddfileRec_SubDir = o.AddfileRec_SubDir;
    } else {
        ShowError(FUi, this, FCaption, WithReason(kInitFailed, err), TMsgIcon::Error);
    }
    const QString path = presetPath.isEmpty() ? FOptions.PathRec : presetPath;
    edtPath->setText(QDir::toNativeSeparators(path));
    (FOptions.AddRecOption ? rbAddFolderRow : rbAddFiles)->setChecked(true);
    chkSubDir->setChecked(FOptions.AddfileRec_SubDir);
    QStringList chosen;
    for (const QString& p : BuiltInPatterns())
        if (FOptions.AddfileRec_Ext.contains(p, Qt::CaseInsensitive)) chosen << p;
    SetChosen(chosen);
    UpdateEnabled();
}

void TPathOpt::SaveRemembered() {
    // What LoadRemembered read: only the keys the user changed here go back to the file.
    const TOptions read = FOptions;
    FOptions.PathRec = QDir::fromNativeSeparators(edtPath->text());
    FOptions.AddRecOption = rbAddFolderRow->isChecked();
    FOptions.AddfileRec_SubDir = chkSubDir->isChecked();
    QString ext;
    // Each pattern is followed by a semicolon: patterns P and Q are stored as "P;Q;". PatternText
    // joins them without the trailing semicolon.
    for (const QString& p : ChosenPatterns())
        ext += p + u';';
    FOptions.AddfileRec_Ext = ext;
    QString err;
    if (!SaveChangedOptions(FOptions, read, TOptionGroup::AddFolder, err))
        ShowError(FUi, this, FCaption, WithReason(kSaveFailed, err), TMsgIcon::Error);
}

void TPathOpt::done(int result) {
    // done runs for accept, for cancel and for closing the window, so the controls' state is
    // remembered in every case.
    SaveRemembered();
    QDialog::done(result);
}

void TPathOpt::UpdateEnabled() {
    const bool files = rbAddFiles->isChecked();
    for (QWidget* w :
         std::initializer_list<QWidget*>{chkSubDir, lblExtHint, lvAvailExt, lvSelExt, btnToSel, btnToAvail})
        w->setEnabled(files);
}

void TPathOpt::SetChosen(const QStringList& patterns) {
    // Replaces the whole chosen list.
    lvSelExt->clear();
    for (const QString& p : patterns)
        lvSelExt->addTopLevelItem(new TPatternItem(p));
}

void TPathOpt::MoveToChosen() {
    const QStringList have = Texts(lvSelExt);
    // Copies the selected patterns; a text already chosen, compared with case, is not added twice.
    for (QTreeWidgetItem* it : lvAvailExt->selectedItems())
        if (!have.contains(it->text(0))) lvSelExt->addTopLevelItem(new TPatternItem(it->text(0)));
}

void TPathOpt::RemoveChosen() {
    // Deleting an item also takes it out of its tree.
    for (QTreeWidgetItem* it : lvSelExt->selectedItems())
        delete it;
}

QString TPathOpt::Folder() const {
    QString p = QDir::fromNativeSeparators(edtPath->text());
    // Trailing slashes are trimmed but a lone "/" is kept: "D:/photos//" becomes "D:/photos",
    // while "/" stays "/".
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}

bool TPathOpt::FolderRowMode() const {
    return rbAddFolderRow->isChecked();
}
bool TPathOpt::IncludeSubDirs() const {
    return chkSubDir->isChecked();
}
QStringList TPathOpt::ChosenPatterns() const {
    return Texts(lvSelExt);
}
QString TPathOpt::PatternText() const {
    return ChosenPatterns().join(u';');
}

void TPathOpt::TryAccept() {
    const QString folder = Folder();
    // A relative text would be looked up against whatever the current folder happens to be.
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) || !QFileInfo(folder).isDir()) {
        // The dialog stays open after the message so the user can pick another folder.
        FUi.Message(this, FCaption, QStringLiteral("该文件夹不存在，无法添加进表格，请重新选择！"),
                    TMsgIcon::Information);
        return;
    }
    accept();
}

void TPathOpt::Browse() {
    // The picker starts at the typed path; cancelling returns an empty string, which leaves the
    // text unchanged.
    const QString dir = FUi.GetExistingDirectory(this, QStringLiteral("请选择文件夹"), edtPath->text());
    if (!dir.isEmpty()) edtPath->setText(QDir::toNativeSeparators(dir));
}

void TPathOpt::OpenHelp() {
    FUi.OpenUrl(HelpPageUrl(QStringLiteral("AddFolderOptions")));
}
