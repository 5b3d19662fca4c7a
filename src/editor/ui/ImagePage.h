#pragma once
// Page "三 添加图片水印": the image watermark list of the current template, the controls that
// edit the current image watermark with its picture, and a preview.
#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

class QAction;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QSlider;
class TAnchorPad;
class TEditorLinks;
class TMarkGrid;
class TSpinEdit;
struct TImagesInfo;
struct TWindowContext;

class TImagePage : public QWidget {
    Q_OBJECT
  public:
    explicit TImagePage(TWindowContext& ctx, QWidget* parent = nullptr);

    // Sets "合并全部水印" without running its handler; true when the box has that state.
    bool InitImageAll(bool enable);
    // The image controls to the values of a new watermark; the picture box is left alone.
    bool InitImageDef();
    // The picture and the image controls from the record at `index`. False (after showing the
    // reason) when its picture cannot be shown; the other controls still take the record.
    bool InitImage(int index);

    void EnableImage(bool on);
    void EnableImageHead(bool on);
    void EnableImageSub(bool on);
    void ShowImagePosition(int mode);
    void ShowImageAnchor(int anchor);

    // Writes one column of the current image watermark to the store and to its record.
    bool WriteImageField(const QString& field, const QVariant& value);
    // Shows a picture in the 270-pixel box, shrunk to fit, never enlarged. An empty name or a
    // file of fewer than 2 bytes leaves the box empty and succeeds.
    bool RefreshWImage(const QString& fileName, QString& err);

    void ImageAfterScroll();

    // Commands.
    void AddImageMark();
    void DeleteImageMark();
    void ToggleAllMarks(QAction* item);
    void SelectWaterImage(); // "请选择..."
    void RemoveWaterImage(); // "删除" under the picture

    TMarkGrid* grdtvImage;
    QPushButton *btnIAdd, *btnIDel, *btnIPre, *btnINext;
    QCheckBox* chkIAll;
    QMenu* pmListImage;
    QAction *mniListImageDis, *mniListImageLoc;

    QRadioButton *rbIFixed, *rbIFill, *rbITile, *rbIRandom;
    QGroupBox *GbIFixed, *GbITile;
    TSpinEdit *SEdtIOffsetX, *SEdtIOffsetY, *SEdtIHpx, *SEdtIVpx, *SEdtIRowN, *SEdtIColumnN;
    TAnchorPad* IAnchors;
    TSpinEdit *SEdtIScaling, *SEdtIAlpha, *SEdtIAngle;
    QSlider *TBarIScaling, *TBarIAlpha, *TBarIAngle;
    QCheckBox *chkIRemove, *chkIVMirror, *chkIHMirror;
    QPushButton *btnISel, *btnIDelWater;
    QLabel* imgWImage;

    QGroupBox* GbImage;
    QLabel* imgImage;

  private:
    QWidget* BuildListArea();
    QWidget* BuildEditArea();
    void WireControls();
    void LoadControls(const TImagesInfo& i);
    TImagesInfo* CurrentRecord() const;
    void ShowContextMenu(const QPoint& at);

    TWindowContext& FCtx;
    TEditorLinks& FLinks;
    QButtonGroup* FPositions;
    QList<QWidget*> FSubControls; // EnableImageSub
    bool FMenuAttached = true;
};
