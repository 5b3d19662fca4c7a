#pragma once
// Pages "三 添加文字水印" and "三 添加图片水印": a watermark list, its edit controls and a preview.
#include <QWidget>

class QGroupBox;
class QLabel;

class TMarkPage : public QWidget {
    Q_OBJECT
public:
    // kind: "Font" or "Image"; gives the preview its object names GbFont/imgFont, GbImage/imgImage.
    TMarkPage(const QString& kind, QWidget* parent = nullptr);

    QGroupBox* GbPreview;
    QLabel* imgPreview;
};
