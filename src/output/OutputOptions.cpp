/*
 * Copies the option values an output run reads from the settings into one snapshot, field by
 * field, with the canvas options built from the same settings.
 */
#include "output/OutputOptions.h"

// A field left out here holds no set value, as the fields have no initialisers of their own.
TOutputOptions::TOutputOptions(const TOptions& o)
    : UDSelFormat(o.UDSelFormat), UDFormat(o.UDFormat), CQuality(o.CQuality), CLevel(o.CLevel),
      SaveExif(o.SaveExif), UDSuffix(o.UDSuffix), OtherSuffixIndex(o.OtherSuffixIndex),
      UserSuffix(o.UserSuffix), RExtend(o.RExtend), UDRename(o.UDRename), RRule(o.RRule), RStart(o.RStart),
      UDExportDir(o.UDExportDir), ExportOtherDir(o.ExportOtherDir), BakSource(o.BakSource), BakDir(o.BakDir),
      OverrightExist(o.OverrightExist), Restamp(o.Restamp), Canvas(o) {}
