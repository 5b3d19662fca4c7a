#include "editor/ui/FontPage.h"
#include "render/TextTokens.h"

#include "editor/ui/EditorShared.h"
#include "editor/ui/EditorWidgets.h"
#include "render/Fonts.h"
#include "support/ui/SpinEdit.h"
#include "support/ui/WindowContext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPoint>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The character sets a text watermark may name; the stored value is the position here.
const char* const kCharSets[] = {
    "ANSI_CHARSET",    "DEFAULT_CHARSET",    "SYMBOL_CHARSET",     "MAC_CHARSET",         "SHIFTJIS_CHARSET",
    "HANGEUL_CHARSET", "JOHAB_CHARSET",      "GB2312_CHARSET",     "CHINESEBIG5_CHARSET", "GREEK_CHARSET",
    "TURKISH_CHARSET", "VIETNAMESE_CHARSET", "HEBREW_CHARSET",     "ARABIC_CHARSET",      "BALTIC_CHARSET",
    "RUSSIAN_CHARSET", "THAI_CHARSET",       "EASTEUROPE_CHARSET", "OEM_CHARSET"};

// Names the font database lists that are no font of their own: the desktop's generic
// aliases, which pick some installed face that differs from machine to machine.
bool IsGenericAlias(const QString& family) {
    static const QStringList aliases = {
        QStringLiteral("Serif"),        QStringLiteral("Sans Serif"),    QStringLiteral("Sans"),
        QStringLiteral("Monospace"),    QStringLiteral("Mono"),          QStringLiteral("sans-serif"),
        QStringLiteral("cursive"),      QStringLiteral("fantasy"),       QStringLiteral("system-ui"),
        QStringLiteral("MS Shell Dlg"), QStringLiteral("MS Shell Dlg 2")};
    return aliases.contains(family, Qt::CaseInsensitive);
}

// Real outline (scalable) families only, each once by its plain name: a watermark may be
// drawn at any size, and a template must name a face, not whatever an alias stands for
// today. Vertical writing names ("@" + family) and the same family from another foundry
// are the same faces again.
QStringList ScalableFamilies() {
    QStringList out;
    for (const QString& f : QFontDatabase::families()) {
        if (!QFontDatabase::isScalable(f) || QFontDatabase::isPrivateFamily(f)) continue;
        if (f.startsWith(QLatin1Char('@')) || IsGenericAlias(f)) continue;
        const QString plain = PlainFamily(f);
        if (!out.contains(plain, Qt::CaseInsensitive)) out << plain;
    }
    // The default face is always offered; a Song-style stand-in draws it where it is missing.
    if (!out.contains(QStringLiteral("宋体"), Qt::CaseInsensitive)) out.prepend(QStringLiteral("宋体"));
    return out;
}

// A stored face the list does not offer is shown in one extra entry of its own, marked
// with this, so loading many templates never grows the list.
constexpr int kStoredOnlyRole = Qt::UserRole + 1;

} // namespace

TFontPage::TFontPage(TWindowContext& ctx, QWidget* parent) : TMarkPage(ctx, parent) {
    FontTabs = new QTabWidget;
    FontTabs->setObjectName(QStringLiteral("FontTabs"));
    FontTabs->addTab(BuildFontTab(), QStringLiteral("字体和阴影"));
    FontTabs->addTab(BuildBackTab(), QStringLiteral("背景"));
    Assemble(FontTabs);
    // The face and size boxes have a behaviour of their own; "添加阴影" switches the shadow.
    Wire({QStringLiteral("cbbFName"), QStringLiteral("cbbFSize"), QStringLiteral("chkFShadow")});
    WireOwnControls();
}

