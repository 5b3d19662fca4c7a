#pragma once
// Page "三 添加图片水印": the image watermark list of the current template, the controls that
// edit the current image watermark with its picture, and a preview.
#include "editor/ui/MarkPage.h"

class TImagePage : public TMarkPage<TImagesInfo> {
    Q_OBJECT
  public:
    explicit TImagePage(TWindowContext& ctx, QWidget* parent = nullptr);

    bool InitImageAll(bool enable) { return InitAll(enable); }
    // The image controls to the values of a new watermark; the picture box is left alone.
    bool InitImageDef() { return InitDef(); }
    // The picture and the image controls from the record at `index`. False (after showing the
    // reason) when its picture cannot be shown; the other controls still take the record.
    bool InitImage(int index) { return LoadMark(index); }
    void EnableImage(bool on) { EnableMark(on); }
    void EnableImageHead(bool on) { EnableHead(on); }
    void EnableImageSub(bool on) { EnableSub(on); }
    void ShowImagePosition(int mode) { ShowPosition(mode); }
    void ShowImageAnchor(int anchor) { ShowAnchor(anchor); }
    bool WriteImageField(const QString& field, const QVariant& value) { return WriteField(field, value); }
    void ImageAfterScroll() { AfterScroll(); }
    void AddImageMark() { AddMark(); }
    void DeleteImageMark() { DeleteMark(); }

    // Shows a picture in the 270-pixel box, shrunk to fit, never enlarged. An empty name or a
    // file of fewer than 2 bytes leaves the box empty and succeeds.
    bool RefreshWImage(const QString& fileName, QString& err);
    void SelectWaterImage(); // "请选择..."
    void RemoveWaterImage(); // "删除" under the picture

    TSpinEdit *SEdtIScaling, *SEdtIAlpha, *SEdtIAngle;
    QSlider *TBarIScaling, *TBarIAlpha, *TBarIAngle;
    QCheckBox *chkIRemove, *chkIVMirror, *chkIHMirror;
    QPushButton *btnISel, *btnIDelWater;
    QLabel* imgWImage;

  protected:
    bool ShowMark(const TImagesInfo& rec) override;
    void ClearMark() override;

  private:
    QWidget* BuildEditArea();
};
