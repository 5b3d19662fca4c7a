#pragma once
// What the text and image watermark pages have in common: the list of the current template's
// watermarks with its commands, the placement controls (mode, anchor, offsets, tiling), the
// preview box, the write of one field of the current watermark, loading a record into the
// controls, and the enable rules. A page builds its own controls, lays them out, then calls
// Assemble and Wire; the plain controls are found by their object names.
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
class TEditorLinks;
class TMarkGrid;
class TSpinEdit;
struct TWindowContext;

// TRec: TFontInfo (page "三 添加文字水印") or TImagesInfo (page "三 添加图片水印").
template <class TRec> class TMarkPage : public QWidget {
  public:
    // Sets "合并全部水印" without running its handler; true when the box has that state.
    bool InitAll(bool enable);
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

    // The view moved its cursor, was reloaded or refreshed.
    void AfterScroll();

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
    TEditorLinks& FLinks;
    QList<QWidget*> FSubControls; // EnableSub

  private:
    QWidget* BuildListArea();
    void BuildPlacement();
    void ShowContextMenu(const QPoint& at);

    QButtonGroup* FPositions;
    QStringList FOwn; // controls of the field table the page wires and loads itself
    bool FMenuAttached = true;
};
