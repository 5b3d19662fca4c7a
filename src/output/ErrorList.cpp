#include "output/ErrorList.h"
#include "support/SaveFile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

QByteArray TErrorList::Encode(const QStringList& lines) {
    QString text;
    for (const QString& l : lines)
        text += l + QStringLiteral("\r\n");
    QByteArray bytes("\xFF\xFE", 2);
    bytes.reserve(2 + text.size() * 2);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        bytes.append(char(u & 0xFF));
        bytes.append(char(u >> 8));
    }
    return bytes;
}

bool TErrorList::Add(const QString& fullName, const QString& message, QString& err) {
    err.clear();
    // A message of several lines would break the one-line-per-image layout.
    QString m = message;
    m.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\n', u' ').replace(u'\r', u' ');
    FLines << QDir::toNativeSeparators(fullName) + u'|' + m;
    // The first failure starts the file anew; later ones append what is not out yet, so a
    // batch where every image fails does not rewrite the whole list each time.
    if (FWritten == 0) {
        QDir().mkpath(QFileInfo(FFileName).absolutePath());
        if (!WriteFileAtomic(FFileName, Encode(FLines), err)) return false;
    } else {
        QFile f(FFileName);
        const QByteArray more = Encode(FLines.mid(FWritten)).mid(2); // no second byte-order mark
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append) || f.write(more) != more.size()) {
            err = f.errorString();
            return false;
        }
    }
    FWritten = int(FLines.size());
    return true;
}
