#include "editor/ui/ImagePage.h"

#include "editor/ui/EditorLinks.h"
#include "editor/ui/EditorWidgets.h"
#include "editor/ui/FontPage.h"
#include "editor/ui/MarkGrid.h"
#include "editor/ui/TemplatePage.h"
#include "store/DataMod.h"
#include "store/EditorFields.h"
#include "store/Records.h"
#include "store/TemplateState.h"
#include "support/FileOps.h"
#include "support/ImageDecode.h"
#include "support/Rounding.h"
#include "support/WaterImages.h"
#include "support/ui/SpinEdit.h"
#include "support/ui/UiServices.h"
#include "support/ui/WindowContext.h"

#include <QAction>
#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int kPictureBox = 270;

const QString kPictureFilter =
    QStringLiteral("All (*.jpg;*.png;*.gif;*.Bmp;*.tif)|*.jpg;*.png;*.gif;*.Bmp;*.tif|JPG (*.jpg)|*.jpg|"
                   "PNG (*.png)|*.png|GIF (*.gif)|*.gif|Bmp (*.Bmp)|*.Bmp|TIF (*.tif)|*.tif");

QLabel* Caption(const QString& text) {
    return new QLabel(text);
}

QCheckBox* Check(const QString& name, const QString& text) {
    auto* c = new QCheckBox(text);
    c->setObjectName(name);
    return c;
}

// Decodes a picture read into memory through the program's one decoding routine (pixel
// budget, damaged data refused); the message names the file when it is no picture.
// Reads a picture file whole; a FIFO, a device or a folder is refused before it is opened
// for reading, so choosing one never hangs or floods the window.
bool ReadPictureFile(QByteArray& bytes, const QString& fileName, QString& err) {
    if (!QFileInfo::exists(fileName)) return LoadFileToStream(bytes, fileName, err);
    try {
        bytes = ReadImageFileBytes(fileName);
    } catch (const TImageDecodeError& e) {
        err = e.text();
        return false;
    }
    return true;
}

QImage DecodePicture(const QByteArray& bytes, const QString& fileName, QString& err) {
    try {
        return DecodeImage(bytes, fileName);
    } catch (const TImageDecodeError& e) {
        err = QStringLiteral("图片【%1】无法读取，原因: %2")
                  .arg(QDir::toNativeSeparators(fileName), e.reason());
        return {};
    }
}

} // namespace

TImagePage::TImagePage(TWindowContext& ctx, QWidget* parent)
    : QWidget(parent), FCtx(ctx), FLinks(TEditorLinks::Of(ctx, this)) {
    FLinks.Images = this;

    GbImage = new QGroupBox(QStringLiteral("效果预览"));
    GbImage->setObjectName(QStringLiteral("GbImage"));
    GbImage->setFixedSize(360, 520);
    imgImage = new QLabel(GbImage);
    imgImage->setObjectName(QStringLiteral("imgImage"));
    imgImage->setAlignment(Qt::AlignCenter);
    imgImage->setGeometry(1, 1, 358, 518);

    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    left->addWidget(BuildListArea(), 1);
    left->addWidget(BuildEditArea());
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(4, 4, 4, 4);
    l->addLayout(left, 1);
    l->addWidget(GbImage, 0, Qt::AlignTop);

    WireControls();
}

