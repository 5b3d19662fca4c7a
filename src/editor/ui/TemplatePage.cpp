/*
 * Builds and runs the template page: a host for the preview strip with its "显示前" count, the
 * template preview with a border overlay, the template list with its export and import menu, and
 * the border box. The constructor builds the areas first and then wires them, because the wiring
 * connects buttons the builders create. When the template view's cursor moves, TemplateAfterScroll
 * loads the border controls under the IsIniBorder guard, reads the template's watermarks into the
 * shared template state, emits MarksRead and reloads the font and image views. Every border edit
 * goes through WriteBorderField, which writes the store column first and the in-memory template
 * second, and refuses while the guard is raised. The typed count reaches the strip only through
 * ApplyDspNum, after a pause in typing or on Enter.
 */
#include "editor/ui/TemplatePage.h"

#include "editor/ui/EditorShared.h"
#include "editor/ui/EditorWidgets.h"
#include "editor/ui/MarkGrid.h"
#include "filelist/Imgfile.h"
#include "render/PreviewBox.h"
#include "render/ui/BorderOverlay.h"
#include "settings/Options.h"
#include "settings/ui/OptionSpins.h"
#include "store/DataMod.h"
#include "store/RecordFields.h"
#include "store/Records.h"
#include "store/TemplateFile.h"
#include "store/TemplateState.h"
#include "support/SaveFile.h"
#include "support/Throttle.h"
#include "support/ui/FileDialog.h"
#include "support/ui/SpinEdit.h"
#include "support/ui/UiServices.h"
#include "support/ui/WindowContext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The shared message prefix for the exception paths of InitBorderDef and InitBorder.
const QString kShowFailed = QStringLiteral("显示模板的边框失败，原因: ");

// Gives the push button an object name, as the page does for its other controls.
QPushButton* Button(const QString& name, const QString& text) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    return b;
}

} // namespace

TTemplatePage::TTemplatePage(TWindowContext& ctx, QWidget* parent) : QWidget(parent), FCtx(ctx) {

    SEdtDspNum = new TSpinEdit;
    SEdtDspNum->setObjectName(QStringLiteral("SEdtDspNum"));
    btnRefreshList = Button(QStringLiteral("btnRefreshList"), QStringLiteral("刷新图片列表"));
    btnRefreshList->setEnabled(false); // the preview strip joins with the file list
    GbTem = new QGroupBox(QStringLiteral("效果预览"));
    GbTem->setObjectName(QStringLiteral("GbTem"));
    // The group box has a fixed frame, and the picture label sits inside it at the fixed
    // kPreviewPicture geometry.
    GbTem->setFixedSize(kPreviewFrame);
    imgTem = new QLabel(GbTem);
    imgTem->setObjectName(QStringLiteral("imgTem"));
    imgTem->setAlignment(Qt::AlignCenter);
    imgTem->setGeometry(kPreviewPicture);
    // The overlay is a child of imgTem, so the rectangle commands draw over the shown picture.
    BorderOverlay = new TBorderOverlay(imgTem);
    StripHost = new QWidget;
    StripHost->setObjectName(QStringLiteral("StripHost"));
    // The strip that is put into the host later fills it, because the layout has zero margins.
    new QVBoxLayout(StripHost);
    StripHost->layout()->setContentsMargins(0, 0, 0, 0);

    // Left: the strip and how many images it holds; middle: the preview; right: the
    // templates and the border.
    auto* strip = new QVBoxLayout;
    strip->setSpacing(3);
    {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("显示前")));
        row->addWidget(SEdtDspNum, 1);
        row->addWidget(new QLabel(QStringLiteral("张")));
        strip->addLayout(row);
    }
    strip->addWidget(btnRefreshList);
    strip->addWidget(StripHost, 1);

    auto* right = new QVBoxLayout;
    right->setSpacing(4);
    right->addWidget(BuildListArea(), 1);
    right->addWidget(BuildBorderArea());

    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(4, 4, 4, 4);
    l->addLayout(strip, 1);
    l->addWidget(GbTem, 0, Qt::AlignTop);
    l->addLayout(right, 0);

    // This has to run before FDspNumApplied is read below, since it configures the spin edit from
    // the UDDspNum option.
    RecordControlDefaults();
    // The strip reloads once typing pauses or on Enter, not at every digit: a reload can
    // show a message (a broken image among the first ones), which would take the focus
    // and swallow the rest of the number being typed.
    FDspNumPause = new TThrottle(
        500, TThrottle::TMode::Debounce,
        [this] {
            // A box left empty or at "-" is still being typed; Enter or leaving it completes it.
            if (SEdtDspNum->hasAcceptableInput()) ApplyDspNum();
        },
        this);
    FDspNumPause->setObjectName(QStringLiteral("DspNumPause"));
    // The applied count starts at the configured value. A first edit back to it therefore cancels
    // instead of scheduling a reload.
    FDspNumApplied = SEdtDspNum->value();
    connect(SEdtDspNum, &TSpinEdit::valueChanged, this, [this](int v) {
        // ApplyOptions sets FApplying, so a value loaded from the options is neither poked nor
        // cancelled. For example, with 10 applied, typing 12 pokes the throttle and ApplyDspNum
        // runs after 500 ms of quiet, while typing back to 10 cancels it.
        if (FApplying) return;
        // Enter re-sends the value it already holds; back at the applied one, nothing is pending.
        if (v == FDspNumApplied)
            FDspNumPause->Cancel();
        else
            FDspNumPause->Poke();
    });
    // Enter or leaving the box applies at once, but only when a change is pending; otherwise the
    // strip keeps what it was last given.
    connect(SEdtDspNum, &QAbstractSpinBox::editingFinished, this, [this] {
        if (FDspNumPause->Pending()) ApplyDspNum();
    });
    // Has to come last, because it connects btnTAdd and btnTDel from BuildListArea and the
    // controls from BuildBorderArea.
    WireBorder();
}

