#pragma once
// The canvas of one source image: fitted into the preview box or resized for output,
// drawn on white, then the watermarks chosen by MarkDrawMode and the template's border.
// The preview and the written files are made by this same code; encoding and placing the
// output file are the runs' business.
#include "render/Border.h"
#include "render/Placement.h"
#include "render/PreviewBox.h"
#include "settings/Options.h"
#include "store/TemplateState.h"
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QString>

class QThreadPool;
class TPreviewCache;

// What the canvas is for: written output, the on-screen previews, the viewer preview.
enum TProcessMode : int { ProcessOutput = 0, ProcessDisplay = 1, ProcessViewer = 2 };

// The option values the canvas depends on (the settings' UDRatio, RatioWidth,
// RatioHeight, RatioMode and UDWaterMode) and the template preview box. Made without
// options, it holds what the options' defaults give.
struct TCanvasOptions {
    TCanvasOptions() : TCanvasOptions(TOptions{}) {}
    explicit TCanvasOptions(const TOptions& o)
        : UDRatio(o.UDRatio), RatioWidth(o.RatioWidth), RatioHeight(o.RatioHeight), RatioMode(o.RatioMode),
          UDWaterMode(o.UDWaterMode) {}

    bool UDRatio; // constrain the output size
    int RatioWidth;
    int RatioHeight;
    int RatioMode;                  // 0 both limits, 1 both in proportion, 2 height, 3 width
    bool UDWaterMode;               // true: marks keep their size; false: they follow the image
    QSize PreviewBox = kPreviewBox; // what the pages fit the preview canvas into
};

// The factors by which the source is reduced onto the canvas (never above 1).
struct TBaseFactors {
    float bx = 1, by = 1;
};
TBaseFactors BaseFactors(const QSize& source, int mode, const TCanvasOptions& o);

// The canvas size: each side times its factor, rounded half away from zero.
QSize CanvasSize(const QSize& source, const TBaseFactors& f);

// The scale factors handed to the watermark renderers.
struct TMarkScale {
    float Sx = 1, Sy = 1;
};
TMarkScale MarkScale(const TBaseFactors& f, const QSize& canvas, int mode, const TCanvasOptions& o);

// Draws the watermarks chosen by the state's MarkDrawMode (text ones first, then image
// ones) and then, when the template has one, the border. Returns the border points as
// rescaled to this canvas (the state itself is not changed). Text marks are blurred with
// helpers from `pool` when one is given.
TBorderPoints DrawTemplate(QPainter& canvas, const QSize& size, const TTemplateState& state,
                           const TMarkScale& s, TMarkRandom& rng, QThreadPool* pool = nullptr);

// The source drawn onto a white canvas of its working size. Everything here is the right
// way up: the source's size is the one the user sees, so size limits, relative mark sizes
// and anchors such as "bottom-right" follow the upright picture.
struct TBaseCanvas {
    QImage Canvas;    // premultiplied ARGB
    QSize SourceSize; // as shown: a photo stored a quarter turn round has its sides exchanged
    TBaseFactors Factors;
};
// Throws TImageDecodeError (naming the file) when the source cannot be read, and
// TRenderError when the canvas cannot be made.
TBaseCanvas MakeBaseCanvas(const QString& source, int mode, const TCanvasOptions& o);
// The same from the file's bytes already in memory (`source` names it in messages). An
// opaque picture decoded at the canvas size is the canvas itself: no white fill, no copy.
// The picture's colour space stays on the canvas, so the encoders can keep its profile.
TBaseCanvas MakeBaseCanvasFromData(const QByteArray& data, const QString& source, int mode,
                                   const TCanvasOptions& o);
// The same from a frame already decoded whole (the frames of an animation, the pages of a
// multi-page file), fitted and laid on white as the first frame is. Throws TRenderError.
TBaseCanvas MakeBaseCanvasFromFrame(QImage frame, const QString& source, int mode, const TCanvasOptions& o);

struct TCanvasResult {
    QImage Canvas;
    QSize SourceSize;
    TBaseFactors Factors;
    TMarkScale Scale;
    TBorderPoints BorderPoints; // rescaled to this canvas; the window may keep them
};

// The whole canvas of a source. In display mode the fitted source comes from the cache
// when one is given. Throws TImageDecodeError when the source cannot be read, TRenderError
// when the canvas would be empty (a size limit rounding a side to 0) or a watermark fails:
// callers catch TError. `pool` as for DrawTemplate.
TCanvasResult RenderCanvas(const QString& source, const TTemplateState& state, int mode,
                           const TCanvasOptions& o, TMarkRandom& rng, TPreviewCache* cache = nullptr,
                           QThreadPool* pool = nullptr);
