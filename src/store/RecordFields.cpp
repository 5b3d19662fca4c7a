/*
 * Builds the three per-record column tables from pointer-to-member templates, so each entry
 * carries a getter and a setter for its member, the column's declared type and the value a new row
 * gets. M and Fresh differ only in that default. M leaves it invalid, so inserts skip the column
 * and the store fills it or leaves it Null. Fresh reads it from a value-initialised record. Bare
 * columns have no getter or setter, so row readers and editor writes pass over them, and inserts
 * use only their given default. Each table is a function-local static, built on its first call and
 * returned by reference.
 */
#include "store/RecordFields.h"

#include <QDateTime>

namespace {

// Jet's types in SQLite's dialect: bit/SMALLINT/INT have integer affinity (flags hold -1/0),
// Single is REAL, DateTime is local time text.
const char* const kId = "INTEGER PRIMARY KEY AUTOINCREMENT";
const char* const kBit = "BIT";
const char* const kSmall = "SMALLINT";
const char* const kInt = "INTEGER";
const char* const kSingle = "REAL";
const char* const kText = "TEXT";
const char* const kTime = "DATETIME";
const char* const kName = "VARCHAR(255)";

// SetMember picks among these overloads by the member's type; a Null reads as 0 for the numeric
// members because toInt and toFloat return 0 for it.
void Assign(int& m, const QVariant& v) {
    m = v.toInt();
}
void Assign(float& m, const QVariant& v) {
    m = v.toFloat();
}
void Assign(bool& m, const QVariant& v) {
    // A real bool is taken as it is; anything else counts as true when non-zero, so the stored -1
    // becomes true and 0 becomes false.
    m = v.typeId() == QMetaType::Bool ? v.toBool() : v.toLongLong() != 0;
}
void Assign(QString& m, const QVariant& v) {
    // A Null gives a null QString, which reads as empty.
    m = v.isNull() ? QString() : v.toString();
}
// The store keeps local time as "yyyy-MM-dd HH:mm:ss"; an ISO text or a date-time value reads too.
void Assign(QDateTime& m, const QVariant& v) {
    if (v.isNull()) {
        m = QDateTime();
        return;
    }
    if (v.typeId() == QMetaType::QDateTime) {
        m = v.toDateTime();
        return;
    }
    m = QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Text matching neither format leaves m as an invalid date-time.
    if (!m.isValid()) m = QDateTime::fromString(v.toString(), Qt::ISODate);
}

// Splits a pointer-to-member type into its record type, so M<&TTemplet::ID> yields a
// TRecordField<TTemplet> without naming the record twice; the primary template is left undefined,
// so a non-member argument fails to compile.
template <class> struct TMemberOf;
template <class TRec, class TValue> struct TMemberOf<TValue TRec::*> { using Rec = TRec; };

// One getter and one setter are instantiated per member; as plain functions with no captures,
// their addresses fit the function-pointer fields of TRecordField.
template <auto Member> QVariant GetMember(const typename TMemberOf<decltype(Member)>::Rec& r) {
    return QVariant::fromValue(r.*Member);
}
template <auto Member> void SetMember(typename TMemberOf<decltype(Member)>::Rec& r, const QVariant& v) {
    Assign(r.*Member, v);
}

// A column filled from and into a record member, which the store fills itself or leaves
// Null in a new row.
template <auto Member>
TRecordField<typename TMemberOf<decltype(Member)>::Rec> M(const char* column, TFieldKind kind,
                                                          const char* sql) {
    return {column, kind, sql, &GetMember<Member>, &SetMember<Member>, QVariant()};
}

// A column filled from and into a record member; a new row takes the member's initial value
// (AllType.h), so a fresh record and a fresh row never disagree.
template <auto Member>
TRecordField<typename TMemberOf<decltype(Member)>::Rec> Fresh(const char* column, TFieldKind kind,
                                                              const char* sql) {
    using TRec = typename TMemberOf<decltype(Member)>::Rec;
    // TRec{} value-initialises the record, so Default is whatever AllType.h gives the member, read
    // once while the static table is built; for example, a flag member initialised false gets
    // Default false and is inserted as 0.
    return {column, kind, sql, &GetMember<Member>, &SetMember<Member>, GetMember<Member>(TRec{})};
}

// A column the record has no member for.
template <class TRec>
TRecordField<TRec> Bare(const char* column, TFieldKind kind, const char* sql, QVariant def = {}) {
    // Get and Set are null, so FromRow and the editor setters skip the column; InsertRow binds def
    // only when it is valid, apart from name and TemID, which it fills itself.
    return {column, kind, sql, nullptr, nullptr, std::move(def)};
}

// The default of the Def column of font and img: a new watermark row starts with Def true, written
// as -1.
const QVariant kOn(true);

} // namespace

