#pragma once
// One table per record: every column of templet, font and img with the record member it fills,
// its kind and declared type, the value a fresh row gets, the range the editor offers and the
// editor control that edits it. The schema, the row readers, the inserts of new rows and the
// editor's field writes all walk these tables, so a column is described in one place.
#include "store/AllType.h"
#include <QAnyStringView>
#include <QVariant>
#include <vector>

enum class TFieldKind { Key, Int, Color, Float, Bool, Text, Time, ForeignKey };

template <class TRec> struct TRecordField {
    const char* Column; // as the store spells it ("FHPx")
    TFieldKind Kind;
    const char* SqlType;                 // "SMALLINT", "BIT", "VARCHAR(255)", ...
    QVariant (*Get)(const TRec&);        // nullptr for a column without a member
    void (*Set)(TRec&, const QVariant&); // flags accept true/false and -1/0; Null text -> empty
    QVariant Default;                    // a fresh row's value (invalid for Key / store-filled columns)
    int Min = 0, Max = 0;                // the range the editor offers (both 0: none)
    const char* Control = nullptr;       // object name of the editor control that edits it
};

// In the column order of the tables. Controls: where a pair (spin edit and track bar) edits a
// field, the spin edit; where a group of buttons does (position radios, anchor pad), the first
// button of the group, whose siblings share its prefix ("rbF", "btnF").
const std::vector<TRecordField<TTemplet>>& TempletFields();
const std::vector<TRecordField<TFontInfo>>& FontInfoFields();
const std::vector<TRecordField<TImagesInfo>>& ImagesInfoFields();

// Case-insensitive lookup by column ("FHPx" and "FHpx" name the same field); nullptr when absent.
template <class TRec>
const TRecordField<TRec>* FindField(const std::vector<TRecordField<TRec>>& table, QAnyStringView column) {
    for (const TRecordField<TRec>& f : table)
        if (QAnyStringView::compare(column, QLatin1String(f.Column), Qt::CaseInsensitive) == 0) return &f;
    return nullptr;
}

// A value as the store holds it: flags as -1/0, everything else as it is.
template <class TRec> QVariant StoredValue(const TRecordField<TRec>& f, const QVariant& v) {
    if (f.Kind == TFieldKind::Bool) return v.toBool() ? -1 : 0;
    return v;
}
