#pragma once
// GIF output: a palette of at most 256 colours chosen for the picture (libimagequant),
// the picture dithered onto it and written by giflib into memory.
#include <QByteArray>
#include <QImage>

// The GIF file bytes of an opaque Format_RGB32 picture (its alpha byte is ignored).
// Throws TRenderError when the palette or the file cannot be made.
QByteArray EncodeGif(const QImage& rgb32);
