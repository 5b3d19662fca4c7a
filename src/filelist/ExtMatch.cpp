/*
 * Extension tests reduce a file name to its extension with the dot, lower-cased in ASCII, and look
 * for it as a substring of the lower-cased pattern text. TExtMatcher does the same, but lowers its
 * patterns once in the constructor.
 */
#include "filelist/ExtMatch.h"

QString AsciiLower(QStringView text) {
    QString out = text.toString();
    for (QChar& c : out)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + (u'a' - u'A'));
    return out;
}

QString FileExtOf(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // A dot before the last '/' belongs to a folder name, so "a.b/c" has no extension.
    if (dot < 0 || dot < fileName.lastIndexOf(u'/')) return {};
    return fileName.mid(dot);
}

QString MatchExtOf(const QString& fileName) {
    const QString ext = FileExtOf(fileName);
    // A name ending in a dot ("x.") gives "." of size 1 here. It comes back empty, so both
    // ExtMatches and Matches reject it.
    return ext.size() > 1 ? AsciiLower(ext) : QString();
}

bool ExtMatches(const QString& fileName, const QString& patterns) {
    const QString ext = MatchExtOf(fileName);
    return !ext.isEmpty() && AsciiLower(patterns).contains(ext);
}

bool HasImageExt(const QString& fileName) {
    return ExtMatches(fileName, ImagePatterns());
}

TExtMatcher::TExtMatcher(const QStringList& patterns) {
    FPatterns.reserve(patterns.size());
    for (const QString& p : patterns)
        FPatterns.append(AsciiLower(p));
}

bool TExtMatcher::Matches(const QString& fileName) const {
    const QString ext = MatchExtOf(fileName);
    if (ext.isEmpty()) return false;
    // Returns on the first pattern that contains the extension, so the order of the patterns never
    // changes the answer.
    for (const QString& p : FPatterns)
        if (p.contains(ext)) return true;
    return false;
}