QWidget* TTemplatePage::BuildListArea() {
    auto* box = new QWidget;
    // The same fixed width as the border box below, so the right column lines up.
    box->setFixedWidth(330);
    grdtvTem = new TMarkGrid(FCtx.Dm.AdqTem(),
                             {{QStringLiteral("name"), QStringLiteral("模板名称"), false, true},
                              {QStringLiteral("UpdateTime"), QStringLiteral("修改时间"), false, false}},
                             QStringLiteral("grdtvTem"));
    btnTAdd = Button(QStringLiteral("btnTAdd"), QStringLiteral("创建"));
    btnTDel = Button(QStringLiteral("btnTDel"), QStringLiteral("删除"));
    auto* row = new QHBoxLayout;
    row->addWidget(btnTAdd);
    row->addWidget(btnTDel);
    row->addStretch(1);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    l->addWidget(grdtvTem, 1);
    l->addLayout(row);

    pmTem = new QMenu(this);
    pmTem->setObjectName(QStringLiteral("pmTem"));
    actExportTem = pmTem->addAction(QStringLiteral("导出模板…"));
    actExportTem->setObjectName(QStringLiteral("actExportTem"));
    actImportTem = pmTem->addAction(QStringLiteral("导入模板…"));
    actImportTem->setObjectName(QStringLiteral("actImportTem"));
    connect(actExportTem, &QAction::triggered, this, &TTemplatePage::ExportTemplet);
    connect(actImportTem, &QAction::triggered, this, &TTemplatePage::ImportTemplet);
    grdtvTem->View->setContextMenuPolicy(Qt::CustomContextMenu);
    // Export is enabled only with a current template. Import is always available, because it
    // creates a template.
    connect(grdtvTem->View, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const TRowSet& tem = FCtx.Dm.AdqTem();
        actExportTem->setEnabled(tem.IsOpen() && !tem.IsEmpty());
        pmTem->popup(grdtvTem->View->viewport()->mapToGlobal(at));
    });
    // The default answer is the desktop save dialog with a JSON filter. ExportTemplet calls only
    // this member, so it can be replaced.
    ChooseSaveFile = [this](const QString& caption, const QString& suggested) {
        return ChooseSaveFileName(this, caption, suggested,
                                  QStringLiteral("模板文件 (*.json);;所有文件 (*)"));
    };
    return box;
}

