#include "support/FileIdentity.h"
#include <QFile>
#include <sys/stat.h>

TFileStamp StampOf(const QString& path) {
    TFileStamp s;
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) return s;
    s.Exists = true;
    s.Device = st.st_dev;
    s.Inode = st.st_ino;
    s.Size = st.st_size;
    s.ModifiedNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

bool IsSameFile(const QString& a, const QString& b) {
    const TFileStamp x = StampOf(a), y = StampOf(b);
    return x.Exists && y.Exists && x.Device == y.Device && x.Inode == y.Inode;
}
