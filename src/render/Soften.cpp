#include "render/Soften.h"
#include "render/DrawSurface.h"
#include "support/ThreadCheck.h"
#include <QRunnable>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>

// The hot loops are plain integer multiply-adds over arrays; let the compiler build a
// wide-vector copy and pick it at load time on machines that have it. Not under the
// sanitizers: the picker runs while the program loads, before they are set up.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__) &&                 \
    !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
#define QM_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define QM_VECTOR_CLONES
#endif

namespace {

struct TKernel {
    int a = 0;              // half-width
    int n = 0;              // side
    std::vector<int> w;     // n * n, row by row
    std::int64_t total = 0; // sum of the weights
    int at(int dx, int dy) const { return w[std::size_t((dy + a) * n + dx + a)]; }
};

TKernel MakeKernel(int r) {
    TKernel k;
    if (r <= 1) return k;
    k.a = r - 1;
    k.n = 2 * k.a + 1;
    long double sigma = k.a / 2.0L;
    if (sigma == 0) sigma = 0.1L;
    const long double twoSigma2 = 2 * sigma * sigma;
    const long double norm = 6.283185307179586477L * sigma * sigma;
    k.w.resize(std::size_t(k.n) * k.n);
    for (int dy = -k.a; dy <= k.a; ++dy)
        for (int dx = -k.a; dx <= k.a; ++dx) {
            const long double v = std::exp(-(long double)(dx * dx + dy * dy) / twoSigma2) / norm * 10000;
            // Halves away from zero, in the same extended precision as the weight itself.
            const int weight = int(std::floor(v + 0.5L));
            k.w[std::size_t((dy + k.a) * k.n + dx + k.a)] = weight;
            k.total += weight;
        }
    return k;
}

void Recolor(QImage& bitmap, QRgb color) {
    const quint32 rgb = color & 0xFFFFFF;
    if (rgb == 0) return;
    const int width = bitmap.width(), height = bitmap.height();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<quint32*>(bitmap.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] |= rgb;
    }
}

// The alpha bytes as one plane, so the blur reads a copy while it writes the bitmap.
std::vector<std::uint8_t> AlphaPlane(const QImage& bitmap) {
    const int W = bitmap.width(), H = bitmap.height();
    // Padded: the blur reads whole vectors past the last column.
    std::vector<std::uint8_t> plane(std::size_t(W) * H + 64, 0);
    for (int y = 0; y < H; ++y) {
        const auto* line = reinterpret_cast<const quint32*>(bitmap.constScanLine(y));
        std::uint8_t* out = plane.data() + std::size_t(y) * W;
        for (int x = 0; x < W; ++x)
            out[x] = std::uint8_t(line[x] >> 24);
    }
    return plane;
}

inline void WriteAlpha(uchar* line, int x, std::uint32_t alpha) {
    auto* px = reinterpret_cast<quint32*>(line) + x;
    *px = (*px & 0xFFFFFF) | (alpha << 24);
}

// Eight 32-bit lanes; the compiler maps them onto whatever vector unit the clone targets.
using TVec = std::int32_t __attribute__((vector_size(32)));
using TVecF = float __attribute__((vector_size(32)));
using TBytes = std::uint8_t __attribute__((vector_size(8)));
constexpr int kLanes = 8;

constexpr int RoundUp(int n) {
    return (n + kLanes - 1) / kLanes * kLanes;
}

// Scratch rows of one thread. Lanes past the useful columns compute throw-away values,
// so every buffer has room for a whole vector past its end.
struct TRowScratch {
    std::vector<std::int32_t> pairs; // (a + 1) rows: the centre row, then A(y + j) + A(y - j)
    std::vector<std::int32_t> v;     // (a + 1) rows of column sums, one per |dx|
    std::vector<std::int32_t> out;   // the new alphas of one row
    std::size_t stride = 0;
    TRowScratch(int W, int a) : stride(std::size_t(RoundUp(W + 2 * a) + 2 * kLanes)) {
        pairs.assign(stride * (a + 1), 0);
        v.assign(stride * (a + 1), 0);
        out.assign(stride, 0);
    }
};