QWidget* TTemplatePage::BuildBorderArea() {
    auto* box = new QGroupBox(QStringLiteral("边框"));
    box->setObjectName(QStringLiteral("GbBorder"));
    box->setFixedWidth(330);
    chkborder = new QCheckBox(QStringLiteral("为图片添加边框"));
    chkborder->setObjectName(QStringLiteral("chkborder"));
    cbbBColor = new TColorBox(FCtx.Ui);
    cbbBColor->setObjectName(QStringLiteral("cbbBColor"));
    TBarBAlpha = MakeTrackBar(QStringLiteral("TBarBAlpha"), 0, 255, 10);
    // A new border starts at alpha 200 on the 0–255 bar until a template's value is loaded.
    TBarBAlpha->setValue(200);
    // Line style and position are kept with the template but the border is always the
    // translucent cover around the drawn rectangle: their boxes stay hidden, so "图片外部"
    // cannot swap the rectangle commands for width boxes that draw nothing.
    cbbBStyle = new QComboBox(box);
    cbbBStyle->setObjectName(QStringLiteral("cbbBStyle"));
    cbbBStyle->hide();
    cbbBStyle->addItems({QStringLiteral("实线"), QStringLiteral("虚线"), QStringLiteral("点线"),
                         QStringLiteral("虚点"), QStringLiteral("虚点点")});
    cbbBPos = new QComboBox(box);
    cbbBPos->setObjectName(QStringLiteral("cbbBPos"));
    cbbBPos->hide();
    cbbBPos->addItems({QStringLiteral("图片外部"), QStringLiteral("图片内部")});
    // Index 1, "图片内部", matches the inner group made current below and the group that
    // ShowBorderPosGroup(1) shows.
    cbbBPos->setCurrentIndex(1);

    SEdtTopW = MakeSpinEdit(QStringLiteral("SEdtTopW"), 0, 0, 0);
    SEdtRightW = MakeSpinEdit(QStringLiteral("SEdtRightW"), 0, 0, 0);
    SEdtBottomW = MakeSpinEdit(QStringLiteral("SEdtBottomW"), 0, 0, 0);
    SEdtLeftW = MakeSpinEdit(QStringLiteral("SEdtLeftW"), 0, 0, 0);
    GbBposOuter = new QGroupBox(QStringLiteral("边框宽度"));
    GbBposOuter->setObjectName(QStringLiteral("GbBposOuter"));
    {
        auto* g = new QGridLayout(GbBposOuter);
        g->setContentsMargins(6, 2, 6, 2);
        g->addWidget(new QLabel(QStringLiteral("上边宽")), 0, 0);
        g->addWidget(SEdtTopW, 0, 1);
        g->addWidget(new QLabel(QStringLiteral("右边宽")), 0, 2);
        g->addWidget(SEdtRightW, 0, 3);
        g->addWidget(new QLabel(QStringLiteral("下边宽")), 1, 0);
        g->addWidget(SEdtBottomW, 1, 1);
        g->addWidget(new QLabel(QStringLiteral("左部宽")), 1, 2);
        g->addWidget(SEdtLeftW, 1, 3);
    }
    btnSelBorder = Button(QStringLiteral("btnSelBorder"), QStringLiteral("矩形选框"));
    BtnClrBorder = Button(QStringLiteral("BtnClrBorder"), QStringLiteral("清除选框"));
    btnAddBorder = Button(QStringLiteral("btnAddBorder"), QStringLiteral("添加边框"));
    btnRepaintBorder = Button(QStringLiteral("btnRepaintBorder"), QStringLiteral("重画边框"));
    GbBposInner = new QGroupBox(QStringLiteral("边框范围"));
    GbBposInner->setObjectName(QStringLiteral("GbBposInner"));
    {
        auto* g = new QGridLayout(GbBposInner);
        g->setContentsMargins(6, 2, 6, 2);
        g->addWidget(btnSelBorder, 0, 0);
        g->addWidget(BtnClrBorder, 0, 1);
        g->addWidget(btnAddBorder, 1, 0);
        g->addWidget(btnRepaintBorder, 1, 1);
    }
    // Page 0 holds the four widths and page 1 holds the rectangle commands. This follows cbbBPos:
    // 0 is "图片外部" and 1 is "图片内部".
    BorderPosStack = new QStackedWidget;
    BorderPosStack->setObjectName(QStringLiteral("BorderPosStack"));
    BorderPosStack->addWidget(GbBposOuter);
    BorderPosStack->addWidget(GbBposInner);
    BorderPosStack->setCurrentWidget(GbBposInner);

    auto* g = new QGridLayout(box);
    g->setContentsMargins(6, 4, 6, 4);
    g->setVerticalSpacing(3);
    g->addWidget(chkborder, 0, 0, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("颜色")), 1, 0);
    g->addWidget(cbbBColor, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("透明度")), 1, 2);
    g->addWidget(TBarBAlpha, 1, 3);
    g->addWidget(BorderPosStack, 2, 0, 1, 4);
    g->setColumnStretch(3, 1);

    // chkborder is left out, so EnableBorderSub never disables the box that switches the border
    // on. EnableBorder handles that box separately.
    FBorderSub = {cbbBColor,    TBarBAlpha,       cbbBStyle, cbbBPos,    btnSelBorder, BtnClrBorder,
                  btnAddBorder, btnRepaintBorder, SEdtTopW,  SEdtRightW, SEdtBottomW,  SEdtLeftW};
    return box;
}

