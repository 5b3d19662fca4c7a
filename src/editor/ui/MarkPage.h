#pragma once
// What the text and image watermark pages have in common: the list of the current template's
// watermarks with its commands, the placement controls (mode, anchor, offsets, tiling), the
// preview box, the write of one field of the current watermark, loading a record into the
// controls, and the enable rules. A page builds its own controls, lays them out, then calls
// Assemble and Wire; the controls of the editor's field table are found by their object names.
// The pages do not know each other or the template page: what one asks of another is a
// signal, and the window joins them (see TemplateSwitch.h).
#include "editor/ui/FieldControls.h"
#include "store/AllType.h"

#include <QList>
#include <QString>
#include <QStringList>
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
class TMarkGrid;
class TSpinEdit;
struct TWindowContext;

// The calls and signals by which the window joins a watermark page to the others.
class TMarkPageBase : public QWidget {
    Q_OBJECT
  public:
    // Sets "合并全部水印" without running its handler; true when the box has that state.
    virtual bool InitAll(bool enable) = 0;
    // The view of this kind moved its cursor, was reloaded or refreshed.
    virtual void AfterScroll() = 0;
    // The current template's watermarks were read (none without a template): an empty list
    // shows a new watermark's values, switched off; otherwise the list's commands are on.
    virtual void FollowTemplate() = 0;
    // Whether there is a template to add watermarks to.
    virtual void EnableTemplate(bool on) = 0;

  signals:
    // The user switched "合并全部水印"; the other page's box follows.
    void AllMarksToggled(bool on);
    // A watermark is to be added while this kind's view is closed: the current template's
    // watermarks are to be read again first.
    void TemplateReloadWanted();
    // "上一张" (-1) and "下一张" (+1): the neighbouring image of the preview strip.
    void StripStepWanted(int delta);

  protected:
    using QWidget::QWidget;
    static QLabel* Caption(const QString& text);
    static QCheckBox* Check(const QString& name, const QString& text);
};

// How the placement box lays out the offsets and the tiling box: beside the anchors (the
// text page, short of height) or under them (the image page, short of width).
enum class TPlacementFlow { Beside, Below };

// TRec: TFontInfo (page "三 添加文字水印") or TImagesInfo (page "三 添加图片水印").
template <class TRec> class TMarkPage : public TMarkPageBase {
  public:
    bool InitAll(bool enable) override;
    void AfterScroll() override;
    void FollowTemplate() override;
    void EnableTemplate(bool on) override;
    // The controls to the values of a new watermark.
    bool InitDef();
    // The controls from the record at `index` of the current template's list; false when
    // there is no such record or it could not be shown in full.
    bool LoadMark(int index);

    void EnableMark(bool on); // head and details
    void EnableHead(bool on); // "删除", "合并全部水印" and the list's context menu
    void EnableSub(bool on);  // the edit controls of the current watermark
    void ShowPosition(int mode);
    void ShowAnchor(int anchor);

    // Writes one column of the current watermark to the store and to its record. False while
    // the controls are being loaded, with no current watermark, or on a store error (which
    // has been shown).
    bool WriteField(const QString& field, const QVariant& value);

    // Commands.
    void AddMark();
    void DeleteMark();
    void ToggleAllMarks(QAction* item);

    // The list and its commands.
    TMarkGrid* Grid;
    QPushButton *BtnAdd, *BtnDel, *BtnPre, *BtnNext;
    QCheckBox* ChkAll;
    QMenu* ListMenu;
    QAction *MniDis, *MniLoc;
    // Placement; the page lays these out.
    QRadioButton *RbFixed, *RbFill, *RbTile, *RbRandom;
    QGroupBox *GbFixed, *GbTile;
    TSpinEdit *SEdtOffsetX, *SEdtOffsetY, *SEdtHpx, *SEdtVpx, *SEdtRowN, *SEdtColumnN;
    TAnchorPad* Anchors;
    // The preview beside the controls.
    QGroupBox* GbPreview;
    QLabel* ImgPreview;

  protected:
    TMarkPage(TWindowContext& ctx, QWidget* parent);

    // The list beside the edit area and the preview on the right.
    void Assemble(QWidget* editArea);
    // The box "位置": the modes, the anchors, the offsets and the tiling.
    QGroupBox* BuildPlacementBox(TPlacementFlow flow);
    // Connects the list, the commands and the placement controls, and binds every control of
    // the field table that is not in `own` (those the page wires and loads itself).
    void Wire(const QStringList& own);

    // The record into the controls, with the guard raised: the field table's controls (the
    // placement among them) except the page's own, which the page adds.
    virtual void LoadControls(const TRec& rec);
    // LoadControls for the record that becomes current; false when it could not be shown in full.
    virtual bool ShowMark(const TRec& rec) {
        LoadControls(rec);
        return true;
    }
    // A row became current without its record in memory.
    virtual void ClearMark() {}
    // EnableSub has set the page's edit controls.
    virtual void AfterEnableSub(bool) {}

    // Writes a field and redraws, whether or not the write took place.
    void WriteAndRedraw(const QString& field, const QVariant& value);
    // A spin edit and its track bar (the pair rule), writing `field`.
    void BindPair(TSpinEdit* spin, QSlider* bar, const QString& field);
    TRec* CurrentRecord() const;
    // The record at `index` of the current template's list, or null.
    TRec* RecordAt(int index) const;
    bool& Loading() const; // the page's guard flag

    TWindowContext& FCtx;
    QList<QWidget*> FSubControls; // EnableSub

  private:
    QWidget* BuildListArea();
    void BuildPlacement();
    void ShowContextMenu(const QPoint& at);

    // Fills the controls with the page's guard raised; an error is shown and gives false.
    template <class TFill> bool Load(TFill&& fill);

    QButtonGroup* FPositions;
    std::vector<TBoundField<TRec>> FBound; // the controls of the editor's field table
    QStringList FOwn;                      // of those, the ones the page wires and loads itself
    bool FMenuAttached = true;
};
