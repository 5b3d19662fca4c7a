#include "render/ImageMark.h"
#include "render/DrawSurface.h"
#include "support/ImageDecode.h"
#include "support/Rounding.h"
#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <list>
#include <numbers>

namespace {
// Pure green, the key colour of image watermarks.
constexpr QRgb kMarkKey = 0xFF00FF00;

// A picture shrunk by more than half loses detail to plain sampling; average it first.
QImage Prescaled(const QImage& picture, double sw, double sh) {
    if (sw >= picture.width() / 2.0 && sh >= picture.height() / 2.0) return picture;
    const int w = std::max(1, int(std::ceil(sw))), h = std::max(1, int(std::ceil(sh)));
    return picture.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
} // namespace

namespace {

// Decoded watermark pictures, kept between redraws: every preview refresh and every image
// of a run draws the same few pictures. An entry holds while the file's stamp (size,
// modification time, inode) stays the same. Run workers ask at the same time; the first
// decodes while the others wait for its result instead of decoding it again.
class TMarkPictureCache {
  public:
    static TMarkPictureCache& Instance() {
        static TMarkPictureCache cache;
        return cache;
    }

    QImage Get(const QString& path) {
        const TImageFileStamp stamp = StatImageFile(path); // a FIFO or device is never opened
        if (stamp.Size < 2) return {};
        std::promise<QImage> promise;
        quint64 id = 0;
        {
            QMutexLocker lock(&FLock);
            for (auto it = FEntries.begin(); it != FEntries.end(); ++it) {
                if (it->Path != path || !(it->Stamp == stamp)) continue;
                FEntries.splice(FEntries.begin(), FEntries, it); // most recent first
                const std::shared_future<QImage> ready = it->Picture;
                lock.unlock();
                return ready.get();
            }
            std::erase_if(FEntries, [&](const TEntry& e) { return e.Path == path; }); // older versions
            id = ++FLastId;
            FEntries.push_front({id, path, stamp, promise.get_future().share(), 0});
            Trim();
        }
        try {
            QImage picture;
            const QByteArray data = ReadImageFileBytes(path);
            FDecodes.fetch_add(1, std::memory_order_relaxed);
            if (data.size() >= 2) picture = DecodeImage(data, path);
            promise.set_value(picture);
            QMutexLocker lock(&FLock);
            for (TEntry& e : FEntries)
                if (e.Id == id) e.Bytes = picture.sizeInBytes();
            Trim();
            return picture;
        } catch (...) {
            // A failure is not kept: the next redraw tries again (the user may fix the file).
            {
                QMutexLocker lock(&FLock);
                std::erase_if(FEntries, [&](const TEntry& e) { return e.Id == id; });
            }
            promise.set_exception(std::current_exception());
            throw;
        }
    }

    void Clear() {
        QMutexLocker lock(&FLock);
        FEntries.clear();
    }

    qint64 Decodes() const { return FDecodes.load(std::memory_order_relaxed); }

  private:
    // A few pictures, and not too many bytes: one template rarely has more marks, and a
    // huge picture must not stay in memory beside others.
    static constexpr std::size_t kMaxEntries = 4;
    static constexpr qint64 kMaxBytes = qint64(256) << 20;

    struct TEntry {
        quint64 Id;
        QString Path;
        TImageFileStamp Stamp;
        std::shared_future<QImage> Picture;
        qint64 Bytes; // 0 while it is being decoded
    };

    // The most recent entry always stays.
    void Trim() {
        qint64 bytes = 0;
        for (const TEntry& e : FEntries)
            bytes += e.Bytes;
        while (FEntries.size() > 1 && (FEntries.size() > kMaxEntries || bytes > kMaxBytes)) {
            bytes -= FEntries.back().Bytes;
            FEntries.pop_back();
        }
    }