// One output row: columns cLo .. cLo + n - 1 feed outputs cLo + a .. cLo + n - 1 - a.
// V[k][i] = sum over dy of w(k, dy) * A(cLo + i, y + dy) for each column distance k, then
// out(x) = V[0][x] + sum over k of (V[k][x - k] + V[k][x + k]): the same integer products
// as the square loop, added in another order. The quotient by the total is taken in
// floats and corrected to be exact.
QM_VECTOR_CLONES
void BlurRow(const std::uint8_t* plane, int W, int y, int a, const std::int32_t* folded, int cLo, int n,
             std::int32_t total, TRowScratch& s) {
    const int n8 = RoundUp(n);
    const std::size_t st = s.stride;
    std::int32_t* pairs = s.pairs.data();
    for (int i = 0; i < n8; i += kLanes) {
        TBytes c;
        std::memcpy(&c, plane + std::size_t(y) * W + cLo + i, sizeof c);
        const TVec centre = __builtin_convertvector(c, TVec);
        std::memcpy(pairs + i, &centre, sizeof centre);
    }
    for (int j = 1; j <= a; ++j) {
        const std::uint8_t* up = plane + std::size_t(y - j) * W + cLo;
        const std::uint8_t* down = plane + std::size_t(y + j) * W + cLo;
        std::int32_t* pj = pairs + std::size_t(j) * st;
        for (int i = 0; i < n8; i += kLanes) {
            TBytes u, d;
            std::memcpy(&u, up + i, sizeof u);
            std::memcpy(&d, down + i, sizeof d);
            const TVec sum = __builtin_convertvector(u, TVec) + __builtin_convertvector(d, TVec);
            std::memcpy(pj + i, &sum, sizeof sum);
        }
    }
    for (int i = 0; i < n8; i += kLanes) {
        for (int k = 0; k <= a; ++k) {
            const std::int32_t* wk = folded + std::size_t(k) * (a + 1);
            TVec acc = {};
            for (int j = 0; j <= a; ++j) {
                TVec p;
                std::memcpy(&p, pairs + std::size_t(j) * st + i, sizeof p);
                acc += wk[j] * p;
            }
            std::memcpy(s.v.data() + std::size_t(k) * st + i, &acc, sizeof acc);
        }
    }
    const int nx = n - 2 * a;
    const float inverse = 1.0f / float(total);
    for (int i = 0; i < nx; i += kLanes) {
        TVec sum;
        std::memcpy(&sum, s.v.data() + i + a, sizeof sum);
        for (int k = 1; k <= a; ++k) {
            const std::int32_t* vk = s.v.data() + std::size_t(k) * st + i + a;
            TVec left, right;
            std::memcpy(&left, vk - k, sizeof left);
            std::memcpy(&right, vk + k, sizeof right);
            sum += left + right;
        }
        const TVecF approx = __builtin_convertvector(sum, TVecF) * inverse;
        TVec q = __builtin_convertvector(approx, TVec);
        q += (q * total > sum); // a true comparison is -1
        q -= ((q + 1) * total <= sum);
        std::memcpy(s.out.data() + i, &q, sizeof q);
    }
}

// Blurs the output rows [yBegin, yEnd) of the interior. Column counts of non-zero alphas
// over the kernel's rows tell which pixels have a transparent neighbourhood: those stay 0
// (their own alpha is 0 too) and cost nothing.
void SoftenRows(const std::uint8_t* plane, int W, const TKernel& k, const std::int32_t* folded, int yBegin,
                int yEnd, uchar* bits, qsizetype bytesPerLine, TRowScratch& scratch) {
    const int a = k.a;

    std::vector<int> count(std::size_t(W), 0);
    auto addRow = [&](int y, int delta) {
        const std::uint8_t* row = plane + std::size_t(y) * W;
        for (int x = 0; x < W; ++x)
            count[std::size_t(x)] += delta * (row[x] != 0);
    };
    for (int y = yBegin - a; y < yBegin + a; ++y)
        addRow(y, 1);

    for (int y = yBegin; y < yEnd; ++y) {
        addRow(y + a, 1);
        if (y > yBegin) addRow(y - a - 1, -1);

        int cmin = 0;
        while (cmin < W && count[std::size_t(cmin)] == 0)
            ++cmin;
        if (cmin == W) continue;
        int cmax = W - 1;
        while (count[std::size_t(cmax)] == 0)
            --cmax;

        const int xLo = std::max(a, cmin - a), xHi = std::min(W - 1 - a, cmax + a);
        if (xLo > xHi) continue;
        BlurRow(plane, W, y, a, folded, xLo - a, xHi - xLo + 1 + 2 * a, std::int32_t(k.total), scratch);
        uchar* line = bits + y * bytesPerLine;
        for (int x = xLo; x <= xHi; ++x)
            WriteAlpha(line, x, std::uint32_t(scratch.out[std::size_t(x - xLo)]));
    }
}

void EnsureArgb32(QImage& bitmap) {
    if (bitmap.format() != QImage::Format_ARGB32) bitmap = bitmap.convertToFormat(QImage::Format_ARGB32);
    if (bitmap.isNull()) throw TRenderError(QStringLiteral("柔化：无法转换位图格式"));
}

} // namespace

std::vector<int> SoftenKernel(int r) {
    return MakeKernel(r).w;
}

