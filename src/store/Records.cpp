/*
 * Reads and writes templates and their text and picture watermarks, keeping each template's
 * in-memory lists in step with the font and img rows. Every public operation catches TStoreError
 * and puts the operation's head text plus the engine's message into err, returning 0, false or the
 * neighbour ID. Records are filled by FromRow and new rows are built by InsertRow, both walking
 * the RecordFields tables. Creates return the new ID; deletes return the ID to move to: the next
 * row by ID, else the previous one. Field edits go through the data module's long-lived views.
 */
#include "store/Records.h"
#include "store/DataMod.h"
#include "store/RecordFields.h"
#include "store/SqlExec.h"
#include <QStringList>
#include <optional>

namespace {

// Each error text is one of these heads followed by the engine's message.
const QString kHeadCreateTem = QStringLiteral("创建模板失败，原因: ");
const QString kHeadDeleteTem = QStringLiteral("删除模板失败，原因: ");
const QString kHeadReadMarks = QStringLiteral("读取水印信息失败，原因: ");
const QString kHeadReadFont = QStringLiteral("读取文字水印信息失败，原因: ");
const QString kHeadReadImage = QStringLiteral("读取图片水印信息失败，原因: ");
const QString kHeadCreateFont = QStringLiteral("创建文字水印失败，原因: ");
const QString kHeadCreateImage = QStringLiteral("创建图片水印失败，原因: ");
const QString kHeadFlagsFont = QStringLiteral("更新文字水印失败，原因: ");
const QString kHeadFlagsImage = QStringLiteral("更新图片水印失败，原因: ");
const QString kHeadDeleteFont = QStringLiteral("删除文字水印失败，原因: ");
const QString kHeadDeleteImage = QStringLiteral("删除图片水印失败，原因: ");

// Flags are stored as -1 for true and 0 for false.
QVariant Bit(bool b) {
    return b ? -1 : 0;
}

// Every member from its column; a missing column or a Null reads as 0, the empty text or false.
template <class TRec> TRec FromRow(const std::vector<TRecordField<TRec>>& fields, const QSqlRecord& r) {
    TRec rec;
    for (const TRecordField<TRec>& f : fields) {
        // Bare columns such as TemID have no member to fill.
        if (!f.Set) continue;
        const int i = r.indexOf(QLatin1String(f.Column));
        f.Set(rec, i < 0 ? QVariant() : r.value(i));
    }
    return rec;
}

// Table and field names are pasted into the SQL text, not bound, so each one passes
// IsPlainIdentifier first, and a name it rejects throws TStoreError.
void RequireIdentifier(const QString& name) {
    if (!IsPlainIdentifier(name))
        throw TStoreError(QStringLiteral("Invalid table or field name '%1'").arg(name));
}

// Inserts a new row: every column but the key, in the table's order, with the field table's
// value for new rows, or the member of `copyOf` when one is given; the name, the owning
// template and the creation time are filled here, and a column without a value for new rows
// stays Null (the border points of a template).
template <class TRec>
QSqlQuery InsertRow(const QSqlDatabase& db, const QString& table,
                    const std::vector<TRecordField<TRec>>& fields, const TRec* copyOf, const QString& name,
                    qint32 temId) {
    // For a new font row: ID is skipped, name binds the unique name, TemID binds temId, Def binds
    // -1 from kOn, and each Fresh column binds its default through StoredValue.
    QStringList columns, marks;
    QVariantList binds;
    for (const TRecordField<TRec>& f : fields) {
        if (f.Kind == TFieldKind::Key) continue;
        // The time column takes the engine's local clock as an SQL expression rather than a bound
        // value, so it lands as yyyy-MM-dd HH:mm:ss text.
        if (f.Kind == TFieldKind::Time) {
            columns << QLatin1String(f.Column);
            marks << QStringLiteral("datetime('now','localtime')");
            continue;
        }
        QVariant v;
        // A copy's Bare columns still take their defaults, since they have no getter, and a column
        // with no valid default is left out even for a copy.
        if (qstrcmp(f.Column, "name") == 0)
            v = name;
        else if (f.Kind == TFieldKind::ForeignKey)
            v = temId;
        else if (!f.Default.isValid())
            continue;
        else
            v = copyOf && f.Get ? f.Get(*copyOf) : f.Default;
        columns << QLatin1String(f.Column);
        marks << QStringLiteral("?");
        // StoredValue turns a bool into -1/0 here, so a copied flag and a default flag are stored
        // alike.
        binds << StoredValue(f, v);
    }
    return ExecSql(db,
                   QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
                       .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                   binds);
}

template <class TInfo, class FromRecord>
std::vector<std::unique_ptr<TInfo>> ReadList(TDm& dm, const QString& sql, const QVariantList& binds,
                                             FromRecord fromRecord) {
    QSqlQuery q = ExecSql(dm.Connection(), sql, binds);
    std::vector<std::unique_ptr<TInfo>> out;
    while (q.next())
        out.push_back(std::make_unique<TInfo>(fromRecord(q.record())));
    // next() also returns false when a step fails, so the error is checked after the loop to tell
    // a failure from the end of the rows.
    if (q.lastError().isValid()) throw TStoreError(EngineMessage(q.lastError()));
    return out;
}

// Linear search by ID; null entries are passed over, and -1 means not found.
template <class TList, class TIdOf> int FindIndex(const TList& list, qint32 id, TIdOf idOf) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] && idOf(*list[i]) == id) return static_cast<int>(i);
    return -1;
}

