#include "support/ImageDecode.h"
#include "support/DecodeBudget.h"
#include "support/ExifOrientation.h"
#include "support/ImageCodecs.h"
#include "support/ImageMetadata.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Large enough for the 100-megapixel camera files (medium format, 11648×8736), small
// enough that one decode (about 480 MB at four bytes a pixel) stays beside the others of
// a run on an ordinary machine, and below the largest canvas the drawing code makes.
constexpr qint64 kPixelBudget = 120'000'000;

// Beyond any picture within the budget, even uncompressed at 16 bits a channel; and a
// QByteArray holds no more.
constexpr qint64 kMaxFileBytes = qint64(2) << 30;

// Files up to this size are read whole without a look at their head first: their bytes
// fit in a decode's fixed amount.
constexpr qint64 kFreeReadBytes = kDecodeFixedBytes;

// How much of a file is read first: enough for the header behind a large EXIF block in
// nearly every camera file.
constexpr qint64 kHeadBytes = 256 * 1024;

// Whole files are read in blocks of this size, looking for a stop between two.
constexpr qint64 kReadBlock = 16 << 20;

thread_local const std::atomic_bool* gCancel = nullptr;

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

    QByteArray ReadWhole() {
        if (FStamp.Size > kMaxFileBytes) Fail(FPath, QStringLiteral("文件过大（%1 字节）").arg(FStamp.Size));
        return Read(FStamp.Size);
    }

    // Up to `limit` bytes from the start (the whole file when it is shorter).
    QByteArray Read(qint64 limit) {
        const qint64 want = std::min(limit, FStamp.Size);
        QByteArray data;
        try {
            data.resize(qsizetype(want));
        } catch (const std::bad_alloc&) {
            Fail(FPath, ErrnoReason(ENOMEM));
        }
        qint64 got = 0;
        while (got < want) {
            if (DecodeCancelRequested()) Fail(FPath, CancelledImageReason());
            const qint64 n = ReadAt(got, std::min(want - got, kReadBlock), data.data() + got);
            if (n == 0) break; // shortened meanwhile
            got += n;
        }
        data.truncate(qsizetype(got));
        return data;
    }

    // Up to `length` bytes from `pos` into `out`; fewer only at the end of the file.
    qint64 ReadAt(qint64 pos, qint64 length, char* out) {
        qint64 got = 0;
        while (got < length) {
            const ssize_t n = ::pread(FFd, out + got, size_t(length - got), off_t(pos + got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0)
                Fail(FPath,
                     QStringLiteral("读取文件失败（%1）").arg(QString::fromLocal8Bit(std::strerror(errno))));
            if (n == 0) break;
            got += n;
        }
        return got;
    }

    int Fd() const { return FFd; }

  private:
    QString FPath;
    int FFd = -1;
    TImageFileStamp FStamp;
};

enum class TKind { Unknown, Jpeg, Png, Gif, Bmp, Tiff, Webp, Heif };

// The kind from the first bytes; the name never decides.
TKind Sniff(const QByteArray& d) {
    if (d.startsWith("\xFF\xD8")) return TKind::Jpeg;
    if (d.startsWith("\x89PNG\r\n\x1A\n")) return TKind::Png;
    if (d.startsWith("GIF87a") || d.startsWith("GIF89a")) return TKind::Gif;
    if (d.startsWith("BM")) return TKind::Bmp;
    if (d.startsWith(QByteArrayLiteral("II*\0")) || d.startsWith(QByteArrayLiteral("MM\0*")))
        return TKind::Tiff;
    if (d.startsWith("RIFF") && d.mid(8, 4) == "WEBP") return TKind::Webp;
    if (IsHeifData(d)) return TKind::Heif; // HEIC and AVIF, by the brands of their ftyp box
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

// Qt's reader for the kinds we leave to it, on data in memory (shared, not copied) or on
// an open file (read as the reader asks, never whole by us).
struct TQtReader {
    QBuffer Buffer;
    QFile File;
    QImageReader Reader;
    TQtReader(const QByteArray& data, TKind kind) {
        Buffer.setData(data);
        Buffer.open(QIODevice::ReadOnly);
        Start(&Buffer, kind);
    }
    TQtReader(int fd, TKind kind) {
        File.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle);
        Start(&File, kind);
    }

  private:
    void Start(QIODevice* device, TKind kind) {
        Reader.setDevice(device);
        Reader.setFormat(QtFormat(kind));
        Reader.setAutoTransform(false);
    }
};

