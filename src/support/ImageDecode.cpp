#include "support/ImageDecode.h"
#include "support/ImageCodecs.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Large enough for the biggest camera files (a 240-megapixel multi-shot frame), small
// enough that one picture (1 GB at four bytes a pixel) never takes the machine down, and
// below the largest canvas the drawing code makes.
constexpr qint64 kPixelBudget = 250'000'000;

// Beyond any picture within the budget, even uncompressed at 16 bits a channel.
constexpr qint64 kMaxFileBytes = qint64(2) << 30;

// How much of a file ReadImageFileSize reads first: enough for the header behind a large
// EXIF block in nearly every camera file.
constexpr qint64 kHeadBytes = 256 * 1024;

[[noreturn]] void Fail(const QString& name, const QString& reason) {
    throw TImageDecodeError(name, reason);
}

QString ErrnoReason(int code) {
    switch (code) {
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("文件不存在");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有读取该文件的权限");
    case ENOMEM:
        return QStringLiteral("内存不足");
    default:
        return QStringLiteral("无法打开文件（%1）").arg(QString::fromLocal8Bit(std::strerror(code)));
    }
}

QString NotRegularReason(mode_t mode) {
    if (S_ISDIR(mode)) return QStringLiteral("这是一个文件夹，不是图片文件");
    if (S_ISFIFO(mode)) return QStringLiteral("这是一个管道，不是普通文件");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("这是一个设备，不是普通文件");
    if (S_ISSOCK(mode)) return QStringLiteral("这是一个套接字，不是普通文件");
    return QStringLiteral("不是普通文件");
}

