#pragma once
// The decoders ImageDecode drives itself rather than through Qt's image plugins: JPEG
// through libjpeg-turbo (so that warnings about cut or corrupt data are seen, per call,
// and the reduced-scale path is ours to choose), and the PNG kinds Qt gets wrong through
// libpng. Only ImageDecode.cpp includes this.
#include <QByteArray>
#include <QImage>
#include <QSize>

enum class TCodecStatus { Ok, Damaged, Unsupported, NoMemory };

// What the head of some data tells about the picture in it.
struct THeadInfo {
    enum { Found, NeedMore, Bad } State = Bad;
    QSize Size;
};

// The frame size from the first SOF marker. NeedMore when the data ends before it.
THeadInfo JpegHead(const QByteArray& data);

// Decodes a whole JPEG into Format_RGB32 (colour, CMYK) or Format_Grayscale8, at the
// smallest reduced scale (M/8) that is still at least `atLeast` (ignored when empty), with
// the ICC profile as colour space. Damaged when the decoder warned of cut or corrupt scan
// data. Refuses frames of more than `budget` pixels without decoding them.
TCodecStatus DecodeJpeg(const QByteArray& data, const QSize& atLeast, qint64 budget, QImage& out);

// The facts of a PNG found by walking its chunks (no pixel is decoded).
struct TPngInfo {
    THeadInfo Head;
    int BitDepth = 0, ColorType = 0;
    bool HasTrns = false;  // a tRNS chunk before the image data
    bool Complete = false; // every chunk whole, up to IEND
};
TPngInfo WalkPng(const QByteArray& data);

// Whether Qt's PNG reader gets this kind wrong: 16-bit RGB with a transparent colour
// (tRNS) comes out as stripes.
bool PngNeedsOwnDecoder(const TPngInfo& info);

// Decodes a PNG through libpng into Format_RGBA64 (the tRNS colour becoming transparent),
// its colour space from iCCP, sRGB or gAMA.
TCodecStatus DecodePngRgba64(const QByteArray& data, qint64 budget, QImage& out);