void CheckBudget(const QSize& size, const QString& name) {
    if (qint64(size.width()) * size.height() > kPixelBudget) Fail(name, OversizedImageReason(size));
}

QSize QtHeadSize(TQtReader& qt, bool partial, THeadInfo& head) {
    const QSize size = qt.Reader.size();
    head = size.isValid() && !size.isEmpty()
               ? THeadInfo{THeadInfo::Found, size, 0}
               : THeadInfo{partial ? THeadInfo::NeedMore : THeadInfo::Bad, {}, 0};
    return size;
}

// What the header of the data declares: its kind, the size of its pixels as stored
// (checked against the budget) and the turn they ask for.
struct THead {
    TKind Kind = TKind::Unknown;
    QSize Stored;
    int Orientation = 1;
    QSize Upright() const { return UprightSize(Stored, Orientation); }
};

THead Head(const QByteArray& data, const QString& name) {
    if (data.isEmpty()) Fail(name, QStringLiteral("文件是空的"));
    THeadInfo head;
    const TKind kind = Sniff(data);
    switch (kind) {
    case TKind::Unknown:
        Fail(name, UnsupportedImageReason());
    case TKind::Jpeg:
        head = JpegHead(data);
        break;
    case TKind::Png:
        head = WalkPng(data).Head;
        break;
    case TKind::Heif:
        head = HeifHead(data);
        break;
    default: {
        TQtReader qt(data, kind);
        QtHeadSize(qt, false, head);
        break;
    }
    }
    if (head.State != THeadInfo::Found) Fail(name, DamagedImageReason());
    CheckBudget(head.Size, name);
    // Qt decodes a GIF onto its whole logical screen, which may be far larger than the
    // first frame it reports: the screen is what the memory is spent on.
    if (kind == TKind::Gif && data.size() >= 10) {
        const auto b = [&](int i) { return int(static_cast<unsigned char>(data[i])); };
        CheckBudget(QSize(b(6) | b(7) << 8, b(8) | b(9) << 8), name);
    }
    return {kind, head.Size, StoredOrientation(data)};
}

// What a file's head tells: its kind, its declared size (checked against the budget) and
// the most bytes a file of that kind and size can hold. The bounds are generous, worked
// out from how each kind stores its pixels at worst, with room besides for metadata
// (profiles, EXIF, text) up to the fixed amount of a decode.
struct TFileHead {
    TKind Kind = TKind::Unknown;
    QSize Size;
    qint64 MaxBytes = 0;
};

qint64 Pixels(const QSize& s) {
    return qint64(s.width()) * s.height();
}

// Baseline Huffman coding of 8-bit samples at worst: a 16-bit code and 11 value bits for
// each DC difference, a 16-bit code and 10 value bits for each of the 63 AC values, and
// every byte an FF that needs a stuffed zero: (27 + 63 × 26) × 2 / 8 = 416 bytes per block
// of 64 pixels per component. Twice that: a second picture of the same size may follow
// (MPF), and progressive refinement scans add bits.
qint64 MaxJpegBytes(qint64 pixels, int components) {
    return 2 * pixels * std::max(components, 1) * 416 / 64 + kDecodeFixedBytes;
}

// PNG at worst stores its rows unfiltered in stored deflate blocks (5 bytes per 65535),
// split into many small chunks (12 bytes each): twice the raw rows covers both.
qint64 MaxPngBytes(const QSize& size, int depth, int colorType) {
    const int channels = colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1;
    const qint64 rowBytes = 1 + (qint64(size.width()) * channels * std::max(depth, 1) + 7) / 8;
    return 2 * rowBytes * size.height() + kDecodeFixedBytes;
}

