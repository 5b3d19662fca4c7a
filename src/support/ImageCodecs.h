#pragma once
// The decoders ImageDecode drives itself rather than through Qt's image plugins: JPEG
// through libjpeg-turbo (so that warnings about cut or corrupt data are seen, per call,
// the reduced-scale path is ours to choose, scans are counted and a decode can stop),
// PNG through libpng (row by row into 8-bit pixels, stoppable between rows), and HEIF and
// AVIF through libheif. JPEG and PNG place their rows the right way up as they come, so
// a turned photo never exists twice. Only the support code and the tests include this.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <algorithm>
#include <functional>

enum class TCodecStatus {
    Ok,
    Damaged,
    Unsupported,   // the frame is larger than the pixel budget
    NoMemory,      // an allocation failed
    TooMuchMemory, // decoding would need more than DecodeMemoryLimit
    TooManyScans,  // a progressive JPEG with more than kMaxJpegScans scans
    Cancelled,     // DecodeCancelRequested() said so
};

// The memory one decode may take besides its fixed costs: four bytes for each pixel of
// the budget (one 32-bit picture of that size) plus a fixed amount for the decoder's own
// tables, row buffers and the like.
constexpr qint64 kDecodeFixedBytes = qint64(64) << 20;
inline qint64 DecodeMemoryLimit(qint64 budget) {
    return 4 * budget + kDecodeFixedBytes;
}

// More scans than any encoder writes (ten or so; a script coding every coefficient on its
// own with successive approximation stays far below). Every scan is a pass over the whole
// picture, so a large picture gets fewer: about a thousand million pixels in all, never
// fewer than 32 scans (three times what encoders write). A file repeating one scan
// thousands of times is refused early.
constexpr int kMaxJpegScans = 300;
constexpr int kMinJpegScanLimit = 32;
constexpr qint64 kJpegScanPixels = 1'000'000'000;
inline int JpegScanLimit(qint64 pixels) {
    return int(
        std::clamp<qint64>(kJpegScanPixels / std::max<qint64>(pixels, 1), kMinJpegScanLimit, kMaxJpegScans));
}

// Whether the running thread's decode should stop (see TDecodeCancelScope).
bool DecodeCancelRequested();

// Asked by a decoder for the bytes of the picture it is about to allocate (and of what it
// keeps besides), before it allocates them: the process's decode allowance (see
// DecodeBudget.h). May wait; false when the decode is to stop instead (Cancelled).
using TReserveFn = std::function<bool(qint64 bytes)>;

// What the head of some data tells about the picture in it.
struct THeadInfo {
    enum { Found, NeedMore, Bad } State = Bad;
    QSize Size;
    int Components = 0; // JPEG: colour components of the frame
};

// The frame size from the first SOF marker. NeedMore when the data ends before it.
THeadInfo JpegHead(const QByteArray& data);

// The same, reading through `read(pos, length, out)`, which fills `out` with up to
// `length` bytes from `pos` and returns how many it gave (fewer at the end of the file).
// Only the marker heads are read, so a frame header behind megabytes of metadata costs a
// few small reads. Never NeedMore.
using TReadAt = std::function<qint64(qint64 pos, qint64 length, uchar* out)>;
THeadInfo JpegHeadAt(const TReadAt& read);

// Decodes a whole JPEG into Format_RGB32 (colour, CMYK) or Format_Grayscale8, at the
// smallest reduced scale (M/8) that is still at least `atLeast` (as stored; ignored when
// empty), turned by `orientation` (see ExifOrientation.h), with the ICC profile as
// colour space. Damaged when the decoder warned of cut or corrupt scan
// data. Refuses frames of more than `budget` pixels without decoding them, and frames
// whose decoding would take more than DecodeMemoryLimit(budget) (a progressive JPEG keeps
// all its coefficients until the last scan).
TCodecStatus DecodeJpeg(const QByteArray& data, const QSize& atLeast, qint64 budget, QImage& out,
                        int orientation = 1, const TReserveFn& reserve = {});

// The facts of a PNG found by walking its chunks (no pixel is decoded).
struct TPngInfo {
    THeadInfo Head;
    int BitDepth = 0, ColorType = 0;
    bool HasTrns = false;  // a tRNS chunk before the image data
    bool Animated = false; // an acTL chunk before the image data
    bool Complete = false; // every chunk whole, up to IEND
};
TPngInfo WalkPng(const QByteArray& data);

// Decodes a PNG through libpng row by row into Format_ARGB32 (with alpha or a tRNS
// colour), Format_RGB32 (colour or palette without) or Format_Grayscale8 (grey without),
// 16-bit samples scaled to 8 bits, with the colour space from iCCP, sRGB or gAMA/cHRM.
// Never holds more than the 8-bit picture and a few rows (an interlaced one turned by
// `orientation` is held twice for a moment: its rows come in seven passes).
TCodecStatus DecodePng(const QByteArray& data, qint64 budget, QImage& out, int orientation = 1,
                       const TReserveFn& reserve = {});

// The facts of a GIF found by walking its blocks (no pixel is decoded).
struct TGifInfo {
    QSize Screen;          // the logical screen every frame is shown on
    int Frames = 0;        // whole frames
    bool Complete = false; // every frame's data whole (the trailer itself may be missing)
};
TGifInfo WalkGif(const QByteArray& data);

// Whether the data starts with the ISO base media `ftyp` box of a HEIF or AVIF picture
// (brands heic, heix, mif1, msf1, avif, avis).
bool IsHeifData(const QByteArray& head);

// The size of the primary picture of HEIF or AVIF data as shown, after the container's
// own turns, mirrors and crops; libheif reads only the boxes it needs through `read`
// (`size`: the length of the data).
THeadInfo HeifHeadAt(const TReadAt& read, qint64 size);
THeadInfo HeifHead(const QByteArray& data);

// Decodes the primary picture of HEIF or AVIF data into Format_RGB32 or Format_ARGB32,
// its turns, mirrors and crops applied, its ICC profile (or its colour description, where
// Qt has a name for it) as colour space. The picture lives in the decoder's own buffer:
// no copy is made. Refuses pictures of more than `budget` pixels without decoding them.
TCodecStatus DecodeHeif(const QByteArray& data, qint64 budget, QImage& out, const TReserveFn& reserve = {});

// The Exif item of the primary picture, as stored (its TIFF header may follow a prefix);
// empty when there is none.
QByteArray HeifExif(const QByteArray& data);
