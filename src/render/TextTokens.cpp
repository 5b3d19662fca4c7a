/*
 * Replaces bracketed tokens in watermark text with values from one photo's data, line by line.
 * ExpandTextTokens splits the text on line feeds and hands each line to ExpandLine. ExpandLine
 * asks Split to cut the line into alternating literal and token pieces, each token valued through
 * TokenValue. It then trims the separators beside tokens whose value is empty and drops lines left
 * without a letter or digit. Short, Camera, Shutter and Focal format the numeric and camera
 * fields, and TemplateForPhoto runs the expansion over every text mark of a template copy.
 */
#include "render/TextTokens.h"
#include <QLocale>
#include <QStringList>
#include <cmath>
#include <vector>

namespace {

// "4" for 4.0, "2.8" for 2.8: one decimal only when it says something.
QString Short(double v) {
    // Rounds to one decimal before testing for a whole number: 4.04 gives round(40.4) / 10 = 4.0,
    // printed "4"; 2.84 gives 2.8, printed with its one decimal as "2.8".
    const double r = std::round(v * 10) / 10;
    return std::fabs(r - std::round(r)) < 1e-9 ? QString::number(qint64(std::llround(r)))
                                               : QString::number(r, 'f', 1);
}

QString Camera(const TPhotoInfo& i) {
    // With no model the make alone is used, and that may itself be empty.
    if (i.Model.isEmpty()) return i.Make;
    // "Canon" + "Canon EOS R6", "NIKON CORPORATION" + "NIKON D850": the make once.
    const QString firstWord = i.Make.section(u' ', 0, 0);
    // Only the make's first word is compared, ignoring case; an empty make also gives the model
    // alone.
    if (i.Make.isEmpty() || (!firstWord.isEmpty() && i.Model.startsWith(firstWord, Qt::CaseInsensitive)))
        return i.Model;
    return i.Make + u' ' + i.Model;
}

QString Shutter(double t) {
    // Zero or a negative exposure counts as no value, so the token comes out empty and its
    // separator is removed with it.
    if (t <= 0) return {};
    if (t >= 1) return Short(t) + u's';
    // Below one second the time is written as a reciprocal: 0.004 gives llround(250) = 250,
    // "1/250s"; 0.3 gives llround(3.33) = 3, "1/3s". From one second up, 2.5 gives "2.5s".
    return QStringLiteral("1/%1s").arg(qint64(std::llround(1 / t)));
}

QString Focal(const TPhotoInfo& i) {
    if (i.FocalMm <= 0) return {};
    QString s = Short(i.FocalMm) + QStringLiteral("mm");
    // The equivalent says something only when it differs (a full-frame camera writes the same).
    if (i.Focal35Mm > 0 && std::llround(i.FocalMm) != i.Focal35Mm)
        s += QStringLiteral(" (%1mm)").arg(i.Focal35Mm);
    return s;
}

bool IsSeparator(QChar c) {
    // Anything but a letter or digit counts, so blanks, dots, commas and bars are all trimmed next
    // to an empty token.
    return !c.isLetterOrNumber();
}

struct TPiece {
    QString Text;
    bool Token = false;
    bool Empty = false; // a token without a value
};

// One line's pieces: literal text and tokens, in order, literal pieces between every two
// tokens (possibly empty).
std::vector<TPiece> Split(const QString& line, const TPhotoInfo& info, bool& anyToken) {
    // Starting with an empty literal piece puts every token at an odd index, which ExpandLine's
    // loop relies on.
    std::vector<TPiece> pieces{TPiece{}};
    anyToken = false;
    for (qsizetype i = 0; i < line.size();) {
        if (line[i] == u'【') {
            const qsizetype end = line.indexOf(u'】', i);
            // A bracket with no closing one after it is kept as literal text.
            if (end > i) {
                const QString token = line.mid(i, end - i + 1);
                const QString value = TokenValue(token, info);
                // Bracketed text that is no token gets a null value and is copied character by
                // character as literal; a known token with an empty value still counts and is
                // marked Empty.
                if (!value.isNull()) {
                    anyToken = true;
                    pieces.push_back(TPiece{value, true, value.isEmpty()});
                    // A fresh literal piece after each token keeps the alternation even when two
                    // tokens touch.
                    pieces.push_back(TPiece{});
                    i = end + 1;
                    continue;
                }
            }
        }
        pieces.back().Text += line[i];
        ++i;
    }
    return pieces;
}

QString ExpandLine(const QString& line, const TPhotoInfo& info, bool& drop) {
    bool anyToken = false;
    std::vector<TPiece> pieces = Split(line, info, anyToken);
    drop = false;
    // A line without any known token is returned untouched and never dropped, even if it holds
    // only punctuation.
    if (!anyToken) return line;
    for (size_t k = 1; k + 1 < pieces.size(); k += 2) {
        if (!pieces[k].Empty) continue;
        // The separator that joined the missing value to its neighbour goes with it.
        QString& before = pieces[k - 1].Text;
        // Separators before the empty token are removed first, and only when there are none are
        // those after it removed. For "f/2.8 · X · ISO 100" with X empty, the " · " before X goes,
        // leaving "f/2.8 · ISO 100".
        qsizetype cut = before.size();
        while (cut > 0 && IsSeparator(before[cut - 1]))
            --cut;
        if (cut < before.size()) {
            before.truncate(cut);
            continue;
        }
        // Reached for a token at the start of a line, such as "X · ISO 100" with X empty, which
        // becomes "ISO 100".
        QString& after = pieces[k + 1].Text;
        qsizetype keep = 0;
        while (keep < after.size() && IsSeparator(after[keep]))
            ++keep;
        after.remove(0, keep);
    }
    QString out;
    for (const TPiece& p : pieces)
        out += p.Text;
    // A line whose expansion holds no letter or digit, such as " · " or nothing, is marked for
    // dropping.
    drop = std::none_of(out.cbegin(), out.cend(), [](QChar c) { return c.isLetterOrNumber(); });
    return out;
}

} // namespace