TFileHead ReadFileHead(TRegularFile& file, const QString& name) {
    const QByteArray data = file.Read(kHeadBytes);
    if (data.isEmpty()) Fail(name, QStringLiteral("文件是空的"));
    TFileHead f;
    f.Kind = Sniff(data);
    THeadInfo head;
    switch (f.Kind) {
    case TKind::Unknown:
        Fail(name, UnsupportedImageReason());
    case TKind::Jpeg:
        // Marker by marker from the file: a frame header may sit behind megabytes of
        // metadata, and none of it needs reading.
        head = JpegHeadAt([&](qint64 pos, qint64 length, uchar* out) {
            if (DecodeCancelRequested()) Fail(name, CancelledImageReason());
            return file.ReadAt(pos, length, reinterpret_cast<char*>(out));
        });
        if (head.State == THeadInfo::Found) f.MaxBytes = MaxJpegBytes(Pixels(head.Size), head.Components);
        break;
    case TKind::Png: {
        const TPngInfo png = WalkPng(data);
        head = png.Head;
        if (head.State == THeadInfo::Found)
            // An animation's frames after the first are not bounded by its size: at most a
            // budget's worth of pixels in all.
            f.MaxBytes =
                png.Animated
                    ? MaxPngBytes(QSize(int(kPixelBudget / head.Size.height()) + 1, head.Size.height()),
                                  png.BitDepth, png.ColorType)
                    : MaxPngBytes(head.Size, png.BitDepth, png.ColorType);
        break;
    }
    case TKind::Heif: {
        // Only the boxes that describe the pictures are read, wherever they stand. Nothing
        // is thrown through the library: a failed read ends its walk, and is thrown here.
        std::exception_ptr failure;
        head = HeifHeadAt(
            [&](qint64 pos, qint64 length, uchar* out) -> qint64 {
                try {
                    if (DecodeCancelRequested()) Fail(name, CancelledImageReason());
                    return file.ReadAt(pos, length, reinterpret_cast<char*>(out));
                } catch (...) {
                    failure = std::current_exception();
                    return 0;
                }
            },
            file.Stamp().Size);
        if (failure) std::rethrow_exception(failure);
        // At worst a few bytes a pixel for the picture, its alpha and a depth map or
        // thumbnails besides.
        if (head.State == THeadInfo::Found) f.MaxBytes = Pixels(head.Size) * 8 + kDecodeFixedBytes;
        break;
    }
    default: {
        TQtReader qt(file.Fd(), f.Kind);
        QtHeadSize(qt, false, head);
        const qint64 pixels = Pixels(head.Size);
        switch (f.Kind) {
        case TKind::Bmp: // 64-bit pixels at most, rows padded to four bytes; RLE is smaller
            f.MaxBytes = pixels * 8 + qint64(head.Size.height()) * 4 + kDecodeFixedBytes;
            break;
        case TKind::Tiff: // four 32-bit samples, grown by half by LZW, and as much again in
                          // further pages (thumbnails, masks)
            f.MaxBytes = pixels * 16 * 3 / 2 * 2 + kDecodeFixedBytes;
            break;
        case TKind::Gif: // 12-bit codes for single pixels, in sub-blocks of 255; the frames
                         // of an animation hold a budget's worth of pixels at most
            f.MaxBytes = kPixelBudget * 3 / 2 * 256 / 255 + kDecodeFixedBytes;
            break;
        default: // WebP: lossless at worst 15-bit codes for each of four channels; frames
                 // as for GIF
            f.MaxBytes = kPixelBudget * 8 + kDecodeFixedBytes;
            break;
        }
        break;
    }
    }
    if (head.State != THeadInfo::Found) Fail(name, DamagedImageReason());
    CheckBudget(head.Size, name);
    f.Size = head.Size;
    return f;
}

QString TooMuchMemoryReason(const QSize& declared) {
    return QStringLiteral("图片解码需要的内存过多（%1×%2，超过 %3 MB 的上限）")
        .arg(declared.width())
        .arg(declared.height())
        .arg(DecodeMemoryLimit(kPixelBudget) >> 20);
}

