#pragma once
// A small memory file system mounted for one test: a disk that can be filled up, or a
// second file system to move across. Mounting needs root; elsewhere Mounted() is false and
// the test skips with Why().
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

class TTmpfsMount {
  public:
    explicit TTmpfsMount(qint64 bytes) {
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
        if (FDir.isValid() && ::mount("tmpfs", QFile::encodeName(FDir.path()).constData(), "tmpfs",
                                      MS_NOSUID | MS_NODEV, options.constData()) == 0)
            FMounted = true;
        else
            FWhy =
                std::string("cannot mount a memory file system here (needs root): ") + std::strerror(errno);
    }
    ~TTmpfsMount() {
        if (FMounted) ::umount2(QFile::encodeName(FDir.path()).constData(), MNT_DETACH);
    }
    TTmpfsMount(const TTmpfsMount&) = delete;
    TTmpfsMount& operator=(const TTmpfsMount&) = delete;

    bool Mounted() const { return FMounted; }
    const std::string& Why() const { return FWhy; }
    QString Path() const { return FDir.path(); }
    QString FilePath(const QString& name) const { return FDir.filePath(name); }

    // Writes `name` until the file system is full.
    void FillUp(const QString& name) const {
        QFile f(FilePath(name));
        if (!f.open(QIODevice::WriteOnly)) return;
        const QByteArray chunk(4096, 'f');
        while (::write(f.handle(), chunk.constData(), static_cast<size_t>(chunk.size())) > 0) {
        }
    }

  private:
    QTemporaryDir FDir;
    bool FMounted = false;
    std::string FWhy;
};
