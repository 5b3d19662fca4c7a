#pragma once
// Text watermarks: the text as anti-aliased glyph outlines in a box three times its
// size, turned, softened, with an optional offset shadow, mirrored, then placed.
#include "render/Placement.h"
#include "render/Soften.h"
#include "store/AllType.h"
#include <QFont>
#include <QPainter>
#include <QPointF>

// The font of a watermark: MarkFamily(FName) at FSize pixels with its style bits.
QFont MarkFont(const TFontInfo& f);

// The measured box of the text, lines centred on x = 0 (mX is about -mW / 2); mW already
// includes the italic overhang when Slant is set.
struct TTextBox {
    double mX = 0, mY = 0, mW = 0, mH = 0;
};
TTextBox MeasureMarkText(const TFontInfo& f, const QFont& font);

// The tripled box (tw, th), its bounds turned by the angle (bw, bh) and the text origin.
struct TGlyphBox {
    double tw = 0, th = 0, bw = 0, bh = 0;
    QPointF origin;
};
TGlyphBox GlyphBoxOf(const TTextBox& m, int angle);

// The glyph outlines of the text at the origin, turned by the angle about the box centre.
QPainterPath MarkTextPath(const TFontInfo& f, const QFont& font, const TTextBox& m, const TGlyphBox& g);

// The whole glyph bitmap of the text (shadow: of the shadow) layer before softening:
// BitmapSide(bw) by BitmapSide(bh), straight ARGB32 in the layer colour.
QImage BuildGlyphBitmap(const TFontInfo& f, bool shadow);

// The whole softened layer of the text (shadow: of the shadow) for a measured box: the
// glyph bitmap in its margin, blurred with FBlur (SBlur), and its content box.
TSoftLayer BuildGlyphLayer(const TFontInfo& f, const TTextBox& m, bool shadow);

// The watermark bitmap (shadow composited over the text, mirrors applied) and its
// logical size. Throws TRenderError when a bitmap cannot be made (e.g. an absurd size).
// An empty text gives a null mark. Only the inked part of each layer is made and blurred,
// with helpers from `pool` when one is given.
TMarkBitmap BuildTextImage(const TFontInfo& f, QThreadPool* pool = nullptr);

// The same through whole layers (MakeSoftLayer on the full glyph bitmap), the plain way;
// kept as the reference the windowed build is checked against.
TMarkBitmap BuildTextImageWhole(const TFontInfo& f);

// Renders and places one text watermark; nothing for an empty text.
void RenderTextMark(QPainter& canvas, const TFontInfo& f, int W, int H, float Sx, float Sy, TMarkRandom& rng,
                    QThreadPool* pool = nullptr);
