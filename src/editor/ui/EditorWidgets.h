#pragma once
// Small controls shared by the three editor pages: the colour box, the font size box, the
// nine anchor buttons, and factories for the spin edits and track bars.
#include <QComboBox>
#include <QSlider>
#include <QString>
#include <QWidget>

class QToolButton;
class TSpinEdit;
class TUiServices;

// Stored colours keep red in the low byte; these convert to and from QColor.
QColor StoredToQColor(qint32 stored);
qint32 QColorToStored(const QColor& c);

// A colour box: sixteen basic colours plus "自定义...", which asks the desktop's colour
// dialog and takes the colour only when the dialog is confirmed. Only a choice made by the
// user is reported (ColorEdited), so a colour set while loading a record is never written back.
class TColorBox : public QComboBox {
    Q_OBJECT
  public:
    explicit TColorBox(TUiServices& ui, QWidget* parent = nullptr);
    qint32 ColorValue() const { return FValue; }
    void SetColorValue(qint32 stored);
    // The list opens wide enough for every colour's name, however narrow the box.
    void showPopup() override;

  signals:
    void ColorEdited(qint32 stored);

  private:
    void OnActivated(int index);
    void Select(qint32 stored);

    TUiServices& FUi;
    qint32 FValue = 0;
    int FCustomIndex;   // "自定义..."
    int FLastIndex = 0; // restored when the dialog is cancelled
};

// The font size box: an editable list 6..72 that takes digits only, a range of 1..3000 and
// the fallback 72. A number past 3000 becomes 3000 as soon as it is typed.
class TSizeBox : public QComboBox {
    Q_OBJECT
  public:
    static constexpr int kMin = 1, kMax = 3000, kFallback = 72;
    explicit TSizeBox(QWidget* parent = nullptr);
    // Brings the text back to a valid size: empty gives 72, 0 gives 1.
    void NormalizeSizeBox();
    // The size the text stands for, or 0 while it is not a complete valid size.
    int SizeValue() const;
    void SetSizeValue(int size);
};

// Nine buttons under "定位", top-left to bottom-right by rows, tags 1..9. The chosen one
// carries an arrow that points to its corner or edge; the others are plain.
class TAnchorPad : public QWidget {
    Q_OBJECT
  public:
    // prefix: "btnF" or "btnI"; the buttons are named prefix + "TopLeft" ... "BottomRight".
    TAnchorPad(const QString& prefix, QWidget* parent = nullptr);
    void ShowAnchor(int anchor); // 1..9; other values change nothing
    QToolButton* Button(int anchor) const { return FButtons[anchor - 1]; }

  signals:
    void AnchorClicked(int anchor);

  private:
    QToolButton* FButtons[9];
};

// A spin edit with its range and the fallback that replaces an empty or malformed entry.
TSpinEdit* MakeSpinEdit(const QString& name, int min, int max, int fallback, QWidget* parent = nullptr);
// A horizontal track bar with ticks.
QSlider* MakeTrackBar(const QString& name, int min, int max, int tickInterval, QWidget* parent = nullptr);
