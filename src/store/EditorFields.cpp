/*
 * Each setter looks its column up, ignoring case, in the record's field table and writes the value
 * through that field's own setter.
 */
#include "store/EditorFields.h"
#include "store/RecordFields.h"

namespace {

template <class TRec>
bool SetField(const std::vector<TRecordField<TRec>>& fields, TRec& rec, const QString& column,
              const QVariant& value) {
    const TRecordField<TRec>* f = FindField(fields, column);
    // An unknown column, or one with no member such as font's TemID, returns false and leaves the
    // record unchanged.
    if (!f || !f->Set) return false;
    f->Set(rec, value);
    return true;
}

} // namespace

bool SetTempletField(TTemplet& t, const QString& column, const QVariant& value) {
    return SetField(TempletFields(), t, column, value);
}

bool SetFontInfoField(TFontInfo& f, const QString& column, const QVariant& value) {
    return SetField(FontInfoFields(), f, column, value);
}

bool SetImagesInfoField(TImagesInfo& i, const QString& column, const QVariant& value) {
    return SetField(ImagesInfoFields(), i, column, value);
}
