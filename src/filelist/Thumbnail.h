#pragma once
// One preview-strip thumbnail: the picture fitted into a white square. Decoding asks for
// the small size up front, so a JPEG shrinks inside the decoder instead of being decoded
// at full size first. Safe to call from any thread.
#include "support/Error.h"
#include "support/ImageDecode.h"
#include <QImage>
#include <QSize>
#include <QString>

// The side of the white square and of the box the picture is fitted into.
inline constexpr int kThumbSide = 190;
inline constexpr int kThumbFit = 180;

// The picture's size fitted to `fit` on its longer side, the other side in proportion
// (integer division, so small pictures grow too; never below 1). Empty for an empty size.
QSize FitThumbSize(const QSize& picture, int fit = kThumbFit);

// Reads `fileName` (its kind found from the content, a GIF by its first frame) and
// returns a kThumbSide square, white, with the fitted picture centred on it.
// Throws TImageDecodeError when the file is no regular file, cannot be decoded, is damaged
// or declares more pixels than the decoding budget; the box names the file itself, so it
// shows reason() alone.
QImage LoadThumbnail(const QString& fileName);
