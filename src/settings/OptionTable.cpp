#include "settings/OptionTable.h"

#include <climits>
#include <vector>

namespace {

// Section names of the settings file.
constexpr const char* kMain = "UPDATAINFO";
constexpr const char* kImport = "IMPORTPATH";
constexpr const char* kInitial = "InitialOption";
constexpr const char* kCl = "CLInfo";
constexpr const char* kMin = "MinInfo";
constexpr const char* kProxy = "ProxyOption";

TOptionDef B(const char* section, const char* key, bool TOptions::*field) {
    return TOptionDef{section, key, TOptionKind::Bool, field, nullptr, nullptr};
}

TOptionDef T(const char* section, const char* key, QString TOptions::*field) {
    return TOptionDef{section, key, TOptionKind::Text, nullptr, nullptr, field};
}

// The fallback of an integer is its default: the spin edits' fallbacks (5, 100, 800,
// 600, 1) are the designed values, and a list falls back to its designed item.
TOptionDef I(const char* section, const char* key, int TOptions::*field, int min, int max,
             bool outsideIsFallback = false) {
    const TOptions defaults;
    return TOptionDef{section, key, TOptionKind::Int, nullptr,          field, nullptr,
                      min,     max, defaults.*field,  outsideIsFallback};
}

// The item of a list. A number that names no item means what the list does with no item
// chosen: `none`, or the designed item where the list gives no such meaning. The last
// item would be a choice the user never made (RatioMode=9 is not "应用宽度").
TOptionDef Item(const char* section, const char* key, int TOptions::*field, int items, int none = -1) {
    TOptionDef row = I(section, key, field, 0, items - 1, true);
    if (none >= 0) row.Fallback = none;
    return row;
}

// Item counts of the lists behind the integer options.
constexpr int kSkins = 5;           // RgSkin
constexpr int kExtensionItems = 11; // cbborigin, cbbmodifiy
constexpr int kFormats = 6;         // cbbFormat (the sixth, WEBP, came later)
constexpr int kTiffLevels = 2;      // cbbCLevel
constexpr int kSuffixItems = 10;    // cbbOtherSuffixIndex (the tenth, *.webp, came later)
constexpr int kRatioModes = 4;      // cbbRatioMode
constexpr int kExtendCases = 3;     // cbbRExtend

std::vector<TOptionDef> MakeTable() {
    using O = TOptions;
    return {
        B(kMain, "IsDsktShrtCut", &O::IsDsktShrtCut),
        // Only items 1 to 4 turn a skin on.
        Item(kMain, "SelectSkin", &O::SelectSkin, kSkins, 0),
        Item(kMain, "UDorigin", &O::UDorigin, kExtensionItems),
        Item(kMain, "UDmodifiy", &O::UDmodifiy, kExtensionItems),
        B(kMain, "InclSubDir_Ext", &O::InclSubDir_Ext),
        T(kMain, "OrginDir", &O::OrginDir),
        T(kMain, "ModifyDir", &O::ModifyDir),
        B(kMain, "BakSource_Ext", &O::BakSource_Ext),
        T(kMain, "BakDir_Ext", &O::BakDir_Ext),
        B(kMain, "InclSubDir", &O::InclSubDir),
        B(kMain, "UDDisplayAll", &O::UDDisplayAll),
        I(kMain, "UDDspNum", &O::UDDspNum, 1, 1000000000),
        B(kMain, "UDSelFormat", &O::UDSelFormat),
        Item(kMain, "UDFormat", &O::UDFormat, kFormats, 0), // no item counts as JPEG
        I(kMain, "CQuality", &O::CQuality, 0, 100),
        Item(kMain, "CLevel", &O::CLevel, kTiffLevels),
        // 1 and 2 choose a button; anything else means the first one, and is written as 0.
        I(kMain, "UDSuffix", &O::UDSuffix, 0, 2, true),
        Item(kMain, "OtherSuffixIndex", &O::OtherSuffixIndex, kSuffixItems),
        T(kMain, "UserSuffix", &O::UserSuffix),
        B(kMain, "UDExportDir", &O::UDExportDir),
        T(kMain, "ExportOtherDir", &O::ExportOtherDir),
        B(kMain, "BakSource", &O::BakSource),
        T(kMain, "BakDir", &O::BakDir),
        B(kMain, "UDRatio", &O::UDRatio),
        I(kMain, "RatioWidth", &O::RatioWidth, 0, 999999),
        I(kMain, "RatioHeight", &O::RatioHeight, 0, 999999),
        Item(kMain, "RatioMode", &O::RatioMode, kRatioModes, 0), // "0 and any other value"
        B(kMain, "UDExportRange", &O::UDExportRange),
        B(kMain, "UDAddRange", &O::UDAddRange),
        B(kMain, "UDWaterMode", &O::UDWaterMode),
        B(kMain, "UDRename", &O::UDRename),
        T(kMain, "RRule", &O::RRule),
        I(kMain, "RStart", &O::RStart, 0, 99999),
        Item(kMain, "RExtend", &O::RExtend, kExtendCases, 0), // none: like the source
        B(kMain, "CloseProgram", &O::CloseProgram),
        B(kMain, "OpenOutput", &O::OpenOutput),
        B(kMain, "OverrightExist", &O::OverrightExist),
        B(kMain, "RemoveList", &O::RemoveList),
        B(kMain, "SaveExif", &O::SaveExif),

        T(kImport, "PathRec", &O::PathRec),
        T(kImport, "AddfileRec_Ext", &O::AddfileRec_Ext),
        B(kImport, "AddRecOption", &O::AddRecOption),
        B(kImport, "AddfileRec_SubDir", &O::AddfileRec_SubDir),

        B(kInitial, "IsDsktShrtCut", &O::InitIsDsktShrtCut),

        // Kept for whoever wrote them: any 32-bit value goes back unchanged.
        I(kCl, "CLSel", &O::CLSel, INT_MIN, INT_MAX),
        B(kCl, "IsClTip", &O::IsClTip),
        I(kMin, "MinSel", &O::MinSel, INT_MIN, INT_MAX),
        B(kMin, "IsMinTip", &O::IsMinTip),

        // Nothing here uses them; they go back as they came.
        B(kProxy, "UseProxy", &O::UseProxy),
        T(kProxy, "PServer", &O::PServer),
        I(kProxy, "PPort", &O::PPort, INT_MIN, INT_MAX),
        T(kProxy, "PUser", &O::PUser),
        T(kProxy, "PPassW", &O::PPassW),
    };
}

bool SameName(QStringView a, const char* b) {
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

} // namespace

std::span<const TOptionDef> OptionTable() {
    static const std::vector<TOptionDef> table = MakeTable();
    return table;
}

const TOptionDef* FindOptionDef(QStringView key) {
    for (const TOptionDef& row : OptionTable())
        if (SameName(key, row.Key)) return &row;
    return nullptr;
}

const TOptionDef* FindOptionDef(QStringView section, QStringView key) {
    for (const TOptionDef& row : OptionTable())
        if (SameName(section, row.Section) && SameName(key, row.Key)) return &row;
    return nullptr;
}

int NormalizeOptionInt(const TOptionDef& row, qint64 value) {
    if (value >= row.Min && value <= row.Max) return int(value);
    if (row.OutsideIsFallback) return row.Fallback;
    return int(value < row.Min ? row.Min : row.Max);
}
