#include "editor/ui/ImagePage.h"

#include "editor/ui/EditorLinks.h"
#include "editor/ui/EditorWidgets.h"
#include "support/FileOps.h"
#include "support/ImageDecode.h"
#include "support/Rounding.h"
#include "support/WaterImages.h"
#include "support/ui/SpinEdit.h"
#include "support/ui/UiServices.h"
#include "support/ui/WindowContext.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int kPictureBox = 270;

const QString kPictureFilter = QStringLiteral(
    "All (*.jpg;*.png;*.gif;*.Bmp;*.tif;*.webp;*.heic;*.heif;*.avif)|"
    "*.jpg;*.png;*.gif;*.Bmp;*.tif;*.webp;*.heic;*.heif;*.avif|JPG (*.jpg)|*.jpg|"
    "PNG (*.png)|*.png|GIF (*.gif)|*.gif|Bmp (*.Bmp)|*.Bmp|TIF (*.tif)|*.tif|WEBP (*.webp)|*.webp|"
    "HEIC (*.heic;*.heif)|*.heic;*.heif|AVIF (*.avif)|*.avif");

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
        err = e.Message();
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

TImagePage::TImagePage(TWindowContext& ctx, QWidget* parent) : TMarkPage(ctx, parent) {
    FLinks.Images = this;
    Assemble(BuildEditArea());
    Wire({});
    connect(btnISel, &QPushButton::clicked, this, &TImagePage::SelectWaterImage);
    connect(btnIDelWater, &QPushButton::clicked, this, &TImagePage::RemoveWaterImage);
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
    SEdtIScaling = MakeSpinEdit(QStringLiteral("SEdtIScaling"), 0, 0, 0);
    TBarIScaling = MakeTrackBar(QStringLiteral("TBarIScaling"), 0, 999, 50);
    SEdtIAlpha = MakeSpinEdit(QStringLiteral("SEdtIAlpha"), 0, 0, 0);
    TBarIAlpha = MakeTrackBar(QStringLiteral("TBarIAlpha"), 0, 255, 10);
    SEdtIAngle = MakeSpinEdit(QStringLiteral("SEdtIAngle"), 0, 0, 0);
    TBarIAngle = MakeTrackBar(QStringLiteral("TBarIAngle"), 0, 360, 10);
    chkIVMirror = Check(QStringLiteral("chkIVMirror"), QStringLiteral("垂直翻转"));
    chkIHMirror = Check(QStringLiteral("chkIHMirror"), QStringLiteral("水平翻转"));
    chkIRemove = Check(QStringLiteral("chkIRemove"), QStringLiteral("去除水印的背景颜色"));
    chkIRemove->setParent(area);
    chkIRemove->hide();

    // Placement. The offsets take one row and the tiling box two rows and its hint, both
    // under the modes and the anchors at the full width of the box, so that the tallest
    // mode still leaves the list its rows in the designed window.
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
        tip->setWordWrap(true);
        g->addWidget(tip, 2, 0, 1, 5);
        g->setColumnStretch(4, 1);
    }

    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    {
        // Each spin edit with its track bar in one row.
        auto* g = new QGridLayout;
        g->setVerticalSpacing(1);
        g->setHorizontalSpacing(3);
        g->addWidget(Caption(QStringLiteral("缩放级别")), 0, 0);
        g->addWidget(SEdtIScaling, 0, 1);
        g->addWidget(Caption(QStringLiteral("%")), 0, 2);
        g->addWidget(TBarIScaling, 0, 3);
        g->addWidget(Caption(QStringLiteral("透明度")), 1, 0);
        g->addWidget(SEdtIAlpha, 1, 1);
        g->addWidget(TBarIAlpha, 1, 3);
        g->addWidget(Caption(QStringLiteral("旋转度")), 2, 0);
        g->addWidget(SEdtIAngle, 2, 1);
        g->addWidget(TBarIAngle, 2, 3);
        g->setColumnStretch(3, 1);
        right->addLayout(g);
        auto* mirrors = new QHBoxLayout;
        mirrors->addWidget(chkIVMirror);
        mirrors->addWidget(chkIHMirror);
        mirrors->addStretch(1);
        right->addLayout(mirrors);
    }
    {
        auto* pos = new QGroupBox(QStringLiteral("位置"));
        auto* pl = new QVBoxLayout(pos);
        pl->setContentsMargins(3, 2, 3, 2);
        pl->setSpacing(2);
        auto* top = new QHBoxLayout;
        auto* radios = new QGridLayout;
        radios->setVerticalSpacing(0);
        int i = 0;
        for (QRadioButton* rb : {RbFixed, RbFill, RbTile, RbRandom}) {
            radios->addWidget(rb, i / 2, i % 2);
            ++i;
        }
        radios->setRowStretch(2, 1);
        top->addLayout(radios);
        top->addWidget(Caption(QStringLiteral("定位")), 0, Qt::AlignTop);
        top->addWidget(Anchors, 0, Qt::AlignTop);
        top->addStretch(1);
        pl->addLayout(top);
        pl->addWidget(GbFixed);
        pl->addWidget(GbTile);
        pl->addStretch(1);
        right->addWidget(pos, 1);
    }

    auto* h = new QHBoxLayout(area);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(pictureBox, 0, Qt::AlignTop);
    h->addLayout(right, 1);

    // The picture's buttons are switched with the controls of the field table.
    FSubControls << btnISel << btnIDelWater;
    return area;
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

bool TImagePage::ShowMark(const TImagesInfo& rec) {
    QString err;
    const bool shown = RefreshWImage(rec.IPath, err);
    // The other controls take this watermark's values even when its picture is missing,
    // so they never show another watermark's settings.
    LoadControls(rec);
    if (!shown) FCtx.Ui.Message(FCtx.Window, FCtx.Caption, err, TMsgIcon::Information);
    return shown;
}

void TImagePage::ClearMark() {
    imgWImage->clear();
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
    if (!WriteField(QStringLiteral("IPath"), target)) return;
    if (RefreshWImage(target, err))
        Redraw(FCtx);
    else
        tell(err);
}

void TImagePage::RemoveWaterImage() {
    if (!WriteField(QStringLiteral("IPath"), QString())) return;
    QString err;
    if (RefreshWImage(QString(), err))
        Redraw(FCtx);
    else
        FCtx.Ui.Message(FCtx.Window, FCtx.Caption, err, TMsgIcon::Information);
}
