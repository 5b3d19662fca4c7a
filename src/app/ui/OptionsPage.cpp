/*
 * Builds the page of save options: output format and quality, extension, target and backup
 * folders, size limits, watermark sizing, renaming, range and after-run choices. Build lays the
 * groups out in two columns and wires the enable rules that grey out controls belonging to an
 * unchosen radio or an unticked box. It then hands the option controls to the shared watcher that
 * reports edits. ApplyOptions and CollectOptions move values between the controls and a TOptions
 * through the shared option-control helpers. FApplying keeps the page silent while values are
 * applied, so only the user's edits raise OptionsEdited.
 */
#include "app/ui/OptionsPage.h"

#include "settings/ui/OptionControls.h"
#include "support/ImagePatterns.h"
#include "support/ui/SpinEdit.h"
#include "support/ui/UiServices.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Sets the objectName and returns the same widget, so creating and naming fit in one expression.
// The window's problem hook finds edits such as edtRRule by these names.
template <class T> T* Named(T* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

// Adding the button to the given group makes the radios of one group exclusive.
QRadioButton* Radio(const QString& caption, const char* name, QButtonGroup* group) {
    auto* rb = Named(new QRadioButton(caption), name);
    group->addButton(rb);
    return rb;
}

// InstantPopup opens the menu on any click. The style sheet hides Qt's own indicator, since the
// text already shows an arrow.
QToolButton* MenuButton(const char* name, QMenu* menu) {
    auto* b = Named(new QToolButton, name);
    b->setText(QStringLiteral("▼"));
    b->setPopupMode(QToolButton::InstantPopup);
    b->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    b->setMenu(menu);
    return b;
}

// Format items give output formats JPG, GIF, BMP, PNG, TIF, WEBP; these are the matching
// extension items.
constexpr int kSuffixForFormat[] = {0, 2, 3, 4, 5, 9};

// A size preset of the limits menu: tag goes into the action's data, and w and h go into the two
// spin editors.
struct TRatioPreset {
    int tag;
    const char* caption;
    int w, h;
};
const TRatioPreset kRatioPresets[] = {
    {0, "100x75    (头相)", 100, 75},         {5, "160x120   (缩略图)", 160, 120},
    {10, "310x310   (宝贝图片)", 310, 310},   {15, "320x240   (网站/邮件)", 320, 240},
    {20, "500x500   (描述图片)", 500, 500},   {25, "640x480   (论坛)", 640, 480},
    {30, "800x600   (15寸屏幕)", 800, 600},   {35, "800x800   (宽版描述图片)", 800, 800},
    {40, "1024x768  (17寸屏幕)", 1024, 768},  {45, "1280x1024 (19寸屏幕)", 1280, 1024},
    {50, "1600x1200 (21寸屏幕)", 1600, 1200},
};

} // namespace

TOptionsPage::TOptionsPage(TUiServices& ui, QWidget* parent) : QWidget(parent), FUi(ui) {
    // Build comes first. The defaults are then recorded, and every enable rule runs once, so the
    // controls start in step with the radios' initial state.
    Build();
    RecordControlDefaults();
    UpdateFormatEnable();
    UpdateSuffixEnable();
    UpdateFolderEnable();
    UpdateRatioEnable();
    UpdateRenameEnable();
}

