#pragma once
// The option values an output run reads, copied from the settings at the run's start so
// that edits made while a batch runs change the preview only. Field names follow the
// settings keys; the initialisers are their defaults.
#include "output/Pipeline.h"
#include <QString>

struct TOutputOptions {
    // Format (group "图片保存格式")
    bool UDSelFormat = true; // true: rbOrignFormat (by the source's kind); false: cbbFormat
    int UDFormat = 0;        // cbbFormat item: 0 JPG, 1 GIF, 2 BMP, 3 PNG, 4 TIF, 5 WEBP
    int CQuality = 100;      // JPEG and WebP quality 0..100 (WebP: 100 lossless)
    int CLevel = 0;          // TIFF: 0 no compression, 1 LZW
    bool SaveExif = true;    // chkSaveExif

    // Extension and names (groups "图片保存扩展名", "重命名选项")
    int UDSuffix = 0; // 0 rbOrignSuffix, 1 rbOtherSuffix, 2 rbUserSuffix
    int OtherSuffixIndex =
        0; // cbbOtherSuffixIndex: *.jpg *.jpeg *.gif *.bmp *.png *.tif *.tiff *.tbi *.ali *.webp
    QString UserSuffix = QStringLiteral("tbi");
    int RExtend = 0;      // cbbRExtend: 0 like the source, 1 upper case, 2 lower case
    bool UDRename = true; // true: rbROrigin; false: rbRRule
    QString RRule;        // edtRRule, untrimmed
    int RStart = 1;       // SEdtRStart: the serial number of the next output

    // Folders and backup (group "保存目录", "其它选项")
    bool UDExportDir = true; // true: rbExportOrgin; false: rbExportOther
    QString ExportOtherDir;  // edtExportOtherDir as typed
    bool BakSource = true;   // chkBakSource
    QString BakDir;          // edtBakDir as typed
    bool OverrightExist = true;

    // Size constraint and watermark sizing
    TCanvasOptions Canvas;
};