const std::vector<TRecordField<TTemplet>>& TempletFields() {
    using T = TTemplet;
    using K = TFieldKind;
    // Initialised once, on the first call; InsertRow lists the columns in this order.
    static const std::vector<TRecordField<T>> table{
        M<&T::ID>("ID", K::Key, kId),
        M<&T::name>("name", K::Text, kName), // 模板n, made unique by the store
        M<&T::UpdateTime>("UpdateTime", K::Time, kTime),
        Fresh<&T::Def>("Def", K::Bool, kBit),
        Fresh<&T::Border>("Border", K::Bool, kBit),
        Fresh<&T::BAlpha>("BAlpha", K::Int, kSmall),
        Fresh<&T::BColor>("BColor", K::Color, kInt),
        Fresh<&T::BStyle>("BStyle", K::Int, kSmall),
        Fresh<&T::BPos>("BPos", K::Int, kSmall),
        Fresh<&T::TopW>("TopW", K::Int, kSmall),
        Fresh<&T::RightW>("RightW", K::Int, kSmall),
        Fresh<&T::BottomW>("BottomW", K::Int, kSmall),
        Fresh<&T::LeftW>("LeftW", K::Int, kSmall),
        // The border rectangle is drawn in the shape editor; a new template has none (Null).
        M<&T::PD1X>("PD1X", K::Float, kSingle),
        M<&T::PD1Y>("PD1Y", K::Float, kSingle),
        M<&T::PD2X>("PD2X", K::Float, kSingle),
        M<&T::PD2Y>("PD2Y", K::Float, kSingle),
        M<&T::PD3X>("PD3X", K::Float, kSingle),
        M<&T::PD3Y>("PD3Y", K::Float, kSingle),
    };
    return table;
}

