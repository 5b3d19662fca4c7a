#include "render/DrawSurface.h"
#include "support/Rounding.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

void CheckBitmapSize(int width, int height) {
    if (width <= 0 || height <= 0)
        throw TRenderError(QStringLiteral("无法创建 %1x%2 的位图：尺寸为空").arg(width).arg(height));
    if (width > kMaxBitmapSide || height > kMaxBitmapSide || qint64(width) * height > kMaxBitmapPixels)
        throw TRenderError(QStringLiteral("无法创建 %1x%2 的位图：尺寸过大").arg(width).arg(height));
}

namespace {

// Working bitmaps come and go by the dozen on every preview refresh, each a megabyte or
// more. Fresh memory of that size is mapped page by page on first touch, which costs more
// than the drawing itself; so the pixel buffers of released bitmaps are kept for the next
// ones, up to a bound.
class TBufferPool {
  public:
    static constexpr std::size_t kKeepBytes = std::size_t(64) << 20; // kept in total
    static constexpr std::size_t kLargest = std::size_t(32) << 20;   // larger ones are not kept

    TBufferPool() { FOpen = true; }
    ~TBufferPool() { FOpen = false; }
    TBufferPool(const TBufferPool&) = delete;
    TBufferPool& operator=(const TBufferPool&) = delete;

    static TBufferPool& instance() {
        static TBufferPool pool;
        return pool;
    }
    // Bitmaps may outlive the pool at exit; their buffers are then simply freed.
    static bool open() { return FOpen; }

    std::unique_ptr<uchar[]> take(std::size_t bytes, std::size_t& capacity) {
        {
            const std::lock_guard lock(FMutex);
            // The smallest kept buffer that fits, if it is not wastefully large.
            auto best = FFree.end();
            for (auto it = FFree.begin(); it != FFree.end(); ++it)
                if (it->capacity >= bytes && it->capacity <= 2 * bytes &&
                    (best == FFree.end() || it->capacity < best->capacity))
                    best = it;
            if (best != FFree.end()) {
                capacity = best->capacity;
                std::unique_ptr<uchar[]> data = std::move(best->data);
                FKept -= capacity;
                FFree.erase(best);
                return data;
            }
        }
        capacity = bytes;
        return std::unique_ptr<uchar[]>(new (std::nothrow) uchar[bytes]);
    }

    void give(std::unique_ptr<uchar[]> data, std::size_t capacity) {
        if (capacity > kLargest) return;
        const std::lock_guard lock(FMutex);
        // Make room by dropping the oldest buffers.
        while (!FFree.empty() && FKept + capacity > kKeepBytes) {
            FKept -= FFree.front().capacity;
            FFree.erase(FFree.begin());
        }
        if (FKept + capacity > kKeepBytes) return;
        FFree.push_back({std::move(data), capacity});
        FKept += capacity;
    }

  private:
    struct TBuffer {
        std::unique_ptr<uchar[]> data;
        std::size_t capacity = 0;
    };
    static inline std::atomic<bool> FOpen{false};
    std::mutex FMutex;
    std::vector<TBuffer> FFree;
    std::size_t FKept = 0;
};

// What a pooled bitmap's clean-up hands back.
struct TPooledPixels {
    std::unique_ptr<uchar[]> data;
    std::size_t capacity = 0;
};

void ReturnPixels(void* info) {
    std::unique_ptr<TPooledPixels> pixels(static_cast<TPooledPixels*>(info));
    if (TBufferPool::open()) TBufferPool::instance().give(std::move(pixels->data), pixels->capacity);
}

} // namespace

QImage NewBitmap(int width, int height, QImage::Format format) {
    CheckBitmapSize(width, height);
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    const qsizetype bytesPerLine = ((qsizetype(width) * depth + 31) / 32) * 4;
    auto pixels = std::make_unique<TPooledPixels>();
    pixels->data = TBufferPool::instance().take(std::size_t(bytesPerLine) * height, pixels->capacity);
    if (!pixels->data)
        throw TRenderError(QStringLiteral("无法创建 %1x%2 的位图：内存不足").arg(width).arg(height));
    uchar* data = pixels->data.get();
    // The image owns the record from here on and hands the buffer back when it goes.
    QImage bitmap(data, width, height, bytesPerLine, format, ReturnPixels, pixels.get());
    if (bitmap.isNull()) throw TRenderError(QStringLiteral("无法创建 %1x%2 的位图").arg(width).arg(height));
    pixels.release();
    bitmap.fill(Qt::transparent);
    return bitmap;
}

QImage CopyBitmap(const QImage& source) {
    QImage copy = NewBitmap(source.width(), source.height(), source.format());
    const qsizetype bytes = std::min(copy.bytesPerLine(), source.bytesPerLine());
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(copy.scanLine(y), source.constScanLine(y), std::size_t(bytes));
    return copy;
}

int BitmapSide(double s) {
    if (!std::isfinite(s)) return kMaxBitmapSide + 1;
    const double side = double(RoundHalfAway(s + 0.5));
    // Anything beyond the allocation limits is refused by NewBitmap with a message.
    return side > kMaxBitmapSide ? kMaxBitmapSide + 1 : int(side);
}

void BeginPainter(QPainter& painter, QImage& bitmap, const char* operation) {
    if (!painter.begin(&bitmap))
        throw TRenderError(QStringLiteral("%1：无法在 %2x%3 的位图上绘图")
                               .arg(QString::fromUtf8(operation))
                               .arg(bitmap.width())
                               .arg(bitmap.height()));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

QTransform RotationAbout(double degrees, QPointF centre) {
    // A whole turn must be the identity, not a rotation by rounding noise that would make
    // the painter resample a straight copy.
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0) degrees += 360;
    QTransform t;
    if (degrees == 0) return t;
    t.translate(centre.x(), centre.y());
    t.rotate(degrees);
    t.translate(-centre.x(), -centre.y());
    return t;
}

void MirrorBitmap(QImage& bitmap, bool leftRight, bool topBottom) {
    if (leftRight) bitmap.mirror(true, false);
    if (topBottom) bitmap.mirror(false, true);
}

void ApplyColorKey(QImage& bitmap, QRgb key) {
    Q_ASSERT(bitmap.format() == QImage::Format_ARGB32);
    const QRgb rgb = key & 0xFFFFFF;
    const int width = bitmap.width(), height = bitmap.height();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
        for (int x = 0; x < width; ++x)
            if ((line[x] & 0xFFFFFF) == rgb) line[x] = rgb; // alpha 0, colour kept
    }
}

void ScaleAlpha(QImage& bitmap, int alpha) {
    Q_ASSERT(bitmap.format() == QImage::Format_ARGB32);
    if (alpha >= 255) return;
    const quint32 k = quint32(std::max(alpha, 0));
    const int width = bitmap.width(), height = bitmap.height();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const quint32 a = (qAlpha(line[x]) * k + 127) / 255;
            line[x] = (line[x] & 0xFFFFFF) | (a << 24);
        }
    }
}
