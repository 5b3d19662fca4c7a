#pragma once
// Every user option that survives a restart, one field per key of the settings file.
// Field names are the keys; the initialisers are the defaults (the few defaults that
// depend on the program folder are filled in by DefaultOptions()).
#include "support/ImagePatterns.h"
#include <QString>

struct TOptions {
    // [UPDATAINFO]
    bool IsDsktShrtCut = true;
    int SelectSkin = 2;
    int UDorigin = 0;
    int UDmodifiy = 2;
    bool InclSubDir_Ext = true;
    QString OrginDir;  // default: the program folder
    QString ModifyDir; // default: the program folder
    bool BakSource_Ext = true;
    QString BakDir_Ext = QStringLiteral("bak");
    bool InclSubDir = true;
    bool UDDisplayAll = false;
    int UDDspNum = 5;
    bool UDSelFormat = true;
    int UDFormat = 0;
    int CQuality = 100;
    int CLevel = 0;
    int UDSuffix = 0; // 0 keep, 1 chosen, 2 typed; anything else reads as 0
    int OtherSuffixIndex = 0;
    QString UserSuffix = QStringLiteral("tbi");
    bool UDExportDir = true;
    QString ExportOtherDir;
    bool BakSource = true;
    QString BakDir; // default: the program folder + "图片备份"
    bool UDRatio = false;
    int RatioWidth = 800;
    int RatioHeight = 600;
    int RatioMode = 0;
    bool UDExportRange = true;
    bool UDAddRange = true;
    bool UDWaterMode = true;
    bool UDRename = true;
    QString RRule;
    int RStart = 1;
    int RExtend = 0;
    bool CloseProgram = false;
    bool OpenOutput = false;
    bool OverrightExist = true;
    bool RemoveList = false;
    bool SaveExif = true;
    bool Restamp = false; // stamp files that already carry this template's stamp

    // [IMPORTPATH]
    QString PathRec;
    QString AddfileRec_Ext = ImagePatterns();
    bool AddRecOption = true;
    bool AddfileRec_SubDir = true;

    // [InitialOption] IsDsktShrtCut: the start-up copy of the shortcut choice; never written.
    bool InitIsDsktShrtCut = true;

    // [CLInfo], [MinInfo]: read and written back unchanged.
    int CLSel = 0;
    bool IsClTip = true;
    int MinSel = 0;
    bool IsMinTip = true;

    // [ProxyOption]: the online services' proxy, read at start and written back with the
    // main group, so a reset or a lost file does not take it with it.
    bool UseProxy = false;
    QString PServer;
    int PPort = 0;
    QString PUser;
    QString PPassW;
};
