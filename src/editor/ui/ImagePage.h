#pragma once
// Page "三 添加图片水印": the image watermark list of the current template, the controls that
// edit the current image watermark with its picture, and a preview.
#include "editor/ui/MarkPage.h"

class TImagePage : public TMarkPage<TImagesInfo> {
    Q_OBJECT
  public:
    explicit TImagePage(TWindowContext& ctx, QWidget* parent = nullptr);

    // Shows a picture in the 270-pixel box, shrunk to fit, never enlarged. An empty name or a
    // file of fewer than 2 bytes leaves the box empty and succeeds. A picture that cannot be
    // read leaves it empty too; the reason is shown and the result is false.
    bool RefreshWImage(const QString& fileName);
    void SelectWaterImage(); // "请选择..."
    void RemoveWaterImage(); // "删除" under the picture

    TSpinEdit *SEdtIScaling, *SEdtIAlpha, *SEdtIAngle;
    QSlider *TBarIScaling, *TBarIAlpha, *TBarIAngle;
    QCheckBox *chkIRemove, *chkIVMirror, *chkIHMirror;
    QPushButton *btnISel, *btnIDelWater;
    QLabel* imgWImage;

  protected:
    // The image controls from the record, then its picture: false (after showing the reason)
    // when the picture cannot be shown; the other controls still take the record.
    bool ShowMark(const TImagesInfo& rec) override;
    void ClearMark() override;

  private:
    QWidget* BuildEditArea();
};