void TTemplatePage::WireBorder() {
    connect(btnTAdd, &QPushButton::clicked, this, &TTemplatePage::AddTemplet);
    connect(btnTDel, &QPushButton::clicked, this, &TTemplatePage::DeleteTemplet);
    // A cell edit in the list that fails to post is reported as a failed template update.
    connect(grdtvTem->Model, &TRowSetModel::PostFailed, this,
            [this](const QString& msg) { ShowError(FCtx, QStringLiteral("更新模板失败，原因: ") + msg); });
    // Only an edit to the current row is mirrored into State.Templet, because that holds the
    // current template only. Fields without a setter are ignored.
    connect(grdtvTem->Model, &TEditorGridModel::CellEdited, this, [this](int row, const QString& field) {
        TRowSet& view = FCtx.Dm.AdqTem();
        const TRecordField<TTemplet>* f = FindField(TempletFields(), field);
        if (row == view.RecNo() && f && f->Set) f->Set(FCtx.State.Templet, view.Value(field));
    });

    // WriteBorderField refuses while the controls are loading or when there is no template. In
    // that case the handler stops before resetting the points or redrawing.
    connect(chkborder, &QCheckBox::toggled, this, [this](bool on) {
        if (!WriteBorderField(QStringLiteral("Border"), on)) return;
        EnableBorderSub(on);
        // A border switched on starts from the whole picture: no frame until a rectangle is set.
        if (on) ResetBorderPoints();
        Redraw(FCtx);
    });
    // -1 comes when the combo is cleared. While ShowBorderValues loads it, the write is refused
    // under the guard, so loading never switches the group.
    connect(cbbBPos, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0 && WriteBorderField(QStringLiteral("BPos"), i)) ShowBorderPosGroup(i);
    });
    // The other border controls by the editor's field table, as the watermark pages bind
    // theirs. The widths of the outer border draw nothing while the rectangle is the
    // border, so they do not redraw.
    FBound = BindFieldControls(this, TempletEditorFields(), TempletFields());
    for (const TBoundField<TTemplet>& b : FBound) {
        // These two are wired above with their own follow-up steps; binding them again would write
        // twice.
        if (b.Control == chkborder || b.Control == cbbBPos) continue;
        // Decided once for each control. A control inside the widths group writes its column but
        // does not redraw.
        const bool redraw = !GbBposOuter->isAncestorOf(b.Control);
        // OnFieldEdited returns false for a control kind it cannot connect. That control then
        // writes nothing until the page wires it.
        if (!OnFieldEdited(b.Control, this, [this, column = b.Column(), redraw](const QVariant& v) {
                WriteBorderField(column, v);
                if (redraw) Redraw(FCtx);
            }))
            qWarning("%s: %s is no plain control; the page must wire it", b.Field->Column, b.Editor->Control);
    }
    connect(btnSelBorder, &QPushButton::clicked, this, &TTemplatePage::SelectBorder);
    connect(BtnClrBorder, &QPushButton::clicked, this, &TTemplatePage::ClearBorder);
    connect(btnAddBorder, &QPushButton::clicked, this, &TTemplatePage::AddBorder);
    connect(btnRepaintBorder, &QPushButton::clicked, this, &TTemplatePage::RepaintBorder);
}