QWidget* TImagePage::BuildListArea() {
    auto* box = new QWidget;
    grdtvImage = new TMarkGrid(FCtx.Dm.AdqImages(),
                               {{QStringLiteral("name"), QStringLiteral("图片水印"), false, true},
                                {QStringLiteral("IsDis"), QStringLiteral("显示"), true, true},
                                {QStringLiteral("IsLoc"), QStringLiteral("锁定"), true, true}},
                               QStringLiteral("grdtvImage"));
    btnIAdd = new QPushButton(QStringLiteral("添加"));
    btnIAdd->setObjectName(QStringLiteral("btnIAdd"));
    btnIDel = new QPushButton(QStringLiteral("删除"));
    btnIDel->setObjectName(QStringLiteral("btnIDel"));
    chkIAll = Check(QStringLiteral("chkIAll"), QStringLiteral("合并全部水印"));
    chkIAll->setChecked(true);
    btnIPre = new QPushButton(QStringLiteral("上一张"));
    btnIPre->setObjectName(QStringLiteral("btnIPre"));
    btnINext = new QPushButton(QStringLiteral("下一张"));
    btnINext->setObjectName(QStringLiteral("btnINext"));

    pmListImage = new QMenu(this);
    pmListImage->setObjectName(QStringLiteral("pmListImage"));
    mniListImageDis = pmListImage->addAction(QStringLiteral("全部显示(&D)"));
    mniListImageDis->setObjectName(QStringLiteral("mniListImageDis"));
    mniListImageDis->setProperty("tag", int(fcIsDis));
    mniListImageLoc = pmListImage->addAction(QStringLiteral("全部锁定(&S)"));
    mniListImageLoc->setObjectName(QStringLiteral("mniListImageLoc"));
    mniListImageLoc->setProperty("tag", int(fcIsLoc));
    grdtvImage->View->setContextMenuPolicy(Qt::CustomContextMenu);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnIAdd);
    buttons->addWidget(btnIDel);
    buttons->addWidget(chkIAll);
    buttons->addStretch(1);
    buttons->addWidget(btnIPre);
    buttons->addWidget(btnINext);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    l->addWidget(grdtvImage, 1);
    l->addLayout(buttons);
    return box;
}

