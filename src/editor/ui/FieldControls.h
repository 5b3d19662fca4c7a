#pragma once
// The plain edit controls of the editor pages, bound to a record's column by the control's
// type: a spin edit, a track bar, a check box, a colour box, a list whose position is the
// value, or a multi-line text box. Controls with behaviour of their own (the font name and
// size boxes, the position and anchor buttons, the picture) are not plain and are refused.
#include <QVariant>

#include <functional>

class QObject;
class QWidget;
class TSpinEdit;

// Shows a stored value; a list position outside the list leaves the list blank. False for a
// control that is not plain.
bool ShowFieldValue(QWidget* control, const QVariant& value);

// Calls `edited` with the control's value each time it changes (for a colour box, only when
// the user chose the colour). False, connecting nothing, for a control that is not plain.
bool OnFieldEdited(QWidget* control, QObject* context, const std::function<void(const QVariant&)>& edited);

// The range a column allows and the value that replaces an empty or malformed entry, which is
// also what the box shows before any record is loaded.
void SetSpinRange(TSpinEdit* spin, int min, int max, int fallback);
