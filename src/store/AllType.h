#pragma once
// The in-memory records of a template and its watermarks. Field names follow the
// store's columns; the initialisers are the values a freshly created row gets: the record
// field tables (RecordFields.h) take a new row's values from here.
#include <QDateTime>
#include <QString>
#include <memory>
#include <vector>

// Position modes of a watermark.
enum TPositionMode : int { pmFixed = 1, pmFill = 2, pmTile = 3, pmRandom = 4 };

// Which store view a reload or refresh touches, and the subject of a message.
enum TViewKind : int { vkTemplet = 0, vkFont = 1, vkImage = 2, vkFile = 3, vkFileExt = 4, vkAll = 5 };

// The current row of the template view.
struct TTemplet {
    qint32 ID = 0;
    QString name;
    QDateTime UpdateTime;
    bool Def = true;
    bool Border = false;
    int BAlpha = 200;
    qint32 BColor = 0; // red in the low byte
    int BStyle = 0;    // 0 solid .. 4 dash-dot-dot
    int BPos = 1;      // 0 around the picture, 1 inside it
    int TopW = 0, RightW = 0, BottomW = 0, LeftW = 0;
    // Two opposite corners of the kept rectangle and the size of the picture they were drawn on.
    float PD1X = 0, PD1Y = 0, PD2X = 0, PD2Y = 0, PD3X = 0, PD3Y = 0;
};

// One text watermark.
struct TFontInfo {
    qint32 FId = 0; // row identity; 32-bit so rows above 32767 are still found
    int FAlpha = 255;
    int FBlur = 0;
    int FNoise = 0;
    int FAngle = 0;
    int FSplash = 0;
    int FSize = 72;
    int FCharSet = 0;
    int SBlur = 0;
    int SAlpha = 255;
    int SOffsetX = 2, SOffsetY = 2;
    int FPosition = pmFixed;
    int FOffsetX = 0, FOffsetY = 0;
    int FOrient = 1;
    int FHpx = 0, FVpx = 0;
    int FRowN = 0, FColumnN = 0;
    qint32 FColor = 0;
    qint32 SColor = 0;
    QString FText = QStringLiteral("请在这里输入文字");
    QString FName = QStringLiteral("宋体");
    bool FIsDis = true;
    bool FIsLoc = false;
    bool FVMirror = false, FHMirror = false;
    bool OutLine = false;
    bool FShadow = false;
    bool Overstriking = false, Slant = false, Underline = false, StrikeThrough = false;
};

// One image watermark.
struct TImagesInfo {
    qint32 IId = 0;
    int IScaling = 100; // percent; 0 acts as 100
    int IAlpha = 255;
    int IAngle = 0;
    int IOffsetX = 0, IOffsetY = 0;
    int IOrient = 1;
    int IPosition = pmFixed;
    int IHpx = 0, IVpx = 0;
    int IRowN = 0, IColumnN = 0;
    QString IPath;
    bool IIsDis = true;
    bool IIsLoc = false;
    bool IVMirror = false, IHMirror = false;
    bool IRemove = false;
};

using TFontInfoList = std::vector<std::unique_ptr<TFontInfo>>;
using TImagesInfoList = std::vector<std::unique_ptr<TImagesInfo>>;
