#include "editor/ui/MarkPage.h"

#include "editor/ui/EditorLinks.h"
#include "editor/ui/EditorWidgets.h"
#include "editor/ui/FieldControls.h"
#include "editor/ui/FontPage.h"
#include "editor/ui/ImagePage.h"
#include "editor/ui/MarkGrid.h"
#include "editor/ui/TemplatePage.h"
#include "store/DataMod.h"
#include "store/RecordFields.h"
#include "store/Records.h"
#include "store/TemplateState.h"
#include "support/ui/SpinEdit.h"
#include "support/ui/WindowContext.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// What differs between the two kinds of watermark, apart from their own controls.
template <class TRec> struct TMarkKind;

template <> struct TMarkKind<TFontInfo> {
    static constexpr TViewKind View = vkFont;
    static constexpr int SingleMode = mdCurrentFont; // "合并全部水印" off
    static constexpr char Letter = 'F';              // btnFAdd, rbFFixed, ...
    static constexpr const char* Noun = "Font";      // grdtvFont, pmListFont, ...
    static constexpr const char* ListCaption = "文字";
    static constexpr const char* PostFailed = "更新文字水印失败，原因: ";
    static const auto& Fields() { return FontInfoFields(); }
    static TFontInfoList& List(TTemplateState& st) { return st.FontInfoList; }
    static int& Current(TTemplateState& st) { return st.CurFontIndex; }
    static bool& Loading(TWindowContext& ctx) { return ctx.IsIniFont; }
    static bool& Shown(TFontInfo& r) { return r.FIsDis; }
    static bool& Locked(TFontInfo& r) { return r.FIsLoc; }
    static constexpr auto Find = &FindFontIndex;
    static constexpr auto Create = &CreateFontMark;
    static constexpr auto Delete = &::DeleteFontMark;
    static constexpr auto SetAllFlags = &SetAllFontFlags;
    // The other page's "合并全部水印" follows this one's.
    static void SyncOtherAll(TEditorLinks& links, bool on) {
        if (links.Images) links.Images->InitImageAll(on);
    }
};

template <> struct TMarkKind<TImagesInfo> {
    static constexpr TViewKind View = vkImage;
    static constexpr int SingleMode = mdCurrentImage;
    static constexpr char Letter = 'I';
    static constexpr const char* Noun = "Image";
    static constexpr const char* ListCaption = "图片水印";
    static constexpr const char* PostFailed = "更新图片水印失败，原因: ";
    static const auto& Fields() { return ImagesInfoFields(); }
    static TImagesInfoList& List(TTemplateState& st) { return st.ImagesInfoList; }
    static int& Current(TTemplateState& st) { return st.CurImageIndex; }
    static bool& Loading(TWindowContext& ctx) { return ctx.IsIniImage; }
    static bool& Shown(TImagesInfo& r) { return r.IIsDis; }
    static bool& Locked(TImagesInfo& r) { return r.IIsLoc; }
    static constexpr auto Find = &FindImageIndex;
    static constexpr auto Create = &CreateImageMark;
    static constexpr auto Delete = &::DeleteImageMark;
    static constexpr auto SetAllFlags = &SetAllImageFlags;
    static void SyncOtherAll(TEditorLinks& links, bool on) {
        if (links.Fonts) links.Fonts->InitFontAll(on);
    }
};

QString Name(const char* head, const char* tail = "") {
    return QString::fromUtf8(head) + QString::fromUtf8(tail);
}

template <class TRec> QString Named(const char* head, const char* tail) {
    return QString::fromUtf8(head) + QLatin1Char(TMarkKind<TRec>::Letter) + QString::fromUtf8(tail);
}

// The track bar paired with a spin edit: "SEdtFAlpha" and "TBarFAlpha".
QSlider* PartnerBar(QWidget* page, const QString& spinName) {
    if (!spinName.startsWith(u"SEdt")) return nullptr;
    return page->findChild<QSlider*>(QStringLiteral("TBar") + spinName.mid(4));
}

} // namespace

template <class TRec>
TMarkPage<TRec>::TMarkPage(TWindowContext& ctx, QWidget* parent)
    : QWidget(parent), FCtx(ctx), FLinks(TEditorLinks::Of(ctx, this)) {
    using K = TMarkKind<TRec>;
    GbPreview = new QGroupBox(QStringLiteral("效果预览"));
    GbPreview->setObjectName(Name("Gb", K::Noun));
    GbPreview->setFixedSize(360, 520);
    ImgPreview = new QLabel(GbPreview);
    ImgPreview->setObjectName(Name("img", K::Noun));
    ImgPreview->setAlignment(Qt::AlignCenter);
    ImgPreview->setGeometry(1, 1, 358, 518);
    BuildPlacement();
}

