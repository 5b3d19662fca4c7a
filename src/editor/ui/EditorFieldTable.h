#pragma once
// The editor's side of the record field tables: which control of a page edits a column, and
// the range it offers. The store's tables (store/RecordFields.h) say what a column is and
// what a new row holds; these say how the editor shows it. A page binds its controls by
// walking its table, so a control is named in one place.
#include <QAnyStringView>
#include <vector>

struct TEditorField {
    const char* Column;   // as the record field table spells it ("FHPx")
    const char* Control;  // object name of the control that edits it
    int Min = 0, Max = 0; // the range the control offers (both 0: none of its own)
};

// In the column order of the record field tables. Where a pair (spin edit and track bar)
// edits a field, the spin edit; where a group of buttons does (position radios, anchor
// pad), the first button of the group, whose siblings share its prefix ("rbF", "btnF").
const std::vector<TEditorField>& TempletEditorFields();
const std::vector<TEditorField>& FontEditorFields();
const std::vector<TEditorField>& ImageEditorFields();

// Case-insensitive lookup by column, as the record field tables look up; nullptr when the
// editor has no control for it.
const TEditorField* FindEditorField(const std::vector<TEditorField>& table, QAnyStringView column);
