#pragma once
// Which files count as images: a file's extension is looked for inside a pattern text
// such as "*.jpg;*.jpeg". The test is containment, not a whole-pattern match, so ".jp"
// matches "*.jpg;*.jpeg"; the stored lists rely on nothing finer than that.
#include "support/ImagePatterns.h"
#include <QString>
#include <QStringList>
#include <QStringView>

// Lower-cases the ASCII letters A-Z only; every other character stays as it is.
QString AsciiLower(QStringView text);

// The extension of a file name with its dot, as written ("photo.JPG" -> ".JPG"); only the
// part after the last '/' is looked at. Empty when the name has no dot.
QString FileExtOf(const QString& fileName);

// The extension lower-cased (ASCII) for matching; empty when the name has no extension.
// A name ending in a bare dot has none: "." alone would occur in every pattern.
QString MatchExtOf(const QString& fileName);

// True when the file's extension (with dot, lower-cased) occurs inside the pattern text,
// ignoring case. A file without an extension matches nothing.
bool ExtMatches(const QString& fileName, const QString& patterns);

// ExtMatches against the built-in image patterns.
bool HasImageExt(const QString& fileName);

// For walks that test many files against the same patterns: the patterns are lowered once.
class TExtMatcher {
  public:
    explicit TExtMatcher(const QStringList& patterns);
    bool Matches(const QString& fileName) const;

  private:
    QStringList FPatterns;
};