template <class TRec> QWidget* TMarkPage<TRec>::BuildListArea() {
    using K = TMarkKind<TRec>;
    auto* box = new QWidget;
    Grid = new TMarkGrid(FCtx.Dm.View(K::View),
                         {{QStringLiteral("name"), QString::fromUtf8(K::ListCaption), false, true},
                          {QStringLiteral("IsDis"), QStringLiteral("显示"), true, true},
                          {QStringLiteral("IsLoc"), QStringLiteral("锁定"), true, true}},
                         Name("grdtv", K::Noun));
    auto button = [](const QString& name, const QString& text) {
        auto* b = new QPushButton(text);
        b->setObjectName(name);
        return b;
    };
    BtnAdd = button(Named<TRec>("btn", "Add"), QStringLiteral("添加"));
    BtnDel = button(Named<TRec>("btn", "Del"), QStringLiteral("删除"));
    ChkAll = new QCheckBox(QStringLiteral("合并全部水印"));
    ChkAll->setObjectName(Named<TRec>("chk", "All"));
    ChkAll->setChecked(true);
    BtnPre = button(Named<TRec>("btn", "Pre"), QStringLiteral("上一张"));
    BtnNext = button(Named<TRec>("btn", "Next"), QStringLiteral("下一张"));

    ListMenu = new QMenu(this);
    ListMenu->setObjectName(Name("pmList", K::Noun));
    MniDis = ListMenu->addAction(QStringLiteral("全部显示(&D)"));
    MniDis->setObjectName(Name("mniList", K::Noun) + QStringLiteral("Dis"));
    MniDis->setProperty("tag", int(fcIsDis));
    MniLoc = ListMenu->addAction(QStringLiteral("全部锁定(&S)"));
    MniLoc->setObjectName(Name("mniList", K::Noun) + QStringLiteral("Loc"));
    MniLoc->setProperty("tag", int(fcIsLoc));
    Grid->View->setContextMenuPolicy(Qt::CustomContextMenu);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnAdd);
    buttons->addWidget(BtnDel);
    buttons->addWidget(ChkAll);
    buttons->addStretch(1);
    buttons->addWidget(BtnPre);
    buttons->addWidget(BtnNext);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    l->addWidget(Grid, 1);
    l->addLayout(buttons);
    return box;
}

template <class TRec> void TMarkPage<TRec>::BuildPlacement() {
    // Ranges and fallbacks of the spin edits come from the field table when the page is wired.
    auto radio = [](const QString& name, const QString& text) {
        auto* rb = new QRadioButton(text);
        rb->setObjectName(name);
        return rb;
    };
    RbFixed = radio(Named<TRec>("rb", "Fixed"), QStringLiteral("固定"));
    RbFill = radio(Named<TRec>("rb", "Fill"), QStringLiteral("填充"));
    RbTile = radio(Named<TRec>("rb", "Tile"), QStringLiteral("平铺"));
    RbRandom = radio(Named<TRec>("rb", "Random"), QStringLiteral("随机"));
    FPositions = new QButtonGroup(this);
    int tag = pmFixed;
    for (QRadioButton* rb : {RbFixed, RbFill, RbTile, RbRandom}) {
        rb->setProperty("tag", tag);
        FPositions->addButton(rb, tag++);
    }
    RbFixed->setChecked(true);

    Anchors = new TAnchorPad(Named<TRec>("btn", ""));
    Anchors->ShowAnchor(1);

    auto spin = [](const QString& name) { return MakeSpinEdit(name, 0, 0, 0); };
    SEdtOffsetX = spin(Named<TRec>("SEdt", "OffsetX"));
    SEdtOffsetY = spin(Named<TRec>("SEdt", "OffsetY"));
    SEdtHpx = spin(Named<TRec>("SEdt", "Hpx"));
    SEdtVpx = spin(Named<TRec>("SEdt", "Vpx"));
    SEdtRowN = spin(Named<TRec>("SEdt", "RowN"));
    SEdtColumnN = spin(Named<TRec>("SEdt", "ColumnN"));
    GbFixed = new QGroupBox(QStringLiteral("偏移"));
    GbFixed->setObjectName(Named<TRec>("Gb", "Fixed"));
    GbTile = new QGroupBox(QStringLiteral("平铺"));
    GbTile->setObjectName(Named<TRec>("Gb", "Tile"));
    GbTile->hide();
}