// Removes the entry at `at` and keeps `current` on the same record (or -1 when it was that one).
template <class TList> void RemoveAt(TList& list, int at, int& current) {
    // A position out of range, such as the -1 of a failed FindIndex, changes nothing. With four
    // entries and current 3, removing at 1 leaves current 2, and removing at 3 leaves -1.
    if (at < 0 || at >= static_cast<int>(list.size())) return;
    list.erase(list.begin() + at);
    if (current == at)
        current = -1;
    else if (current > at)
        --current;
}

// What differs between the font and img tables: the table name, the name prefix for new rows and
// the four head texts.
struct TMarkTable {
    QString Table;
    QString Prefix;
    QString HeadCreate, HeadRead, HeadFlags, HeadDelete;
};

const TMarkTable& FontTable() {
    static const TMarkTable t{QStringLiteral("font"), QStringLiteral("文字"), kHeadCreateFont,
                              kHeadReadFont,          kHeadFlagsFont,         kHeadDeleteFont};
    return t;
}
const TMarkTable& ImageTable() {
    static const TMarkTable t{QStringLiteral("img"), QStringLiteral("图片"), kHeadCreateImage,
                              kHeadReadImage,        kHeadFlagsImage,        kHeadDeleteImage};
    return t;
}

bool SetAllFlags(TDm& dm, const TMarkTable& t, qint32 temId, const QList<int>& codes,
                 const QList<bool>& values, QString& err) {
    err.clear();
    // Codes and values are paired by position.
    if (codes.size() != values.size()) {
        err = t.HeadFlags + QStringLiteral("Each flag needs one value");
        return false;
    }
    QString sql = QStringLiteral("UPDATE %1 SET ").arg(t.Table);
    QVariantList binds;
    for (int i = 0; i < codes.size(); ++i) {
        // Only the IsDis and IsLoc codes add a column; any other code is skipped together with its
        // value.
        if (codes[i] == fcIsDis)
            sql += QStringLiteral("IsDis=?,");
        else if (codes[i] == fcIsLoc)
            sql += QStringLiteral("IsLoc=?,");
        else
            continue;
        binds << Bit(values[i]);
    }
    // The trailing no-op assignment absorbs the comma left by the loop and keeps the SQL valid
    // when no code matched. Codes {fcIsDis, fcIsLoc} with values {true, false} give UPDATE font
    // SET IsDis=?,IsLoc=?,TemID=TemID WHERE TemID=? with binds -1, 0, temId.
    sql += QStringLiteral("TemID=TemID WHERE TemID=?");
    binds << temId;
    try {
        ExecSql(dm.Connection(), sql, binds);
    } catch (const TStoreError& e) {
        err = t.HeadFlags + e.Message();
        return false;
    }
    return true;
}

} // namespace

QString ViewSubject(TViewKind kind) {
    switch (kind) {
    case vkTemplet:
        return QStringLiteral("模板");
    case vkFont:
        return QStringLiteral("文字水印");
    case vkImage:
        return QStringLiteral("图片水印");
    case vkFile:
        return QStringLiteral("文件");
    // Every other kind, vkAll among them, gives an empty subject.
    default:
        return {};
    }
}

TTemplet TempletFromRecord(const QSqlRecord& r) {
    return FromRow(TempletFields(), r);
}