const std::vector<TRecordField<TFontInfo>>& FontInfoFields() {
    using T = TFontInfo;
    using K = TFieldKind;
    // ID fills FId; name, TemID and Def have no member, so reading a row never sets them, while a
    // new row gets its name and TemID from InsertRow and its Def from kOn.
    static const std::vector<TRecordField<T>> table{
        M<&T::FId>("ID", K::Key, kId),
        Bare<T>("name", K::Text, kName), // 文字n, unique within the template
        Fresh<&T::FIsDis>("IsDis", K::Bool, kBit),
        Fresh<&T::FIsLoc>("IsLoc", K::Bool, kBit),
        Bare<T>("TemID", K::ForeignKey, kInt),
        Bare<T>("Def", K::Bool, kBit, kOn),
        Fresh<&T::FAlpha>("FAlpha", K::Int, kSmall),
        Fresh<&T::FBlur>("FBlur", K::Int, kSmall),
        Fresh<&T::FNoise>("FNoise", K::Int, kSmall),
        Fresh<&T::FAngle>("FAngle", K::Int, kSmall),
        Fresh<&T::FSplash>("FSplash", K::Int, kSmall),
        Fresh<&T::FName>("FName", K::Text, kName),
        Fresh<&T::FSize>("FSize", K::Int, kSmall),
        Fresh<&T::FColor>("FColor", K::Color, kInt),
        Fresh<&T::FCharSet>("FCharSet", K::Int, kSmall),
        Fresh<&T::SColor>("SColor", K::Color, kInt),
        Fresh<&T::SBlur>("SBlur", K::Int, kSmall),
        Fresh<&T::SAlpha>("SAlpha", K::Int, kSmall),
        Fresh<&T::SOffsetX>("SOffsetX", K::Int, kSmall),
        Fresh<&T::SOffsetY>("SOffsetY", K::Int, kSmall),
        Fresh<&T::FPosition>("FPosition", K::Int, kSmall),
        Fresh<&T::FOffsetX>("FOffsetX", K::Int, kSmall),
        Fresh<&T::FOffsetY>("FOffsetY", K::Int, kSmall),
        Fresh<&T::FOrient>("FOrient", K::Int, kSmall),
        Fresh<&T::FHpx>("FHPx", K::Int, kSmall),
        Fresh<&T::FVpx>("FVPx", K::Int, kSmall),
        Fresh<&T::FRowN>("FRowN", K::Int, kSmall),
        Fresh<&T::FColumnN>("FColumnN", K::Int, kSmall),
        Fresh<&T::FText>("FText", K::Text, kText),
        Fresh<&T::FVMirror>("FVMirror", K::Bool, kBit),
        Fresh<&T::FHMirror>("FHMirror", K::Bool, kBit),
        Fresh<&T::OutLine>("OutLine", K::Bool, kBit),
        Fresh<&T::FShadow>("FShadow", K::Bool, kBit),
        Fresh<&T::Overstriking>("Overstriking", K::Bool, kBit),
        Fresh<&T::Slant>("Slant", K::Bool, kBit),
        Fresh<&T::Underline>("Underline", K::Bool, kBit),
        Fresh<&T::StrikeThrough>("StrikeThrough", K::Bool, kBit),
    };
    return table;
}

const std::vector<TRecordField<TImagesInfo>>& ImagesInfoFields() {
    using T = TImagesInfo;
    using K = TFieldKind;
    // Same shape as the font table: IId takes ID, and name, TemID and Def are written only on
    // insert.
    static const std::vector<TRecordField<T>> table{
        M<&T::IId>("ID", K::Key, kId),
        Bare<T>("name", K::Text, kName), // 图片n, unique within the template
        Fresh<&T::IIsDis>("IsDis", K::Bool, kBit),
        Fresh<&T::IIsLoc>("IsLoc", K::Bool, kBit),
        Bare<T>("TemID", K::ForeignKey, kInt),
        Bare<T>("Def", K::Bool, kBit, kOn),
        Fresh<&T::IScaling>("IScaling", K::Int, kSmall),
        Fresh<&T::IAlpha>("IAlpha", K::Int, kSmall),
        Fresh<&T::IAngle>("IAngle", K::Int, kSmall),
        Fresh<&T::IPosition>("IPosition", K::Int, kSmall),
        Fresh<&T::IOffsetX>("IOffsetX", K::Int, kSmall),
        Fresh<&T::IOffsetY>("IOffsetY", K::Int, kSmall),
        Fresh<&T::IOrient>("IOrient", K::Int, kSmall),
        Fresh<&T::IHpx>("IHPx", K::Int, kSmall),
        Fresh<&T::IVpx>("IVPx", K::Int, kSmall),
        Fresh<&T::IRowN>("IRowN", K::Int, kSmall),
        Fresh<&T::IColumnN>("IColumnN", K::Int, kSmall),
        Fresh<&T::IPath>("IPath", K::Text, kText),
        Fresh<&T::IVMirror>("IVMirror", K::Bool, kBit),
        Fresh<&T::IHMirror>("IHMirror", K::Bool, kBit),
        Fresh<&T::IRemove>("IRemove", K::Bool, kBit),
    };
    return table;
}
