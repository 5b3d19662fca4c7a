#pragma once
// Writing a finished canvas as a WebP file (libwebp): lossy below quality 100, lossless at
// 100, with the source's EXIF and the canvas's colour profile in the file's container.
#include <QByteArray>
#include <QImage>

// `canvas`: opaque RGB32 pixels (the alpha byte is ignored). `quality` 0..100.
// `exifTiffBlock`: EXIF from its TIFF header on; `icc`: an ICC profile; either may be
// empty, and then the file has no such chunk. Throws TRenderError with a readable message
// when the picture is larger than WebP can hold or encoding fails, and with the stop
// reason when the run's stop is asked for meanwhile.
QByteArray EncodeWebp(const QImage& canvas, int quality, const QByteArray& exifTiffBlock,
                      const QByteArray& icc);