QWidget* TImagePage::BuildEditArea() {
    auto* area = new QWidget;

    // The picture.
    auto* pictureBox = new QGroupBox(QStringLiteral("水印图片"));
    pictureBox->setObjectName(QStringLiteral("GbWImage"));
    imgWImage = new QLabel;
    imgWImage->setObjectName(QStringLiteral("imgWImage"));
    imgWImage->setFixedSize(kPictureBox, kPictureBox);
    imgWImage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    imgWImage->setFrameShape(QFrame::StyledPanel);
    btnISel = new QPushButton(QStringLiteral("请选择..."));
    btnISel->setObjectName(QStringLiteral("btnISel"));
    btnISel->setToolTip(QStringLiteral("原图片太大时按比例显示"));
    btnIDelWater = new QPushButton(QStringLiteral("删除"));
    btnIDelWater->setObjectName(QStringLiteral("btnIDelWater"));
    {
        auto* v = new QVBoxLayout(pictureBox);
        v->setContentsMargins(4, 2, 4, 4);
        v->setSpacing(3);
        v->addWidget(imgWImage);
        auto* row = new QHBoxLayout;
        row->addWidget(btnISel);
        row->addWidget(btnIDelWater);
        row->addStretch(1);
        v->addLayout(row);
    }

    // Size, alpha, angle, mirrors.
    SEdtIScaling = MakeSpinEdit(QStringLiteral("SEdtIScaling"), 0, 10000, 100);
    TBarIScaling = MakeTrackBar(QStringLiteral("TBarIScaling"), 0, 999, 50);
    TBarIScaling->setValue(100);
    SEdtIAlpha = MakeSpinEdit(QStringLiteral("SEdtIAlpha"), 0, 255, 255);
    TBarIAlpha = MakeTrackBar(QStringLiteral("TBarIAlpha"), 0, 255, 10);
    TBarIAlpha->setValue(255);
    SEdtIAngle = MakeSpinEdit(QStringLiteral("SEdtIAngle"), 0, 360, 0);
    TBarIAngle = MakeTrackBar(QStringLiteral("TBarIAngle"), 0, 360, 10);
    chkIVMirror = Check(QStringLiteral("chkIVMirror"), QStringLiteral("垂直翻转"));
    chkIHMirror = Check(QStringLiteral("chkIHMirror"), QStringLiteral("水平翻转"));
    chkIRemove = Check(QStringLiteral("chkIRemove"), QStringLiteral("去除水印的背景颜色"));
    chkIRemove->setParent(area);
    chkIRemove->hide();

    // Placement.
    rbIFixed = new QRadioButton(QStringLiteral("固定"));
    rbIFixed->setObjectName(QStringLiteral("rbIFixed"));
    rbIFill = new QRadioButton(QStringLiteral("填充"));
    rbIFill->setObjectName(QStringLiteral("rbIFill"));
    rbITile = new QRadioButton(QStringLiteral("平铺"));
    rbITile->setObjectName(QStringLiteral("rbITile"));
    rbIRandom = new QRadioButton(QStringLiteral("随机"));
    rbIRandom->setObjectName(QStringLiteral("rbIRandom"));
    FPositions = new QButtonGroup(this);
    int tag = 1;
    for (QRadioButton* rb : {rbIFixed, rbIFill, rbITile, rbIRandom}) {
        rb->setProperty("tag", tag);
        FPositions->addButton(rb, tag++);
    }
    rbIFixed->setChecked(true);
    IAnchors = new TAnchorPad(QStringLiteral("btnI"));
    IAnchors->ShowAnchor(1);
    SEdtIOffsetX = MakeSpinEdit(QStringLiteral("SEdtIOffsetX"), -300, 300, 0);
    SEdtIOffsetY = MakeSpinEdit(QStringLiteral("SEdtIOffsetY"), -300, 300, 0);
    GbIFixed = new QGroupBox(QStringLiteral("偏移"));
    GbIFixed->setObjectName(QStringLiteral("GbIFixed"));
    {
        auto* g = new QGridLayout(GbIFixed);
        g->setContentsMargins(6, 2, 6, 2);
        g->addWidget(Caption(QStringLiteral("横向")), 0, 0);
        g->addWidget(SEdtIOffsetX, 0, 1);
        g->addWidget(Caption(QStringLiteral("纵向")), 1, 0);
        g->addWidget(SEdtIOffsetY, 1, 1);
    }
    SEdtIHpx = MakeSpinEdit(QStringLiteral("SEdtIHpx"), 0, 999, 0);
    SEdtIVpx = MakeSpinEdit(QStringLiteral("SEdtIVpx"), 0, 999, 0);
    SEdtIRowN = MakeSpinEdit(QStringLiteral("SEdtIRowN"), 0, 999, 0);
    SEdtIColumnN = MakeSpinEdit(QStringLiteral("SEdtIColumnN"), 0, 999, 0);
    GbITile = new QGroupBox(QStringLiteral("平铺"));
    GbITile->setObjectName(QStringLiteral("GbITile"));
    {
        auto* g = new QGridLayout(GbITile);
        g->setContentsMargins(6, 2, 6, 2);
        g->addWidget(Caption(QStringLiteral("水平间距")), 0, 0);
        g->addWidget(SEdtIHpx, 0, 1);
        g->addWidget(Caption(QStringLiteral("垂直间距")), 1, 0);
        g->addWidget(SEdtIVpx, 1, 1);
        g->addWidget(Caption(QStringLiteral("行数")), 2, 0);
        g->addWidget(SEdtIRowN, 2, 1);
        g->addWidget(Caption(QStringLiteral("列数")), 3, 0);
        g->addWidget(SEdtIColumnN, 3, 1);
        auto* tip = Caption(QStringLiteral("提示：行列输入0表示平铺整张图像"));
        tip->setWordWrap(true);
        g->addWidget(tip, 4, 0, 1, 2);
    }
    GbITile->hide();

    auto* right = new QVBoxLayout;
    right->setSpacing(3);
    {
        auto* g = new QGridLayout;
        g->setVerticalSpacing(1);
        g->addWidget(Caption(QStringLiteral("缩放级别")), 0, 0);
        g->addWidget(SEdtIScaling, 0, 1);
        g->addWidget(Caption(QStringLiteral("%")), 0, 2);
        g->addWidget(TBarIScaling, 1, 0, 1, 3);
        g->addWidget(Caption(QStringLiteral("透明度")), 2, 0);
        g->addWidget(SEdtIAlpha, 2, 1);
        g->addWidget(TBarIAlpha, 3, 0, 1, 3);
        g->addWidget(Caption(QStringLiteral("旋转度")), 4, 0);
        g->addWidget(SEdtIAngle, 4, 1);
        g->addWidget(TBarIAngle, 5, 0, 1, 3);
        right->addLayout(g);
        auto* mirrors = new QHBoxLayout;
        mirrors->addWidget(chkIVMirror);
        mirrors->addWidget(chkIHMirror);
        mirrors->addStretch(1);
        right->addLayout(mirrors);
    }
    {
        auto* pos = new QGroupBox(QStringLiteral("位置"));
        auto* pl = new QGridLayout(pos);
        pl->setContentsMargins(6, 2, 6, 2);
        auto* radios = new QHBoxLayout;
        for (QRadioButton* rb : {rbIFixed, rbIFill, rbITile, rbIRandom})
            radios->addWidget(rb);
        radios->addStretch(1);
        pl->addLayout(radios, 0, 0, 1, 2);
        auto* anchorBox = new QVBoxLayout;
        anchorBox->addWidget(Caption(QStringLiteral("定位")));
        anchorBox->addWidget(IAnchors);
        anchorBox->addStretch(1);
        pl->addLayout(anchorBox, 1, 0);
        auto* groups = new QVBoxLayout;
        groups->addWidget(GbIFixed);
        groups->addWidget(GbITile);
        groups->addStretch(1);
        pl->addLayout(groups, 1, 1);
        pl->setColumnStretch(1, 1);
        right->addWidget(pos, 1);
    }

    auto* h = new QHBoxLayout(area);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(pictureBox, 0, Qt::AlignTop);
    h->addLayout(right, 1);

    FSubControls = {btnISel,      btnIDelWater, rbIFixed,   rbIFill,      rbITile,      rbIRandom,
                    SEdtIHpx,     SEdtIVpx,     SEdtIRowN,  SEdtIColumnN, SEdtIOffsetX, SEdtIOffsetY,
                    SEdtIScaling, TBarIScaling, SEdtIAlpha, TBarIAlpha,   SEdtIAngle,   TBarIAngle,
                    chkIRemove,   chkIVMirror,  chkIHMirror};
    for (int a = 1; a <= 9; ++a)
        FSubControls << IAnchors->Button(a);
    return area;
}

