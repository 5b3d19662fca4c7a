#pragma once
// Page "三 添加图片水印": the image watermark list, its edit controls and a preview.
#include <QWidget>

class QGroupBox;
class QLabel;
struct TWindowContext;

class TImagePage : public QWidget {
    Q_OBJECT
public:
    explicit TImagePage(TWindowContext& ctx, QWidget* parent = nullptr);
    // Resets the image controls to the values of a new watermark (start-up, empty list).
    bool InitImageAll(bool enable);

    QGroupBox* GbImage;
    QLabel* imgImage;

private:
    TWindowContext& FCtx;
};
