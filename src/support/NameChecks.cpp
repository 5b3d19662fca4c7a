#include "support/NameChecks.h"

#include <QRegularExpression>
#include <QString>

namespace {

bool IsAsciiLetter(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Drive form: "X:" alone, or "X:\" followed by folder names each closed by '\'.
bool IsValidDrivePath(QStringView path) {
    if (path.size() < 2 || !IsAsciiLetter(path[0]) || path[1] != u':') return false;
    if (path.size() >= 3 && path[2] != u'\\') return false;
    // Each match is the text before the next '\'; '.' stops at line breaks, as the
    // pieces of a typed path never span lines. The first piece is the drive.
    static const QRegularExpression piece(QStringLiteral("(.*?)\\\\"));
    auto it = piece.globalMatch(path);
    bool first = true;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (first) {
            first = false;
            continue;
        }
        QString name = m.captured(1);
        name.remove(u'\r').remove(u'\n');
        if (HasIllegalNameChars(name)) return false;
    }
    return true;
}

// Absolute form: "/" followed by folder names each closed by '/'.
bool IsValidAbsolutePath(QStringView path) {
    if (!path.startsWith(u'/')) return false;
    qsizetype start = 1;
    for (;;) {
        const qsizetype slash = path.indexOf(u'/', start);
        if (slash < 0) return true;
        if (HasIllegalNameChars(path.mid(start, slash - start))) return false;
        start = slash + 1;
    }
}

} // namespace

bool HasIllegalNameChars(QStringView name) {
    static const QStringView illegal = u"\\/*?\":<>|";
    for (QChar c : name)
        if (illegal.contains(c)) return true;
    static const QRegularExpression entity(QStringLiteral("&.*?;"));
    static const QRegularExpression leading(QStringLiteral("^[\\s\\.]+"));
    static const QRegularExpression trailing(QStringLiteral("[\\s\\.]+$"));
    return entity.match(name).hasMatch() || leading.match(name).hasMatch() || trailing.match(name).hasMatch();
}

bool IsValidDirPath(QStringView path) {
    return IsValidAbsolutePath(path) || IsValidDrivePath(path);
}
