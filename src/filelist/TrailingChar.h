#pragma once
// Folder texts are kept with or without their trailing '/' depending on where they go;
// these two make the change without ever doubling or eating more than one character.
#include <QChar>
#include <QString>

// Removes the last character when it is `ch` (one at most); an empty text stays empty.
QString StripTrailingChar(const QString& text, QChar ch);
// Appends `ch` unless the text already ends with it; an empty text becomes `ch` alone.
QString AppendTrailingChar(const QString& text, QChar ch);
