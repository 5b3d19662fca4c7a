/*
 * Holds three static tables that map record columns to editor control names and ranges: one for
 * the template border page, one for the text page and one for the image page. FindEditorField
 * looks up a column in any of them. Each table is a function-local static built on first call, so
 * the returned references stay valid for the rest of the run. A Min and Max of 0 marks a control
 * with no range of its own.
 */
#include "editor/ui/EditorFieldTable.h"

#include <QLatin1String>

const std::vector<TEditorField>& TempletEditorFields() {
    // Check boxes and colour combos, such as Border and BColor, carry no range.
    static const std::vector<TEditorField> table{
        {"Border", "chkborder"},          {"BAlpha", "TBarBAlpha", 0, 255},   {"BColor", "cbbBColor"},
        {"BStyle", "cbbBStyle", 0, 4},    {"BPos", "cbbBPos", 0, 1},          {"TopW", "SEdtTopW", 0, 999},
        {"RightW", "SEdtRightW", 0, 999}, {"BottomW", "SEdtBottomW", 0, 999}, {"LeftW", "SEdtLeftW", 0, 999},
    };
    return table;
}

const std::vector<TEditorField>& FontEditorFields() {
    // FSize starts at 1, so a font of size 0 cannot be chosen. The position and anchor ranges
    // count from 1: 1 to 4 and 1 to 9.
    static const std::vector<TEditorField> table{
        {"FAlpha", "SEdtFAlpha", 0, 255},
        {"FBlur", "SEdtFBlur", 0, 15},
        {"FNoise", "SEdtFNoise", 0, 255},
        {"FAngle", "SEdtFAngle", 0, 360},
        {"FSplash", "SEdtFSplash", 0, 255},
        {"FName", "cbbFName"},
        {"FSize", "cbbFSize", 1, 3000},
        {"FColor", "cbbFColor"},
        {"FCharSet", "cbbFCharSet"},
        {"SColor", "cbbSColor"},
        {"SBlur", "SEdtSBlur", 0, 15},
        {"SAlpha", "SEdtSAlpha", 0, 255},
        {"SOffsetX", "SEdtSOffsetX", -1000, 1000},
        {"SOffsetY", "SEdtSOffsetY", -1000, 1000},
        {"FPosition", "rbFFixed", 1, 4},
        {"FOffsetX", "SEdtFOffsetX", -1000, 1000},
        {"FOffsetY", "SEdtFOffsetY", -1000, 1000},
        {"FOrient", "btnFTopLeft", 1, 9},
        {"FHPx", "SEdtFHpx", 0, 999},
        {"FVPx", "SEdtFVpx", 0, 999},
        {"FRowN", "SEdtFRowN", 0, 999},
        {"FColumnN", "SEdtFColumnN", 0, 999},
        {"FText", "MmoFont"},
        {"FVMirror", "chkFVMirror"},
        {"FHMirror", "chkFHMirror"},
        {"OutLine", "chkOutline"},
        {"FShadow", "chkFShadow"},
        {"Overstriking", "chkOverstriking"},
        {"Slant", "chkSlant"},
        {"Underline", "chkUnderline"},
        {"StrikeThrough", "chkStrikeThrough"},
    };
    return table;
}

const std::vector<TEditorField>& ImageEditorFields() {
    // Image offsets allow -300 to 300, narrower than the text page's -1000 to 1000.
    static const std::vector<TEditorField> table{
        {"IScaling", "SEdtIScaling", 0, 10000},
        {"IAlpha", "SEdtIAlpha", 0, 255},
        {"IAngle", "SEdtIAngle", 0, 360},
        {"IPosition", "rbIFixed", 1, 4},
        {"IOffsetX", "SEdtIOffsetX", -300, 300},
        {"IOffsetY", "SEdtIOffsetY", -300, 300},
        {"IOrient", "btnITopLeft", 1, 9},
        {"IHPx", "SEdtIHpx", 0, 999},
        {"IVPx", "SEdtIVpx", 0, 999},
        {"IRowN", "SEdtIRowN", 0, 999},
        {"IColumnN", "SEdtIColumnN", 0, 999},
        // IPath is chosen through the picture box ("请选择..."), which copies the file
        // first: no plain control.
        {"IVMirror", "chkIVMirror"},
        {"IHMirror", "chkIHMirror"},
        {"IRemove", "chkIRemove"},
    };
    return table;
}

const TEditorField* FindEditorField(const std::vector<TEditorField>& table, QAnyStringView column) {
    for (const TEditorField& f : table)
        if (QAnyStringView::compare(column, QLatin1String(f.Column), Qt::CaseInsensitive) == 0) return &f;
    return nullptr;
}
