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

TOptionDef B(const char* section, const char* key, bool TOptions::*field, TOptionControls controls = {}) {
    TOptionDef row{section, key, TOptionKind::Bool, field, nullptr, nullptr};
    row.Controls = controls;
    return row;
}

TOptionDef T(const char* section, const char* key, QString TOptions::*field, TOptionControls controls = {}) {
    TOptionDef row{section, key, TOptionKind::Text, nullptr, nullptr, field};
    row.Controls = controls;
    return row;
}

// The fallback of an integer is its default: the spin edits' fallbacks (5, 100, 800,
// 600, 1) are the designed values, and a list falls back to its designed item.
TOptionDef I(const char* section, const char* key, int TOptions::*field, int min, int max,
             TOptionControls controls = {}, bool outsideIsFallback = false) {
    const TOptions defaults;
    return TOptionDef{section, key, TOptionKind::Int, nullptr,           field,   nullptr,
                      min,     max, defaults.*field,  outsideIsFallback, controls};
}

// The item of a list. A number that names no item means what the list does with no item
// chosen: `none`, or the designed item where the list gives no such meaning. The last
// item would be a choice the user never made (RatioMode=9 is not "应用宽度").
TOptionDef Item(const char* section, const char* key, int TOptions::*field, int items,
                TOptionControls controls, int none = -1) {
    TOptionDef row = I(section, key, field, 0, items - 1, controls, true);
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
        B(kMain, "IsDsktShrtCut", &O::IsDsktShrtCut, {"chkDsktShrtCut"}),
        // Only items 1 to 4 turn a skin on.
        Item(kMain, "SelectSkin", &O::SelectSkin, kSkins, {"RgSkin"}, 0),
        Item(kMain, "UDorigin", &O::UDorigin, kExtensionItems, {"cbborigin"}),
        Item(kMain, "UDmodifiy", &O::UDmodifiy, kExtensionItems, {"cbbmodifiy"}),
        B(kMain, "InclSubDir_Ext", &O::InclSubDir_Ext, {"chkInclSubDir_Ext"}),
        T(kMain, "OrginDir", &O::OrginDir, {"btnOrginDir"}),
        T(kMain, "ModifyDir", &O::ModifyDir, {"btnmodifydir"}),
        B(kMain, "BakSource_Ext", &O::BakSource_Ext, {"chkBakSource_Ext"}),
        T(kMain, "BakDir_Ext", &O::BakDir_Ext, {"edtBakDir_Ext"}),
        B(kMain, "InclSubDir", &O::InclSubDir, {"chkInclSubDir"}),
        B(kMain, "UDDisplayAll", &O::UDDisplayAll),
        I(kMain, "UDDspNum", &O::UDDspNum, 1, 1000000000, {"SEdtDspNum"}),
        B(kMain, "UDSelFormat", &O::UDSelFormat, {"rbOrignFormat", "rbOtherFormat"}),
        Item(kMain, "UDFormat", &O::UDFormat, kFormats, {"cbbFormat"}, 0), // no item counts as JPEG
        I(kMain, "CQuality", &O::CQuality, 0, 100, {"SEdtCQuality"}),
        Item(kMain, "CLevel", &O::CLevel, kTiffLevels, {"cbbCLevel"}),
        // 1 and 2 choose a button; anything else means the first one, and is written as 0.
        I(kMain, "UDSuffix", &O::UDSuffix, 0, 2, {"rbOrignSuffix", "rbOtherSuffix", "rbUserSuffix"}, true),
        Item(kMain, "OtherSuffixIndex", &O::OtherSuffixIndex, kSuffixItems, {"cbbOtherSuffixIndex"}),
        T(kMain, "UserSuffix", &O::UserSuffix, {"edtUserSuffix"}),
        B(kMain, "UDExportDir", &O::UDExportDir, {"rbExportOrgin", "rbExportOther"}),
        T(kMain, "ExportOtherDir", &O::ExportOtherDir, {"edtExportOtherDir"}),
        B(kMain, "BakSource", &O::BakSource, {"chkBakSource"}),
        T(kMain, "BakDir", &O::BakDir, {"edtBakDir"}),
        B(kMain, "UDRatio", &O::UDRatio, {"chkRatio"}),
        I(kMain, "RatioWidth", &O::RatioWidth, 0, 999999, {"SEdtRatioWidth"}),
        I(kMain, "RatioHeight", &O::RatioHeight, 0, 999999, {"SEdtRatioHeight"}),
        // "0 and any other value"
        Item(kMain, "RatioMode", &O::RatioMode, kRatioModes, {"cbbRatioMode"}, 0),
        B(kMain, "UDExportRange", &O::UDExportRange, {"rbAllExport", "rbNumExport"}),
        B(kMain, "UDAddRange", &O::UDAddRange, {"rbAddall", "rbAddDisplay"}),
        B(kMain, "UDWaterMode", &O::UDWaterMode, {"rbWaterFix", "rbWaterAuto"}),
        B(kMain, "UDRename", &O::UDRename, {"rbROrigin", "rbRRule"}),
        T(kMain, "RRule", &O::RRule, {"edtRRule"}),
        I(kMain, "RStart", &O::RStart, 0, 99999, {"SEdtRStart"}),
        Item(kMain, "RExtend", &O::RExtend, kExtendCases, {"cbbRExtend"}, 0), // none: like the source
        B(kMain, "CloseProgram", &O::CloseProgram, {"chkCloseProgram"}),
        B(kMain, "OpenOutput", &O::OpenOutput, {"chkOpenOutput"}),
        B(kMain, "OverrightExist", &O::OverrightExist, {"chkOverrightExist"}),
        B(kMain, "RemoveList", &O::RemoveList, {"chkRemoveList"}),
        B(kMain, "SaveExif", &O::SaveExif, {"chkSaveExif"}),
        B(kMain, "Restamp", &O::Restamp, {"chkRestamp"}),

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