void TOptionsPage::Build() {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setSpacing(4);

    // --- 图片保存格式
    auto* gFormat = new QGroupBox(QStringLiteral("图片保存格式"));
    {
        auto* g = new QButtonGroup(this);
        rbOrignFormat = Radio(QStringLiteral("保留与原来扩展名相同的格式(*.tbi、*.ali默认为JPG格式)"),
                              "rbOrignFormat", g);
        rbOtherFormat = Radio(QStringLiteral("转化为指定格式"), "rbOtherFormat", g);
        cbbFormat = Named(new QComboBox, "cbbFormat");
        cbbFormat->addItems({QStringLiteral("JPG格式"), QStringLiteral("GIF格式"), QStringLiteral("BMP格式"),
                             QStringLiteral("PNG格式"), QStringLiteral("TIF格式"),
                             QStringLiteral("WEBP格式")});
        SEdtCQuality = Named(new TSpinEdit, "SEdtCQuality");
        pmCQuality = Named(new QMenu(this), "pmCQuality");
        // Each menu entry sets a fixed quality, from 100 down to 0, and reports it as one edit.
        // value is captured by copy, so every action keeps its own number.
        const std::pair<const char*, int> qualities[] = {
            {"最高", 100}, {"高", 80}, {"中", 50}, {"低", 20}, {"最低", 0}};
        for (const auto& [caption, q] : qualities) {
            const int value = q;
            pmCQuality->addAction(QString::fromUtf8(caption), this, [this, value] {
                SEdtCQuality->setValue(value);
                Edited();
            });
        }
        btnCQuality = MenuButton("btnCQuality", pmCQuality);
        cbbCLevel = Named(new QComboBox, "cbbCLevel");
        cbbCLevel->addItems({QStringLiteral("不指定压缩"), QStringLiteral("LZW 压缩方案")});
        chkSaveExif = Named(new QCheckBox(QStringLiteral("保存原JPG文件的 EXIF 信息")), "chkSaveExif");

        auto* l = new QGridLayout(gFormat);
        l->addWidget(rbOrignFormat, 0, 0, 1, 4);
        l->addWidget(rbOtherFormat, 1, 0);
        l->addWidget(cbbFormat, 1, 1, 1, 3);
        // JPG/WEBP quality and TIF compression share a row.
        auto* row = new QHBoxLayout;
        row->addWidget(SEdtCQuality, 1);
        row->addWidget(btnCQuality);
        row->addWidget(new QLabel(QStringLiteral("TIF压缩方案")));
        row->addWidget(cbbCLevel, 1);
        l->addWidget(new QLabel(QStringLiteral("JPG/WEBP压缩品质")), 2, 0);
        l->addLayout(row, 2, 1, 1, 3);
        l->addWidget(chkSaveExif, 3, 0, 1, 4);
        // One toggled connection covers both radios, because switching one also toggles the other
        // in the exclusive group.
        connect(rbOtherFormat, &QRadioButton::toggled, this, &TOptionsPage::UpdateFormatEnable);
        // A new format may also move the extension; see FormatChanged.
        connect(cbbFormat, &QComboBox::currentIndexChanged, this, &TOptionsPage::FormatChanged);
    }

    // --- 图片保存扩展名
    auto* gSuffix = new QGroupBox(QStringLiteral("图片保存扩展名"));
    {
        auto* g = new QButtonGroup(this);
        rbOrignSuffix = Radio(QStringLiteral("保留与图片格式相同的扩展名"), "rbOrignSuffix", g);
        rbOtherSuffix = Radio(QStringLiteral("使用指定扩展名"), "rbOtherSuffix", g);
        rbUserSuffix = Radio(QStringLiteral("使用自定义扩展名"), "rbUserSuffix", g);
        cbbOtherSuffixIndex = Named(new QComboBox, "cbbOtherSuffixIndex");
        cbbOtherSuffixIndex->addItems(OutputSuffixPatterns());
        edtUserSuffix = Named(new QLineEdit, "edtUserSuffix");
        cbbRExtend = Named(new QComboBox, "cbbRExtend");
        cbbRExtend->addItems(
            {QStringLiteral("与原扩展名相同"), QStringLiteral("大写扩展名"), QStringLiteral("小写扩展名")});
        auto* l = new QGridLayout(gSuffix);
        l->addWidget(rbOrignSuffix, 0, 0, 1, 2);
        l->addWidget(rbOtherSuffix, 1, 0);
        l->addWidget(cbbOtherSuffixIndex, 1, 1);
        l->addWidget(rbUserSuffix, 2, 0);
        l->addWidget(edtUserSuffix, 2, 1);
        l->addWidget(new QLabel(QStringLiteral("扩展名大小写")), 3, 0);
        l->addWidget(cbbRExtend, 3, 1);
        // All three radios are connected, so a switch between any two of them reruns the rule.
        for (auto* rb : {rbOrignSuffix, rbOtherSuffix, rbUserSuffix})
            connect(rb, &QRadioButton::toggled, this, &TOptionsPage::UpdateSuffixEnable);
    }

    // --- 保存目录
    auto* gDirs = new QGroupBox(QStringLiteral("保存目录"));
    {
        auto* g = new QButtonGroup(this);
        rbExportOrgin = Radio(QStringLiteral("保存到原来的文件夹"), "rbExportOrgin", g);
        rbExportOther = Radio(QStringLiteral("保存到指定的文件夹"), "rbExportOther", g);
        edtExportOtherDir = Named(new QLineEdit, "edtExportOtherDir");
        BtnExpOther = Named(new QPushButton(QStringLiteral("请选择...")), "BtnExpOther");
        chkBakSource = Named(new QCheckBox(QStringLiteral("备份原图到指定的文件夹")), "chkBakSource");
        edtBakDir = Named(new QLineEdit, "edtBakDir");
        btnBakDir = Named(new QPushButton(QStringLiteral("请选择...")), "btnBakDir");
        auto* l = new QGridLayout(gDirs);
        // The two choices side by side: a laptop screen has no row to spare.
        auto* radios = new QHBoxLayout;
        radios->addWidget(rbExportOrgin);
        radios->addWidget(rbExportOther);
        radios->addStretch(1);
        l->addLayout(radios, 0, 0, 1, 2);
        l->addWidget(edtExportOtherDir, 1, 0);
        l->addWidget(BtnExpOther, 1, 1);
        l->addWidget(chkBakSource, 2, 0, 1, 2);
        l->addWidget(edtBakDir, 3, 0);
        l->addWidget(btnBakDir, 3, 1);
        connect(rbExportOther, &QRadioButton::toggled, this, &TOptionsPage::UpdateFolderEnable);
        connect(chkBakSource, &QCheckBox::toggled, this, &TOptionsPage::UpdateFolderEnable);
        // The dialog starts at the edit's current text. A cancelled dialog gives an empty string
        // and leaves the edit as it was. A chosen folder always ends in a slash, so C:/out becomes
        // C:/out/.
        auto browse = [this](QLineEdit* edit) {
            const QString dir = FUi.GetExistingDirectory(this, QStringLiteral("请选择文件夹"), edit->text());
            if (dir.isEmpty()) return;
            edit->setText(dir.endsWith(u'/') ? dir : dir + u'/');
            Edited();
        };
        connect(BtnExpOther, &QPushButton::clicked, this, [=, this] { browse(edtExportOtherDir); });
        connect(btnBakDir, &QPushButton::clicked, this, [=, this] { browse(edtBakDir); });
    }

    // --- 约束尺寸
    auto* gRatio = new QGroupBox(QStringLiteral("约束尺寸"));
    {
        chkRatio = Named(new QCheckBox(QStringLiteral("约束处理后图片的尺寸")), "chkRatio");
        SEdtRatioWidth = Named(new TSpinEdit, "SEdtRatioWidth");
        SEdtRatioHeight = Named(new TSpinEdit, "SEdtRatioHeight");
        cbbRatioMode = Named(new QComboBox, "cbbRatioMode");
        cbbRatioMode->addItems(
            {QStringLiteral("同时应用宽和高(不按原图比例)"), QStringLiteral("应用宽和高(按比例缩放)"),
             QStringLiteral("应用高度(按比例缩放)"), QStringLiteral("应用宽度(按比例缩放)")});
        pmRatio = Named(new QMenu(this), "pmRatio");
        // Each preset's caption goes into the menu; choosing it writes both sizes and reports a
        // single edit.
        for (const auto& p : kRatioPresets) {
            QAction* a = pmRatio->addAction(QString::fromUtf8(p.caption));
            a->setData(p.tag);
            const int w = p.w, h = p.h;
            connect(a, &QAction::triggered, this, [this, w, h] {
                SEdtRatioWidth->setValue(w);
                SEdtRatioHeight->setValue(h);
                Edited();
            });
        }
        btnRatio = MenuButton("btnRatio", pmRatio);
        // The sizes and the mode sit in one box, so a single setEnabled greys them all together
        // with the check box.
        FRatioBox = new QWidget;
        auto* rl = new QGridLayout(FRatioBox);
        rl->setContentsMargins(0, 0, 0, 0);
        // Width and height on one row, the presets after them.
        rl->addWidget(new QLabel(QStringLiteral("最大宽度")), 0, 0);
        rl->addWidget(SEdtRatioWidth, 0, 1);
        rl->addWidget(new QLabel(QStringLiteral("最大高度")), 0, 2);
        rl->addWidget(SEdtRatioHeight, 0, 3);
        rl->addWidget(btnRatio, 0, 4);
        rl->addWidget(new QLabel(QStringLiteral("约束方式")), 1, 0);
        rl->addWidget(cbbRatioMode, 1, 1, 1, 4);
        auto* l = new QVBoxLayout(gRatio);
        l->addWidget(chkRatio);
        l->addWidget(FRatioBox);
        connect(chkRatio, &QCheckBox::toggled, this, &TOptionsPage::UpdateRatioEnable);
    }

    // --- 添加水印方式
    auto* gWater = new QGroupBox(QStringLiteral("添加水印方式"));
    {
        auto* g = new QButtonGroup(this);
        rbWaterFix = Radio(QStringLiteral("不管图片多大，水印固定大小"), "rbWaterFix", g);
        rbWaterAuto = Radio(QStringLiteral("水印自动适应图片的大小"), "rbWaterAuto", g);
        auto* l = new QHBoxLayout(gWater);
        l->addWidget(rbWaterFix);
        l->addWidget(rbWaterAuto);
        // clicked, unlike toggled, fires only on a click and not on setChecked; FApplying also
        // silences it while options are applied.
        for (auto* rb : {rbWaterFix, rbWaterAuto})
            connect(rb, &QRadioButton::clicked, this, [this] {
                if (!FApplying) emit WaterModeClicked();
            });
    }

    // --- 重命名选项
    auto* gRename = new QGroupBox(QStringLiteral("重命名选项"));
    {
        auto* g = new QButtonGroup(this);
        rbROrigin = Radio(QStringLiteral("使用原文件名"), "rbROrigin", g);
        rbRRule = Radio(QStringLiteral("使用重命名规则"), "rbRRule", g);
        edtRRule = Named(new QLineEdit, "edtRRule");
        pmRRule = Named(new QMenu(this), "pmRRule");
        // A null pair marks where a separator goes in the menu.
        const std::pair<const char*, const char*> pieces[] = {{"原文件名", "【文件原名】"},
                                                              {nullptr, nullptr},
                                                              {"3位序列号", "###"},
                                                              {"4位序列号", "####"},
                                                              {"5位序列号", "#####"}};
        for (const auto& [caption, piece] : pieces) {
            if (!caption) {
                pmRRule->addSeparator();
                continue;
            }
            const QString text = QString::fromUtf8(piece);
            // A piece is appended at the rule's end, not at the cursor: choosing the 3-digit
            // serial on the rule a_ gives a_###.
            pmRRule->addAction(QString::fromUtf8(caption), this, [this, text] {
                edtRRule->setText(edtRRule->text() + text);
                Edited();
            });
        }
        btnRRule = MenuButton("btnRRule", pmRRule);
        SEdtRStart = Named(new TSpinEdit, "SEdtRStart");
        // The rule and serial controls share one box, greyed together by UpdateRenameEnable.
        FRuleBox = new QWidget;
        auto* rl = new QGridLayout(FRuleBox);
        rl->setContentsMargins(0, 0, 0, 0);
        rl->addWidget(new QLabel(QStringLiteral("命名规则")), 0, 0);
        rl->addWidget(edtRRule, 0, 1);
        rl->addWidget(btnRRule, 0, 2);
        rl->addWidget(new QLabel(QStringLiteral("序列号开始于")), 1, 0);
        rl->addWidget(SEdtRStart, 1, 1);
        auto* l = new QVBoxLayout(gRename);
        auto* radios = new QHBoxLayout;
        radios->addWidget(rbROrigin);
        radios->addWidget(rbRRule);
        l->addLayout(radios);
        l->addWidget(FRuleBox);
        connect(rbRRule, &QRadioButton::toggled, this, &TOptionsPage::UpdateRenameEnable);
    }

    // --- 添加水印范围
    auto* gRange = new QGroupBox(QStringLiteral("添加水印范围"));
    {
        auto* g = new QButtonGroup(this);
        rbAddall = Radio(QStringLiteral("全部添加"), "rbAddall", g);
        rbAddDisplay = Radio(QStringLiteral("仅添加显示的数量"), "rbAddDisplay", g);
        auto* l = new QHBoxLayout(gRange);
        l->addWidget(rbAddall);
        l->addWidget(rbAddDisplay);
    }
    // Kept for the settings file only: this pair sits in a hidden group and changes nothing.
    auto* gExportRange = new QGroupBox;
    {
        auto* g = new QButtonGroup(this);
        rbAllExport = Radio(QString(), "rbAllExport", g);
        rbNumExport = Radio(QString(), "rbNumExport", g);
        auto* l = new QHBoxLayout(gExportRange);
        l->addWidget(rbAllExport);
        l->addWidget(rbNumExport);
        // The hidden group still holds its two radios, so they can keep a value for the settings
        // file.
        gExportRange->setVisible(false);
    }

    // --- 其它选项
    auto* gOther = new QGroupBox(QStringLiteral("其它选项"));
    {
        chkOverrightExist = Named(new QCheckBox(QStringLiteral("如果保存文件已经存在，程序将覆盖原文件")),
                                  "chkOverrightExist");
        chkOpenOutput =
            Named(new QCheckBox(QStringLiteral("单张或批量添加水印后，直接打开保存路径")), "chkOpenOutput");
        chkCloseProgram =
            Named(new QCheckBox(QStringLiteral("批量添加水印完成后，直接关闭软件")), "chkCloseProgram");
        chkRemoveList =
            Named(new QCheckBox(QStringLiteral("批量添加水印完成后，清空文件列表")), "chkRemoveList");
        // Off: a file that already carries this template's stamp (a rerun, an output in
        // the list) is passed over rather than stamped twice.
        chkRestamp = Named(new QCheckBox(QStringLiteral("再次给已加过此水印的图片添加水印")), "chkRestamp");
        auto* l = new QVBoxLayout(gOther);
        for (auto* c : {chkOverrightExist, chkOpenOutput, chkCloseProgram, chkRemoveList, chkRestamp})
            l->addWidget(c);
    }

    btnRestoreDefaults = Named(new QPushButton(QStringLiteral("恢复默认选项")), "btnRestoreDefaults");
    btnHelp = Named(new QPushButton(QStringLiteral("查看使用帮助>>")), "btnHelp");
    // These two buttons only raise signals; the window does the restoring and opens the help.
    connect(btnRestoreDefaults, &QPushButton::clicked, this, &TOptionsPage::RestoreDefaultsClicked);
    connect(btnHelp, &QPushButton::clicked, this, &TOptionsPage::HelpClicked);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnRestoreDefaults);
    buttons->addWidget(btnHelp);

    // Left: what is written and where; right: size, sizing, names and the after-run choices.
    // The two columns are balanced so the page fits the window's designed height; the
    // buttons close the right one.
    auto* left = new QVBoxLayout;
    for (QGroupBox* g : {gFormat, gSuffix, gDirs, gRange})
        left->addWidget(g);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    for (QGroupBox* g : {gRatio, gWater, gRename, gOther})
        right->addWidget(g);
    right->addStretch(1);
    right->addLayout(buttons);
    grid->addLayout(left, 0, 0);
    grid->addLayout(right, 0, 1);
    // The hidden group takes grid row 1, so it has a place in the layout but shows nothing.
    grid->addWidget(gExportRange, 1, 0);
    // Row 0 takes all the spare height, keeping the hidden row at zero.
    grid->setRowStretch(0, 1);
    // gExportRange is left out of this loop; its layout keeps the default margins.
    for (QGroupBox* g : {gFormat, gSuffix, gDirs, gRatio, gWater, gRename, gRange, gOther}) {
        g->layout()->setContentsMargins(6, 1, 6, 2);
        g->layout()->setSpacing(2);
    }

    // Every change of an option's control lands in the options at once, after the
    // handlers above have brought the page in step.
    WatchOptionControls(this, [this] { Edited(); });
}

