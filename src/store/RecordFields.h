#pragma once
// One table per record: every column of templet, font and img with the record member it fills,
// its kind and declared type and the value a fresh row gets. The schema, the row readers, the
// inserts of new rows and the editor's field writes all walk these tables, so a column is
// described in one place. How the editor shows a column (its control, its range) is the
// editor's own table (editor/ui/EditorFieldTable.h), keyed by the same column names.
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
};

// In the column order of the tables.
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