template <class TRec> void TMarkPage<TRec>::Assemble(QWidget* editArea) {
    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    left->addWidget(BuildListArea(), 1);
    left->addWidget(editArea);
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(4, 4, 4, 4);
    l->addLayout(left, 1);
    l->addWidget(GbPreview, 0, Qt::AlignTop);
}

template <class TRec> void TMarkPage<TRec>::Wire(const QStringList& own) {
    using K = TMarkKind<TRec>;
    FOwn = own;
    // List and commands.
    connect(BtnAdd, &QPushButton::clicked, this, &TMarkPage::AddMark);
    connect(BtnDel, &QPushButton::clicked, this, &TMarkPage::DeleteMark);
    connect(MniDis, &QAction::triggered, this, [this] { ToggleAllMarks(MniDis); });
    connect(MniLoc, &QAction::triggered, this, [this] { ToggleAllMarks(MniLoc); });
    connect(Grid->View, &QWidget::customContextMenuRequested, this, &TMarkPage::ShowContextMenu);
    connect(BtnPre, &QPushButton::clicked, this, [this] { StepPreviewStrip(FCtx, -1); });
    connect(BtnNext, &QPushButton::clicked, this, [this] { StepPreviewStrip(FCtx, +1); });
    connect(Grid->Model, &TRowSetModel::PostFailed, this, [this](const QString& msg) {
        FCtx.MErrMsg = QString::fromUtf8(K::PostFailed) + msg;
        FCtx.ShowErrMsg();
    });
    connect(Grid->Model, &TEditorGridModel::CellEdited, this, [this](int row, const QString& field) {
        TRowSet& view = FCtx.Dm.View(K::View);
        const int at = K::Find(FCtx.State, view.ValueAt(row, view.FieldIndex(QStringLiteral("ID"))).toInt());
        TRec* rec = RecordAt(at);
        if (!rec) return;
        const QVariant value = view.ValueAt(row, view.FieldIndex(field));
        if (field == u"IsDis") {
            K::Shown(*rec) = value.toBool();
            Redraw(FCtx);
        } else if (field == u"IsLoc") {
            K::Locked(*rec) = value.toBool();
            // A locked watermark cannot be edited until it is unlocked.
            if (at == K::Current(FCtx.State)) EnableSub(!K::Locked(*rec));
        }
    });
    connect(ChkAll, &QCheckBox::toggled, this, [this](bool on) {
        if (Loading()) return;
        K::SyncOtherAll(FLinks, on);
        FCtx.State.MarkDrawMode = on ? mdAll : K::SingleMode;
        Redraw(FCtx);
    });

    // The edit controls, by the field table. Each is switched by EnableSub, with its track bar
    // or the rest of its group, and a spin edit takes its column's range.
    for (const auto& f : K::Fields()) {
        QWidget* control = f.Control ? findChild<QWidget*>(QLatin1String(f.Control)) : nullptr;
        if (!control) {
            if (f.Control) qWarning("%s: no control %s on the page", f.Column, f.Control);
            continue;
        }
        auto* spin = qobject_cast<TSpinEdit*>(control);
        QSlider* bar = spin ? PartnerBar(this, spin->objectName()) : nullptr;
        if (control == RbFixed) {
            FSubControls << RbFixed << RbFill << RbTile << RbRandom;
        } else if (control == Anchors->Button(1)) {
            for (int a = 1; a <= 9; ++a)
                FSubControls << Anchors->Button(a);
        } else {
            FSubControls << control;
            if (bar) FSubControls << bar;
        }
        if (spin) {
            SetSpinRange(spin, f.Min, f.Max, f.Default.toInt());
            if (bar) bar->setValue(spin->value());
        }
        if (FOwn.contains(QLatin1String(f.Control))) continue;

        // The placement buttons act only when written; every other control writes and redraws.
        const QString column = QString::fromLatin1(f.Column);
        auto writeAndRedraw = [this, column](const QVariant& v) { WriteAndRedraw(column, v); };
        if (control == RbFixed) {
            connect(FPositions, &QButtonGroup::idClicked, this, [this, column](int tag) {
                if (!WriteField(column, tag)) return;
                ShowPosition(tag);
                Redraw(FCtx);
            });
        } else if (control == Anchors->Button(1)) {
            connect(Anchors, &TAnchorPad::AnchorClicked, this, [this, column](int tag) {
                if (!WriteField(column, tag)) return;
                ShowAnchor(tag);
                Redraw(FCtx);
            });
        } else if (bar) {
            BindPair(spin, bar, column);
        } else if (!OnFieldEdited(control, this, writeAndRedraw)) {
            qWarning("%s: %s is no plain control; the page must wire it", f.Column, f.Control);
        }
    }
}