void TTemplatePage::TemplateAfterScroll() {
    TRowSet& tem = FCtx.Dm.AdqTem();
    TTemplateState& st = FCtx.State;
    if (!tem.IsOpen() || tem.IsEmpty()) {
        // No template: nothing of a deleted one may stay in memory and reach the preview.
        st.Templet = TTemplet{};
        // The default-constructed template is replaced, and its ID is set to 0 explicitly.
        st.Templet.ID = 0;
        st.FontInfoList.clear();
        st.ImagesInfoList.clear();
        st.CurFontIndex = st.CurImageIndex = -1;
        st.FPointDatas = {};
        EnableTem(false);
        // Puts a new template's border values into the controls under the guard, so nothing is
        // written back.
        InitBorderDef();
        // Emitted before Redraw, so the watermark pages take the empty lists before the preview is
        // drawn.
        emit MarksRead();
        Redraw(FCtx);
        return;
    }
    // Has to precede InitBorder, which enables the border details only when chkborder is already
    // enabled.
    EnableTem(true);
    InitBorder();
    const qint32 id = tem.AsInt(QStringLiteral("ID"));
    // vkAll reads both watermark kinds of template `id` into the state. On failure, MErrMsg holds
    // the reason.
    if (!ReadMarks(FCtx.Dm, st, id, vkAll, FCtx.MErrMsg)) {
        ShowError(FCtx, FCtx.MErrMsg);
        // Better no watermarks than another template's under this one's name.
        st.FontInfoList.clear();
        st.ImagesInfoList.clear();
        st.CurFontIndex = st.CurImageIndex = -1;
    }
    emit MarksRead();
    // Each view's reload is wrapped on its own, so a failure in the font view still lets the image
    // view follow.
    TryView(FCtx, vkFont, [&] { FCtx.Dm.ReloadView(vkFont, id); });
    TryView(FCtx, vkImage, [&] { FCtx.Dm.ReloadView(vkImage, id); });
}

// Fields without a getter are skipped. The caller raises IsIniBorder, so the edit handlers fired
// by these sets write nothing.
void TTemplatePage::ShowBorderValues(const TTemplet& t) {
    for (const TBoundField<TTemplet>& b : FBound)
        if (b.Field->Get) ShowFieldValue(b.Control, b.Field->Get(t));
}

bool TTemplatePage::InitBorderDef() {
    try {
        // The guard stays raised until the end of the try block, and is dropped on an exception
        // too.
        TGuardRaise g(FCtx.IsIniBorder);
        // A default-constructed template supplies the values a new template would have.
        const TTemplet t;
        ShowBorderValues(t);
        EnableBorderSub(false);
        ShowBorderPosGroup(1);
        return true;
    } catch (const std::exception& e) {
        ShowError(FCtx, kShowFailed, e);
        return false;
    }
}

bool TTemplatePage::InitBorder() {
    TRowSet& tem = FCtx.Dm.AdqTem();
    // With no current template there is nothing to load, and that counts as success.
    if (!tem.IsOpen() || tem.IsEmpty()) return true;
    try {
        TGuardRaise g(FCtx.IsIniBorder);
        const TTemplet t = TempletFromRecord(tem.Record());
        // State.Templet is replaced before the controls show it, so the preview and later writes
        // start from this row.
        FCtx.State.Templet = t;
        ShowBorderValues(t);
        // Uses the stored Border flag, not the checkbox, and needs chkborder enabled. With no
        // template, the details stay off even when Border is true.
        EnableBorderSub(chkborder->isEnabled() && t.Border);
        // The position box is hidden and the widths draw nothing: a template stored with
        // "图片外部" still gets the commands that set its rectangle.
        ShowBorderPosGroup(1);
        // PD1 and PD2 are the rectangle's opposite corners. PD3 is the picture size that AddBorder
        // stored with them.
        FCtx.State.FPointDatas = {QPointF(t.PD1X, t.PD1Y), QPointF(t.PD2X, t.PD2Y), QPointF(t.PD3X, t.PD3Y)};
        return true;
    } catch (const std::exception& e) {
        ShowError(FCtx, kShowFailed, e);
        return false;
    }
}

void TTemplatePage::EnableTem(bool on) {
    btnTDel->setEnabled(on);
    EnableBorder(on);
    // The watermark pages follow through this signal, which the window connects.
    emit TemplateEnabled(on);
}

