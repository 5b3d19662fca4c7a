/*
 * Cuts file-name text at the last separator or the last dot; GetFileTitle chains the name-part and
 * extension-removal helpers.
 */
#include "support/FileNames.h"

namespace {

// Scans from the end; -1 when there is no separator, so callers' "+ 1" then starts at index 0.
qsizetype LastSeparator(QStringView name) {
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        const QChar c = name[i];
        if (c == u'/' || c == u'\\' || c == u':') return i;
    }
    return -1;
}

} // namespace

QString GetFileDir(QStringView fileName) {
    const qsizetype sep = LastSeparator(fileName);
    // "C:a.txt" gives "C:", and "a.txt" gives empty.
    return sep < 0 ? QString() : fileName.left(sep + 1).toString();
}

QString GetFileNamePart(QStringView fileName) {
    return fileName.mid(LastSeparator(fileName) + 1).toString();
}

QString GetFileExtNoQuery(QStringView fileName, bool withoutDot) {
    // The last dot anywhere in the text, separators included, so the query cut happens after it.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0) return QString();
    QStringView ext = fileName.mid(withoutDot ? dot + 1 : dot);
    const qsizetype query = ext.indexOf(u'?');
    if (query >= 0) ext = ext.left(query);
    return ext.toString();
}

QString RemoveFileExt(QStringView name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot < 0 ? name : name.left(dot)).toString();
}

QString GetFileTitle(QStringView fileName) {
    return RemoveFileExt(GetFileNamePart(fileName));
}