template <class TRec> void TMarkPage<TRec>::WriteAndRedraw(const QString& field, const QVariant& value) {
    WriteField(field, value);
    Redraw(FCtx);
}

template <class TRec> void TMarkPage<TRec>::BindPair(TSpinEdit* spin, QSlider* bar, const QString& field) {
    auto store = [this, field](int v) { return WriteField(field, v); };
    connect(spin, &TSpinEdit::valueChanged, this,
            [=, this] { SyncEditAndBar(FCtx, spin, bar, true, store); });
    connect(bar, &QSlider::valueChanged, this, [=, this] { SyncEditAndBar(FCtx, spin, bar, false, store); });
}

template <class TRec> void TMarkPage<TRec>::ShowContextMenu(const QPoint& at) {
    if (FMenuAttached) ListMenu->popup(Grid->View->viewport()->mapToGlobal(at));
}

template <class TRec> bool& TMarkPage<TRec>::Loading() const {
    return TMarkKind<TRec>::Loading(FCtx);
}

template <class TRec> TRec* TMarkPage<TRec>::RecordAt(int index) const {
    auto& list = TMarkKind<TRec>::List(FCtx.State);
    if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
    return list[index].get();
}

template <class TRec> TRec* TMarkPage<TRec>::CurrentRecord() const {
    return RecordAt(TMarkKind<TRec>::Current(FCtx.State));
}

template <class TRec> bool TMarkPage<TRec>::WriteField(const QString& field, const QVariant& value) {
    using K = TMarkKind<TRec>;
    if (Loading()) return false;
    TRec* rec = CurrentRecord();
    TRowSet& view = FCtx.Dm.View(K::View);
    const auto* f = FindField(K::Fields(), field);
    if (!rec || !f || !f->Set || !view.IsOpen() || view.IsEmpty()) return false;
    if (!UpdateField(FCtx.Dm, K::View, field, value, FCtx.MErrMsg)) {
        FCtx.ShowErrMsg();
        return false;
    }
    f->Set(*rec, value);
    return true;
}

template <class TRec> void TMarkPage<TRec>::LoadControls(const TRec& rec) {
    for (const auto& f : TMarkKind<TRec>::Fields()) {
        if (!f.Control || !f.Get || FOwn.contains(QLatin1String(f.Control))) continue;
        QWidget* control = findChild<QWidget*>(QLatin1String(f.Control));
        if (control == RbFixed)
            ShowPosition(f.Get(rec).toInt());
        else if (control == Anchors->Button(1))
            ShowAnchor(f.Get(rec).toInt());
        else if (control)
            ShowFieldValue(control, f.Get(rec));
    }
}

