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

QStringList MarkLines(const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    return text.split(breaks);
}

// Coverage of the glyph outlines, 0..255 per pixel; both layers are made from it.
QImage CoverageMask(const QPainterPath& path, bool outline, const TGlyphBox& g) {
    QImage mask = NewBitmap(BitmapSide(g.bw), BitmapSide(g.bh), QImage::Format_Alpha8);
    QPainter p;
    BeginPainter(p, mask, "文字水印");
    if (outline)
        p.strokePath(path, QPen(QColor(0, 0, 0, 255), 1.0));
    else
        p.fillPath(path, QColor(0, 0, 0, 255));
    return mask;
}

// The glyph bitmap of one layer: the layer colour where there is ink, its alpha scaled
// by the coverage; transparent black elsewhere.
QImage GlyphBitmap(const QImage& mask, QRgb color) {
    QImage glyph = NewBitmap(mask.width(), mask.height());
    const quint32 alpha = qAlpha(color), rgb = color & 0xFFFFFF;
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* in = mask.constScanLine(y);
        auto* out = reinterpret_cast<quint32*>(glyph.scanLine(y));
        for (int x = 0; x < mask.width(); ++x)
            if (in[x]) out[x] = (((in[x] * alpha + 127) / 255) << 24) | rgb;
    }
    return glyph;
}

// The content box of a layer, whole pixels (the glyph bitmap's own size).
QRect ContentPixels(const TSoftLayer& layer, const TGlyphBox& g) {
    const QPoint corner = layer.ContentBox.topLeft().toPoint();
    return QRect(corner, QSize(BitmapSide(g.bw), BitmapSide(g.bh)));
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

TMarkBitmap BuildTextImage(const TFontInfo& f) {
    if (f.FText.isEmpty()) return {};
    const QFont font = MarkFont(f);
    const TTextBox m = MeasureMarkText(f, font);
    const TGlyphBox g = GlyphBoxOf(m, f.FAngle);
    const QImage mask = CoverageMask(MarkTextPath(f, font, m, g), f.OutLine, g);

    TSoftLayer shadow;
    if (f.FShadow) {
        const QRgb color = MakeArgb(f.SColor, f.SAlpha);
        shadow = MakeSoftLayer(GlyphBitmap(mask, color), g.bw, g.bh, f.SBlur, color);
    }
    const QRgb color = MakeArgb(f.FColor, f.FAlpha);
    const TSoftLayer text = MakeSoftLayer(GlyphBitmap(mask, color), g.bw, g.bh, f.FBlur, color);

    TMarkBitmap mark;
    QPoint textAt(0, 0), shadowAt(0, 0);
    mark.w0 = g.bw;
    mark.h0 = g.bh;
    if (f.FShadow) {
        mark.w0 += std::abs(f.SOffsetX);
        mark.h0 += std::abs(f.SOffsetY);
        textAt = QPoint(std::max(0, -f.SOffsetX), std::max(0, -f.SOffsetY));
        shadowAt = QPoint(std::max(0, f.SOffsetX), std::max(0, f.SOffsetY));
    }
    mark.Image = NewBitmap(BitmapSide(mark.w0), BitmapSide(mark.h0), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p;
        BeginPainter(p, mark.Image, "文字水印");
        p.drawImage(textAt, text.Image, ContentPixels(text, g));
        // The shadow goes over the text, as the templates were designed with.
        if (f.FShadow) p.drawImage(shadowAt, shadow.Image, ContentPixels(shadow, g));
    }
    MirrorBitmap(mark.Image, f.FHMirror, f.FVMirror);
    return mark;
}

void RenderTextMark(QPainter& canvas, const TFontInfo& f, int W, int H, float Sx, float Sy,
                    TMarkRandom& rng) {
    const TMarkBitmap mark = BuildTextImage(f);
    if (mark.Image.isNull()) return;
    PlaceWatermark(canvas, W, H, mark, FontPlacement(f), mark.w0 * Sx, mark.h0 * Sy, Sx, Sy, rng);
}