void TTemplatePage::EnableBorder(bool on) {
    chkborder->setEnabled(on);
    // The details are on only when there is a template and the border is checked.
    EnableBorderSub(on && chkborder->isChecked());
}

void TTemplatePage::EnableBorderSub(bool on) {
    for (QWidget* w : FBorderSub)
        w->setEnabled(on);
}

void TTemplatePage::ShowBorderPosGroup(int pos) {
    // Only 0 shows the widths. Any other value shows the rectangle commands.
    BorderPosStack->setCurrentWidget(pos != 0 ? GbBposInner : GbBposOuter);
}

bool TTemplatePage::WriteBorderField(const QString& field, const QVariant& value) {
    // The guard comes first, so loading the controls never writes back to the store.
    if (FCtx.IsIniBorder) return false;
    TRowSet& tem = FCtx.Dm.AdqTem();
    const TRecordField<TTemplet>* f = FindField(TempletFields(), field);
    // Unknown fields, fields without a setter, and a missing current template all give false
    // without touching the store.
    if (!f || !f->Set || !tem.IsOpen() || tem.IsEmpty()) return false;
    // The store comes first. The in-memory template changes only after a successful write, so the
    // two do not diverge on an error.
    if (!WriteColumn(FCtx, vkTemplet, field, value)) return false;
    f->Set(FCtx.State.Templet, value);
    return true;
}

void TTemplatePage::AddTemplet() {
    const qint32 id = CreateTemplet(FCtx.Dm, FCtx.MErrMsg);
    // ShowError gives true when MErrMsg held an error, which it has then shown.
    if (ShowError(FCtx, FCtx.MErrMsg)) return;
    TryView(FCtx, vkTemplet, [&] { FCtx.Dm.RefreshView(vkTemplet, id); });
    // A count of 1 means the list was empty before, and so disabled. With more rows the commands
    // are already on.
    if (FCtx.Dm.AdqTem().RecordCount() == 1) EnableTem(true);
}

void TTemplatePage::DeleteTemplet() {
    TRowSet& tem = FCtx.Dm.AdqTem();
    if (!tem.IsOpen() || tem.IsEmpty()) return;
    // The free function deletes the row and returns the neighbour to make current. `::` picks it
    // over this member of the same name.
    const qint32 neighbour = ::DeleteTemplet(FCtx.Dm, tem.AsInt(QStringLiteral("ID")), FCtx.MErrMsg);
    if (ShowError(FCtx, FCtx.MErrMsg)) return;
    TryView(FCtx, vkTemplet, [&] { FCtx.Dm.RefreshView(vkTemplet, neighbour); });
}

void TTemplatePage::ExportTemplet() {
    TRowSet& tem = FCtx.Dm.AdqTem();
    if (!tem.IsOpen() || tem.IsEmpty()) return;
    const QString name = tem.AsText(QStringLiteral("name"));
    // The suggested file name is the template's name plus ".json". An empty answer means the
    // dialog was cancelled.
    const QString file = ChooseSaveFile(QStringLiteral("导出模板"), name + QStringLiteral(".json"));
    if (file.isEmpty()) return;
    QByteArray json;
    QString err;
    // The template is built in memory first and then written atomically. Either failure fills
    // `err` and is reported the same way.
    if (!ExportTemplateFile(FCtx.Dm, tem.AsInt(QStringLiteral("ID")), json, err) ||
        !WriteFileAtomic(file, json, err)) {
        ShowError(FCtx, QStringLiteral("导出模板失败：") + err, TMsgIcon::Error);
        return;
    }
    FCtx.Ui.Message(this, window()->windowTitle(),
                    QStringLiteral("已把模板“%1”导出到：%2").arg(name, QDir::toNativeSeparators(file)),
                    TMsgIcon::Information);
}

void TTemplatePage::ImportTemplet() {
    const QString file = FCtx.Ui.GetOpenFileName(this, QStringLiteral("导入模板"), QString(),
                                                 QStringLiteral("模板文件|*.json|所有文件|*"));
    if (file.isEmpty()) return;
    TTemplateFile content;
    qint32 id = 0;
    QString name, err;
    if (!ReadTemplateFile(file, content, err) ||
        !ImportTemplateFile(FCtx.Dm, content, QString(), id, name, err)) {
        ShowError(FCtx, err, TMsgIcon::Error);
        return;
    }
    // The view is refreshed at the imported template's new ID.
    TryView(FCtx, vkTemplet, [&] { FCtx.Dm.RefreshView(vkTemplet, id); });
    // As in AddTemplet, the first template in an empty list turns the template commands on.
    if (FCtx.Dm.AdqTem().RecordCount() == 1) EnableTem(true);
}

