/*
 * Plain left-to-right search and replace over UTF-16 text. Case folding applies only to ASCII
 * letters, and no match may start between the two halves of a surrogate pair. SameAt compares at
 * one position and InsidePair rules out starts. FormatFileSize builds the size text and then
 * passes it through ReplaceAllText to drop a ".00".
 */
#include "support/TextUtil.h"

namespace {

// Only A-Z fold; 'Ä' and other non-ASCII letters must match exactly.
constexpr char16_t FoldAscii(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c;
}

bool SameAt(QStringView text, qsizetype pos, QStringView what, bool caseSensitive) {
    // Rejects a match running past the end, so the loop below never indexes out of range.
    if (pos + what.size() > text.size()) return false;
    for (qsizetype i = 0; i < what.size(); ++i) {
        const char16_t a = text[pos + i].unicode();
        const char16_t b = what[i].unicode();
        if (a == b) continue;
        if (caseSensitive || FoldAscii(a) != FoldAscii(b)) return false;
    }
    return true;
}

// A match may not begin between the two halves of one character.
bool InsidePair(QStringView text, qsizetype pos) {
    // A lone low surrogate with no high one before it may still start a match.
    return pos > 0 && text[pos].isLowSurrogate() && text[pos - 1].isHighSurrogate();
}

} // namespace

int PosText(QStringView needle, QStringView haystack, bool caseSensitive) {
    // An empty needle reports no match rather than position 1.
    if (needle.isEmpty()) return 0;
    for (qsizetype pos = 0; pos + needle.size() <= haystack.size(); ++pos) {
        if (InsidePair(haystack, pos)) continue;
        // Positions are 1-based: "b" in "abc" is found at index 1 and returned as 2.
        if (SameAt(haystack, pos, needle, caseSensitive)) return int(pos + 1);
    }
    return 0;
}

QString ReplaceAllText(QStringView source, QStringView oldText, QStringView newText, bool caseSensitive) {
    // Without this guard an empty oldText would add nothing to pos and loop for ever.
    if (oldText.isEmpty()) return source.toString();
    QString out;
    out.reserve(source.size());
    qsizetype pos = 0;
    while (pos < source.size()) {
        if (!InsidePair(source, pos) && SameAt(source, pos, oldText, caseSensitive)) {
            out += newText;
            // Skipping the whole match keeps occurrences from overlapping: replacing "aa" with "x"
            // in "aaa" gives "xa".
            pos += oldText.size();
            continue;
        }
        // Step over a whole character, so the next try never starts inside a pair.
        const qsizetype step =
            (source[pos].isHighSurrogate() && pos + 1 < source.size() && source[pos + 1].isLowSurrogate())
                ? 2
                : 1;
        out += source.mid(pos, step);
        pos += step;
    }
    return out;
}

QString FormatFileSize(int64_t bytes) {
    constexpr int64_t KB = 1024, MB = KB * 1024, GB = MB * 1024;
    QString text;
    // QString::number always formats in the C locale, so the separator is '.'.
    if (bytes / GB > 0)
        text = QString::number(double(bytes) / double(GB), 'f', 2) + QStringLiteral("GB");
    else if (bytes / MB > 0)
        text = QString::number(double(bytes) / double(MB), 'f', 2) + QStringLiteral("MB");
    else if (bytes / KB > 0)
        text = QString::number(double(bytes) / double(KB), 'f', 2) + QStringLiteral("KB");
    else
        text = QString::number(bytes) + QStringLiteral("Byte(s) ");
    // 1536 gives "1.50KB", and 2097152 gives "2.00MB" and then "2MB"; 1023 stays "1023Byte(s) ".
    return ReplaceAllText(text, u".00", u"", false);
}