qint64 Nanoseconds(const struct timespec& t) {
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

TImageFileStamp StampOf(const struct stat& st) {
    TImageFileStamp s;
    s.Device = quint64(st.st_dev);
    s.Inode = quint64(st.st_ino);
    s.Size = qint64(st.st_size);
    s.ModifiedNs = Nanoseconds(st.st_mtim);
    s.ChangedNs = Nanoseconds(st.st_ctim);
    return s;
}

// An open regular file, closed on every way out.
class TRegularFile {
  public:
    explicit TRegularFile(const QString& path) : FPath(path) {
        const QByteArray native = QFile::encodeName(path);
        struct stat st {};
        if (path.isEmpty() || ::stat(native.constData(), &st) != 0)
            Fail(path, ErrnoReason(path.isEmpty() ? ENOENT : errno));
        // Looked at before opening: opening a FIFO blocks, a device may never end.
        if (!S_ISREG(st.st_mode)) Fail(path, NotRegularReason(st.st_mode));
        // O_NONBLOCK: should the name be swapped for a FIFO in between, open must not hang.
        do
            FFd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        while (FFd < 0 && errno == EINTR);
        if (FFd < 0) Fail(path, ErrnoReason(errno));
        if (::fstat(FFd, &st) != 0) Fail(path, ErrnoReason(errno));
        if (!S_ISREG(st.st_mode)) Fail(path, NotRegularReason(st.st_mode));
        FStamp = StampOf(st);
    }
    ~TRegularFile() {
        if (FFd >= 0) ::close(FFd);
    }
    TRegularFile(const TRegularFile&) = delete;
    TRegularFile& operator=(const TRegularFile&) = delete;

    const TImageFileStamp& Stamp() const { return FStamp; }

    // Up to `limit` bytes from the start (the whole file when it is shorter).
    QByteArray Read(qint64 limit) {
        if (FStamp.Size > kMaxFileBytes) Fail(FPath, QStringLiteral("文件过大（%1 字节）").arg(FStamp.Size));
        QByteArray data;
        const qint64 want = std::min(limit, FStamp.Size);
        try {
            data.resize(qsizetype(want));
        } catch (const std::bad_alloc&) {
            Fail(FPath, ErrnoReason(ENOMEM));
        }
        qint64 got = 0;
        while (got < want) {
            const ssize_t n = ::pread(FFd, data.data() + got, size_t(want - got), off_t(got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0)
                Fail(FPath,
                     QStringLiteral("读取文件失败（%1）").arg(QString::fromLocal8Bit(std::strerror(errno))));
            if (n == 0) break; // shortened meanwhile
            got += n;
        }
        data.truncate(qsizetype(got));
        return data;
    }

  private:
    QString FPath;
    int FFd = -1;
    TImageFileStamp FStamp;
};

enum class TKind { Unknown, Jpeg, Png, Gif, Bmp, Tiff, Webp };

// The kind from the first bytes; the name never decides.
TKind Sniff(const QByteArray& d) {
    if (d.startsWith("\xFF\xD8")) return TKind::Jpeg;
    if (d.startsWith("\x89PNG\r\n\x1A\n")) return TKind::Png;
    if (d.startsWith("GIF87a") || d.startsWith("GIF89a")) return TKind::Gif;
    if (d.startsWith("BM")) return TKind::Bmp;
    if (d.startsWith(QByteArrayLiteral("II*\0")) || d.startsWith(QByteArrayLiteral("MM\0*")))
        return TKind::Tiff;
    if (d.startsWith("RIFF") && d.mid(8, 4) == "WEBP") return TKind::Webp;
    return TKind::Unknown;
}

const char* QtFormat(TKind kind) {
    switch (kind) {
    case TKind::Gif:
        return "gif";
    case TKind::Bmp:
        return "bmp";
    case TKind::Tiff:
        return "tiff";
    case TKind::Webp:
        return "webp";
    case TKind::Png:
        return "png";
    default:
        return "jpeg";
    }
}

// Qt's reader for the kinds we leave to it; the data is shared, not copied.
struct TQtReader {
    QBuffer Buffer;
    QImageReader Reader;
    TQtReader(const QByteArray& data, TKind kind) {
        Buffer.setData(data);
        Buffer.open(QIODevice::ReadOnly);
        Reader.setDevice(&Buffer);
        Reader.setFormat(QtFormat(kind));
        Reader.setAutoTransform(false);
    }
};

void CheckBudget(const QSize& size, const QString& name) {
    if (qint64(size.width()) * size.height() > kPixelBudget) Fail(name, OversizedImageReason(size));
}

// The declared size; `partial` says the data may be only the head of the file (then an
// invalid size means "read more").
QSize HeadSize(const QByteArray& data, const QString& name, bool partial) {
    if (data.isEmpty()) Fail(name, QStringLiteral("文件是空的"));
    THeadInfo head;
    switch (const TKind kind = Sniff(data)) {
    case TKind::Unknown:
        Fail(name, UnsupportedImageReason());
    case TKind::Jpeg:
        head = JpegHead(data);
        break;
    case TKind::Png:
        head = WalkPng(data).Head;
        break;
    default: {
        TQtReader qt(data, kind);
        const QSize size = qt.Reader.size();
        head = size.isValid() && !size.isEmpty()
                   ? THeadInfo{THeadInfo::Found, size}
                   : THeadInfo{partial ? THeadInfo::NeedMore : THeadInfo::Bad, {}};
        break;
    }
    }
    if (head.State == THeadInfo::NeedMore && partial) return {};
    if (head.State != THeadInfo::Found) Fail(name, DamagedImageReason());
    CheckBudget(head.Size, name);
    return head.Size;
}

void Check(TCodecStatus status, const QString& name, const QSize& declared) {
    switch (status) {
    case TCodecStatus::Ok:
        return;
    case TCodecStatus::Unsupported:
        Fail(name, OversizedImageReason(declared));
    case TCodecStatus::NoMemory:
        Fail(name, ErrnoReason(ENOMEM));
    case TCodecStatus::Damaged:
        Fail(name, DamagedImageReason());
    }
}

// Exactly `to`, smoothly. Indexed and 1-bit pictures go to 32 bits first: Qt's scaling
// would lose their colour table.
QImage FitTo(QImage image, const QSize& to, const QString& name) {
    if (!to.isValid() || to.isEmpty() || image.size() == to) return image;
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        break;
    default:
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        break;
    }
    image = image.scaled(to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (image.isNull()) Fail(name, ErrnoReason(ENOMEM));
    return image;
}

} // namespace

TImageDecodeError::TImageDecodeError(const QString& name, const QString& reason)
    : TError(QStringLiteral("无法读取图片“%1”：%2").arg(name, reason)), FReason(reason) {}

qint64 DecodePixelBudget() {
    return kPixelBudget;
}

QString DamagedImageReason() {
    return QStringLiteral("文件已损坏或不完整");
}

QString UnsupportedImageReason() {
    return QStringLiteral("不支持的图片格式");
}

QString OversizedImageReason(const QSize& declared) {
    // "2.5 亿": the budget as a reader of Chinese counts it.
    return QStringLiteral("图片尺寸过大（%1×%2，超过 %3 亿像素的上限）")
        .arg(declared.width())
        .arg(declared.height())
        .arg(QString::number(double(kPixelBudget) / 1e8, 'g', 4));
}

TImageFileStamp StatImageFile(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        Fail(path, ErrnoReason(path.isEmpty() ? ENOENT : errno));
    if (!S_ISREG(st.st_mode)) Fail(path, NotRegularReason(st.st_mode));
    return StampOf(st);
}

QByteArray ReadImageFileBytes(const QString& path) {
    return ReadImageFileBytes(path, nullptr);
}

QByteArray ReadImageFileBytes(const QString& path, TImageFileStamp* stamp) {
    TRegularFile file(path);
    if (stamp) *stamp = file.Stamp();
    return file.Read(kMaxFileBytes);
}

QSize DecodeImageSize(const QByteArray& data, const QString& name) {
    return HeadSize(data, name, false);
}

QSize ReadImageFileSize(const QString& path) {
    TRegularFile file(path);
    if (file.Stamp().Size > kHeadBytes) {
        const QSize size = HeadSize(file.Read(kHeadBytes), path, true);
        if (size.isValid()) return size;
    }
    return HeadSize(file.Read(kMaxFileBytes), path, false);
}

QImage DecodeImage(const QByteArray& data, const QString& name, const QSize& scaledTo) {
    const QSize declared = HeadSize(data, name, false);
    const QSize want = scaledTo.isValid() && !scaledTo.isEmpty() ? scaledTo : QSize();
    QImage image;
    const TKind kind = Sniff(data);
    if (kind == TKind::Jpeg) {
        Check(DecodeJpeg(data, want, kPixelBudget, image), name, declared);
    } else {
        if (kind == TKind::Png) {
            const TPngInfo png = WalkPng(data);
            // Qt's reader shows a PNG cut short as far as it got, or not at all.
            if (!png.Complete) Fail(name, DamagedImageReason());
            if (PngNeedsOwnDecoder(png)) {
                Check(DecodePngRgba64(data, kPixelBudget, image), name, declared);
                return FitTo(std::move(image), want, name);
            }
        }
        TQtReader qt(data, kind);
        if (!qt.Reader.read(&image) || image.isNull()) Fail(name, DamagedImageReason());
    }
    return FitTo(std::move(image), want, name);
}

QImage DecodeImageFile(const QString& path, const QSize& scaledTo) {
    return DecodeImage(ReadImageFileBytes(path), path, scaledTo);
}