TFontInfo FontInfoFromRecord(const QSqlRecord& r) {
    return FromRow(FontInfoFields(), r);
}

TImagesInfo ImagesInfoFromRecord(const QSqlRecord& r) {
    return FromRow(ImagesInfoFields(), r);
}

QString MakeUniqueName(TDm& dm, const QString& table, const QString& prefix, bool filter,
                       const QString& filterField, const QVariant& filterValue) {
    RequireIdentifier(table);
    QString sql = QStringLiteral("SELECT COUNT(0) FROM %1 WHERE name=?").arg(table);
    if (filter) {
        RequireIdentifier(filterField);
        sql += QStringLiteral(" AND %1=?").arg(filterField);
    }
    const QSqlDatabase db = dm.Connection();
    // Counts up from 1 and returns the first prefix plus number not yet in the table, or not yet
    // among the filtered rows when filter is set; with 1 and 3 taken it returns 2, so a freed
    // number is reused. It runs one COUNT query per candidate.
    for (qint64 n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        QVariantList binds{name};
        if (filter) binds << filterValue;
        if (ExecScalar(db, sql, binds).toLongLong() == 0) return name;
    }
}

qint32 GetNeighbourId(TDm& dm, const QString& table, qint32 id, bool filter, const QVariant& filterValue,
                      const QString& filterField) {
    RequireIdentifier(table);
    QString where;
    QVariantList binds{id};
    if (filter) {
        RequireIdentifier(filterField);
        where = QStringLiteral(" AND %1=?").arg(filterField);
        binds << filterValue;
    }
    const QSqlDatabase db = dm.Connection();
    // The next higher ID in the same scope, else the next lower one, else 0. With IDs 3, 5 and 9,
    // id 5 gives 9, id 9 gives 5, and a lone row gives 0. Both queries share the binds because
    // their placeholders match.
    const QVariant next = ExecScalar(
        db, QStringLiteral("SELECT ID FROM %1 WHERE ID>?%2 ORDER BY ID LIMIT 1").arg(table, where), binds);
    // A found ID of 0 counts as none.
    if (!next.isNull() && next.toInt() != 0) return next.toInt();
    const QVariant prev = ExecScalar(
        db, QStringLiteral("SELECT ID FROM %1 WHERE ID<?%2 ORDER BY ID DESC LIMIT 1").arg(table, where),
        binds);
    return prev.isNull() ? 0 : prev.toInt();
}

qint32 CreateTemplet(TDm& dm, QString& err) {
    err.clear();
    try {
        const QString name =
            MakeUniqueName(dm, QStringLiteral("templet"), QStringLiteral("模板"), false, {}, {});
        // templet has no foreign-key column, so the 0 passed for temId is never bound.
        QSqlQuery q = InsertRow<TTemplet>(dm.Connection(), QStringLiteral("templet"), TempletFields(),
                                          nullptr, name, 0);
        // The ID of our own insert, not the highest ID some other writer may have added since.
        return q.lastInsertId().toInt();
    } catch (const TStoreError& e) {
        err = kHeadCreateTem + e.Message();
        return 0;
    }
}

qint32 DeleteTemplet(TDm& dm, qint32 id, QString& err) {
    err.clear();
    qint32 neighbour = 0;
    try {
        // The neighbour is looked up before the transaction; if a later step throws, err is set
        // and this neighbour is still returned.
        neighbour = GetNeighbourId(dm, QStringLiteral("templet"), id, false, {}, {});
        const QSqlDatabase db = dm.Connection();
        // A template never loses only part of its watermarks.
        TTransaction tx(db);
        ExecSql(db, QStringLiteral("DELETE FROM font WHERE TemID=?"), {id});
        ExecSql(db, QStringLiteral("DELETE FROM img WHERE TemID=?"), {id});
        ExecSql(db, QStringLiteral("DELETE FROM templet WHERE ID=?"), {id});
        tx.Commit();
    } catch (const TStoreError& e) {
        err = kHeadDeleteTem + e.Message();
    }
    return neighbour;
}

