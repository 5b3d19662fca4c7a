/*
 * Keeps large pixel buffers for reuse behind QImages. NewReusableImage takes the smallest fitting
 * spare, or mallocs a new buffer. It gives QImage a heap TBuffer with GiveBack as the cleanup.
 * When the image dies, GiveBack keeps the buffer if the pool stays within Limit, and frees it
 * otherwise. All of this shares one mutex-guarded pool.
 */
#include "support/PixelBuffers.h"
#include "support/DecodeBudget.h"
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <vector>

namespace {

// Pictures smaller than this are made as plain QImages.
constexpr qint64 kSmall = 4 * 1024 * 1024; // below this the allocator reuses memory itself

struct TBuffer {
    uchar* Data;
    qint64 Capacity;
};

struct TSpares {
    std::mutex Mutex;
    std::vector<TBuffer> Free;
    qint64 FreeBytes = 0;
    // Spares are held beside what the decode allowance hands out: a small share of it.
    qint64 Limit = std::min(qint64(256) << 20, ProcessDecodeBudget().Allowance() / 8);
};

// Never destroyed: images may still give their buffers back while the program ends.
TSpares& Spares() {
    static TSpares* s = new TSpares;
    return *s;
}

void GiveBack(void* info) {
    auto* b = static_cast<TBuffer*>(info);
    TSpares& s = Spares();
    {
        std::lock_guard lock(s.Mutex);
        // A spare is kept only while the total stays within Limit. For example, with a 128 MB
        // limit and 100 MB held, a 48 MB buffer is freed.
        if (s.FreeBytes + b->Capacity <= s.Limit) {
            s.Free.push_back(*b);
            s.FreeBytes += b->Capacity;
            delete b;
            return;
        }
    }
    // Freed outside the lock, so other threads are not held up.
    std::free(b->Data);
    delete b;
}

} // namespace

void SetSparePixelBytes(qint64 bytes) {
    TSpares& s = Spares();
    std::vector<TBuffer> drop;
    {
        std::lock_guard lock(s.Mutex);
        s.Limit = std::max<qint64>(0, bytes);
        // Spares are dropped from the back until the total fits, then freed outside the lock.
        while (s.FreeBytes > s.Limit && !s.Free.empty()) {
            drop.push_back(s.Free.back());
            s.FreeBytes -= s.Free.back().Capacity;
            s.Free.pop_back();
        }
    }
    for (const TBuffer& b : drop)
        std::free(b.Data);
}

QImage NewReusableImage(int width, int height, QImage::Format format) {
    if (width <= 0 || height <= 0) return QImage();
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // Rows are padded to 4 bytes. For a 4000 by 3000 RGB32 picture this gives 16000 bytes a row,
    // 48 MB in all.
    const qint64 bpl = (qint64(width) * depth + 31) / 32 * 4;
    const qint64 size = bpl * height;
    // QImage takes bytes per line as an int, so wider rows fall back to a plain QImage.
    if (size < kSmall || bpl > std::numeric_limits<int>::max()) return QImage(width, height, format);

    TBuffer got{nullptr, 0};
    TSpares& s = Spares();
    {
        std::lock_guard lock(s.Mutex);
        // The smallest spare that holds it, and not one far larger than needed.
        int best = -1;
        for (int i = 0; i < int(s.Free.size()); ++i) {
            const qint64 c = s.Free[std::size_t(i)].Capacity;
            // A spare up to twice the size needed is accepted. For 48 MB, a 60 MB spare fits but a
            // 100 MB one does not.
            if (c >= size && c <= size * 2 && (best < 0 || c < s.Free[std::size_t(best)].Capacity)) best = i;
        }
        if (best >= 0) {
            got = s.Free[std::size_t(best)];
            s.Free.erase(s.Free.begin() + best);
            s.FreeBytes -= got.Capacity;
        }
    }
    if (!got.Data) {
        got.Data = static_cast<uchar*>(std::malloc(std::size_t(size)));
        got.Capacity = size;
        if (!got.Data) return QImage();
    }
    // Owned by the image's cleanup; GiveBack deletes it.
    auto* info = new TBuffer(got);
    QImage image(got.Data, width, height, int(bpl), format, GiveBack, info);
    // If no image was made, the buffer goes back at once.
    if (image.isNull()) GiveBack(info);
    return image;
}
