#include "editor/ui/FontPage.h"

#include "editor/ui/EditorLinks.h"
#include "editor/ui/EditorWidgets.h"
#include "editor/ui/ImagePage.h"
#include "editor/ui/MarkGrid.h"
#include "editor/ui/TemplatePage.h"
#include "store/DataMod.h"
#include "store/EditorFields.h"
#include "store/Records.h"
#include "store/TemplateState.h"
#include "support/ui/SpinEdit.h"
#include "support/ui/WindowContext.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel* Caption(const QString& text) {
    return new QLabel(text);
}

QCheckBox* Check(const QString& name, const QString& text) {
    auto* c = new QCheckBox(text);
    c->setObjectName(name);
    return c;
}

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

// Real outline (scalable) families only, each once: a watermark may be drawn at any size,
// and a template must name a face, not whatever an alias stands for today. Vertical
// writing names ("@" + family) are the same faces again.
QStringList ScalableFamilies() {
    QStringList out;
    for (const QString& f : QFontDatabase::families()) {
        if (!QFontDatabase::isScalable(f) || QFontDatabase::isPrivateFamily(f)) continue;
        if (f.startsWith(QLatin1Char('@')) || IsGenericAlias(f)) continue;
        if (!out.contains(f, Qt::CaseInsensitive)) out << f;
    }
    // The default face is always offered; a Song-style stand-in draws it where it is missing.
    if (!out.contains(QStringLiteral("宋体"), Qt::CaseInsensitive)) out.prepend(QStringLiteral("宋体"));
    return out;
}

// A stored face the list does not offer is shown in one extra entry of its own, marked
// with this, so loading many templates never grows the list.
constexpr int kStoredOnlyRole = Qt::UserRole + 1;

} // namespace

TFontPage::TFontPage(TWindowContext& ctx, QWidget* parent)
    : QWidget(parent), FCtx(ctx), FLinks(TEditorLinks::Of(ctx, this)) {
    FLinks.Fonts = this;

    GbFont = new QGroupBox(QStringLiteral("效果预览"));
    GbFont->setObjectName(QStringLiteral("GbFont"));
    GbFont->setFixedSize(360, 520);
    imgFont = new QLabel(GbFont);
    imgFont->setObjectName(QStringLiteral("imgFont"));
    imgFont->setAlignment(Qt::AlignCenter);
    imgFont->setGeometry(1, 1, 358, 518);

    FontTabs = new QTabWidget;
    FontTabs->setObjectName(QStringLiteral("FontTabs"));
    FontTabs->addTab(BuildFontTab(), QStringLiteral("字体和阴影"));
    FontTabs->addTab(BuildBackTab(), QStringLiteral("背景"));

    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    left->addWidget(BuildListArea(), 1);
    left->addWidget(FontTabs);
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(4, 4, 4, 4);
    l->addLayout(left, 1);
    l->addWidget(GbFont, 0, Qt::AlignTop);

    WireControls();
}

QWidget* TFontPage::BuildListArea() {
    auto* box = new QWidget;
    grdtvFont = new TMarkGrid(FCtx.Dm.AdqFont(),
                              {{QStringLiteral("name"), QStringLiteral("文字"), false, true},
                               {QStringLiteral("IsDis"), QStringLiteral("显示"), true, true},
                               {QStringLiteral("IsLoc"), QStringLiteral("锁定"), true, true}},
                              QStringLiteral("grdtvFont"));
    btnFAdd = new QPushButton(QStringLiteral("添加"));
    btnFAdd->setObjectName(QStringLiteral("btnFAdd"));
    btnFDel = new QPushButton(QStringLiteral("删除"));
    btnFDel->setObjectName(QStringLiteral("btnFDel"));
    chkFAll = Check(QStringLiteral("chkFAll"), QStringLiteral("合并全部水印"));
    chkFAll->setChecked(true);
    btnFPre = new QPushButton(QStringLiteral("上一张"));
    btnFPre->setObjectName(QStringLiteral("btnFPre"));
    btnFNext = new QPushButton(QStringLiteral("下一张"));
    btnFNext->setObjectName(QStringLiteral("btnFNext"));

    pmListFont = new QMenu(this);
    pmListFont->setObjectName(QStringLiteral("pmListFont"));
    mniListFontDis = pmListFont->addAction(QStringLiteral("全部显示(&D)"));
    mniListFontDis->setObjectName(QStringLiteral("mniListFontDis"));
    mniListFontDis->setProperty("tag", int(fcIsDis));
    mniListFontLoc = pmListFont->addAction(QStringLiteral("全部锁定(&S)"));
    mniListFontLoc->setObjectName(QStringLiteral("mniListFontLoc"));
    mniListFontLoc->setProperty("tag", int(fcIsLoc));
    grdtvFont->View->setContextMenuPolicy(Qt::CustomContextMenu);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnFAdd);
    buttons->addWidget(btnFDel);
    buttons->addWidget(chkFAll);
    buttons->addStretch(1);
    buttons->addWidget(btnFPre);
    buttons->addWidget(btnFNext);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    l->addWidget(grdtvFont, 1);
    l->addLayout(buttons);
    return box;
}

