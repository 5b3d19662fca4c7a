#include "output/ErrorList.h"
#include "support/SaveFile.h"
#include <QDir>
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
    // A message of several lines would break the one-line-per-image layout.
    QString m = message;
    m.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\n', u' ').replace(u'\r', u' ');
    FLines << QDir::toNativeSeparators(fullName) + u'|' + m;
    QDir().mkpath(QFileInfo(FFileName).absolutePath());
    return WriteFileAtomic(FFileName, Encode(FLines), err);
}
