/*
 * Holds what the text and image watermark pages share: the list grid with its buttons and
 * show/lock menu, the placement controls, the preview box, and the binding of edit controls to the
 * editor's field table. TMarkKind supplies, per kind, the view, the state list, the current index,
 * the loading flag, the store functions and the name letter. A derived page constructs, calls
 * Assemble with its edit area, then Wire with the names it wires itself. Edits go through
 * WriteField, which writes the store before the in-memory record. Loads run under the loading
 * flag, so the signals they trigger write nothing.
 */
#include "editor/ui/MarkPage.h"

#include "editor/ui/EditorShared.h"
#include "editor/ui/EditorWidgets.h"
#include "editor/ui/MarkGrid.h"
#include "render/PreviewBox.h"
#include "store/DataMod.h"
#include "store/Records.h"
#include "store/TemplateState.h"
#include "support/ui/SpinEdit.h"
#include "support/ui/UiServices.h"
#include "support/ui/WindowContext.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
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

// The letter and noun go into object names: Named<TFontInfo>("btn", "Add") gives "btnFAdd" and
// Name("grdtv", Noun) gives "grdtvFont".
template <> struct TMarkKind<TFontInfo> {
    static constexpr TViewKind View = vkFont;
    static constexpr int SingleMode = mdCurrentFont; // "合并全部水印" off
    static constexpr char Letter = 'F';              // btnFAdd, rbFFixed, ...
    static constexpr const char* Noun = "Font";      // grdtvFont, pmListFont, ...
    static constexpr const char* ListCaption = "文字";
    static constexpr const char* PostFailed = "更新文字水印失败，原因: ";
    static constexpr const char* ShowFailed = "显示文字水印失败，原因: ";
    static const auto& Fields() { return FontInfoFields(); }
    static const auto& EditorFields() { return FontEditorFields(); }
    static TFontInfoList& List(TTemplateState& st) { return st.FontInfoList; }
    static int& Current(TTemplateState& st) { return st.CurFontIndex; }
    static bool& Loading(TWindowContext& ctx) { return ctx.IsIniFont; }
    static bool& Shown(TFontInfo& r) { return r.FIsDis; }
    static bool& Locked(TFontInfo& r) { return r.FIsLoc; }
    static constexpr auto Find = &FindFontIndex;
    static constexpr auto Create = &CreateFontMark;
    static constexpr auto Delete = &::DeleteFontMark;
    static constexpr auto SetAllFlags = &SetAllFontFlags;
};

template <> struct TMarkKind<TImagesInfo> {
    static constexpr TViewKind View = vkImage;
    static constexpr int SingleMode = mdCurrentImage;
    static constexpr char Letter = 'I';
    static constexpr const char* Noun = "Image";
    static constexpr const char* ListCaption = "图片水印";
    static constexpr const char* PostFailed = "更新图片水印失败，原因: ";
    static constexpr const char* ShowFailed = "显示图片水印失败，原因: ";
    static const auto& Fields() { return ImagesInfoFields(); }
    static const auto& EditorFields() { return ImageEditorFields(); }
    static TImagesInfoList& List(TTemplateState& st) { return st.ImagesInfoList; }
    static int& Current(TTemplateState& st) { return st.CurImageIndex; }
    static bool& Loading(TWindowContext& ctx) { return ctx.IsIniImage; }
    static bool& Shown(TImagesInfo& r) { return r.IIsDis; }
    static bool& Locked(TImagesInfo& r) { return r.IIsLoc; }
    static constexpr auto Find = &FindImageIndex;
    static constexpr auto Create = &CreateImageMark;
    static constexpr auto Delete = &::DeleteImageMark;
    static constexpr auto SetAllFlags = &SetAllImageFlags;
};

QString Name(const char* head, const char* tail = "") {
    return QString::fromUtf8(head) + QString::fromUtf8(tail);
}