bool ReadMarks(TDm& dm, TTemplateState& st, qint32 temId, TViewKind kind, QString& err) {
    err.clear();
    // vkAll reads both lists and vkFont or vkImage reads one; any other kind is refused before the
    // store is touched.
    const bool fonts = kind == vkFont || kind == vkAll;
    const bool images = kind == vkImage || kind == vkAll;
    if (!fonts && !images) {
        err = kHeadReadMarks + QStringLiteral("Unknown watermark kind %1").arg(int(kind));
        return false;
    }
    try {
        TFontInfoList fontList;
        TImagesInfoList imageList;
        // Both lists are read into locals first, so a failure on the second leaves the state's
        // lists and indexes as they were.
        if (fonts)
            fontList = ReadList<TFontInfo>(dm, QStringLiteral("SELECT * FROM font WHERE TemID=? ORDER BY ID"),
                                           {temId}, FontInfoFromRecord);
        if (images)
            imageList =
                ReadList<TImagesInfo>(dm, QStringLiteral("SELECT * FROM img WHERE TemID=? ORDER BY ID"),
                                      {temId}, ImagesInfoFromRecord);
        if (fonts) {
            st.FontInfoList = std::move(fontList);
            // The current index is reset because positions in a freshly read list need not match
            // the old ones.
            st.CurFontIndex = -1;
        }
        if (images) {
            st.ImagesInfoList = std::move(imageList);
            st.CurImageIndex = -1;
        }
    } catch (const TStoreError& e) {
        err = kHeadReadMarks + e.Message();
        return false;
    }
    return true;
}

bool ReadFontMark(TDm& dm, TTemplateState& st, qint32 id, QString& err) {
    err.clear();
    try {
        auto list = ReadList<TFontInfo>(dm, QStringLiteral("SELECT * FROM font WHERE ID=?"), {id},
                                        FontInfoFromRecord);
        // The row is appended at the end of the list; an ID with no row appends nothing and still
        // succeeds.
        if (!list.empty()) st.FontInfoList.push_back(std::move(list.front()));
    } catch (const TStoreError& e) {
        err = kHeadReadFont + e.Message();
        return false;
    }
    return true;
}

bool ReadImageMark(TDm& dm, TTemplateState& st, qint32 id, QString& err) {
    err.clear();
    try {
        auto list = ReadList<TImagesInfo>(dm, QStringLiteral("SELECT * FROM img WHERE ID=?"), {id},
                                          ImagesInfoFromRecord);
        if (!list.empty()) st.ImagesInfoList.push_back(std::move(list.front()));
    } catch (const TStoreError& e) {
        err = kHeadReadImage + e.Message();
        return false;
    }
    return true;
}

namespace {

// Inserts a watermark row and reads it back inside one transaction, so a failure leaves
// neither a row without its record nor a record without its row.
template <class TInfo, class FromRecord>
qint32 CreateMark(TDm& dm, std::vector<std::unique_ptr<TInfo>>& list, const TMarkTable& t,
                  const std::vector<TRecordField<TInfo>>& fields, qint32 temId, int copyIndex,
                  FromRecord fromRecord, QString& err) {
    err.clear();
    // A copyIndex of -1 asks for a fresh watermark; 0 to size-1 must name a non-null entry to
    // copy, and anything else fails before any SQL runs.
    if (copyIndex < -1 || copyIndex >= static_cast<int>(list.size()) ||
        (copyIndex >= 0 && !list[copyIndex])) {
        err = t.HeadCreate + QStringLiteral("No watermark at position %1 to copy").arg(copyIndex);
        return 0;
    }
    try {
        // A new watermark takes the field table's values; a copy takes the record's, but is
        // shown and unlocked whatever the watermark it copies is.
        std::optional<TInfo> copy;
        if (copyIndex >= 0) {
            copy = *list[copyIndex];
            for (QStringView flag : {u"IsDis", u"IsLoc"})
                if (const TRecordField<TInfo>* f = FindField(fields, flag); f && f->Set)
                    f->Set(*copy, f->Default);
        }
        const QSqlDatabase db = dm.Connection();
        TTransaction tx(db);
        // The name is picked inside the transaction and counted within this template only, so two
        // templates can each hold the same numbered name.
        const QString name = MakeUniqueName(dm, t.Table, t.Prefix, true, QStringLiteral("TemID"), temId);
        QSqlQuery q = InsertRow(db, t.Table, fields, copy ? &*copy : nullptr, name, temId);
        const qint32 id = q.lastInsertId().toInt();
        // Reading the row back gives the record its ID and every value as the store holds it.
        auto read =
            ReadList<TInfo>(dm, QStringLiteral("SELECT * FROM %1 WHERE ID=?").arg(t.Table), {id}, fromRecord);
        if (read.empty()) throw TStoreError(QStringLiteral("The new row could not be read back"));
        tx.Commit();
        // The list changes only after Commit, so a failure leaves it untouched.
        list.push_back(std::move(read.front()));
        return id;
    } catch (const TStoreError& e) {
        err = t.HeadCreate + e.Message();
        return 0;
    }
}

template <class TList, class TIdOf>
qint32 DeleteMark(TDm& dm, TList& list, int& current, const TMarkTable& t, qint32 temId, qint32 id,
                  TIdOf idOf, QString& err) {
    err.clear();
    qint32 neighbour = 0;
    try {
        // The neighbour is sought only among the same template's rows.
        neighbour = GetNeighbourId(dm, t.Table, id, true, temId, QStringLiteral("TemID"));
        ExecSql(dm.Connection(), QStringLiteral("DELETE FROM %1 WHERE ID=?").arg(t.Table), {id});
        // The record of the deleted row goes, whichever position it held.
        RemoveAt(list, FindIndex(list, id, idOf), current);
    } catch (const TStoreError& e) {
        err = t.HeadDelete + e.Message();
    }
    return neighbour;
}

} // namespace

