#pragma once
// Image watermarks: a picture file scaled, made partly transparent, with pure green
// keyed out, turned and mirrored, then placed.
#include "render/Placement.h"
#include "store/AllType.h"
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QString>
#include <optional>

// Reads and decodes a picture file (first frame). A file of fewer than 2 bytes gives a
// null image; a file that is no regular file (a folder, FIFO or device), cannot be read
// or decoded throws TRenderError naming it. The decoded picture is kept for the next call
// while the file stays the same (size, modification time); safe from any thread.
QImage LoadMarkPicture(const QString& fileName);

// Forgets the kept pictures; and how many times a picture file was read and decoded
// (for tests and benchmarks).
void ClearMarkPictureCache();
qint64 MarkPictureDecodes();

// The watermark bitmap of a picture at factors Sx, Sy (the scaling percentage already
// folded in), its logical size being the turned bounds. Nothing for an empty path or a
// file of fewer than 2 bytes.
std::optional<TMarkBitmap> BuildImageMark(const TImagesInfo& i, float Sx, float Sy);

// Renders and places one image watermark. IScaling of 0 (or below) counts as 100 %.
void RenderImageMark(QPainter& canvas, const TImagesInfo& i, int W, int H, float Sx, float Sy,
                     TMarkRandom& rng);

// The thumbnail box of the image watermark page, and the size a picture is shown at in
// it: fitted, never enlarged, each side rounded half away from zero.
inline constexpr QSize kThumbnailBox{270, 270};
QSize WatermarkThumbnailSize(const QSize& picture, const QSize& box = kThumbnailBox);

// The thumbnail as the page shows it: a white box with the picture, reduced to fit, at
// its top-left corner. An empty name or a file of fewer than 2 bytes gives the blank box.
// On failure returns false with the reason in err (and the blank box).
bool MakeWatermarkThumbnail(const QString& fileName, QImage& thumb, QString& err,
                            const QSize& box = kThumbnailBox);