QSize TTemplatePage::PreviewPictureSize() const {
    return BorderOverlay->PictureSize();
}

void TTemplatePage::ResetBorderPoints() {
    // With no files there is no picture in the preview, so the points are left as they are.
    if (FCtx.CurrentList.GetFileCount() == 0) return;
    const QSize s = PreviewPictureSize();
    // For a 400×300 picture this gives (0,0), (400,300), (400,300): corners spanning the whole
    // picture, then its size.
    FCtx.State.FPointDatas = {QPointF(0, 0), QPointF(s.width(), s.height()), QPointF(s.width(), s.height())};
}

void TTemplatePage::RepaintBorder() {
    // Resets only the points in memory and redraws. Nothing is written to the store here.
    if (FCtx.CurrentList.GetFileCount() == 0) return;
    ResetBorderPoints();
    Redraw(FCtx);
}

void TTemplatePage::SelectBorder() {
    BorderOverlay->StartRectangle();
}

void TTemplatePage::ClearBorder() {
    BorderOverlay->ClearShapes();
}

void TTemplatePage::AddBorder() {
    if (FCtx.CurrentList.GetFileCount() == 0) return;
    // Two opposite corners of the drawn rectangle (the whole picture when none is drawn) and
    // the size of the picture they were taken on.
    const QSize s = PreviewPictureSize();
    // Indices 0 and 2 are the rectangle's opposite corners on the overlay.
    const QPointF p0 = BorderOverlay->GetPointDatas(0), p1 = BorderOverlay->GetPointDatas(2),
                  p2(s.width(), s.height());
    TRowSet& tem = FCtx.Dm.AdqTem();
    if (!tem.IsOpen() || tem.IsEmpty()) return;
    // All six columns go in one call, and memory follows only after it succeeds, as in
    // WriteBorderField.
    if (!UpdateFields(FCtx.Dm, vkTemplet,
                      {{QStringLiteral("PD1X"), p0.x()},
                       {QStringLiteral("PD1Y"), p0.y()},
                       {QStringLiteral("PD2X"), p1.x()},
                       {QStringLiteral("PD2Y"), p1.y()},
                       {QStringLiteral("PD3X"), p2.x()},
                       {QStringLiteral("PD3Y"), p2.y()}},
                      FCtx.MErrMsg)) {
        ShowError(FCtx, FCtx.MErrMsg);
        return;
    }
    TTemplet& t = FCtx.State.Templet;
    t.PD1X = p0.x(), t.PD1Y = p0.y(), t.PD2X = p1.x(), t.PD2Y = p1.y(), t.PD3X = p2.x(), t.PD3Y = p2.y();
    FCtx.State.FPointDatas = {p0, p1, p2};
    Redraw(FCtx);
}

void TTemplatePage::ApplyDspNum() {
    // Cancelled first, so a pending pause cannot fire a second apply of the same count.
    FDspNumPause->Cancel();
    FDspNumApplied = SEdtDspNum->value();
    // The options are marked edited before the strip gets the new count.
    emit OptionsEdited();
    emit DspNumChanged(FDspNumApplied);
}

void TTemplatePage::RecordControlDefaults() {
    ConfigureOptionSpin(SEdtDspNum, u"UDDspNum");
}

void TTemplatePage::ApplyOptions(const TOptions& o) {
    // Raised while setting the value, so the valueChanged handler neither pokes nor cancels.
    FApplying = true;
    SEdtDspNum->setValue(o.UDDspNum);
    FDspNumPause->Cancel(); // nothing typed is pending any more
    FDspNumApplied = SEdtDspNum->value();
    FApplying = false;
}

void TTemplatePage::CollectOptions(TOptions& o) {
    // The spin edit is normalized before its value is read into the option.
    SEdtDspNum->NormalizeSpinEdit();
    o.UDDspNum = SEdtDspNum->value();
}
