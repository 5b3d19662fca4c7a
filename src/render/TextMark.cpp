#include "render/TextMark.h"
#include "render/Colors.h"
#include "render/DrawSurface.h"
#include "render/Fonts.h"
#include "render/Soften.h"
#include <QFontMetricsF>
#include <QPainterPath>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The lines of a text, each without its trailing blanks: typographic measuring leaves
// them out, so "AB   " takes the room of "AB" and sits on its anchor like it. Leading
// blanks stay; they push the ink as the user typed them.
QStringList MarkLines(const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(breaks);
    for (QString& line : lines) {
        qsizetype end = line.size();
        while (end > 0 && line.at(end - 1).isSpace())
            --end;
        line.truncate(end);
    }
    return lines;
}

// Coverage of the glyph outlines, 0..255 per pixel, over the part of the glyph bitmap
// the outlines can touch (its corner is returned in at); both layers are made from it.
QImage CoverageMask(const QPainterPath& path, bool outline, const QSize& glyphSize, QPoint& at) {
    // Two pixels for anti-aliasing and the outline pen's half width.
    const QRect area =
        path.boundingRect().toAlignedRect().adjusted(-2, -2, 2, 2) & QRect(QPoint(0, 0), glyphSize);
    at = area.topLeft();
    if (area.isEmpty()) return {};
    QImage mask = NewBitmap(area.width(), area.height(), QImage::Format_Alpha8);
    QPainter p;
    BeginPainter(p, mask, "文字水印");
    p.translate(-area.topLeft());
    if (outline)
        p.strokePath(path, QPen(QColor(0, 0, 0, 255), 1.0));
    else
        p.fillPath(path, QColor(0, 0, 0, 255));
    return mask;
}

// Writes the glyph pixels of one layer into bitmap at 'at': the layer colour where there
// is ink, its alpha scaled by the coverage; transparent black elsewhere.
void PutGlyph(QImage& bitmap, QPoint at, const QImage& mask, QRgb color) {
    const quint32 alpha = qAlpha(color), rgb = color & 0xFFFFFF;
    const int width = mask.width(), height = mask.height();
    for (int y = 0; y < height; ++y) {
        const uchar* in = mask.constScanLine(y);
        auto* out = reinterpret_cast<quint32*>(bitmap.scanLine(y + at.y())) + at.x();
        for (int x = 0; x < width; ++x)
            if (in[x]) out[x] = (((in[x] * alpha + 127) / 255) << 24) | rgb;
    }
}

// Everything one text watermark is made of, before the layers are built.
struct TTextParts {
    TGlyphBox g;
    QSize glyphSize; // the glyph bitmap: BitmapSide(bw) by BitmapSide(bh)
    QImage mask;     // coverage, placed at maskAt in the glyph bitmap
    QPoint maskAt;
    QRgb textColor = 0, shadowColor = 0;
    QPoint textAt, shadowAt; // where each layer's content box goes in the output
    TMarkBitmap mark;        // logical and full size only
};

TTextParts PrepareText(const TFontInfo& f, const QFont& font, const TTextBox& m) {
    TTextParts t;
    t.g = GlyphBoxOf(m, f.FAngle);
    t.glyphSize = QSize(BitmapSide(t.g.bw), BitmapSide(t.g.bh));
    t.textColor = MakeArgb(f.FColor, f.FAlpha);
    t.shadowColor = MakeArgb(f.SColor, f.SAlpha);
    t.mark.w0 = t.g.bw;
    t.mark.h0 = t.g.bh;
    if (f.FShadow) {
        t.mark.w0 += std::abs(f.SOffsetX);
        t.mark.h0 += std::abs(f.SOffsetY);
        t.textAt = QPoint(std::max(0, -f.SOffsetX), std::max(0, -f.SOffsetY));
        t.shadowAt = QPoint(std::max(0, f.SOffsetX), std::max(0, f.SOffsetY));
    }
    t.mark.Size = QSize(BitmapSide(t.mark.w0), BitmapSide(t.mark.h0));
    // Refuse absurd sizes up front, as making the whole bitmaps would.
    CheckBitmapSize(t.glyphSize.width() + 2 * std::max(f.FBlur, f.SBlur) + 2,
                    t.glyphSize.height() + 2 * std::max(f.FBlur, f.SBlur) + 2);
    CheckBitmapSize(t.mark.Size.width(), t.mark.Size.height());
    t.mask = CoverageMask(MarkTextPath(f, font, m, t.g), f.OutLine, t.glyphSize, t.maskAt);
    return t;
}

