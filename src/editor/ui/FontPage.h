#pragma once
// Page "三 添加文字水印": the text watermark list, its edit controls and a preview.
#include <QWidget>

class QGroupBox;
class QLabel;
struct TWindowContext;

class TFontPage : public QWidget {
    Q_OBJECT
public:
    explicit TFontPage(TWindowContext& ctx, QWidget* parent = nullptr);
    // Resets the text controls to the values of a new watermark (start-up, empty list).
    bool InitFontAll(bool enable);

    QGroupBox* GbFont;
    QLabel* imgFont;

private:
    TWindowContext& FCtx;
};
