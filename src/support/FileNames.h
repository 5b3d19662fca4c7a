#pragma once
// Surgery on file names given as text. Names may come from stored rows written on
// Windows, so '\' and ':' split a folder from a name as well as '/'.
#include <QString>
#include <QStringView>

// Everything up to and including the last '/', '\' or ':'; empty if there is none.
QString GetFileDir(QStringView fileName);
// Everything after the last '/', '\' or ':'; the whole text if there is none.
QString GetFileNamePart(QStringView fileName);
// The text from the last dot (withoutDot off) or after it (on) to the end, cut before
// the first '?': "photo.JPG" gives "JPG" (on), "a.png?x=1" gives "png". No dot: empty.
QString GetFileExtNoQuery(QStringView fileName, bool withoutDot);
// The text before the last dot, wherever it stands; the whole text if there is no dot.
QString RemoveFileExt(QStringView name);
// The name part (after the last '/', '\' or ':') without its extension.
QString GetFileTitle(QStringView fileName);
