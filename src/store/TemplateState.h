#pragma once
// The current template's watermarks as the editor, the preview and the runs see them.
// One object lives as long as the main window; the pipeline takes it by const reference.
#include "store/AllType.h"
#include <QPointF>
#include <array>

// Which watermarks are drawn: the current text one, the current image one, or every shown one.
enum TMarkDrawMode : int { mdCurrentFont = 0, mdCurrentImage = 1, mdAll = 2 };

struct TTemplateState {
    TTemplet Templet; // values of the current template row
    TFontInfoList FontInfoList;
    TImagesInfoList ImagesInfoList;
    int CurFontIndex = -1;
    int CurImageIndex = -1;
    int MarkDrawMode = mdAll;
    // The three border points: two corners and the size of the picture they were drawn on.
    std::array<QPointF, 3> FPointDatas{};
};
