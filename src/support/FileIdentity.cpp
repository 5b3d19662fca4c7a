/*
 * Compares two names by the device and inode that stat reports; an empty name or a failed stat on
 * either gives false.
 */
#include "support/FileIdentity.h"
#include <QFile>
#include <sys/stat.h>

bool IsSameFile(const QString& a, const QString& b) {
    struct stat x {
    }, y{};
    return !a.isEmpty() && !b.isEmpty() && ::stat(QFile::encodeName(a).constData(), &x) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}