    QMutex FLock;
    std::list<TEntry> FEntries;
    quint64 FLastId = 0;
    std::atomic<qint64> FDecodes{0};
};

} // namespace

QImage LoadMarkPicture(const QString& fileName) {
    try {
        return TMarkPictureCache::Instance().Get(fileName);
    } catch (const TImageDecodeError& e) {
        // Not a change of type for its own sake: the user must learn that it is the
        // watermark picture that failed, not the photo being stamped.
        throw TRenderError(QStringLiteral("无法读取水印图片“%1”：%2").arg(fileName, e.reason()));
    }
}

void ClearMarkPictureCache() {
    TMarkPictureCache::Instance().Clear();
}

qint64 MarkPictureDecodes() {
    return TMarkPictureCache::Instance().Decodes();
}

std::optional<TMarkBitmap> BuildImageMark(const TImagesInfo& i, float Sx, float Sy) {
    if (i.IPath.isEmpty()) return std::nullopt;
    QImage picture = LoadMarkPicture(i.IPath);
    if (picture.isNull()) return std::nullopt;
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    ApplyColorKey(picture, kMarkKey);
    ScaleAlpha(picture, i.IAlpha);

    const double sw = picture.width() * double(Sx), sh = picture.height() * double(Sy);
    const double theta = i.IAngle * std::numbers::pi / 180;
    const double c = std::abs(std::cos(theta)), s = std::abs(std::sin(theta));
    TMarkBitmap mark;
    mark.w0 = sw * c + sh * s;
    mark.h0 = sw * s + sh * c;
    mark.Size = QSize(BitmapSide(mark.w0), BitmapSide(mark.h0));
    mark.Image = NewBitmap(mark.Size.width(), mark.Size.height(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p;
        BeginPainter(p, mark.Image, "图片水印");
        // Anticlockwise by IAngle: a clockwise turn by 360 - IAngle.
        p.setTransform(RotationAbout(360 - i.IAngle, QPointF(mark.w0 / 2, mark.h0 / 2)));
        const QImage source = Prescaled(picture.convertToFormat(QImage::Format_ARGB32_Premultiplied), sw, sh);
        p.drawImage(QRectF(mark.w0 / 2 - sw / 2, mark.h0 / 2 - sh / 2, sw, sh), source,
                    QRectF(source.rect()));
    }
    MirrorBitmap(mark.Image, i.IHMirror, i.IVMirror);
    return mark;
}

void RenderImageMark(QPainter& canvas, const TImagesInfo& i, int W, int H, float Sx, float Sy,
                     TMarkRandom& rng) {
    if (i.IPath.isEmpty()) return;
    if (i.IScaling > 0) {
        Sx = i.IScaling * Sx / 100;
        Sy = i.IScaling * Sy / 100;
    }
    const std::optional<TMarkBitmap> mark = BuildImageMark(i, Sx, Sy);
    if (!mark) return;
    PlaceWatermark(canvas, W, H, *mark, ImagePlacement(i), mark->w0, mark->h0, Sx, Sy, rng);
}

QSize WatermarkThumbnailSize(const QSize& picture, const QSize& box) {
    if (picture.isEmpty()) return {0, 0};
    const double f =
        std::min({double(box.width()) / picture.width(), double(box.height()) / picture.height(), 1.0});
    return {int(RoundHalfAway(picture.width() * f)), int(RoundHalfAway(picture.height() * f))};
}

bool MakeWatermarkThumbnail(const QString& fileName, QImage& thumb, QString& err, const QSize& box) {
    err.clear();
    thumb = QImage(box, QImage::Format_RGB32);
    thumb.fill(Qt::white);
    if (fileName.isEmpty()) return true;
    try {
        const QImage picture = LoadMarkPicture(fileName);
        if (picture.isNull()) return true;
        const QSize size = WatermarkThumbnailSize(picture.size(), box);
        // To 32 bits before scaling: a 1-bit or indexed picture would lose its colours.
        const QImage rgb =
            picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        QPainter p(&thumb);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(QRect(QPoint(0, 0), size),
                    rgb.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        return true;
    } catch (const TRenderError& e) {
        err = e.Message();
        return false;
    }
}