template <class TRec> bool TMarkPage<TRec>::InitDef() {
    try {
        TGuardRaise g(Loading());
        LoadControls(TRec{});
        ShowPosition(pmFixed);
        ShowAnchor(1);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

template <class TRec> bool TMarkPage<TRec>::LoadMark(int index) {
    const TRec* rec = RecordAt(index);
    if (!rec) return false;
    try {
        TGuardRaise g(Loading());
        return ShowMark(*rec);
    } catch (const std::exception&) {
        return false;
    }
}

template <class TRec> bool TMarkPage<TRec>::InitAll(bool enable) {
    if (ChkAll->isChecked() == enable) return true;
    try {
        TGuardRaise g(Loading());
        ChkAll->setChecked(enable);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

template <class TRec> void TMarkPage<TRec>::EnableMark(bool on) {
    EnableHead(on);
    EnableSub(on);
}

template <class TRec> void TMarkPage<TRec>::EnableHead(bool on) {
    BtnDel->setEnabled(on);
    ChkAll->setEnabled(on);
    FMenuAttached = on;
    MniDis->setEnabled(on);
    MniLoc->setEnabled(on);
}

template <class TRec> void TMarkPage<TRec>::EnableSub(bool on) {
    for (QWidget* w : FSubControls)
        w->setEnabled(on);
    AfterEnableSub(on);
}

template <class TRec> void TMarkPage<TRec>::ShowPosition(int mode) {
    if (mode < pmFixed || mode > pmRandom) return;
    FPositions->button(mode)->setChecked(true);
    GbFixed->setVisible(mode == pmFixed);
    GbTile->setVisible(mode == pmTile);
}

template <class TRec> void TMarkPage<TRec>::ShowAnchor(int anchor) {
    Anchors->ShowAnchor(anchor);
}

template <class TRec> void TMarkPage<TRec>::AfterScroll() {
    using K = TMarkKind<TRec>;
    TRowSet& view = FCtx.Dm.View(K::View);
    int& current = K::Current(FCtx.State);
    if (!view.IsOpen() || view.IsEmpty()) {
        current = -1;
        ClearMark();
        Redraw(FCtx);
        return;
    }
    current = K::Find(FCtx.State, view.AsInt(QStringLiteral("ID")));
    TRec* rec = CurrentRecord();
    if (rec)
        LoadMark(current);
    else
        ClearMark();
    Redraw(FCtx);
    // A row without its record in memory cannot be edited: its writes would go nowhere.
    EnableSub(rec && !K::Locked(*rec));
}

template <class TRec> void TMarkPage<TRec>::AddMark() {
    using K = TMarkKind<TRec>;
    TRowSet& tem = FCtx.Dm.AdqTem();
    if (!tem.IsOpen() || tem.IsEmpty()) return;
    TRowSet& view = FCtx.Dm.View(K::View);
    if (!view.IsOpen() && FLinks.Templates) FLinks.Templates->TemplateAfterScroll();
    const qint32 temId = tem.AsInt(QStringLiteral("ID"));
    const bool first = !view.IsOpen() || view.IsEmpty();
    const qint32 id =
        K::Create(FCtx.Dm, FCtx.State, temId, first ? -1 : K::Current(FCtx.State), FCtx.MErrMsg);
    if (FCtx.ShowErrMsg()) return;
    if (first) EnableMark(true);
    TryView(FCtx, K::View, [&] { FCtx.Dm.RefreshView(K::View, id); });
}

template <class TRec> void TMarkPage<TRec>::DeleteMark() {
    using K = TMarkKind<TRec>;
    TRowSet& view = FCtx.Dm.View(K::View);
    if (!view.IsOpen() || view.IsEmpty()) return;
    const qint32 neighbour = K::Delete(FCtx.Dm, FCtx.State, view.AsInt(QStringLiteral("TemID")),
                                       view.AsInt(QStringLiteral("ID")), FCtx.MErrMsg);
    if (FCtx.ShowErrMsg()) return;
    TryView(FCtx, K::View, [&] { FCtx.Dm.RefreshView(K::View, neighbour); });
    if (neighbour == 0) {
        // The template has no watermark of this kind left: the controls show a new one's values, off.
        InitDef();
        EnableMark(false);
    }
}

template <class TRec> void TMarkPage<TRec>::ToggleAllMarks(QAction* item) {
    using K = TMarkKind<TRec>;
    const int tag = item->property("tag").toInt();
    const bool value = !item->property("toggle").toBool();
    item->setProperty("toggle", value);
    if (tag == fcIsDis)
        item->setText(value ? QStringLiteral("全部隐藏(&H)") : QStringLiteral("全部显示(&D)"));
    else
        item->setText(value ? QStringLiteral("全部解锁(&J)") : QStringLiteral("全部锁定(&S)"));

    TRowSet& tem = FCtx.Dm.AdqTem();
    if (!tem.IsOpen() || tem.IsEmpty()) return;
    K::SetAllFlags(FCtx.Dm, tem.AsInt(QStringLiteral("ID")), {tag}, {value}, FCtx.MErrMsg);
    if (FCtx.ShowErrMsg()) return;
    for (auto& r : K::List(FCtx.State))
        (tag == fcIsDis ? K::Shown(*r) : K::Locked(*r)) = value;
    TRowSet& view = FCtx.Dm.View(K::View);
    const qint32 current = view.IsOpen() && !view.IsEmpty() ? view.AsInt(QStringLiteral("ID")) : 0;
    TryView(FCtx, K::View, [&] { FCtx.Dm.RefreshView(K::View, current); });
}

template class TMarkPage<TFontInfo>;
template class TMarkPage<TImagesInfo>;