void Check(TCodecStatus status, const QString& name, const QSize& declared) {
    switch (status) {
    case TCodecStatus::Ok:
        return;
    case TCodecStatus::Unsupported:
        Fail(name, OversizedImageReason(declared));
    case TCodecStatus::NoMemory:
        Fail(name, ErrnoReason(ENOMEM));
    case TCodecStatus::TooMuchMemory:
        Fail(name, TooMuchMemoryReason(declared));
    case TCodecStatus::TooManyScans:
        Fail(name,
             QStringLiteral("渐进式 JPEG 的扫描次数过多（超过 %1 次）").arg(JpegScanLimit(Pixels(declared))));
    case TCodecStatus::Cancelled:
        Fail(name, CancelledImageReason());
    case TCodecStatus::Damaged:
        Fail(name, DamagedImageReason());
    }
}

void CheckCancel(const QString& name) {
    if (DecodeCancelRequested()) Fail(name, CancelledImageReason());
}

// Exactly `to`, smoothly. Indexed and 1-bit pictures go to 32 bits first: Qt's scaling
// would lose their colour table.
QImage FitTo(QImage image, const QSize& to, const QString& name, const TReserveFn& reserve) {
    if (!to.isValid() || to.isEmpty() || image.size() == to) return image;
    CheckCancel(name);
    const bool wide = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32 ||
                      image.format() == QImage::Format_ARGB32_Premultiplied;
    if (!reserve(Pixels(to) * 4 + (wide ? 0 : Pixels(image.size()) * 4))) Fail(name, CancelledImageReason());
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

// Qt's BMP reader shows a file cut short as a whole picture, the missing rows made up.
// Uncompressed rows have a known length, the last one perhaps without its padding.
bool BmpCutShort(const QByteArray& d) {
    if (d.size() < 30) return false; // too short for Qt's reader anyway
    const auto* p = reinterpret_cast<const uchar*>(d.constData());
    const qint64 offset = qFromLittleEndian<quint32>(p + 10);
    const quint32 header = qFromLittleEndian<quint32>(p + 14);
    qint64 w = 0, h = 0, bpp = 0, compression = 0;
    if (header == 12) {
        w = qFromLittleEndian<quint16>(p + 18);
        h = qFromLittleEndian<quint16>(p + 20);
        bpp = qFromLittleEndian<quint16>(p + 24);
    } else if (header >= 40 && d.size() >= 34) {
        w = qFromLittleEndian<qint32>(p + 18);
        h = std::abs(qint64(qFromLittleEndian<qint32>(p + 22)));
        bpp = qFromLittleEndian<quint16>(p + 28);
        compression = qFromLittleEndian<quint32>(p + 30);
    } else {
        return false;
    }
    // BI_RGB, BI_BITFIELDS, BI_ALPHABITFIELDS; the run-length kinds end where they say.
    if ((compression != 0 && compression != 3 && compression != 6) || w <= 0 || h <= 0 || bpp <= 0)
        return false;
    const qint64 stride = (w * bpp + 31) / 32 * 4;
    return d.size() < offset + stride * (h - 1) + (w * bpp + 7) / 8;
}

// A picture left to Qt's plugins: they cannot be stopped halfway, so the budget keeps
// them short, and the format they will fill is checked against the memory of a decode.
// A picture to be turned at its full size is held twice for a moment.
QImage DecodeWithQt(const QByteArray& data, TKind kind, const QString& name, const QSize& declared,
                    bool turnedWhole, const TReserveFn& reserve) {
    if (kind == TKind::Bmp && BmpCutShort(data)) Fail(name, DamagedImageReason());
    // Qt shows a GIF cut inside a frame as a whole picture, the rest of it made up.
    if (kind == TKind::Gif && !WalkGif(data).Complete) Fail(name, DamagedImageReason());
    TQtReader qt(data, kind);
    const int depth = std::max<int>(32, QImage::toPixelFormat(qt.Reader.imageFormat()).bitsPerPixel());
    // A GIF is decoded onto its whole logical screen.
    const QSize held = kind == TKind::Gif ? declared.expandedTo(WalkGif(data).Screen) : declared;
    const qint64 bytes = Pixels(held) * depth / 8 * (turnedWhole ? 2 : 1);
    if (bytes > DecodeMemoryLimit(kPixelBudget)) Fail(name, TooMuchMemoryReason(declared));
    CheckCancel(name);
    if (!reserve(bytes)) Fail(name, CancelledImageReason());
    QImage image;
    if (!qt.Reader.read(&image) || image.isNull()) Fail(name, DamagedImageReason());
    CheckCancel(name);
    return image;
}

} // namespace