TTextParts PrepareText(const TFontInfo& f) {
    const QFont font = MarkFont(f);
    return PrepareText(f, font, MeasureMarkText(f, font));
}

// The part of a soft layer that can differ from transparent: the ink grown by twice the
// blur's reach (plus one), cut to the layer. Outside it every alpha is 0 in the whole
// layer; inside it, pixels within reach of the ink see their whole neighbourhood, and
// the band SoftenAlpha leaves alone is either the layer's own edge band or ink-free, so
// the window's pixels equal those of the whole layer.
struct TLayerWindow {
    QImage Image;
    QRect Area; // in layer coordinates
};

TLayerWindow SoftLayerWindow(const TTextParts& t, int r, QRgb color, QThreadPool* pool) {
    r = std::max(r, 0);
    const QRect layer(0, 0, t.glyphSize.width() + 2 * r + 2, t.glyphSize.height() + 2 * r + 2);
    const QRect ink(t.maskAt + QPoint(r + 1, r + 1), t.mask.size());
    const int grow = r >= 2 ? 2 * (r - 1) + 1 : 0;
    TLayerWindow w;
    w.Area = ink.adjusted(-grow, -grow, grow, grow) & layer;
    if (w.Area.isEmpty()) return w;
    w.Image = NewBitmap(w.Area.width(), w.Area.height());
    PutGlyph(w.Image, ink.topLeft() - w.Area.topLeft(), t.mask, color);
    if (r > 0) SoftenAlpha(w.Image, r, color, pool);
    return w;
}

// The visible part of a layer window in output coordinates, and where it comes from.
struct TLayerPiece {
    QRect Out;
    QRect From; // in the window image
};

TLayerPiece PieceOf(const TLayerWindow& w, const TTextParts& t, int r, QPoint at) {
    r = std::max(r, 0);
    const QRect content(QPoint(r + 1, r + 1), t.glyphSize);
    const QRect visible = w.Area & content;
    if (visible.isEmpty()) return {};
    return {visible.translated(at - content.topLeft()), visible.translated(-w.Area.topLeft())};
}

} // namespace

QFont MarkFont(const TFontInfo& f) {
    QFont font(MarkFamily(f.FName));
    font.setPixelSize(std::max(1, f.FSize));
    font.setBold(f.Overstriking);
    font.setItalic(f.Slant);
    font.setUnderline(f.Underline);
    font.setStrikeOut(f.StrikeThrough);
    return font;
}

TTextBox MeasureMarkText(const TFontInfo& f, const QFont& font) {
    const QFontMetricsF fm(font);
    const QStringList lines = MarkLines(f.FText);
    TTextBox m;
    for (const QString& line : lines)
        m.mW = std::max(m.mW, fm.horizontalAdvance(line));
    m.mH = lines.size() * fm.lineSpacing();
    m.mX = -m.mW / 2;
    m.mY = 0;
    if (f.Slant) {
        // Room for the overhang of italic letters past their advance.
        QFont italic = font;
        italic.setItalic(true);
        m.mW += std::abs(QFontMetricsF(italic).rightBearing(QLatin1Char('f')));
    }
    return m;
}

TGlyphBox GlyphBoxOf(const TTextBox& m, int angle) {
    TGlyphBox g;
    g.tw = 3 * m.mW;
    g.th = 3 * m.mH;
    const double theta = angle * std::numbers::pi / 180;
    const double c = std::abs(std::cos(theta)), s = std::abs(std::sin(theta));
    g.bw = g.tw * c + g.th * s;
    g.bh = g.tw * s + g.th * c;
    g.origin =
        QPointF(std::abs(m.mX) + m.mW + g.bw / 2 - g.tw / 2, std::abs(m.mY) + m.mH + g.bh / 2 - g.th / 2);
    return g;
}

QPainterPath MarkTextPath(const TFontInfo& f, const QFont& font, const TTextBox& m, const TGlyphBox& g) {
    const QFontMetricsF fm(font);
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    const QStringList lines = MarkLines(f.FText);
    for (int i = 0; i < lines.size(); ++i) {
        // Centred alignment: every line is centred on the origin's x.
        const double x = g.origin.x() - fm.horizontalAdvance(lines[i]) / 2;
        const double baseline = g.origin.y() + m.mY + i * fm.lineSpacing() + fm.ascent();
        path.addText(QPointF(x, baseline), font, lines[i]);
    }
    return RotationAbout(f.FAngle, QPointF(g.bw / 2, g.bh / 2)).map(path);
}