QWidget* TFontPage::BuildFontTab() {
    auto* tab = new QWidget;

    MmoFont = new QPlainTextEdit;
    MmoFont->setObjectName(QStringLiteral("MmoFont"));
    MmoFont->setFixedHeight(44);
    MmoFont->setTabChangesFocus(true);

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

    SEdtFAlpha = MakeSpinEdit(QStringLiteral("SEdtFAlpha"), 0, 255, 255);
    TBarFAlpha = MakeTrackBar(QStringLiteral("TBarFAlpha"), 0, 255, 10);
    SEdtFAngle = MakeSpinEdit(QStringLiteral("SEdtFAngle"), 0, 360, 0);
    TBarFAngle = MakeTrackBar(QStringLiteral("TBarFAngle"), 0, 360, 10);
    SEdtFBlur = MakeSpinEdit(QStringLiteral("SEdtFBlur"), 0, 15, 0);
    TBarFBlur = MakeTrackBar(QStringLiteral("TBarFBlur"), 0, 15, 1);
    TBarFAlpha->setValue(255);
    SEdtFNoise = MakeSpinEdit(QStringLiteral("SEdtFNoise"), 0, 255, 0, tab);
    SEdtFNoise->hide();
    SEdtFSplash = MakeSpinEdit(QStringLiteral("SEdtFSplash"), 0, 255, 0, tab);
    SEdtFSplash->hide();

    rbFFixed = new QRadioButton(QStringLiteral("固定"));
    rbFFixed->setObjectName(QStringLiteral("rbFFixed"));
    rbFFill = new QRadioButton(QStringLiteral("填充"));
    rbFFill->setObjectName(QStringLiteral("rbFFill"));
    rbFTile = new QRadioButton(QStringLiteral("平铺"));
    rbFTile->setObjectName(QStringLiteral("rbFTile"));
    rbFRandom = new QRadioButton(QStringLiteral("随机"));
    rbFRandom->setObjectName(QStringLiteral("rbFRandom"));
    FPositions = new QButtonGroup(this);
    int tag = 1;
    for (QRadioButton* rb : {rbFFixed, rbFFill, rbFTile, rbFRandom}) {
        rb->setProperty("tag", tag);
        FPositions->addButton(rb, tag++);
    }
    rbFFixed->setChecked(true);

    FAnchors = new TAnchorPad(QStringLiteral("btnF"));
    FAnchors->ShowAnchor(1);

    SEdtFOffsetX = MakeSpinEdit(QStringLiteral("SEdtFOffsetX"), -1000, 1000, 0);
    SEdtFOffsetY = MakeSpinEdit(QStringLiteral("SEdtFOffsetY"), -1000, 1000, 0);
    GbFFixed = new QGroupBox(QStringLiteral("偏移"));
    GbFFixed->setObjectName(QStringLiteral("GbFFixed"));
    {
        auto* g = new QGridLayout(GbFFixed);
        g->setContentsMargins(6, 2, 6, 2);
        g->addWidget(Caption(QStringLiteral("横向")), 0, 0);
        g->addWidget(SEdtFOffsetX, 0, 1);
        g->addWidget(Caption(QStringLiteral("纵向")), 0, 2);
        g->addWidget(SEdtFOffsetY, 0, 3);
    }
    SEdtFHpx = MakeSpinEdit(QStringLiteral("SEdtFHpx"), 0, 999, 0);
    SEdtFVpx = MakeSpinEdit(QStringLiteral("SEdtFVpx"), 0, 999, 0);
    SEdtFRowN = MakeSpinEdit(QStringLiteral("SEdtFRowN"), 0, 999, 0);
    SEdtFColumnN = MakeSpinEdit(QStringLiteral("SEdtFColumnN"), 0, 999, 0);
    GbFTile = new QGroupBox(QStringLiteral("平铺"));
    GbFTile->setObjectName(QStringLiteral("GbFTile"));
    {
        auto* g = new QGridLayout(GbFTile);
        g->setContentsMargins(6, 0, 6, 0);
        g->setVerticalSpacing(0);
        g->addWidget(Caption(QStringLiteral("水平间距")), 0, 0);
        g->addWidget(SEdtFHpx, 0, 1);
        g->addWidget(Caption(QStringLiteral("垂直间距")), 0, 2);
        g->addWidget(SEdtFVpx, 0, 3);
        g->addWidget(Caption(QStringLiteral("行数")), 1, 0);
        g->addWidget(SEdtFRowN, 1, 1);
        g->addWidget(Caption(QStringLiteral("列数")), 1, 2);
        g->addWidget(SEdtFColumnN, 1, 3);
        auto* tip = Caption(QStringLiteral("提示：行列输入0表示平铺整张图像"));
        g->addWidget(tip, 2, 0, 1, 4);
    }
    GbFTile->hide();

    chkFShadow = Check(QStringLiteral("chkFShadow"), QStringLiteral("添加阴影"));
    cbbSColor = new TColorBox(FCtx.Ui);
    cbbSColor->setObjectName(QStringLiteral("cbbSColor"));
    SEdtSBlur = MakeSpinEdit(QStringLiteral("SEdtSBlur"), 0, 15, 0);
    SEdtSAlpha = MakeSpinEdit(QStringLiteral("SEdtSAlpha"), 0, 255, 255);
    SEdtSOffsetX = MakeSpinEdit(QStringLiteral("SEdtSOffsetX"), -1000, 1000, 2);
    SEdtSOffsetY = MakeSpinEdit(QStringLiteral("SEdtSOffsetY"), -1000, 1000, 2);

    // Layout, tight enough for the designed window with four list rows: the text beside
    // the styles, the face row, the three pairs beside the shadow, then the placement.
    auto* v = new QVBoxLayout(tab);
    v->setContentsMargins(6, 2, 6, 2);
    v->setSpacing(2);
    {
        auto* row = new QHBoxLayout;
        row->addWidget(Caption(QStringLiteral("文字")), 0, Qt::AlignTop);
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
    {
        // Modes two by two, the anchors' caption beside them and the offsets in one row
        // keep the box only as tall as the anchors.
        auto* pos = new QGroupBox(QStringLiteral("位置"));
        auto* pl = new QHBoxLayout(pos);
        pl->setContentsMargins(6, 2, 6, 2);
        auto* radios = new QGridLayout;
        radios->setVerticalSpacing(0);
        int i = 0;
        for (QRadioButton* rb : {rbFFixed, rbFFill, rbFTile, rbFRandom}) {
            radios->addWidget(rb, i / 2, i % 2);
            ++i;
        }
        radios->setRowStretch(2, 1);
        pl->addLayout(radios);
        pl->addWidget(Caption(QStringLiteral("定位")), 0, Qt::AlignTop);
        pl->addWidget(FAnchors, 0, Qt::AlignTop);
        pl->addWidget(GbFFixed, 0, Qt::AlignTop);
        pl->addWidget(GbFTile, 0, Qt::AlignTop);
        pl->addStretch(1);
        v->addWidget(pos);
    }

    FSubControls = {MmoFont,   SEdtFAlpha,   TBarFAlpha,      SEdtFAngle,   TBarFAngle,   SEdtFBlur,
                    TBarFBlur, SEdtFNoise,   SEdtFSplash,     chkFVMirror,  chkFHMirror,  chkOutline,
                    rbFFixed,  rbFFill,      rbFTile,         rbFRandom,    SEdtFHpx,     SEdtFVpx,
                    SEdtFRowN, SEdtFColumnN, SEdtFOffsetX,    SEdtFOffsetY, cbbFColor,    cbbFName,
                    cbbFSize,  cbbFCharSet,  chkOverstriking, chkSlant,     chkUnderline, chkStrikeThrough,
                    chkFShadow};
    for (int a = 1; a <= 9; ++a)
        FSubControls << FAnchors->Button(a);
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

void TFontPage::WireControls() {
    auto write = [this](const QString& field) {
        return [this, field](const QVariant& v) {
            WriteFontField(field, v);
            Redraw(FCtx);
        };
    };
    auto spin = [&](TSpinEdit* s, const QString& field) {
        connect(s, &TSpinEdit::valueChanged, this, [w = write(field)](int v) { w(v); });
    };
    auto check = [&](QCheckBox* c, const QString& field) {
        connect(c, &QCheckBox::toggled, this, [w = write(field)](bool on) { w(on); });
    };
    auto pair = [this](TSpinEdit* s, QSlider* b, const QString& field) {
        auto store = [this, field](int v) { return WriteFontField(field, v); };
        connect(s, &TSpinEdit::valueChanged, this, [=, this] { SyncEditAndBar(FCtx, s, b, true, store); });
        connect(b, &QSlider::valueChanged, this, [=, this] { SyncEditAndBar(FCtx, s, b, false, store); });
    };

    // List and commands.
    connect(btnFAdd, &QPushButton::clicked, this, &TFontPage::AddFontMark);
    connect(btnFDel, &QPushButton::clicked, this, &TFontPage::DeleteFontMark);
    connect(mniListFontDis, &QAction::triggered, this, [this] { ToggleAllMarks(mniListFontDis); });
    connect(mniListFontLoc, &QAction::triggered, this, [this] { ToggleAllMarks(mniListFontLoc); });
    connect(grdtvFont->View, &QWidget::customContextMenuRequested, this, &TFontPage::ShowContextMenu);
    connect(btnFPre, &QPushButton::clicked, this, [this] { StepPreviewStrip(FCtx, -1); });
    connect(btnFNext, &QPushButton::clicked, this, [this] { StepPreviewStrip(FCtx, +1); });
    connect(grdtvFont->Model, &TRowSetModel::PostFailed, this, [this](const QString& msg) {
        FCtx.MErrMsg = QStringLiteral("更新文字水印失败，原因: ") + msg;
        FCtx.ShowErrMsg();
    });
    connect(grdtvFont->Model, &TEditorGridModel::CellEdited, this, [this](int row, const QString& field) {
        TRowSet& view = FCtx.Dm.AdqFont();
        const int at =
            FindFontIndex(FCtx.State, view.ValueAt(row, view.FieldIndex(QStringLiteral("ID"))).toInt());
        if (at < 0) return;
        TFontInfo& rec = *FCtx.State.FontInfoList[at];
        const QVariant value = view.ValueAt(row, view.FieldIndex(field));
        if (field == u"IsDis") {
            SetFontInfoField(rec, field, value);
            Redraw(FCtx);
        } else if (field == u"IsLoc") {
            SetFontInfoField(rec, field, value);
            // A locked watermark cannot be edited until it is unlocked.
            if (at == FCtx.State.CurFontIndex) EnableFontSub(!rec.FIsLoc);
        }
    });
    connect(chkFAll, &QCheckBox::toggled, this, [this](bool on) {
        if (FCtx.IsIniFont) return;
        if (FLinks.Images) FLinks.Images->InitImageAll(on);
        FCtx.State.MarkDrawMode = on ? mdAll : mdCurrentFont;
        Redraw(FCtx);
    });

    // Edit controls.
    connect(MmoFont, &QPlainTextEdit::textChanged, this,
            [w = write(QStringLiteral("FText")), this] { w(MmoFont->toPlainText()); });
    pair(SEdtFAlpha, TBarFAlpha, QStringLiteral("FAlpha"));
    pair(SEdtFAngle, TBarFAngle, QStringLiteral("FAngle"));
    pair(SEdtFBlur, TBarFBlur, QStringLiteral("FBlur"));
    spin(SEdtFNoise, QStringLiteral("FNoise"));
    spin(SEdtFSplash, QStringLiteral("FSplash"));
    check(chkFVMirror, QStringLiteral("FVMirror"));
    check(chkFHMirror, QStringLiteral("FHMirror"));
    check(chkOutline, QStringLiteral("OutLine"));
    connect(FPositions, &QButtonGroup::idClicked, this, [this](int tag) {
        if (!WriteFontField(QStringLiteral("FPosition"), tag)) return;
        ShowFontPosition(tag);
        Redraw(FCtx);
    });
    spin(SEdtFOffsetX, QStringLiteral("FOffsetX"));
    spin(SEdtFOffsetY, QStringLiteral("FOffsetY"));
    connect(FAnchors, &TAnchorPad::AnchorClicked, this, [this](int tag) {
        if (!WriteFontField(QStringLiteral("FOrient"), tag)) return;
        ShowFontAnchor(tag);
        Redraw(FCtx);
    });
    spin(SEdtFHpx, QStringLiteral("FHPx"));
    spin(SEdtFVpx, QStringLiteral("FVPx"));
    spin(SEdtFRowN, QStringLiteral("FRowN"));
    spin(SEdtFColumnN, QStringLiteral("FColumnN"));
    connect(cbbFName, &QComboBox::activated, this,
            [w = write(QStringLiteral("FName")), this](int i) { w(cbbFName->itemText(i)); });
    connect(cbbFSize, &QComboBox::editTextChanged, this, [this] {
        // A size still being typed (empty, 0) is not stored; leaving the box completes it.
        if (const int size = cbbFSize->SizeValue(); size > 0) WriteFontField(QStringLiteral("FSize"), size);
        Redraw(FCtx);
    });
    connect(cbbFColor, &TColorBox::ColorEdited, this,
            [w = write(QStringLiteral("FColor"))](qint32 c) { w(c); });
    connect(cbbFCharSet, &QComboBox::currentIndexChanged, this,
            [w = write(QStringLiteral("FCharSet"))](int i) {
                if (i >= 0) w(i);
            });
    check(chkOverstriking, QStringLiteral("Overstriking"));
    check(chkSlant, QStringLiteral("Slant"));
    check(chkUnderline, QStringLiteral("Underline"));
    check(chkStrikeThrough, QStringLiteral("StrikeThrough"));
    connect(chkFShadow, &QCheckBox::toggled, this, [this](bool on) {
        if (!WriteFontField(QStringLiteral("FShadow"), on)) return;
        EnableFontShadow(on);
        Redraw(FCtx);
    });
    connect(cbbSColor, &TColorBox::ColorEdited, this,
            [w = write(QStringLiteral("SColor"))](qint32 c) { w(c); });
    spin(SEdtSBlur, QStringLiteral("SBlur"));
    spin(SEdtSAlpha, QStringLiteral("SAlpha"));
    spin(SEdtSOffsetX, QStringLiteral("SOffsetX"));
    spin(SEdtSOffsetY, QStringLiteral("SOffsetY"));

    // Tab "背景": writes the same fields as its partners on "字体和阴影", which then show the
    // stored value too, so the two tabs never contradict each other or the record.
    connect(cxCheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        if (!WriteFontField(QStringLiteral("FShadow"), on)) return;
        {
            TGuardRaise g(FCtx.IsIniFont);
            chkFShadow->setChecked(on);
        }
        EnableFontShadow(chkFShadow->isEnabled() && on);
        Redraw(FCtx);
    });
    auto storeBackAlpha = [this](int v) {
        if (!WriteFontField(QStringLiteral("FAlpha"), v)) return false;
        TGuardRaise g(FCtx.IsIniFont);
        SEdtFAlpha->setValue(v);
        return true;
    };
    connect(cxSpinEdit1, &TSpinEdit::valueChanged, this,
            [=, this] { SyncEditAndBar(FCtx, cxSpinEdit1, cxTrackBar1, true, storeBackAlpha); });
    connect(cxTrackBar1, &QSlider::valueChanged, this,
            [=, this] { SyncEditAndBar(FCtx, cxSpinEdit1, cxTrackBar1, false, storeBackAlpha); });
}

void TFontPage::ShowContextMenu(const QPoint& at) {
    if (FMenuAttached) pmListFont->popup(grdtvFont->View->viewport()->mapToGlobal(at));
}

TFontInfo* TFontPage::CurrentRecord() const {
    const int i = FCtx.State.CurFontIndex;
    if (i < 0 || i >= static_cast<int>(FCtx.State.FontInfoList.size())) return nullptr;
    return FCtx.State.FontInfoList[i].get();
}

bool TFontPage::WriteFontField(const QString& field, const QVariant& value) {
    if (FCtx.IsIniFont) return false;
    TFontInfo* rec = CurrentRecord();
    TRowSet& view = FCtx.Dm.AdqFont();
    if (!rec || !view.IsOpen() || view.IsEmpty()) return false;
    if (!UpdateField(FCtx.Dm, vkFont, field, value, FCtx.MErrMsg)) {
        FCtx.ShowErrMsg();
        return false;
    }
    SetFontInfoField(*rec, field, value);
    return true;
}

void TFontPage::LoadControls(const TFontInfo& f) {
    MmoFont->setPlainText(f.FText);
    SEdtFAlpha->setValue(f.FAlpha);
    SEdtFAngle->setValue(f.FAngle);
    SEdtFBlur->setValue(f.FBlur);
    SEdtFNoise->setValue(f.FNoise);
    SEdtFSplash->setValue(f.FSplash);
    chkFVMirror->setChecked(f.FVMirror);
    chkFHMirror->setChecked(f.FHMirror);
    chkOutline->setChecked(f.OutLine);
    ShowFontPosition(f.FPosition);
    SEdtFOffsetX->setValue(f.FOffsetX);
    SEdtFOffsetY->setValue(f.FOffsetY);
    ShowFontAnchor(f.FOrient);
    SEdtFHpx->setValue(f.FHpx);
    SEdtFVpx->setValue(f.FVpx);
    SEdtFRowN->setValue(f.FRowN);
    SEdtFColumnN->setValue(f.FColumnN);
    for (int i = cbbFName->count() - 1; i >= 0; --i)
        if (cbbFName->itemData(i, kStoredOnlyRole).toBool() && cbbFName->itemText(i) != f.FName)
            cbbFName->removeItem(i);
    if (cbbFName->findText(f.FName) < 0) {
        cbbFName->addItem(f.FName);
        cbbFName->setItemData(cbbFName->count() - 1, true, kStoredOnlyRole);
    }
    cbbFName->setCurrentIndex(cbbFName->findText(f.FName));
    cbbFSize->SetSizeValue(f.FSize);
    cbbFColor->SetColorValue(f.FColor);
    cbbFCharSet->setCurrentIndex(f.FCharSet >= 0 && f.FCharSet < cbbFCharSet->count() ? f.FCharSet : -1);
    chkOverstriking->setChecked(f.Overstriking);
    chkSlant->setChecked(f.Slant);
    chkUnderline->setChecked(f.Underline);
    chkStrikeThrough->setChecked(f.StrikeThrough);
    chkFShadow->setChecked(f.FShadow);
    cbbSColor->SetColorValue(f.SColor);
    SEdtSBlur->setValue(f.SBlur);
    SEdtSAlpha->setValue(f.SAlpha);
    SEdtSOffsetX->setValue(f.SOffsetX);
    SEdtSOffsetY->setValue(f.SOffsetY);
    EnableFontShadow(chkFShadow->isEnabled() && chkFShadow->isChecked());
}

bool TFontPage::InitFontDef() {
    try {
        TGuardRaise g(FCtx.IsIniFont);
        LoadControls(TFontInfo{});
        ShowFontPosition(pmFixed);
        ShowFontAnchor(1);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TFontPage::InitFont(int index) {
    if (index < 0 || index >= static_cast<int>(FCtx.State.FontInfoList.size())) return false;
    try {
        TGuardRaise g(FCtx.IsIniFont);
        LoadControls(*FCtx.State.FontInfoList[index]);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TFontPage::InitFontAll(bool enable) {
    if (chkFAll->isChecked() == enable) return true;
    try {
        TGuardRaise g(FCtx.IsIniFont);
        chkFAll->setChecked(enable);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TFontPage::EnableFont(bool on) {
    EnableFontHead(on);
    EnableFontSub(on);
}

void TFontPage::EnableFontHead(bool on) {
    btnFDel->setEnabled(on);
    chkFAll->setEnabled(on);
    FMenuAttached = on;
    mniListFontDis->setEnabled(on);
    mniListFontLoc->setEnabled(on);
}

void TFontPage::EnableFontSub(bool on) {
    for (QWidget* w : FSubControls)
        w->setEnabled(on);
    EnableFontShadow(on && chkFShadow->isChecked());
}

void TFontPage::EnableFontShadow(bool on) {
    for (QWidget* w : FShadowControls)
        w->setEnabled(on);
}

void TFontPage::ShowFontPosition(int mode) {
    if (mode < pmFixed || mode > pmRandom) return;
    FPositions->button(mode)->setChecked(true);
    GbFFixed->setVisible(mode == pmFixed);
    GbFTile->setVisible(mode == pmTile);
}

void TFontPage::ShowFontAnchor(int anchor) {
    FAnchors->ShowAnchor(anchor);
}

void TFontPage::FontAfterScroll() {
    TRowSet& view = FCtx.Dm.AdqFont();
    if (!view.IsOpen() || view.IsEmpty()) {
        FCtx.State.CurFontIndex = -1;
        Redraw(FCtx);
        return;
    }
    FCtx.State.CurFontIndex = FindFontIndex(FCtx.State, view.AsInt(QStringLiteral("ID")));
    const bool loaded = InitFont(FCtx.State.CurFontIndex);
    Redraw(FCtx);
    // A row without its record in memory cannot be edited: its writes would go nowhere.
    EnableFontSub(loaded && !CurrentRecord()->FIsLoc);
}

void TFontPage::AddFontMark() {
    TRowSet& tem = FCtx.Dm.AdqTem();
    if (!tem.IsOpen() || tem.IsEmpty()) return;
    TRowSet& view = FCtx.Dm.AdqFont();
    if (!view.IsOpen() && FLinks.Templates) FLinks.Templates->TemplateAfterScroll();
    const qint32 temId = tem.AsInt(QStringLiteral("ID"));
    const bool first = !view.IsOpen() || view.IsEmpty();
    const qint32 id =
        CreateFontMark(FCtx.Dm, FCtx.State, temId, first ? -1 : FCtx.State.CurFontIndex, FCtx.MErrMsg);
    if (FCtx.ShowErrMsg()) return;
    if (first) EnableFont(true);
    TryView(FCtx, vkFont, [&] { FCtx.Dm.RefreshView(vkFont, id); });
}

void TFontPage::DeleteFontMark() {
    TRowSet& view = FCtx.Dm.AdqFont();
    if (!view.IsOpen() || view.IsEmpty()) return;
    const qint32 neighbour = ::DeleteFontMark(FCtx.Dm, FCtx.State, view.AsInt(QStringLiteral("TemID")),
                                              view.AsInt(QStringLiteral("ID")), FCtx.MErrMsg);
    if (FCtx.ShowErrMsg()) return;
    TryView(FCtx, vkFont, [&] { FCtx.Dm.RefreshView(vkFont, neighbour); });
    if (neighbour == 0) {
        // The template has no text watermark left: the controls show a new one's values, off.
        InitFontDef();
        EnableFont(false);
    }
}

void TFontPage::ToggleAllMarks(QAction* item) {
    const int tag = item->property("tag").toInt();
    const bool value = !item->property("toggle").toBool();
    item->setProperty("toggle", value);
    if (tag == fcIsDis)
        item->setText(value ? QStringLiteral("全部隐藏(&H)") : QStringLiteral("全部显示(&D)"));
    else
        item->setText(value ? QStringLiteral("全部解锁(&J)") : QStringLiteral("全部锁定(&S)"));

    TRowSet& tem = FCtx.Dm.AdqTem();
    if (!tem.IsOpen() || tem.IsEmpty()) return;
    SetAllFontFlags(FCtx.Dm, tem.AsInt(QStringLiteral("ID")), {tag}, {value}, FCtx.MErrMsg);
    if (FCtx.ShowErrMsg()) return;
    for (auto& f : FCtx.State.FontInfoList)
        (tag == fcIsDis ? f->FIsDis : f->FIsLoc) = value;
    TRowSet& view = FCtx.Dm.AdqFont();
    const qint32 current = view.IsOpen() && !view.IsEmpty() ? view.AsInt(QStringLiteral("ID")) : 0;
    TryView(FCtx, vkFont, [&] { FCtx.Dm.RefreshView(vkFont, current); });
}
