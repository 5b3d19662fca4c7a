#pragma once
// Which file on disk a name stands for, and whether it changed: two names are the same
// file when the file system says so (device and inode), whatever their text.
#include <QString>
#include <cstdint>

struct TFileStamp {
    bool Exists = false;
    std::uint64_t Device = 0, Inode = 0;
    std::int64_t Size = 0, ModifiedNs = 0;
    bool operator==(const TFileStamp&) const = default;
};

// The stamp of what `path` names (links followed); Exists false when nothing is there.
TFileStamp StampOf(const QString& path);
// True when both names exist and are the same file on disk.
bool IsSameFile(const QString& a, const QString& b);