QWidget* TFontPage::BuildFontTab() {
    auto* tab = new QWidget;

    MmoFont = new QPlainTextEdit;
    MmoFont->setObjectName(QStringLiteral("MmoFont"));
    MmoFont->setFixedHeight(44);
    MmoFont->setTabChangesFocus(true);

    // The tokens a text may hold, each replaced by the photo's own data when it is drawn.
    btnInsertInfo = new QToolButton;
    btnInsertInfo->setObjectName(QStringLiteral("btnInsertInfo"));
    btnInsertInfo->setText(QStringLiteral("插入信息"));
    btnInsertInfo->setToolTip(QStringLiteral("在光标处插入照片的信息，添加水印时换成每张照片自己的内容"));
    // No wider than its caption needs: every pixel it takes comes off the text box.
    btnInsertInfo->setStyleSheet(QStringLiteral("QToolButton { padding: 1px 3px; }"));
    // The menu opens on a click without an arrow beside the caption: the text box keeps
    // its width.
    auto* tokens = new QMenu(btnInsertInfo);
    for (const TTextToken& t : TextTokens()) {
        QAction* a = tokens->addAction(t.Name + QStringLiteral("  ") + t.Token);
        connect(a, &QAction::triggered, this, [this, token = t.Token] {
            MmoFont->insertPlainText(token);
            MmoFont->setFocus();
        });
    }
    connect(btnInsertInfo, &QToolButton::clicked, tokens, [this, tokens] {
        tokens->popup(btnInsertInfo->mapToGlobal(QPoint(0, btnInsertInfo->height())));
    });

    cbbFName = new QComboBox;
    cbbFName->setObjectName(QStringLiteral("cbbFName"));
    cbbFName->addItems(ScalableFamilies());
    cbbFName->setMinimumContentsLength(10);
    cbbFName->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbbFSize = new TSizeBox;
    cbbFSize->setObjectName(QStringLiteral("cbbFSize"));
    cbbFSize->setFixedWidth(64);
    cbbFColor = new TColorBox(FCtx.Ui);
    cbbFColor->setObjectName(QStringLiteral("cbbFColor"));
    cbbFCharSet = new QComboBox(tab);
    cbbFCharSet->setObjectName(QStringLiteral("cbbFCharSet"));
    for (const char* cs : kCharSets)
        cbbFCharSet->addItem(QLatin1String(cs));
    cbbFCharSet->hide();

    chkOverstriking = Check(QStringLiteral("chkOverstriking"), QStringLiteral("加粗"));
    chkSlant = Check(QStringLiteral("chkSlant"), QStringLiteral("倾斜"));
    chkUnderline = Check(QStringLiteral("chkUnderline"), QStringLiteral("下划线"));
    chkStrikeThrough = Check(QStringLiteral("chkStrikeThrough"), QStringLiteral("删除线"));
    chkOutline = Check(QStringLiteral("chkOutline"), QStringLiteral("空心"));
    chkFVMirror = Check(QStringLiteral("chkFVMirror"), QStringLiteral("垂直翻转"));
    chkFHMirror = Check(QStringLiteral("chkFHMirror"), QStringLiteral("水平翻转"));

    SEdtFAlpha = MakeSpinEdit(QStringLiteral("SEdtFAlpha"), 0, 0, 0);
    TBarFAlpha = MakeTrackBar(QStringLiteral("TBarFAlpha"), 0, 255, 10);
    SEdtFAngle = MakeSpinEdit(QStringLiteral("SEdtFAngle"), 0, 0, 0);
    TBarFAngle = MakeTrackBar(QStringLiteral("TBarFAngle"), 0, 360, 10);
    SEdtFBlur = MakeSpinEdit(QStringLiteral("SEdtFBlur"), 0, 0, 0);
    TBarFBlur = MakeTrackBar(QStringLiteral("TBarFBlur"), 0, 15, 1);
    SEdtFNoise = MakeSpinEdit(QStringLiteral("SEdtFNoise"), 0, 0, 0, tab);
    SEdtFNoise->hide();
    SEdtFSplash = MakeSpinEdit(QStringLiteral("SEdtFSplash"), 0, 0, 0, tab);
    SEdtFSplash->hide();

    chkFShadow = Check(QStringLiteral("chkFShadow"), QStringLiteral("添加阴影"));
    cbbSColor = new TColorBox(FCtx.Ui);
    cbbSColor->setObjectName(QStringLiteral("cbbSColor"));
    SEdtSBlur = MakeSpinEdit(QStringLiteral("SEdtSBlur"), 0, 0, 0);
    SEdtSAlpha = MakeSpinEdit(QStringLiteral("SEdtSAlpha"), 0, 0, 0);
    SEdtSOffsetX = MakeSpinEdit(QStringLiteral("SEdtSOffsetX"), 0, 0, 0);
    SEdtSOffsetY = MakeSpinEdit(QStringLiteral("SEdtSOffsetY"), 0, 0, 0);

    // Layout, tight enough for the designed window with four list rows: the text beside
    // the styles, the face row, the three pairs beside the shadow, then the placement.
    auto* v = new QVBoxLayout(tab);
    v->setContentsMargins(6, 2, 6, 2);
    v->setSpacing(2);
    {
        auto* row = new QHBoxLayout;
        auto* caption = new QVBoxLayout;
        caption->setContentsMargins(0, 0, 0, 0);
        caption->setSpacing(2);
        caption->addWidget(Caption(QStringLiteral("文字")));
        caption->addWidget(btnInsertInfo);
        caption->addStretch(1);
        row->addLayout(caption);
        row->addWidget(MmoFont, 1);
        auto* styles = new QGridLayout;
        styles->setContentsMargins(0, 0, 0, 0);
        styles->setVerticalSpacing(0);
        int i = 0;
        for (QCheckBox* c : {chkOverstriking, chkSlant, chkUnderline, chkStrikeThrough, chkOutline,
                             chkFVMirror, chkFHMirror}) {
            styles->addWidget(c, i / 4, i % 4);
            ++i;
        }
        row->addLayout(styles);
        v->addLayout(row);
    }
    {
        auto* row = new QHBoxLayout;
        row->addWidget(Caption(QStringLiteral("字体")));
        row->addWidget(cbbFName, 1);
        row->addWidget(Caption(QStringLiteral("大小")));
        row->addWidget(cbbFSize);
        row->addWidget(Caption(QStringLiteral("颜色")));
        row->addWidget(cbbFColor);
        v->addLayout(row);
    }
    {
        auto* row = new QHBoxLayout;
        auto* g = new QGridLayout;
        g->setVerticalSpacing(1);
        int r = 0;
        for (auto [text, spin, bar] :
             {std::tuple{"透明度", SEdtFAlpha, TBarFAlpha}, std::tuple{"旋转度", SEdtFAngle, TBarFAngle},
              std::tuple{"模糊度", SEdtFBlur, TBarFBlur}}) {
            g->addWidget(Caption(QString::fromUtf8(text)), r, 0);
            g->addWidget(spin, r, 1);
            g->addWidget(bar, r, 2);
            ++r;
        }
        g->setColumnStretch(2, 1);
        g->setRowStretch(3, 1);
        row->addLayout(g, 1);

        auto* sh = new QGroupBox(QStringLiteral("阴影"));
        auto* sg = new QGridLayout(sh);
        sg->setContentsMargins(6, 2, 6, 2);
        sg->setVerticalSpacing(1);
        sg->addWidget(chkFShadow, 0, 0, 1, 2);
        sg->addWidget(Caption(QStringLiteral("颜色")), 0, 2);
        sg->addWidget(cbbSColor, 0, 3);
        sg->addWidget(Caption(QStringLiteral("透明")), 1, 0);
        sg->addWidget(SEdtSAlpha, 1, 1);
        sg->addWidget(Caption(QStringLiteral("模糊")), 1, 2);
        sg->addWidget(SEdtSBlur, 1, 3);
        sg->addWidget(Caption(QStringLiteral("偏移 横向")), 2, 0);
        sg->addWidget(SEdtSOffsetX, 2, 1);
        sg->addWidget(Caption(QStringLiteral("纵向")), 2, 2);
        sg->addWidget(SEdtSOffsetY, 2, 3);
        row->addWidget(sh);
        v->addLayout(row);
    }
    v->addWidget(BuildPlacementBox(TPlacementFlow::Beside));

    FShadowControls = {cbbSColor, SEdtSAlpha, SEdtSBlur, SEdtSOffsetX, SEdtSOffsetY};
    return tab;
}

