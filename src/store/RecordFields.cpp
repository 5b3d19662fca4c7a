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

void Assign(int& m, const QVariant& v) {
    m = v.toInt();
}
void Assign(float& m, const QVariant& v) {
    m = v.toFloat();
}
void Assign(bool& m, const QVariant& v) {
    m = v.typeId() == QMetaType::Bool ? v.toBool() : v.toLongLong() != 0;
}
void Assign(QString& m, const QVariant& v) {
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
    if (!m.isValid()) m = QDateTime::fromString(v.toString(), Qt::ISODate);
}

template <class> struct TMemberOf;
template <class TRec, class TValue> struct TMemberOf<TValue TRec::*> { using Rec = TRec; };

template <auto Member> QVariant GetMember(const typename TMemberOf<decltype(Member)>::Rec& r) {
    return QVariant::fromValue(r.*Member);
}
template <auto Member> void SetMember(typename TMemberOf<decltype(Member)>::Rec& r, const QVariant& v) {
    Assign(r.*Member, v);
}

// A column filled from and into a record member.
template <auto Member>
TRecordField<typename TMemberOf<decltype(Member)>::Rec> M(const char* column, TFieldKind kind,
                                                          const char* sql, QVariant def = {}) {
    return {column, kind, sql, &GetMember<Member>, &SetMember<Member>, std::move(def)};
}

// A column the record has no member for.
template <class TRec>
TRecordField<TRec> Bare(const char* column, TFieldKind kind, const char* sql, QVariant def = {}) {
    return {column, kind, sql, nullptr, nullptr, std::move(def)};
}

const QVariant kOn(true), kOff(false);

} // namespace

const std::vector<TRecordField<TTemplet>>& TempletFields() {
    using T = TTemplet;
    using K = TFieldKind;
    static const std::vector<TRecordField<T>> table{
        M<&T::ID>("ID", K::Key, kId),
        M<&T::name>("name", K::Text, kName), // 模板n, made unique by the store
        M<&T::UpdateTime>("UpdateTime", K::Time, kTime),
        M<&T::Def>("Def", K::Bool, kBit, kOn),
        M<&T::Border>("Border", K::Bool, kBit, kOff),
        M<&T::BAlpha>("BAlpha", K::Int, kSmall, 200),
        M<&T::BColor>("BColor", K::Color, kInt, 0),
        M<&T::BStyle>("BStyle", K::Int, kSmall, 0),
        M<&T::BPos>("BPos", K::Int, kSmall, 1),
        M<&T::TopW>("TopW", K::Int, kSmall, 0),
        M<&T::RightW>("RightW", K::Int, kSmall, 0),
        M<&T::BottomW>("BottomW", K::Int, kSmall, 0),
        M<&T::LeftW>("LeftW", K::Int, kSmall, 0),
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
    static const std::vector<TRecordField<T>> table{
        M<&T::FId>("ID", K::Key, kId),
        Bare<T>("name", K::Text, kName), // 文字n, unique within the template
        M<&T::FIsDis>("IsDis", K::Bool, kBit, kOn),
        M<&T::FIsLoc>("IsLoc", K::Bool, kBit, kOff),
        Bare<T>("TemID", K::ForeignKey, kInt),
        Bare<T>("Def", K::Bool, kBit, kOn),
        M<&T::FAlpha>("FAlpha", K::Int, kSmall, 255),
        M<&T::FBlur>("FBlur", K::Int, kSmall, 0),
        M<&T::FNoise>("FNoise", K::Int, kSmall, 0),
        M<&T::FAngle>("FAngle", K::Int, kSmall, 0),
        M<&T::FSplash>("FSplash", K::Int, kSmall, 0),
        M<&T::FName>("FName", K::Text, kName, QStringLiteral("宋体")),
        M<&T::FSize>("FSize", K::Int, kSmall, 72),
        M<&T::FColor>("FColor", K::Color, kInt, 0),
        M<&T::FCharSet>("FCharSet", K::Int, kSmall, 0),
        M<&T::SColor>("SColor", K::Color, kInt, 0),
        M<&T::SBlur>("SBlur", K::Int, kSmall, 0),
        M<&T::SAlpha>("SAlpha", K::Int, kSmall, 255),
        M<&T::SOffsetX>("SOffsetX", K::Int, kSmall, 2),
        M<&T::SOffsetY>("SOffsetY", K::Int, kSmall, 2),
        M<&T::FPosition>("FPosition", K::Int, kSmall, int(pmFixed)),
        M<&T::FOffsetX>("FOffsetX", K::Int, kSmall, 0),
        M<&T::FOffsetY>("FOffsetY", K::Int, kSmall, 0),
        M<&T::FOrient>("FOrient", K::Int, kSmall, 1),
        M<&T::FHpx>("FHPx", K::Int, kSmall, 0),
        M<&T::FVpx>("FVPx", K::Int, kSmall, 0),
        M<&T::FRowN>("FRowN", K::Int, kSmall, 0),
        M<&T::FColumnN>("FColumnN", K::Int, kSmall, 0),
        M<&T::FText>("FText", K::Text, kText, QStringLiteral("请在这里输入文字")),
        M<&T::FVMirror>("FVMirror", K::Bool, kBit, kOff),
        M<&T::FHMirror>("FHMirror", K::Bool, kBit, kOff),
        M<&T::OutLine>("OutLine", K::Bool, kBit, kOff),
        M<&T::FShadow>("FShadow", K::Bool, kBit, kOff),
        M<&T::Overstriking>("Overstriking", K::Bool, kBit, kOff),
        M<&T::Slant>("Slant", K::Bool, kBit, kOff),
        M<&T::Underline>("Underline", K::Bool, kBit, kOff),
        M<&T::StrikeThrough>("StrikeThrough", K::Bool, kBit, kOff),
    };
    return table;
}

const std::vector<TRecordField<TImagesInfo>>& ImagesInfoFields() {
    using T = TImagesInfo;
    using K = TFieldKind;
    static const std::vector<TRecordField<T>> table{
        M<&T::IId>("ID", K::Key, kId),
        Bare<T>("name", K::Text, kName), // 图片n, unique within the template
        M<&T::IIsDis>("IsDis", K::Bool, kBit, kOn),
        M<&T::IIsLoc>("IsLoc", K::Bool, kBit, kOff),
        Bare<T>("TemID", K::ForeignKey, kInt),
        Bare<T>("Def", K::Bool, kBit, kOn),
        M<&T::IScaling>("IScaling", K::Int, kSmall, 100),
        M<&T::IAlpha>("IAlpha", K::Int, kSmall, 255),
        M<&T::IAngle>("IAngle", K::Int, kSmall, 0),
        M<&T::IPosition>("IPosition", K::Int, kSmall, int(pmFixed)),
        M<&T::IOffsetX>("IOffsetX", K::Int, kSmall, 0),
        M<&T::IOffsetY>("IOffsetY", K::Int, kSmall, 0),
        M<&T::IOrient>("IOrient", K::Int, kSmall, 1),
        M<&T::IHpx>("IHPx", K::Int, kSmall, 0),
        M<&T::IVpx>("IVPx", K::Int, kSmall, 0),
        M<&T::IRowN>("IRowN", K::Int, kSmall, 0),
        M<&T::IColumnN>("IColumnN", K::Int, kSmall, 0),
        M<&T::IPath>("IPath", K::Text, kText, QString()),
        M<&T::IVMirror>("IVMirror", K::Bool, kBit, kOff),
        M<&T::IHMirror>("IHMirror", K::Bool, kBit, kOff),
        M<&T::IRemove>("IRemove", K::Bool, kBit, kOff),
    };
    return table;
}