void TImagePage::WireControls() {
    auto write = [this](const QString& field) {
        return [this, field](const QVariant& v) {
            WriteImageField(field, v);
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
        auto store = [this, field](int v) { return WriteImageField(field, v); };
        connect(s, &TSpinEdit::valueChanged, this, [=, this] { SyncEditAndBar(FCtx, s, b, true, store); });
        connect(b, &QSlider::valueChanged, this, [=, this] { SyncEditAndBar(FCtx, s, b, false, store); });
    };

    connect(btnIAdd, &QPushButton::clicked, this, &TImagePage::AddImageMark);
    connect(btnIDel, &QPushButton::clicked, this, &TImagePage::DeleteImageMark);
    connect(mniListImageDis, &QAction::triggered, this, [this] { ToggleAllMarks(mniListImageDis); });
    connect(mniListImageLoc, &QAction::triggered, this, [this] { ToggleAllMarks(mniListImageLoc); });
    connect(grdtvImage->View, &QWidget::customContextMenuRequested, this, &TImagePage::ShowContextMenu);
    connect(btnIPre, &QPushButton::clicked, this, [this] { StepPreviewStrip(FCtx, -1); });
    connect(btnINext, &QPushButton::clicked, this, [this] { StepPreviewStrip(FCtx, +1); });
    connect(grdtvImage->Model, &TRowSetModel::PostFailed, this, [this](const QString& msg) {
        FCtx.MErrMsg = QStringLiteral("更新图片水印失败，原因: ") + msg;
        FCtx.ShowErrMsg();
    });
    connect(grdtvImage->Model, &TEditorGridModel::CellEdited, this, [this](int row, const QString& field) {
        TRowSet& view = FCtx.Dm.AdqImages();
        const int at =
            FindImageIndex(FCtx.State, view.ValueAt(row, view.FieldIndex(QStringLiteral("ID"))).toInt());
        if (at < 0) return;
        TImagesInfo& rec = *FCtx.State.ImagesInfoList[at];
        const QVariant value = view.ValueAt(row, view.FieldIndex(field));
        if (field == u"IsDis") {
            SetImagesInfoField(rec, field, value);
            Redraw(FCtx);
        } else if (field == u"IsLoc") {
            SetImagesInfoField(rec, field, value);
            if (at == FCtx.State.CurImageIndex) EnableImageSub(!rec.IIsLoc);
        }
    });
    connect(chkIAll, &QCheckBox::toggled, this, [this](bool on) {
        if (FCtx.IsIniImage) return;
        if (FLinks.Fonts) FLinks.Fonts->InitFontAll(on);
        FCtx.State.MarkDrawMode = on ? mdAll : mdCurrentImage;
        Redraw(FCtx);
    });

    connect(FPositions, &QButtonGroup::idClicked, this, [this](int tag) {
        if (!WriteImageField(QStringLiteral("IPosition"), tag)) return;
        ShowImagePosition(tag);
        Redraw(FCtx);
    });
    spin(SEdtIOffsetX, QStringLiteral("IOffsetX"));
    spin(SEdtIOffsetY, QStringLiteral("IOffsetY"));
    connect(IAnchors, &TAnchorPad::AnchorClicked, this, [this](int tag) {
        if (!WriteImageField(QStringLiteral("IOrient"), tag)) return;
        ShowImageAnchor(tag);
        Redraw(FCtx);
    });
    spin(SEdtIHpx, QStringLiteral("IHPx"));
    spin(SEdtIVpx, QStringLiteral("IVPx"));
    spin(SEdtIRowN, QStringLiteral("IRowN"));
    spin(SEdtIColumnN, QStringLiteral("IColumnN"));
    pair(SEdtIScaling, TBarIScaling, QStringLiteral("IScaling"));
    pair(SEdtIAlpha, TBarIAlpha, QStringLiteral("IAlpha"));
    pair(SEdtIAngle, TBarIAngle, QStringLiteral("IAngle"));
    check(chkIRemove, QStringLiteral("IRemove"));
    check(chkIVMirror, QStringLiteral("IVMirror"));
    check(chkIHMirror, QStringLiteral("IHMirror"));
    connect(btnISel, &QPushButton::clicked, this, &TImagePage::SelectWaterImage);
    connect(btnIDelWater, &QPushButton::clicked, this, &TImagePage::RemoveWaterImage);
}

void TImagePage::ShowContextMenu(const QPoint& at) {
    if (FMenuAttached) pmListImage->popup(grdtvImage->View->viewport()->mapToGlobal(at));
}

TImagesInfo* TImagePage::CurrentRecord() const {
    const int i = FCtx.State.CurImageIndex;
    if (i < 0 || i >= static_cast<int>(FCtx.State.ImagesInfoList.size())) return nullptr;
    return FCtx.State.ImagesInfoList[i].get();
}

bool TImagePage::WriteImageField(const QString& field, const QVariant& value) {
    if (FCtx.IsIniImage) return false;
    TImagesInfo* rec = CurrentRecord();
    TRowSet& view = FCtx.Dm.AdqImages();
    if (!rec || !view.IsOpen() || view.IsEmpty()) return false;
    if (!UpdateField(FCtx.Dm, vkImage, field, value, FCtx.MErrMsg)) {
        FCtx.ShowErrMsg();
        return false;
    }
    SetImagesInfoField(*rec, field, value);
    return true;
}

bool TImagePage::RefreshWImage(const QString& fileName, QString& err) {
    err.clear();
    imgWImage->clear();
    if (fileName.isEmpty()) return true;
    QByteArray bytes;
    if (!ReadPictureFile(bytes, fileName, err)) return false;
    if (bytes.size() < 2) return true;
    const QImage img = DecodePicture(bytes, fileName, err);
    if (img.isNull()) return false;
    const double s = std::min({double(kPictureBox) / img.width(), double(kPictureBox) / img.height(), 1.0});
    const int w = static_cast<int>(RoundHalfAway(img.width() * s));
    const int h = static_cast<int>(RoundHalfAway(img.height() * s));
    QPixmap box(kPictureBox, kPictureBox);
    box.fill(Qt::transparent);
    {
        QPainter p(&box);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(0, 0, w, h), img);
    }
    imgWImage->setPixmap(box);
    return true;
}

