/*
 * Copies the output-related settings one by one into a fresh TOutputOptions, with the ratio fields
 * and the watermark mode going into its Canvas part.
 */
#include "output/RunOptions.h"

TOutputOptions OutputOptionsFrom(const TOptions& o) {
    TOutputOptions r;
    r.UDSelFormat = o.UDSelFormat;
    r.UDFormat = o.UDFormat;
    r.CQuality = o.CQuality;
    r.CLevel = o.CLevel;
    r.SaveExif = o.SaveExif;
    r.UDSuffix = o.UDSuffix;
    r.OtherSuffixIndex = o.OtherSuffixIndex;
    r.UserSuffix = o.UserSuffix;
    r.RExtend = o.RExtend;
    r.UDRename = o.UDRename;
    r.RRule = o.RRule;
    r.RStart = o.RStart;
    r.UDExportDir = o.UDExportDir;
    r.ExportOtherDir = o.ExportOtherDir;
    r.BakSource = o.BakSource;
    r.BakDir = o.BakDir;
    r.OverrightExist = o.OverrightExist;
    // Any Canvas field not set here keeps the default that TOutputOptions gives it.
    r.Canvas.UDRatio = o.UDRatio;
    r.Canvas.RatioWidth = o.RatioWidth;
    r.Canvas.RatioHeight = o.RatioHeight;
    r.Canvas.RatioMode = o.RatioMode;
    r.Canvas.UDWaterMode = o.UDWaterMode;
    return r;
}