template <class TRec> QString Named(const char* head, const char* tail) {
    return QString::fromUtf8(head) + QLatin1Char(TMarkKind<TRec>::Letter) + QString::fromUtf8(tail);
}

// The track bar paired with a spin edit: "SEdtFAlpha" and "TBarFAlpha".
QSlider* PartnerBar(QWidget* page, const QString& spinName) {
    // "SEdtFAlpha" loses its first four letters to "FAlpha" and is looked up as "TBarFAlpha" among
    // the page's children at any depth. The result is null for any other prefix, or when the page
    // has no such slider yet.
    if (!spinName.startsWith(u"SEdt")) return nullptr;
    return page->findChild<QSlider*>(QStringLiteral("TBar") + spinName.mid(4));
}

} // namespace

QLabel* TMarkPageBase::Caption(const QString& text) {
    return new QLabel(text);
}

QCheckBox* TMarkPageBase::Check(const QString& name, const QString& text) {
    auto* c = new QCheckBox(text);
    c->setObjectName(name);
    return c;
}

template <class TRec>
TMarkPage<TRec>::TMarkPage(TWindowContext& ctx, QWidget* parent) : TMarkPageBase(parent), FCtx(ctx) {
    using K = TMarkKind<TRec>;
    GbPreview = new QGroupBox(QStringLiteral("效果预览"));
    GbPreview->setObjectName(Name("Gb", K::Noun));
    // The picture label has no layout; it is placed by a fixed geometry inside the fixed-size
    // group box.
    GbPreview->setFixedSize(kPreviewFrame);
    ImgPreview = new QLabel(GbPreview);
    ImgPreview->setObjectName(Name("img", K::Noun));
    ImgPreview->setAlignment(Qt::AlignCenter);
    ImgPreview->setGeometry(kPreviewPicture);
    // The placement controls are made here so both BuildPlacementBox and Wire can reach them; they
    // are laid out only when the derived page calls BuildPlacementBox.
    BuildPlacement();
}

template <class TRec> QWidget* TMarkPage<TRec>::BuildListArea() {
    using K = TMarkKind<TRec>;
    auto* box = new QWidget;
    // The grid shows the kind's view from the data module, so the grid's cursor is the cursor that
    // AfterScroll, WriteField and DeleteMark read.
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
    // Checked before Wire connects toggled, so this initial state sets no draw mode and emits
    // nothing.
    ChkAll->setChecked(true);
    BtnPre = button(Named<TRec>("btn", "Pre"), QStringLiteral("上一张"));
    BtnNext = button(Named<TRec>("btn", "Next"), QStringLiteral("下一张"));

    ListMenu = new QMenu(this);
    ListMenu->setObjectName(Name("pmList", K::Noun));
    MniDis = ListMenu->addAction(QStringLiteral("全部显示(&D)"));
    MniDis->setObjectName(Name("mniList", K::Noun) + QStringLiteral("Dis"));
    // The tag tells ToggleAllMarks which flag to set. The "toggle" property is unset at first, so
    // the first trigger sets the flag to true.
    MniDis->setProperty("tag", int(fcIsDis));
    MniLoc = ListMenu->addAction(QStringLiteral("全部锁定(&S)"));
    MniLoc->setObjectName(Name("mniList", K::Noun) + QStringLiteral("Loc"));
    MniLoc->setProperty("tag", int(fcIsLoc));
    // Custom menus go through ShowContextMenu, which pops the menu up only while FMenuAttached is
    // set.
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
    // Button ids and tags run up from pmFixed in the order Fixed, Fill, Tile, Random. ShowPosition
    // looks a mode up directly as a button id.
    int tag = pmFixed;
    for (QRadioButton* rb : {RbFixed, RbFill, RbTile, RbRandom}) {
        rb->setProperty("tag", tag);
        FPositions->addButton(rb, tag++);
    }
    RbFixed->setChecked(true);

    Anchors = new TAnchorPad(Named<TRec>("btn", ""));
    // Anchor 1 is the default, the same anchor InitDef shows.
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
    // Fixed is the default mode, so only the offset box starts visible; ShowPosition switches the
    // two boxes later.
    GbTile->hide();
}