bool DecodeCancelRequested() {
    return gCancel && gCancel->load(std::memory_order_relaxed);
}

TDecodeCancelScope::TDecodeCancelScope(const std::atomic_bool* cancel) : FPrevious(gCancel) {
    gCancel = cancel;
}

TDecodeCancelScope::~TDecodeCancelScope() {
    gCancel = FPrevious;
}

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

QString CancelledImageReason() {
    return QStringLiteral("已停止");
}

QString OversizedImageReason(const QSize& declared) {
    // "1.2 亿": the budget as a reader of Chinese counts it.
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
    const qint64 size = file.Stamp().Size;
    if (size > kFreeReadBytes) {
        // The head first: a large file is read whole only when it can be what it claims.
        const TFileHead head = ReadFileHead(file, path);
        if (size > head.MaxBytes)
            Fail(path, QStringLiteral("文件过大（%1 字节），%2×%3 的图片不会超过 %4 字节，文件可能已损坏")
                           .arg(size)
                           .arg(head.Size.width())
                           .arg(head.Size.height())
                           .arg(head.MaxBytes));
    }
    return file.ReadWhole();
}

QSize DecodeImageSize(const QByteArray& data, const QString& name) {
    return Head(data, name).Upright();
}

QSize ReadImageFileSize(const QString& path) {
    TRegularFile file(path);
    const QSize stored = ReadFileHead(file, path).Size;
    const int orientation = StoredOrientationAt([&](qint64 pos, qint64 length, char* out) {
        if (DecodeCancelRequested()) Fail(path, CancelledImageReason());
        return file.ReadAt(pos, length, out);
    });
    return UprightSize(stored, orientation);
}

QImage DecodeImage(const QByteArray& data, const QString& name, const QSize& scaledTo) {
    const THead head = Head(data, name);
    const int o = head.Orientation;
    const QSize want = scaledTo.isValid() && !scaledTo.isEmpty() ? scaledTo : QSize();
    // The wanted size as stored: JPEG shrinks before it turns.
    const QSize storedWant = want.isValid() ? UprightSize(want, o) : QSize();
    // What the decoders hold comes from the process's allowance before they allocate it,
    // and goes back when this returns (or, within a TDecodeHold, when that ends).
    TDecodeTicket ticket;
    const TReserveFn reserve = [&ticket](qint64 bytes) {
        try {
            std::optional<TDecodeTicket> t = TakeDecodeMemory(bytes, DecodeCancelRequested);
            if (!t) return false;
            ticket.Merge(std::move(*t));
            return true;
        } catch (...) { // nothing is thrown through the decoders
            return false;
        }
    };
    QImage image;
    switch (head.Kind) {
    case TKind::Jpeg:
        Check(DecodeJpeg(data, storedWant, kPixelBudget, image, o, reserve), name, head.Stored);
        break;
    case TKind::Png:
        // libpng would show a PNG cut short as far as it got in some cases; the walk is sure.
        if (!WalkPng(data).Complete) Fail(name, DamagedImageReason());
        Check(DecodePng(data, kPixelBudget, image, o, reserve), name, head.Stored);
        break;
    case TKind::Heif:
        Check(DecodeHeif(data, kPixelBudget, image, reserve), name, head.Stored); // turned by the decoder
        break;
    default:
        image = DecodeWithQt(data, head.Kind, name, head.Stored, o != 1 && !want.isValid(), reserve);
        if (o != 1) {
            // Shrunk first, so that only the small picture is turned.
            image = FitTo(std::move(image), storedWant, name, reserve);
            if (storedWant.isValid() && !reserve(Pixels(storedWant) * 4)) Fail(name, CancelledImageReason());
            image = OrientImage(std::move(image), o);
            if (image.isNull()) Fail(name, ErrnoReason(ENOMEM));
        }
        break;
    }
    return FitTo(std::move(image), want, name, reserve);
}

QImage DecodeImageFile(const QString& path, const QSize& scaledTo) {
    return DecodeImage(ReadImageFileBytes(path), path, scaledTo);
}