void TImagePage::LoadControls(const TImagesInfo& i) {
    ShowImagePosition(i.IPosition);
    SEdtIOffsetX->setValue(i.IOffsetX);
    SEdtIOffsetY->setValue(i.IOffsetY);
    ShowImageAnchor(i.IOrient);
    SEdtIHpx->setValue(i.IHpx);
    SEdtIVpx->setValue(i.IVpx);
    SEdtIRowN->setValue(i.IRowN);
    SEdtIColumnN->setValue(i.IColumnN);
    SEdtIScaling->setValue(i.IScaling);
    SEdtIAlpha->setValue(i.IAlpha);
    SEdtIAngle->setValue(i.IAngle);
    chkIRemove->setChecked(i.IRemove);
    chkIVMirror->setChecked(i.IVMirror);
    chkIHMirror->setChecked(i.IHMirror);
}

bool TImagePage::InitImageDef() {
    try {
        TGuardRaise g(FCtx.IsIniImage);
        LoadControls(TImagesInfo{});
        ShowImagePosition(pmFixed);
        ShowImageAnchor(1);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TImagePage::InitImage(int index) {
    if (index < 0 || index >= static_cast<int>(FCtx.State.ImagesInfoList.size())) return false;
    try {
        TGuardRaise g(FCtx.IsIniImage);
        const TImagesInfo& rec = *FCtx.State.ImagesInfoList[index];
        QString err;
        const bool shown = RefreshWImage(rec.IPath, err);
        // The other controls take this watermark's values even when its picture is missing,
        // so they never show another watermark's settings.
        LoadControls(rec);
        if (!shown) {
            FCtx.Ui.Message(FCtx.Window, FCtx.Caption, err, TMsgIcon::Information);
            return false;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TImagePage::InitImageAll(bool enable) {
    if (chkIAll->isChecked() == enable) return true;
    try {
        TGuardRaise g(FCtx.IsIniImage);
        chkIAll->setChecked(enable);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TImagePage::EnableImage(bool on) {
    EnableImageHead(on);
    EnableImageSub(on);
}

void TImagePage::EnableImageHead(bool on) {
    btnIDel->setEnabled(on);
    chkIAll->setEnabled(on);
    FMenuAttached = on;
    mniListImageDis->setEnabled(on);
    mniListImageLoc->setEnabled(on);
}

void TImagePage::EnableImageSub(bool on) {
    for (QWidget* w : FSubControls)
        w->setEnabled(on);
}

void TImagePage::ShowImagePosition(int mode) {
    if (mode < pmFixed || mode > pmRandom) return;
    FPositions->button(mode)->setChecked(true);
    GbIFixed->setVisible(mode == pmFixed);
    GbITile->setVisible(mode == pmTile);
}

void TImagePage::ShowImageAnchor(int anchor) {
    IAnchors->ShowAnchor(anchor);
}

void TImagePage::ImageAfterScroll() {
    TRowSet& view = FCtx.Dm.AdqImages();
    QString err;
    if (!view.IsOpen() || view.IsEmpty()) {
        FCtx.State.CurImageIndex = -1;
        if (RefreshWImage(QString(), err))
            Redraw(FCtx);
        else
            FCtx.Ui.Message(FCtx.Window, FCtx.Caption, err, TMsgIcon::Information);
        return;
    }
    FCtx.State.CurImageIndex = FindImageIndex(FCtx.State, view.AsInt(QStringLiteral("ID")));
    if (!CurrentRecord()) {
        // A row without its record in memory cannot be edited: its writes would go nowhere.
        RefreshWImage(QString(), err);
        Redraw(FCtx);
        EnableImageSub(false);
        return;
    }
    InitImage(FCtx.State.CurImageIndex);
    Redraw(FCtx);
    EnableImageSub(!CurrentRecord()->IIsLoc);
}

void TImagePage::AddImageMark() {
    TRowSet& tem = FCtx.Dm.AdqTem();
    if (!tem.IsOpen() || tem.IsEmpty()) return;
    TRowSet& view = FCtx.Dm.AdqImages();
    if (!view.IsOpen() && FLinks.Templates) FLinks.Templates->TemplateAfterScroll();
    const qint32 temId = tem.AsInt(QStringLiteral("ID"));
    const bool first = !view.IsOpen() || view.IsEmpty();
    const qint32 id =
        CreateImageMark(FCtx.Dm, FCtx.State, temId, first ? -1 : FCtx.State.CurImageIndex, FCtx.MErrMsg);
    if (FCtx.ShowErrMsg()) return;
    if (first) EnableImage(true);
    TryView(FCtx, vkImage, [&] { FCtx.Dm.RefreshView(vkImage, id); });
}

void TImagePage::DeleteImageMark() {
    TRowSet& view = FCtx.Dm.AdqImages();
    if (!view.IsOpen() || view.IsEmpty()) return;
    const qint32 neighbour = ::DeleteImageMark(FCtx.Dm, FCtx.State, view.AsInt(QStringLiteral("TemID")),
                                               view.AsInt(QStringLiteral("ID")), FCtx.MErrMsg);
    if (FCtx.ShowErrMsg()) return;
    TryView(FCtx, vkImage, [&] { FCtx.Dm.RefreshView(vkImage, neighbour); });
    if (neighbour == 0) {
        InitImageDef();
        EnableImage(false);
    }
}

void TImagePage::ToggleAllMarks(QAction* item) {
    const int tag = item->property("tag").toInt();
    const bool value = !item->property("toggle").toBool();
    item->setProperty("toggle", value);
    if (tag == fcIsDis)
        item->setText(value ? QStringLiteral("全部隐藏(&H)") : QStringLiteral("全部显示(&D)"));
    else
        item->setText(value ? QStringLiteral("全部解锁(&J)") : QStringLiteral("全部锁定(&S)"));

    TRowSet& tem = FCtx.Dm.AdqTem();
    if (!tem.IsOpen() || tem.IsEmpty()) return;
    SetAllImageFlags(FCtx.Dm, tem.AsInt(QStringLiteral("ID")), {tag}, {value}, FCtx.MErrMsg);
    if (FCtx.ShowErrMsg()) return;
    for (auto& i : FCtx.State.ImagesInfoList)
        (tag == fcIsDis ? i->IIsDis : i->IIsLoc) = value;
    TRowSet& view = FCtx.Dm.AdqImages();
    const qint32 current = view.IsOpen() && !view.IsEmpty() ? view.AsInt(QStringLiteral("ID")) : 0;
    TryView(FCtx, vkImage, [&] { FCtx.Dm.RefreshView(vkImage, current); });
}

void TImagePage::SelectWaterImage() {
    if (!CurrentRecord()) return;
    const QString chosen =
        FCtx.Ui.GetOpenFileName(FCtx.Window, QStringLiteral("选择水印图片"), QString(), kPictureFilter);
    if (chosen.isEmpty()) return;
    auto tell = [this](const QString& text) {
        FCtx.Ui.Message(FCtx.Window, FCtx.Caption, text, TMsgIcon::Information);
    };
    // Checked before anything is copied or stored, so a file that is no picture never
    // replaces the picture the watermark has.
    QString err;
    QByteArray bytes;
    if (!ReadPictureFile(bytes, chosen, err) || DecodePicture(bytes, chosen, err).isNull()) {
        tell(err);
        return;
    }
    QString target;
    if (!CopyToWaterImages(chosen, target, err)) {
        tell(QStringLiteral("复制水印图片失败，原因: ") + err);
        return;
    }
    if (!WriteImageField(QStringLiteral("IPath"), target)) return;
    if (RefreshWImage(target, err))
        Redraw(FCtx);
    else
        tell(err);
}

void TImagePage::RemoveWaterImage() {
    if (!WriteImageField(QStringLiteral("IPath"), QString())) return;
    QString err;
    if (RefreshWImage(QString(), err))
        Redraw(FCtx);
    else
        FCtx.Ui.Message(FCtx.Window, FCtx.Caption, err, TMsgIcon::Information);
}