qint32 CreateFontMark(TDm& dm, TTemplateState& st, qint32 temId, int copyIndex, QString& err) {
    return CreateMark(dm, st.FontInfoList, FontTable(), FontInfoFields(), temId, copyIndex,
                      FontInfoFromRecord, err);
}

qint32 CreateImageMark(TDm& dm, TTemplateState& st, qint32 temId, int copyIndex, QString& err) {
    return CreateMark(dm, st.ImagesInfoList, ImageTable(), ImagesInfoFields(), temId, copyIndex,
                      ImagesInfoFromRecord, err);
}

bool SetAllFontFlags(TDm& dm, qint32 temId, const QList<int>& codes, const QList<bool>& values,
                     QString& err) {
    return SetAllFlags(dm, FontTable(), temId, codes, values, err);
}

bool SetAllImageFlags(TDm& dm, qint32 temId, const QList<int>& codes, const QList<bool>& values,
                      QString& err) {
    return SetAllFlags(dm, ImageTable(), temId, codes, values, err);
}

qint32 DeleteFontMark(TDm& dm, TTemplateState& st, qint32 temId, qint32 id, QString& err) {
    return DeleteMark(
        dm, st.FontInfoList, st.CurFontIndex, FontTable(), temId, id,
        [](const TFontInfo& f) { return f.FId; }, err);
}

qint32 DeleteImageMark(TDm& dm, TTemplateState& st, qint32 temId, qint32 id, QString& err) {
    return DeleteMark(
        dm, st.ImagesInfoList, st.CurImageIndex, ImageTable(), temId, id,
        [](const TImagesInfo& i) { return i.IId; }, err);
}

bool UpdateFields(TDm& dm, TViewKind kind, const QList<QPair<QString, QVariant>>& values, QString& err) {
    err.clear();
    const QString head = QStringLiteral("更新") + ViewSubject(kind) + QStringLiteral("失败，原因: ");
    // vkAll and other kinds are refused, and their head then has an empty subject from
    // ViewSubject.
    if (kind != vkTemplet && kind != vkFont && kind != vkImage && kind != vkFile) {
        err = head + QStringLiteral("Unknown view kind %1").arg(int(kind));
        return false;
    }
    TRowSet& view = dm.View(kind);
    try {
        // All fields are set between one Edit and one Post; if any step throws, Cancel is called
        // on the view before the error is returned.
        view.Edit();
        for (const auto& [field, value] : values)
            view.SetField(field, value);
        view.Post();
    } catch (const TStoreError& e) {
        view.Cancel();
        err = head + e.Message();
        return false;
    }
    return true;
}

bool UpdateField(TDm& dm, TViewKind kind, const QString& field, const QVariant& value, QString& err) {
    return UpdateFields(dm, kind, {{field, value}}, err);
}

int FindFontIndex(const TTemplateState& st, qint32 id) {
    // The position of the font record with this ID, -1 when absent.
    return FindIndex(st.FontInfoList, id, [](const TFontInfo& f) { return f.FId; });
}

int FindImageIndex(const TTemplateState& st, qint32 id) {
    return FindIndex(st.ImagesInfoList, id, [](const TImagesInfo& i) { return i.IId; });
}
