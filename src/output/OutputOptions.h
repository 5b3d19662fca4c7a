#pragma once
// The option values an output run reads, copied from the settings at the run's start so
// that edits made while a batch runs change the preview only. Field names follow the
// settings keys. Nothing here states a default: a TOutputOptions made without options
// holds what the options' defaults (TOptions' initialisers) give.
#include "output/Pipeline.h"
#include "settings/Options.h"
#include <QString>

struct TOutputOptions {
    TOutputOptions() : TOutputOptions(TOptions{}) {}
    explicit TOutputOptions(const TOptions& o);

    // Format (group "图片保存格式")
    bool UDSelFormat; // true: rbOrignFormat (by the source's kind); false: cbbFormat
    int UDFormat;     // cbbFormat item: 0 JPG, 1 GIF, 2 BMP, 3 PNG, 4 TIF, 5 WEBP
    int CQuality;     // JPEG and WebP quality 0..100 (WebP: 100 lossless)
    int CLevel;       // TIFF: 0 no compression, 1 LZW
    bool SaveExif;    // chkSaveExif

    // Extension and names (groups "图片保存扩展名", "重命名选项")
    int UDSuffix; // 0 rbOrignSuffix, 1 rbOtherSuffix, 2 rbUserSuffix
    // cbbOtherSuffixIndex: *.jpg *.jpeg *.gif *.bmp *.png *.tif *.tiff *.tbi *.ali *.webp
    int OtherSuffixIndex;
    QString UserSuffix;
    int RExtend;   // cbbRExtend: 0 like the source, 1 upper case, 2 lower case
    bool UDRename; // true: rbROrigin; false: rbRRule
    QString RRule; // edtRRule, untrimmed
    int RStart;    // SEdtRStart: the serial number of the next output

    // Folders and backup (group "保存目录", "其它选项")
    bool UDExportDir;       // true: rbExportOrgin; false: rbExportOther
    QString ExportOtherDir; // edtExportOtherDir as typed
    bool BakSource;         // chkBakSource
    QString BakDir;         // edtBakDir as typed
    bool OverrightExist;
    // chkRestamp: files that carry this template's stamp are stamped again, not passed over.
    bool Restamp;

    // Size constraint and watermark sizing
    TCanvasOptions Canvas;
};
