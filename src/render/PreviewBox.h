#pragma once
// The preview box of the template, text and image pages: a frame with a one-pixel border,
// and inside it the picture that shows the preview canvas, fitted, never enlarged.
#include <QRect>
#include <QSize>

inline constexpr int kPreviewBorder = 1;
// What the preview canvas is fitted into.
inline constexpr QSize kPreviewBox{358, 518};
// The frame around it, and where the picture sits inside the frame.
inline constexpr QSize kPreviewFrame{kPreviewBox.width() + 2 * kPreviewBorder,
                                     kPreviewBox.height() + 2 * kPreviewBorder};
inline constexpr QRect kPreviewPicture{kPreviewBorder, kPreviewBorder, kPreviewBox.width(),
                                       kPreviewBox.height()};

// The picture's room inside a frame of `frame`'s size.
constexpr QSize PreviewBoxIn(QSize frame) {
    return QSize(frame.width() - 2 * kPreviewBorder, frame.height() - 2 * kPreviewBorder);
}
