#pragma once
// The current template's watermarks as the editor, the preview and the runs see them.
// One object lives as long as the main window; the pipeline takes it by const reference.
// Copies are deep: a run works on a copy taken at its start, so edits made meanwhile
// change only the window's own state.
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

    TTemplateState() = default;
    TTemplateState(const TTemplateState& other) { *this = other; }
    TTemplateState(TTemplateState&&) noexcept = default;
    TTemplateState& operator=(TTemplateState&&) noexcept = default;
    TTemplateState& operator=(const TTemplateState& other) {
        if (this == &other) return *this;
        Templet = other.Templet;
        FontInfoList.clear();
        for (const auto& f : other.FontInfoList)
            FontInfoList.push_back(f ? std::make_unique<TFontInfo>(*f) : nullptr);
        ImagesInfoList.clear();
        for (const auto& i : other.ImagesInfoList)
            ImagesInfoList.push_back(i ? std::make_unique<TImagesInfo>(*i) : nullptr);
        CurFontIndex = other.CurFontIndex;
        CurImageIndex = other.CurImageIndex;
        MarkDrawMode = other.MarkDrawMode;
        FPointDatas = other.FPointDatas;
        return *this;
    }
};