const QList<TTextToken>& TextTokens() {
    static const QList<TTextToken> tokens{
        {QStringLiteral("【文件原名】"), QStringLiteral("文件原名")},
        {QStringLiteral("【拍摄日期】"), QStringLiteral("拍摄日期")},
        {QStringLiteral("【拍摄时间】"), QStringLiteral("拍摄时间")},
        {QStringLiteral("【相机】"), QStringLiteral("相机")},
        {QStringLiteral("【镜头】"), QStringLiteral("镜头")},
        {QStringLiteral("【光圈】"), QStringLiteral("光圈")},
        {QStringLiteral("【快门】"), QStringLiteral("快门")},
        {QStringLiteral("【ISO】"), QStringLiteral("ISO 感光度")},
        {QStringLiteral("【焦距】"), QStringLiteral("焦距")},
        {QStringLiteral("【图片尺寸】"), QStringLiteral("图片尺寸")},
        {QStringLiteral("【今天】"), QStringLiteral("今天的日期")},
    };
    return tokens;
}

bool HasTextTokens(const QString& text) {
    // Without an opening bracket no token can be present, so the comparison against the token list
    // is skipped.
    if (!text.contains(u'【')) return false;
    for (const TTextToken& t : TextTokens())
        if (text.contains(t.Token)) return true;
    return false;
}

QString TokenValue(const QString& token, const TPhotoInfo& i) {
    // Null becomes an empty non-null string, so a known token without a value never looks like "no
    // token" to Split.
    const auto orEmpty = [](const QString& s) { return s.isNull() ? QStringLiteral("") : s; };
    if (token == u"【文件原名】") return orEmpty(i.Title);
    if (token == u"【拍摄日期】")
        return i.Taken.isValid() ? i.Taken.toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("");
    if (token == u"【拍摄时间】")
        return i.Taken.isValid() ? i.Taken.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                 : QStringLiteral("");
    if (token == u"【相机】") return orEmpty(Camera(i));
    if (token == u"【镜头】") return orEmpty(i.Lens);
    if (token == u"【光圈】")
        return i.FNumber > 0 ? QStringLiteral("f/") + Short(i.FNumber) : QStringLiteral("");
    if (token == u"【快门】") return orEmpty(Shutter(i.Exposure));
    if (token == u"【ISO】") return i.Iso > 0 ? QStringLiteral("ISO %1").arg(i.Iso) : QStringLiteral("");
    if (token == u"【焦距】") return orEmpty(Focal(i));
    if (token == u"【图片尺寸】")
        return i.Upright.isValid() && !i.Upright.isEmpty()
                   ? QStringLiteral("%1×%2").arg(i.Upright.width()).arg(i.Upright.height())
                   : QStringLiteral("");
    if (token == u"【今天】")
        return i.Today.isValid() ? i.Today.toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("");
    // The null string tells Split the bracketed text is literal.
    return {};
}

QString ExpandTextTokens(const QString& text, const TPhotoInfo& info) {
    if (!HasTextTokens(text)) return text;
    QStringList kept;
    // Splitting only on line feeds leaves a carriage return inside the line's text.
    for (const QString& line : text.split(u'\n')) {
        bool drop = false;
        const QString out = ExpandLine(line, info, drop);
        if (!drop) kept << out;
    }
    // Dropped lines vanish together with their line feed.
    return kept.join(u'\n');
}

bool TemplateHasTextTokens(const TTemplateState& state) {
    for (const auto& f : state.FontInfoList)
        if (f && HasTextTokens(f->FText)) return true;
    return false;
}

TTemplateState TemplateForPhoto(const TTemplateState& state, const TPhotoInfo& info) {
    TTemplateState copy = state;
    for (auto& f : copy.FontInfoList)
        if (f && HasTextTokens(f->FText)) f->FText = ExpandTextTokens(f->FText, info);
    return copy;
}
