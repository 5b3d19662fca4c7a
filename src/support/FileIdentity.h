#pragma once
// Whether two names stand for the same file on disk: the file system decides (device and
// inode), whatever their text.
#include <QString>

// True when both names exist and are the same file on disk.
bool IsSameFile(const QString& a, const QString& b);
