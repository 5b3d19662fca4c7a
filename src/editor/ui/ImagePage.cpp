/*
 * The image watermark page lays out the picture box with its two buttons, the scaling, alpha and
 * angle rows, the mirror boxes and the shared placement box, then passes the area to Assemble and
 * calls Wire with no names of its own, so the field table wires every bound control. The picture
 * path is handled by hand: selecting a file decodes it, copies it with CopyToWaterImages, writes
 * the copied path into IPath, and only then repaints the box and the preview. ShowMark loads the
 * other controls before the picture, so a failed picture still leaves them on this record.
 */
#include "editor/ui/ImagePage.h"

#include "editor/ui/EditorShared.h"
#include "editor/ui/EditorWidgets.h"
#include "support/ImageDecode.h"
#include "support/Rounding.h"
#include "support/WaterImages.h"
#include "support/ui/SpinEdit.h"
#include "support/ui/UiServices.h"
#include "support/ui/WindowContext.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Side in pixels of the square picture label; RefreshWImage draws into a square of the same size.
constexpr int kPictureBox = 270;

// Pairs of a caption and its patterns, all separated by "|", handed unchanged to the open-file
// dialog of the UI service.
const QString kPictureFilter = QStringLiteral(
    "All (*.jpg;*.png;*.gif;*.Bmp;*.tif;*.webp;*.heic;*.heif;*.avif)|"
    "*.jpg;*.png;*.gif;*.Bmp;*.tif;*.webp;*.heic;*.heif;*.avif|JPG (*.jpg)|*.jpg|"
    "PNG (*.png)|*.png|GIF (*.gif)|*.gif|Bmp (*.Bmp)|*.Bmp|TIF (*.tif)|*.tif|WEBP (*.webp)|*.webp|"
    "HEIC (*.heic;*.heif)|*.heic;*.heif|AVIF (*.avif)|*.avif");

} // namespace

TImagePage::TImagePage(TWindowContext& ctx, QWidget* parent) : TMarkPage(ctx, parent) {
    Assemble(BuildEditArea());
    // An empty list leaves no control to this page, so all bound controls are wired by the field
    // table; the two picture buttons are connected here instead.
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
    // The box is in no layout, so the parent keeps it owned under the page, and hiding it keeps it
    // from showing at the area's corner.
    chkIRemove->setParent(area);
    chkIRemove->hide();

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
    // The offsets and the tiling box under the modes and the anchors at the full width of
    // the box, so that the tallest mode still leaves the list its rows in the designed window.
    right->addWidget(BuildPlacementBox(TPlacementFlow::Below), 1);

    auto* h = new QHBoxLayout(area);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(pictureBox, 0, Qt::AlignTop);
    h->addLayout(right, 1);

    // The picture's buttons are switched with the controls of the field table.
    FSubControls << btnISel << btnIDelWater;
    return area;
}

bool TImagePage::RefreshWImage(const QString& fileName) {
    // Cleared first, so every early return below, whether it succeeds or fails, leaves the box
    // empty.
    imgWImage->clear();
    if (fileName.isEmpty()) return true;
    QImage img;
    try {
        const QByteArray bytes = ReadImageFileBytes(fileName);
        // A file of 0 or 1 byte counts as no picture: the box stays empty and the call succeeds.
        if (bytes.size() < 2) return true;
        img = DecodeImage(bytes, fileName);
    } catch (const TImageDecodeError& e) {
        ShowError(FCtx, e.Message());
        return false;
    }
    // The scale is the smaller of the two fits, capped at 1 so a small picture is never enlarged.
    // A 540×135 picture gives s = min(0.5, 2.0, 1) = 0.5, drawn at 270×68, since 67.5 rounds half
    // away from zero.
    const double s = std::min({double(kPictureBox) / img.width(), double(kPictureBox) / img.height(), 1.0});
    const int w = static_cast<int>(RoundHalfAway(img.width() * s));
    const int h = static_cast<int>(RoundHalfAway(img.height() * s));
    // The pixmap always covers the whole square, transparent where the picture does not reach, and
    // the picture sits at its top-left, matching the label's alignment.
    QPixmap box(kPictureBox, kPictureBox);
    box.fill(Qt::transparent);
    {
        // The painter's scope ends before setPixmap, so painting is finished before the label
        // takes the pixmap.
        QPainter p(&box);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(0, 0, w, h), img);
    }
    imgWImage->setPixmap(box);
    return true;
}

bool TImagePage::ShowMark(const TImagesInfo& rec) {
    // The other controls take this watermark's values even when its picture is missing,
    // so they never show another watermark's settings.
    LoadControls(rec);
    // The result is only the picture's: the controls were loaded either way.
    return RefreshWImage(rec.IPath);
}

void TImagePage::ClearMark() {
    // Only the picture is cleared; the other controls keep whatever they last showed.
    imgWImage->clear();
}

void TImagePage::SelectWaterImage() {
    // With no current record there is nothing to attach a picture to, so no dialog is opened.
    if (!CurrentRecord()) return;
    const QString chosen =
        FCtx.Ui.GetOpenFileName(FCtx.Window, QStringLiteral("选择水印图片"), QString(), kPictureFilter);
    // An empty name means the dialog was cancelled.
    if (chosen.isEmpty()) return;
    // Checked before anything is copied or stored, so a file that is no picture never
    // replaces the picture the watermark has.
    try {
        DecodeImageFile(chosen);
    } catch (const TImageDecodeError& e) {
        ShowError(FCtx, e.Message());
        return;
    }
    QString target, err;
    if (!CopyToWaterImages(chosen, target, err)) {
        ShowError(FCtx, QStringLiteral("复制水印图片失败，原因: ") + err);
        return;
    }
    // WriteField returns false while loading, with no current record, with the view closed or
    // empty, or when the store rejects the column; the box is then left as it was.
    if (!WriteField(QStringLiteral("IPath"), target)) return;
    // The preview is redrawn only when the box could show the new picture.
    if (RefreshWImage(target)) Redraw(FCtx);
}

void TImagePage::RemoveWaterImage() {
    // An empty path always refreshes successfully, so once the write succeeds the box is cleared
    // and the preview redrawn.
    if (!WriteField(QStringLiteral("IPath"), QString())) return;
    if (RefreshWImage(QString())) Redraw(FCtx);
}
