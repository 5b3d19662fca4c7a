#pragma once
// The frames of an animated GIF and the pages of a multi-page TIFF: counted from the
// file's structure without decoding any, and read one at a time, so that whoever stamps
// them holds one decoded frame at once. Every frame's declared size is checked against
// the pixel budget before it is decoded. Safe to use from any thread (one reader each).
#include "support/DecodeBudget.h"
#include "support/ImageDecode.h"
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QString>

// The kinds that may hold more than one picture, told by the data's first bytes (the
// file's name never decides). An animated WebP is counted but never written as one.
enum class TFramesKind { Single, Gif, Tiff, Webp };
TFramesKind FramesKindOf(const QByteArray& data);

// How many frames or pages the data holds: 1 for a kind that holds one picture or when
// the count cannot be told. Walks the file's structure only; no frame is decoded.
int CountImageFrames(const QByteArray& data);

// The pixels all frames of one file may have together. Each frame counts as at least
// kFramePixelFloor, since a frame costs work of its own whatever its size: a file of a
// hundred thousand tiny frames is refused at once rather than worked on for minutes.
constexpr qint64 kFramePixelFloor = 256 * 256;
qint64 FramesPixelLimit();
qint64 FramePixelCost(const QSize& frame);
// "共 N 帧（页），…超过上限": why a file with too many frames is refused.
QString TooManyFramesReason(int frames, bool pages);

struct TImageFrame {
    QImage Image;    // a TIFF page the right way up; a GIF frame comes composited onto
                     // the frames before it, at the full picture size
    int DelayMs = 0; // how long an animation shows it
};

// The frames of GIF or TIFF data in file order. The data is shared, not copied.
class TImageFrameReader {
  public:
    // Throws TImageDecodeError naming the file when the data is no GIF or TIFF, a GIF's
    // frame is cut short, or the frames are more than FramesPixelLimit() allows (told from
    // the file's structure, before any frame is decoded).
    TImageFrameReader(const QByteArray& data, const QString& name);
    TImageFrameReader(const TImageFrameReader&) = delete;
    TImageFrameReader& operator=(const TImageFrameReader&) = delete;

    TFramesKind Kind() const { return FKind; }
    int Count() const { return FCount; }
    bool AtEnd() const { return FNext >= FCount; }
    // The size the first frame declares (a GIF's frames all have it), before any decoding.
    QSize FirstSize() const { return FFirstSize; }
    // As the GIF's loop extension says: -1 forever, 0 played once (no extension), else
    // the number of repeats. 0 for a TIFF.
    int LoopCount() const { return FLoopCount; }

    // The next frame. Throws TImageDecodeError naming the file (and the frame) when it
    // declares more than the pixel budget, cannot be decoded, or there is none left. The
    // memory of the largest frame so far is taken from the decode allowance (see
    // DecodeBudget.h) and kept while the reader lives (within a TDecodeHold, while that does).
    TImageFrame Next();

  private:
    [[noreturn]] void FailFrame(const QString& reason) const;
    // What the next frame will take when decoded.
    QSize DeclaredSize();

    QString FName;
    TFramesKind FKind = TFramesKind::Single;
    QBuffer FBuffer;
    QImageReader FReader;
    int FCount = 1;
    int FLoopCount = 0;
    QSize FFirstSize;
    QSize FGifScreen;
    int FNext = 0;
    qint64 FPixels = 0; // FramePixelCost of the frames so far
    TDecodeTicket FTicket;
    qint64 FTaken = 0; // bytes taken for frames, in FTicket or in the thread's hold
};
