#include "store/EditorFields.h"

#include "store/DataMod.h"
#include "store/Records.h"
#include "store/StoreError.h"

#include <initializer_list>

namespace {

template <class TRec> struct TIntField {
    const char* Name;
    int TRec::*Member;
};
template <class TRec> struct TBoolField {
    const char* Name;
    bool TRec::*Member;
};
template <class TRec> struct TTextField {
    const char* Name;
    QString TRec::*Member;
};

bool Same(const QString& column, const char* name) {
    return column.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

bool AsFlag(const QVariant& v) {
    return v.typeId() == QMetaType::Bool ? v.toBool() : v.toLongLong() != 0;
}

template <class TRec>
bool Assign(TRec& rec, const QString& column, const QVariant& value,
            std::initializer_list<TIntField<TRec>> ints, std::initializer_list<TBoolField<TRec>> bools,
            std::initializer_list<TTextField<TRec>> texts) {
    for (const auto& f : ints)
        if (Same(column, f.Name)) {
            rec.*f.Member = value.toInt();
            return true;
        }
    for (const auto& f : bools)
        if (Same(column, f.Name)) {
            rec.*f.Member = AsFlag(value);
            return true;
        }
    for (const auto& f : texts)
        if (Same(column, f.Name)) {
            rec.*f.Member = value.isNull() ? QString() : value.toString();
            return true;
        }
    return false;
}

} // namespace

bool SetTempletField(TTemplet& t, const QString& column, const QVariant& value) {
    using T = TTemplet;
    for (const auto& [name, member] :
         {std::pair{"PD1X", &T::PD1X}, std::pair{"PD1Y", &T::PD1Y}, std::pair{"PD2X", &T::PD2X},
          std::pair{"PD2Y", &T::PD2Y}, std::pair{"PD3X", &T::PD3X}, std::pair{"PD3Y", &T::PD3Y}})
        if (Same(column, name)) {
            t.*member = value.toFloat();
            return true;
        }
    return Assign<T>(t, column, value,
                     {{"ID", &T::ID},
                      {"BAlpha", &T::BAlpha},
                      {"BColor", &T::BColor},
                      {"BStyle", &T::BStyle},
                      {"BPos", &T::BPos},
                      {"TopW", &T::TopW},
                      {"RightW", &T::RightW},
                      {"BottomW", &T::BottomW},
                      {"LeftW", &T::LeftW}},
                     {{"Def", &T::Def}, {"Border", &T::Border}}, {{"name", &T::name}});
}

bool SetFontInfoField(TFontInfo& f, const QString& column, const QVariant& value) {
    using T = TFontInfo;
    return Assign<T>(f, column, value,
                     {{"ID", &T::FId},
                      {"FAlpha", &T::FAlpha},
                      {"FBlur", &T::FBlur},
                      {"FNoise", &T::FNoise},
                      {"FAngle", &T::FAngle},
                      {"FSplash", &T::FSplash},
                      {"FSize", &T::FSize},
                      {"FCharSet", &T::FCharSet},
                      {"SBlur", &T::SBlur},
                      {"SAlpha", &T::SAlpha},
                      {"SOffsetX", &T::SOffsetX},
                      {"SOffsetY", &T::SOffsetY},
                      {"FPosition", &T::FPosition},
                      {"FOffsetX", &T::FOffsetX},
                      {"FOffsetY", &T::FOffsetY},
                      {"FOrient", &T::FOrient},
                      {"FHPx", &T::FHpx},
                      {"FVPx", &T::FVpx},
                      {"FRowN", &T::FRowN},
                      {"FColumnN", &T::FColumnN},
                      {"FColor", &T::FColor},
                      {"SColor", &T::SColor}},
                     {{"IsDis", &T::FIsDis},
                      {"IsLoc", &T::FIsLoc},
                      {"FVMirror", &T::FVMirror},
                      {"FHMirror", &T::FHMirror},
                      {"OutLine", &T::OutLine},
                      {"FShadow", &T::FShadow},
                      {"Overstriking", &T::Overstriking},
                      {"Slant", &T::Slant},
                      {"Underline", &T::Underline},
                      {"StrikeThrough", &T::StrikeThrough}},
                     {{"FText", &T::FText}, {"FName", &T::FName}});
}

bool SetImagesInfoField(TImagesInfo& i, const QString& column, const QVariant& value) {
    using T = TImagesInfo;
    return Assign<T>(i, column, value,
                     {{"ID", &T::IId},
                      {"IScaling", &T::IScaling},
                      {"IAlpha", &T::IAlpha},
                      {"IAngle", &T::IAngle},
                      {"IOffsetX", &T::IOffsetX},
                      {"IOffsetY", &T::IOffsetY},
                      {"IOrient", &T::IOrient},
                      {"IPosition", &T::IPosition},
                      {"IHPx", &T::IHpx},
                      {"IVPx", &T::IVpx},
                      {"IRowN", &T::IRowN},
                      {"IColumnN", &T::IColumnN}},
                     {{"IsDis", &T::IIsDis},
                      {"IsLoc", &T::IIsLoc},
                      {"IVMirror", &T::IVMirror},
                      {"IHMirror", &T::IHMirror},
                      {"IRemove", &T::IRemove}},
                     {{"IPath", &T::IPath}});
}
