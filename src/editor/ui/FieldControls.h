#pragma once
// How the editor pages bind their controls to a record's columns: the editor's field table
// names the control of each column and its range; the plain controls show and report a
// value by their type: a spin edit, a track bar, a check box, a colour box, a list whose
// position is the value, or a multi-line text box. Controls with behaviour of their own (the
// font name and size boxes, the position and anchor buttons, the picture) are not plain and
// are refused; their page wires them.
#include "editor/ui/EditorFieldTable.h"
#include "store/AllType.h"
#include "store/RecordFields.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

class QObject;
class QWidget;
class TSpinEdit;
struct TWindowContext;

// A control of a page bound to a column through the editor's field table.
template <class TRec> struct TBoundField {
    const TRecordField<TRec>* Field;
    const TEditorField* Editor;
    QWidget* Control;
    QString Column() const { return QString::fromLatin1(Field->Column); }
};

// The control `editor` names on `page`, or null (with a warning) when the page lacks it. A
// spin edit takes the column's range, with `fallback` (a new row's value) for an empty entry.
QWidget* FindFieldControl(QWidget* page, const TEditorField& editor, const QVariant& fallback);

// Every control of the editor table on `page` with its record field, in the table's order.
template <class TRec>
std::vector<TBoundField<TRec>> BindFieldControls(QWidget* page, const std::vector<TEditorField>& editors,
                                                 const std::vector<TRecordField<TRec>>& fields) {
    std::vector<TBoundField<TRec>> out;
    for (const TEditorField& e : editors) {
        const TRecordField<TRec>* f = FindField(fields, QLatin1String(e.Column));
        if (!f) {
            qWarning("%s: no such column for the editor's control %s", e.Column, e.Control);
            continue;
        }
        if (QWidget* control = FindFieldControl(page, e, f->Default)) out.push_back({f, &e, control});
    }
    return out;
}

// Writes one column of the current row of the view of `kind` to the store; a store error is
// shown and gives false. The caller copies the value into the record in memory.
bool WriteColumn(TWindowContext& ctx, TViewKind kind, const QString& column, const QVariant& value);

// Shows a stored value; a list position outside the list leaves the list blank. False for a
// control that is not plain.
bool ShowFieldValue(QWidget* control, const QVariant& value);

// Calls `edited` with the control's value each time it changes (for a colour box, only when
// the user chose the colour). False, connecting nothing, for a control that is not plain.
bool OnFieldEdited(QWidget* control, QObject* context, const std::function<void(const QVariant&)>& edited);

// The range a column allows and the value that replaces an empty or malformed entry, which is
// also what the box shows before any record is loaded.
void SetSpinRange(TSpinEdit* spin, int min, int max, int fallback);
