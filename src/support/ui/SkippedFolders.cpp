/*
 * Joins a heading and the folders, shown with the platform's separators, into a multi-line tip.
 */
#include "support/ui/SkippedFolders.h"

#include <QDir>

QString SkippedFoldersTip(const QStringList& folders) {
    if (folders.isEmpty()) return {};
    QStringList lines{QStringLiteral("无法读取的文件夹：")};
    for (const QString& f : folders)
        lines << QDir::toNativeSeparators(f);
    return lines.join(u'\n');
}
