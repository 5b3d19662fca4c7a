#pragma once
// GIF output: a palette of at most 256 colours chosen for the picture (libimagequant),
// the picture dithered onto it and written by giflib into memory.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <memory>

// The GIF file bytes of an opaque Format_RGB32 picture (its alpha byte is ignored).
// Throws TRenderError when the palette or the file cannot be made.
QByteArray EncodeGif(const QImage& rgb32);

// An animated GIF written frame by frame, each with a palette chosen for it, so that only
// the frame being added is held besides the file so far. Throws TRenderError as EncodeGif.
class TGifAnimation {
  public:
    // `loopCount` as Qt's reader gives it: -1 forever, 0 played once, n repeats.
    TGifAnimation(const QSize& size, int loopCount);
    ~TGifAnimation();
    TGifAnimation(const TGifAnimation&) = delete;
    TGifAnimation& operator=(const TGifAnimation&) = delete;

    // An opaque Format_RGB32 frame of the animation's size, shown for `delayMs`
    // (kept to hundredths of a second, as the file holds it).
    void AddFrame(const QImage& rgb32, int delayMs);
    // The whole file; nothing may be added after.
    QByteArray Finish();

  private:
    struct TState;
    std::unique_ptr<TState> F;
};