// Installs layouts on GbFixed and GbTile and reparents the shared controls into the returned box,
// so a page calls it once, before Wire.
template <class TRec> QGroupBox* TMarkPage<TRec>::BuildPlacementBox(TPlacementFlow flow) {
    const bool beside = flow == TPlacementFlow::Beside;
    {
        auto* g = new QGridLayout(GbFixed);
        g->setContentsMargins(6, 2, 6, 2);
        g->addWidget(Caption(QStringLiteral("横向")), 0, 0);
        g->addWidget(SEdtOffsetX, 0, 1);
        g->addWidget(Caption(QStringLiteral("纵向")), 0, 2);
        g->addWidget(SEdtOffsetY, 0, 3);
        g->setColumnStretch(4, 1);
    }
    {
        // The gap between columns beside their number, and likewise for rows.
        auto* g = new QGridLayout(GbTile);
        if (beside)
            g->setContentsMargins(6, 0, 6, 0);
        else
            g->setContentsMargins(3, 0, 3, 2);
        g->setVerticalSpacing(0);
        g->addWidget(Caption(QStringLiteral("水平间距")), 0, 0);
        g->addWidget(SEdtHpx, 0, 1);
        g->addWidget(Caption(QStringLiteral("列数")), 0, 2);
        g->addWidget(SEdtColumnN, 0, 3);
        g->addWidget(Caption(QStringLiteral("垂直间距")), 1, 0);
        g->addWidget(SEdtVpx, 1, 1);
        g->addWidget(Caption(QStringLiteral("行数")), 1, 2);
        g->addWidget(SEdtRowN, 1, 3);
        auto* tip = Caption(QStringLiteral("提示：行列输入0表示平铺整张图像"));
        // Under the anchors the box has the page's width only; beside them, one line is
        // lower than two.
        tip->setWordWrap(!beside);
        g->addWidget(tip, 2, 0, 1, 5);
        g->setColumnStretch(4, 1);
    }

    // Modes two by two with the anchors' caption beside them keep the box only as tall as
    // the anchors.
    auto* radios = new QGridLayout;
    radios->setVerticalSpacing(0);
    int i = 0;
    for (QRadioButton* rb : {RbFixed, RbFill, RbTile, RbRandom}) {
        // Two per row: Fixed at (0,0), Fill at (0,1), Tile at (1,0), Random at (1,1). The stretch
        // on row 2 keeps them at the top.
        radios->addWidget(rb, i / 2, i % 2);
        ++i;
    }
    radios->setRowStretch(2, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(radios);
    top->addWidget(Caption(QStringLiteral("定位")), 0, Qt::AlignTop);
    top->addWidget(Anchors, 0, Qt::AlignTop);

    auto* pos = new QGroupBox(QStringLiteral("位置"));
    if (beside) {
        auto* pl = new QHBoxLayout(pos);
        pl->setContentsMargins(6, 2, 6, 2);
        pl->addLayout(top);
        pl->addWidget(GbFixed, 0, Qt::AlignTop);
        pl->addWidget(GbTile, 0, Qt::AlignTop);
        pl->addStretch(1);
    } else {
        top->addStretch(1);
        auto* pl = new QVBoxLayout(pos);
        pl->setContentsMargins(3, 2, 3, 2);
        pl->setSpacing(2);
        pl->addLayout(top);
        pl->addWidget(GbFixed);
        pl->addWidget(GbTile);
        pl->addStretch(1);
    }
    return pos;
}

template <class TRec> void TMarkPage<TRec>::Assemble(QWidget* editArea) {
    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    // The list gets the spare height; the edit area keeps its own.
    left->addWidget(BuildListArea(), 1);
    left->addWidget(editArea);
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(4, 4, 4, 4);
    l->addLayout(left, 1);
    l->addWidget(GbPreview, 0, Qt::AlignTop);
}

template <class TRec> void TMarkPage<TRec>::Wire(const QStringList& own) {
    using K = TMarkKind<TRec>;
    // Names in FOwn are skipped both here, when wiring, and in LoadControls; the page must wire
    // and load them itself.
    FOwn = own;
    // List and commands.
    connect(BtnAdd, &QPushButton::clicked, this, &TMarkPage::AddMark);
    connect(BtnDel, &QPushButton::clicked, this, &TMarkPage::DeleteMark);
    connect(MniDis, &QAction::triggered, this, [this] { ToggleAllMarks(MniDis); });
    connect(MniLoc, &QAction::triggered, this, [this] { ToggleAllMarks(MniLoc); });
    connect(Grid->View, &QWidget::customContextMenuRequested, this, &TMarkPage::ShowContextMenu);
    // The page only asks for the step; it does not move the cursor itself.
    connect(BtnPre, &QPushButton::clicked, this, [this] { emit StripStepWanted(-1); });
    connect(BtnNext, &QPushButton::clicked, this, [this] { emit StripStepWanted(+1); });
    connect(Grid->Model, &TRowSetModel::PostFailed, this,
            [this](const QString& msg) { ShowError(FCtx, QString::fromUtf8(K::PostFailed) + msg); });
    connect(Grid->Model, &TEditorGridModel::CellEdited, this, [this](int row, const QString& field) {
        TRowSet& view = FCtx.Dm.View(K::View);
        // The record is looked up by the edited row's ID, not by the current index, so toggling a
        // flag on another row changes that row's record.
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
        // InitAll sets the box under Load, so a change made while loading neither emits nor
        // changes the draw mode.
        if (Loading()) return;
        emit AllMarksToggled(on);
        FCtx.State.MarkDrawMode = on ? mdAll : K::SingleMode;
        Redraw(FCtx);
    });

    // The edit controls, by the editor's field table. Each is switched by EnableSub, with its
    // track bar or the rest of its group.
    FBound = BindFieldControls(this, K::EditorFields(), K::Fields());
    for (const TBoundField<TRec>& b : FBound) {
        QWidget* control = b.Control;
        auto* spin = qobject_cast<TSpinEdit*>(control);
        QSlider* bar = spin ? PartnerBar(this, spin->objectName()) : nullptr;
        // The whole radio group is switched with the Fixed button, and all nine anchors with
        // anchor 1. Any other control is switched with its partner bar, if it has one.
        if (control == RbFixed) {
            FSubControls << RbFixed << RbFill << RbTile << RbRandom;
        } else if (control == Anchors->Button(1)) {
            for (int a = 1; a <= 9; ++a)
                FSubControls << Anchors->Button(a);
        } else {
            FSubControls << control;
            if (bar) FSubControls << bar;
        }
        // The bar takes the spin edit's value before any signal is connected, so the two start out
        // equal.
        if (bar) bar->setValue(spin->value());
        // Controls named in FOwn are still switched by EnableSub, but not wired.
        if (FOwn.contains(control->objectName())) continue;

        // The placement buttons act only when written; every other control writes and redraws.
        const QString column = b.Column();
        auto writeAndRedraw = [this, column](const QVariant& v) { WriteAndRedraw(column, v); };
        if (control == RbFixed) {
            // idClicked does not fire for setChecked, so ShowPosition during loading writes
            // nothing. Here the mode's box is shown only once the write has succeeded.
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
            // Control types that OnFieldEdited cannot hook are only reported, so such a control
            // stays unwired unless the page lists it in FOwn and wires it itself.
            qWarning("%s: %s is no plain control; the page must wire it", b.Field->Column, b.Editor->Control);
        }
    }
}

template <class TRec> void TMarkPage<TRec>::WriteAndRedraw(const QString& field, const QVariant& value) {
    // The preview is redrawn whether or not the write took place.
    WriteField(field, value);
    Redraw(FCtx);
}

template <class TRec> void TMarkPage<TRec>::BindPair(TSpinEdit* spin, QSlider* bar, const QString& field) {
    // Both directions go through SyncEditAndBar with the same store, which reports WriteField's
    // result.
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
    // Any index outside the list, including -1 for no current watermark, gives null.
    if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
    return list[index].get();
}

template <class TRec> TRec* TMarkPage<TRec>::CurrentRecord() const {
    return RecordAt(TMarkKind<TRec>::Current(FCtx.State));
}

template <class TRec> bool TMarkPage<TRec>::WriteField(const QString& field, const QVariant& value) {
    using K = TMarkKind<TRec>;
    // While the loading flag is set, every control change caused by a load is dropped here.
    if (Loading()) return false;
    TRec* rec = CurrentRecord();
    TRowSet& view = FCtx.Dm.View(K::View);
    const auto* f = FindField(K::Fields(), field);
    if (!rec || !f || !f->Set || !view.IsOpen() || view.IsEmpty()) return false;
    // The store is written first; if it fails the record stays as it was, so memory does not get
    // ahead of the store.
    if (!WriteColumn(FCtx, K::View, field, value)) return false;
    f->Set(*rec, value);
    return true;
}

template <class TRec> void TMarkPage<TRec>::LoadControls(const TRec& rec) {
    for (const TBoundField<TRec>& b : FBound) {
        // Fields without a getter, and controls the page owns, are left as they are.
        if (!b.Field->Get || FOwn.contains(b.Control->objectName())) continue;
        if (b.Control == RbFixed)
            ShowPosition(b.Field->Get(rec).toInt());
        else if (b.Control == Anchors->Button(1))
            ShowAnchor(b.Field->Get(rec).toInt());
        else
            ShowFieldValue(b.Control, b.Field->Get(rec));
    }
}

template <class TRec> template <class TFill> bool TMarkPage<TRec>::Load(TFill&& fill) {
    try {
        // The guard is given the loading flag that WriteField and the ChkAll handler check. Any
        // exception from fill is shown with the kind's ShowFailed prefix and turns into false.
        TGuardRaise g(Loading());
        return fill();
    } catch (const std::exception& e) {
        ShowError(FCtx, QString::fromUtf8(TMarkKind<TRec>::ShowFailed), e);
        return false;
    }
}

template <class TRec> bool TMarkPage<TRec>::InitDef() {
    return Load([this] {
        // A default-constructed record gives each control the record's default value; placement is
        // then forced to Fixed with anchor 1.
        LoadControls(TRec{});
        ShowPosition(pmFixed);
        ShowAnchor(1);
        return true;
    });
}

template <class TRec> bool TMarkPage<TRec>::LoadMark(int index) {
    const TRec* rec = RecordAt(index);
    if (!rec) return false;
    return Load([this, rec] { return ShowMark(*rec); });
}

template <class TRec> bool TMarkPage<TRec>::InitAll(bool enable) {
    // When the box already matches, nothing is loaded. Otherwise it is set under Load, so the
    // toggled handler returns without acting.
    if (ChkAll->isChecked() == enable) return true;
    return Load([this, enable] {
        ChkAll->setChecked(enable);
        return true;
    });
}

template <class TRec> void TMarkPage<TRec>::FollowTemplate() {
    // An empty list shows defaults with everything but Add switched off. Otherwise only the list
    // commands are switched on, and the edit controls wait for AfterScroll.
    if (TMarkKind<TRec>::List(FCtx.State).empty()) {
        InitDef();
        EnableMark(false);
    } else {
        EnableHead(true);
    }
}

template <class TRec> void TMarkPage<TRec>::EnableTemplate(bool on) {
    BtnAdd->setEnabled(on);
    // Switching on enables Add only; switching off also disables every list command and edit
    // control.
    if (!on) EnableMark(false);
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
    // The hook runs after every switch; TFontPage overrides it.
    AfterEnableSub(on);
}

template <class TRec> void TMarkPage<TRec>::ShowPosition(int mode) {
    // A mode outside pmFixed..pmRandom is ignored, leaving the buttons and boxes unchanged.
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
    // With no row there is no current watermark: the index becomes -1 and the picture, if any, is
    // cleared.
    if (!view.IsOpen() || view.IsEmpty()) {
        current = -1;
        ClearMark();
        Redraw(FCtx);
        return;
    }
    // The current index is found by the cursor row's ID; when no record has that ID, RecordAt
    // returns null.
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
    // A watermark needs a current template row to belong to.
    TRowSet& tem = FCtx.Dm.AdqTem();
    if (!tem.IsOpen() || tem.IsEmpty()) return;
    TRowSet& view = FCtx.Dm.View(K::View);
    // The view's state is read again below, after the reload request.
    if (!view.IsOpen()) emit TemplateReloadWanted();
    const qint32 temId = tem.AsInt(QStringLiteral("ID"));
    // For the first watermark of the template, -1 is passed instead of the current index.
    const bool first = !view.IsOpen() || view.IsEmpty();
    const qint32 id =
        K::Create(FCtx.Dm, FCtx.State, temId, first ? -1 : K::Current(FCtx.State), FCtx.MErrMsg);
    // An error message set by Create stops the add here, before any control is switched on.
    if (ShowError(FCtx, FCtx.MErrMsg)) return;
    // The first watermark switches on the controls that FollowTemplate or DeleteMark switched off.
    if (first) EnableMark(true);
    TryView(FCtx, K::View, [&] { FCtx.Dm.RefreshView(K::View, id); });
}

template <class TRec> void TMarkPage<TRec>::DeleteMark() {
    using K = TMarkKind<TRec>;
    TRowSet& view = FCtx.Dm.View(K::View);
    if (!view.IsOpen() || view.IsEmpty()) return;
    // Delete returns the ID of the row to show next; 0 means none is left.
    const qint32 neighbour = K::Delete(FCtx.Dm, FCtx.State, view.AsInt(QStringLiteral("TemID")),
                                       view.AsInt(QStringLiteral("ID")), FCtx.MErrMsg);
    if (ShowError(FCtx, FCtx.MErrMsg)) return;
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
    // The flag flips on each trigger. The first "全部显示" sets every watermark shown and relabels the
    // item "全部隐藏"; the next trigger sets them hidden again.
    const bool value = !item->property("toggle").toBool();
    item->setProperty("toggle", value);
    if (tag == fcIsDis)
        item->setText(value ? QStringLiteral("全部隐藏(&H)") : QStringLiteral("全部显示(&D)"));
    else
        item->setText(value ? QStringLiteral("全部解锁(&J)") : QStringLiteral("全部锁定(&S)"));

    TRowSet& tem = FCtx.Dm.AdqTem();
    if (!tem.IsOpen() || tem.IsEmpty()) return;
    K::SetAllFlags(FCtx.Dm, tem.AsInt(QStringLiteral("ID")), {tag}, {value}, FCtx.MErrMsg);
    if (ShowError(FCtx, FCtx.MErrMsg)) return;
    // The in-memory records follow only after the store accepted the change.
    for (auto& r : K::List(FCtx.State))
        (tag == fcIsDis ? K::Shown(*r) : K::Locked(*r)) = value;
    TRowSet& view = FCtx.Dm.View(K::View);
    // The refresh keeps the cursor on the same ID, or passes 0 when the view has no row.
    const qint32 current = view.IsOpen() && !view.IsEmpty() ? view.AsInt(QStringLiteral("ID")) : 0;
    TryView(FCtx, K::View, [&] { FCtx.Dm.RefreshView(K::View, current); });
}

// The member definitions live in this file, so these two instantiations are the only kinds the
// pages can use.
template class TMarkPage<TFontInfo>;
template class TMarkPage<TImagesInfo>;
