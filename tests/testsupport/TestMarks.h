#pragma once
// The template most run tests draw with: one text mark, every mark drawn.
#include "store/TemplateState.h"

#include <QString>
#include <memory>

// Adds a text mark of `text` at `size` pixels in `color` (red in the low byte) and makes it
// the current one; returns it for further settings.
inline TFontInfo& AddTextMark(TTemplateState& s, const QString& text, int size, qint32 color = 0) {
    auto f = std::make_unique<TFontInfo>();
    f->FText = text;
    f->FSize = size;
    f->FColor = color;
    TFontInfo& mark = *f;
    s.FontInfoList.push_back(std::move(f));
    s.CurFontIndex = int(s.FontInfoList.size()) - 1;
    s.MarkDrawMode = mdAll;
    return mark;
}
