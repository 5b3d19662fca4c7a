#include "output/SourceImage.h"
#include "render/DrawSurface.h"
#include "support/ImageDecode.h"

// Both go through the one decoding routine: regular files only, the pixel budget checked
// from the header, damaged files refused. Its messages name the file already.

QSize ReadSourceSize(const QString& path) {
    try {
        return ReadImageFileSize(path);
    } catch (const TImageDecodeError& e) {
        throw TRenderError(e.Message());
    }
}

QImage LoadSourceImage(const QString& path, const QSize& scaledTo) {
    try {
        return DecodeImageFile(path, scaledTo);
    } catch (const TImageDecodeError& e) {
        throw TRenderError(e.Message());
    }
}