TMarkBitmap BuildTextImage(const TFontInfo& f, QThreadPool* pool) {
    if (f.FText.isEmpty()) return {};
    TTextParts t = PrepareText(f);
    TMarkBitmap mark = t.mark;
    if (t.mask.isNull()) return mark; // nothing but blanks

    TLayerWindow shadow;
    TLayerPiece shadowPiece;
    if (f.FShadow) {
        shadow = SoftLayerWindow(t, f.SBlur, t.shadowColor, pool);
        shadowPiece = PieceOf(shadow, t, f.SBlur, t.shadowAt);
    }
    const TLayerWindow text = SoftLayerWindow(t, f.FBlur, t.textColor, pool);
    const TLayerPiece textPiece = PieceOf(text, t, f.FBlur, t.textAt);

    const QRect kept = textPiece.Out | shadowPiece.Out;
    if (kept.isEmpty()) return mark;
    mark.Offset = kept.topLeft();
    mark.Image = NewBitmap(kept.width(), kept.height(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p;
        BeginPainter(p, mark.Image, "文字水印");
        if (!textPiece.Out.isEmpty())
            p.drawImage(textPiece.Out.topLeft() - kept.topLeft(), text.Image, textPiece.From);
        // The shadow goes over the text, as the templates were designed with.
        if (!shadowPiece.Out.isEmpty())
            p.drawImage(shadowPiece.Out.topLeft() - kept.topLeft(), shadow.Image, shadowPiece.From);
    }
    MirrorBitmap(mark.Image, f.FHMirror, f.FVMirror);
    if (f.FHMirror) mark.Offset.setX(mark.Size.width() - mark.Offset.x() - mark.Image.width());
    if (f.FVMirror) mark.Offset.setY(mark.Size.height() - mark.Offset.y() - mark.Image.height());
    return mark;
}

namespace {
QImage WholeGlyph(const TTextParts& t, QRgb color) {
    QImage glyph = NewBitmap(t.glyphSize.width(), t.glyphSize.height());
    if (!t.mask.isNull()) PutGlyph(glyph, t.maskAt, t.mask, color);
    return glyph;
}
} // namespace

QImage BuildGlyphBitmap(const TFontInfo& f, bool shadow) {
    if (f.FText.isEmpty()) return {};
    const TTextParts t = PrepareText(f);
    return WholeGlyph(t, shadow ? t.shadowColor : t.textColor);
}

TSoftLayer BuildGlyphLayer(const TFontInfo& f, const TTextBox& m, bool shadow) {
    if (f.FText.isEmpty()) return {};
    const TTextParts t = PrepareText(f, MarkFont(f), m);
    const QRgb color = shadow ? t.shadowColor : t.textColor;
    return MakeSoftLayer(WholeGlyph(t, color), t.g.bw, t.g.bh, shadow ? f.SBlur : f.FBlur, color);
}

TMarkBitmap BuildTextImageWhole(const TFontInfo& f) {
    if (f.FText.isEmpty()) return {};
    const TTextParts t = PrepareText(f);
    auto layerOf = [&](int r, QRgb color) {
        return MakeSoftLayer(WholeGlyph(t, color), t.g.bw, t.g.bh, r, color);
    };
    const QRect contentPixels(QPoint(0, 0), t.glyphSize);
    TSoftLayer shadow;
    if (f.FShadow) shadow = layerOf(f.SBlur, t.shadowColor);
    const TSoftLayer text = layerOf(f.FBlur, t.textColor);
    TMarkBitmap mark = t.mark;
    mark.Image = NewBitmap(mark.Size.width(), mark.Size.height(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p;
        BeginPainter(p, mark.Image, "文字水印");
        p.drawImage(t.textAt, text.Image, contentPixels.translated(text.ContentBox.topLeft().toPoint()));
        if (f.FShadow)
            p.drawImage(t.shadowAt, shadow.Image,
                        contentPixels.translated(shadow.ContentBox.topLeft().toPoint()));
    }
    MirrorBitmap(mark.Image, f.FHMirror, f.FVMirror);
    return mark;
}

void RenderTextMark(QPainter& canvas, const TFontInfo& f, int W, int H, float Sx, float Sy, TMarkRandom& rng,
                    QThreadPool* pool) {
    const TMarkBitmap mark = BuildTextImage(f, pool);
    if (mark.isNull()) return;
    PlaceWatermark(canvas, W, H, mark, FontPlacement(f), mark.w0 * Sx, mark.h0 * Sy, Sx, Sy, rng);
}