void SoftenAlpha(QImage& bitmap, int r, QRgb color, QThreadPool* pool) {
    EnsureArgb32(bitmap);
    Recolor(bitmap, color);
    const TKernel k = MakeKernel(r);
    if (k.n == 0) return;
    const int W = bitmap.width(), H = bitmap.height();
    if (W < k.n || H < k.n) return;
    const std::vector<std::uint8_t> plane = AlphaPlane(bitmap);
    // Raw rows: scanLine() would touch the image's shared state from several threads.
    uchar* bits = bitmap.bits();
    const qsizetype bytesPerLine = bitmap.bytesPerLine();

    const int yFirst = k.a, yEnd = H - k.a;
    // Rows go out in blocks to whichever thread is free: the ink sits in the middle of
    // the layer, so fixed halves would leave one core idle.
    const int block = 48;
    const int blocks = (yEnd - yFirst + block - 1) / block;
    // Folded weights: folded[|dx|][|dy|].
    std::vector<std::int32_t> folded(std::size_t(k.a + 1) * (k.a + 1));
    for (int dx = 0; dx <= k.a; ++dx)
        for (int dy = 0; dy <= k.a; ++dy)
            folded[std::size_t(dx) * (k.a + 1) + dy] = k.at(dx, dy);
    std::atomic<int> next{0};
    auto work = [&] {
        int b = next++;
        if (b >= blocks) return;
        TRowScratch scratch(W, k.a);
        for (; b < blocks; b = next++) {
            const int y0 = yFirst + b * block;
            SoftenRows(plane.data(), W, k, folded.data(), y0, std::min(yEnd, y0 + block), bits, bytesPerLine,
                       scratch);
        }
    };
    // Helpers come from the caller's pool: starting threads for every layer costs more
    // than the blur itself. A helper that cannot start at once is simply not used, so a
    // pool busy with other pictures never makes this one wait.
    // The count of running helpers is kept under a plain mutex, which the thread checker
    // follows, so that the pixels the helpers wrote are seen as written before we return.
    std::mutex lock;
    std::condition_variable finished;
    int running = 0;
    if (pool && qint64(W) * H >= 64 * 1024) {
        const int wanted = std::min(pool->maxThreadCount(), blocks) - 1;
        for (int i = 0; i < wanted; ++i) {
            {
                const std::lock_guard<std::mutex> hold(lock);
                ++running;
            }
            QRunnable* helper = QRunnable::create([&] {
                ThreadCheck::TakeOver();
                work();
                const std::lock_guard<std::mutex> hold(lock);
                if (--running == 0) finished.notify_all();
            });
            ThreadCheck::HandOver();
            if (!pool->tryStart(helper)) {
                delete helper; // not started: still ours
                const std::lock_guard<std::mutex> hold(lock);
                --running;
                break;
            }
        }
    }
    work();
    std::unique_lock<std::mutex> wait(lock);
    finished.wait(wait, [&] { return running == 0; });
}

void SoftenAlphaDirect(QImage& bitmap, int r, QRgb color) {
    EnsureArgb32(bitmap);
    Recolor(bitmap, color);
    const TKernel k = MakeKernel(r);
    if (k.n == 0) return;
    const int W = bitmap.width(), H = bitmap.height();
    const std::vector<std::uint8_t> plane = AlphaPlane(bitmap);
    for (int y = k.a; y <= H - 1 - k.a; ++y) {
        uchar* line = bitmap.scanLine(y);
        for (int x = k.a; x <= W - 1 - k.a; ++x) {
            std::int64_t sum = 0;
            for (int dy = -k.a; dy <= k.a; ++dy)
                for (int dx = -k.a; dx <= k.a; ++dx)
                    sum += std::int64_t(plane[std::size_t(y + dy) * W + x + dx]) * k.at(dx, dy);
            WriteAlpha(line, x, std::uint32_t(sum / k.total));
        }
    }
}

TSoftLayer MakeSoftLayer(const QImage& glyph, double bw, double bh, int r, QRgb color, QThreadPool* pool) {
    r = std::max(r, 0);
    TSoftLayer layer;
    layer.Image = NewBitmap(BitmapSide(bw) + 2 * r + 2, BitmapSide(bh) + 2 * r + 2);
    layer.ContentBox = QRectF(r + 1, r + 1, bw, bh);
    // One to one onto a transparent layer: a plain copy of the glyph's pixels.
    const QImage src =
        glyph.format() == QImage::Format_ARGB32 ? glyph : glyph.convertToFormat(QImage::Format_ARGB32);
    const int cw = std::min(src.width(), layer.Image.width() - (r + 1));
    const int ch = std::min(src.height(), layer.Image.height() - (r + 1));
    for (int y = 0; y < ch; ++y)
        std::memcpy(layer.Image.scanLine(y + r + 1) + 4 * (r + 1), src.constScanLine(y), std::size_t(cw) * 4);
    if (r > 0) SoftenAlpha(layer.Image, r, color, pool);
    return layer;
}