QWidget* TFontPage::BuildBackTab() {
    auto* tab = new QWidget;
    cxCheckBox1 = Check(QStringLiteral("cxCheckBox1"), QStringLiteral("添加背景"));
    cxSpinEdit1 = MakeSpinEdit(QStringLiteral("cxSpinEdit1"), 0, 255, 0);
    cxTrackBar1 = MakeTrackBar(QStringLiteral("cxTrackBar1"), 0, 255, 10);
    auto* g = new QGridLayout(tab);
    g->addWidget(cxCheckBox1, 0, 0, 1, 3);
    g->addWidget(Caption(QStringLiteral("透明度")), 1, 0);
    g->addWidget(cxSpinEdit1, 1, 1);
    g->addWidget(cxTrackBar1, 1, 2);
    g->setColumnStretch(2, 1);
    g->setRowStretch(2, 1);
    return tab;
}

void TFontPage::WireOwnControls() {
    connect(cbbFName, &QComboBox::activated, this,
            [this](int i) { WriteAndRedraw(QStringLiteral("FName"), cbbFName->itemText(i)); });
    connect(cbbFSize, &QComboBox::editTextChanged, this, [this] {
        // A size still being typed (empty, 0) is not stored; leaving the box completes it.
        if (const int size = cbbFSize->SizeValue(); size > 0) WriteField(QStringLiteral("FSize"), size);
        Redraw(FCtx);
    });
    connect(chkFShadow, &QCheckBox::toggled, this, [this](bool on) {
        if (!WriteField(QStringLiteral("FShadow"), on)) return;
        EnableFontShadow(on);
        Redraw(FCtx);
    });

    // Tab "背景": writes the same fields as its partners on "字体和阴影", which then show the
    // stored value too, so the two tabs never contradict each other or the record.
    connect(cxCheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        if (!WriteField(QStringLiteral("FShadow"), on)) return;
        {
            TGuardRaise g(FCtx.IsIniFont);
            chkFShadow->setChecked(on);
        }
        EnableFontShadow(chkFShadow->isEnabled() && on);
        Redraw(FCtx);
    });
    auto storeBackAlpha = [this](int v) {
        if (!WriteField(QStringLiteral("FAlpha"), v)) return false;
        TGuardRaise g(FCtx.IsIniFont);
        SEdtFAlpha->setValue(v);
        return true;
    };
    connect(cxSpinEdit1, &TSpinEdit::valueChanged, this,
            [=, this] { SyncEditAndBar(FCtx, cxSpinEdit1, cxTrackBar1, true, storeBackAlpha); });
    connect(cxTrackBar1, &QSlider::valueChanged, this,
            [=, this] { SyncEditAndBar(FCtx, cxSpinEdit1, cxTrackBar1, false, storeBackAlpha); });
}

void TFontPage::LoadControls(const TFontInfo& f) {
    TMarkPage::LoadControls(f);
    for (int i = cbbFName->count() - 1; i >= 0; --i)
        if (cbbFName->itemData(i, kStoredOnlyRole).toBool() && cbbFName->itemText(i) != f.FName)
            cbbFName->removeItem(i);
    // A face stored with its foundry's tag is that family of the list; the stored name
    // stays as it is until the user picks another.
    int at = cbbFName->findText(f.FName);
    if (at < 0) at = cbbFName->findText(PlainFamily(f.FName));
    if (at < 0) {
        cbbFName->addItem(f.FName);
        at = cbbFName->count() - 1;
        cbbFName->setItemData(at, true, kStoredOnlyRole);
    }
    cbbFName->setCurrentIndex(at);
    cbbFSize->SetSizeValue(f.FSize);
    chkFShadow->setChecked(f.FShadow);
    EnableFontShadow(chkFShadow->isEnabled() && chkFShadow->isChecked());
}

void TFontPage::AfterEnableSub(bool on) {
    EnableFontShadow(on && chkFShadow->isChecked());
}

void TFontPage::EnableFontShadow(bool on) {
    for (QWidget* w : FShadowControls)
        w->setEnabled(on);
}