void TOptionsPage::RecordControlDefaults() {
    // The window calls this again before applying options, besides the call in the constructor.
    ConfigureOptionSpins(this);
}

void TOptionsPage::Edited() {
    // Edits made while FApplying is set come from ApplyOptions itself and are not reported.
    if (!FApplying) emit OptionsEdited();
}

void TOptionsPage::UpdateFormatEnable() {
    cbbFormat->setEnabled(rbOtherFormat->isChecked());
}

void TOptionsPage::FormatChanged() {
    // With a chosen format and a chosen extension, the extension follows the format.
    if (!rbOtherFormat->isChecked() || !rbOtherSuffix->isChecked()) return;
    const int i = cbbFormat->currentIndex();
    // The range check covers -1 from an empty combo and any item past the end of the table.
    if (i >= 0 && i < int(std::size(kSuffixForFormat)))
        cbbOtherSuffixIndex->setCurrentIndex(kSuffixForFormat[i]);
}

void TOptionsPage::UpdateSuffixEnable() {
    cbbOtherSuffixIndex->setEnabled(rbOtherSuffix->isChecked());
    edtUserSuffix->setEnabled(rbUserSuffix->isChecked());
}

void TOptionsPage::UpdateFolderEnable() {
    // The target folder and its button follow the radio, and the backup folder and its button
    // follow the check box, each on its own.
    const bool other = rbExportOther->isChecked();
    edtExportOtherDir->setEnabled(other);
    BtnExpOther->setEnabled(other);
    const bool bak = chkBakSource->isChecked();
    edtBakDir->setEnabled(bak);
    btnBakDir->setEnabled(bak);
}

void TOptionsPage::UpdateRatioEnable() {
    FRatioBox->setEnabled(chkRatio->isChecked());
}

void TOptionsPage::UpdateRenameEnable() {
    FRuleBox->setEnabled(rbRRule->isChecked());
}

void TOptionsPage::ApplyOptions(const TOptions& o) {
    // FApplying stays set for the whole apply, so neither Edited nor the water-mode handler
    // reports these changes.
    FApplying = true;
    ApplyOptionControls(this, o);
    // A control set to the value it had says nothing: bring every rule in step.
    UpdateFormatEnable();
    UpdateSuffixEnable();
    UpdateFolderEnable();
    UpdateRatioEnable();
    UpdateRenameEnable();
    FApplying = false;
}

void TOptionsPage::CollectOptions(TOptions& o) {
    // No flag is needed here, since collecting reads the controls and changes none.
    CollectOptionControls(this, o);
}
