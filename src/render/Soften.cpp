#include "render/Soften.h"
#include "render/DrawSurface.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>

// The hot loops are plain integer multiply-adds over arrays; let the compiler build a
// wide-vector copy and pick it at load time on machines that have it.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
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
    for (int y = 0; y < bitmap.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(bitmap.scanLine(y));
        for (int x = 0; x < bitmap.width(); ++x)
            line[x] |= rgb;
    }
}

// The alpha bytes as one plane, so the blur reads a copy while it writes the bitmap.
std::vector<std::uint8_t> AlphaPlane(const QImage& bitmap) {
    const int W = bitmap.width(), H = bitmap.height();
    std::vector<std::uint8_t> plane(std::size_t(W) * H);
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

// floor(sum / total) without a hardware division per pixel; corrected to be exact.
struct TDivider {
    std::int64_t total;
    double inverse;
    explicit TDivider(std::int64_t t) : total(t), inverse(1.0 / double(t)) {}
    std::uint32_t operator()(std::int64_t sum) const {
        std::int64_t q = std::int64_t(double(sum) * inverse);
        if (q * total > sum)
            --q;
        else if ((q + 1) * total <= sum)
            ++q;
        return std::uint32_t(q);
    }
};

// sum of column kernels: V[k][c] = w(k, 0) * A(c, y) + sum_j w(k, j) * (A(c, y + j) + A(c, y - j))
QM_VECTOR_CLONES
void ColumnSums(const std::int32_t* pairs, std::size_t pairStride, const std::uint8_t* centre, int a,
                const int* weights, std::int32_t* v, std::size_t vStride, int count) {
    for (int k = 0; k <= a; ++k) {
        std::int32_t* vk = v + std::size_t(k) * vStride;
        const int* wk = weights + std::size_t(k) * (a + 1);
        const std::int32_t w0 = wk[0];
        for (int c = 0; c < count; ++c)
            vk[c] = w0 * std::int32_t(centre[c]);
        for (int j = 1; j <= a; ++j) {
            const std::int32_t wj = wk[j];
            const std::int32_t* pj = pairs + std::size_t(j) * pairStride;
            for (int c = 0; c < count; ++c)
                vk[c] += wj * pj[c];
        }
    }
}

QM_VECTOR_CLONES
void PairSums(const std::uint8_t* plane, int W, int y, int a, int c0, int count, std::int32_t* pairs,
              std::size_t pairStride) {
    for (int j = 1; j <= a; ++j) {
        const std::uint8_t* up = plane + std::size_t(y - j) * W + c0;
        const std::uint8_t* down = plane + std::size_t(y + j) * W + c0;
        std::int32_t* pj = pairs + std::size_t(j) * pairStride;
        for (int c = 0; c < count; ++c)
            pj[c] = std::int32_t(up[c]) + std::int32_t(down[c]);
    }
}

// Blurs the output rows [yBegin, yEnd) of the interior. Column counts of non-zero alphas
// over the kernel's rows tell which pixels have a transparent neighbourhood: those stay 0
// (their own alpha is 0 too) and cost nothing. The sum over the square is regrouped by
// column distance |dx| (the kernel is symmetric), which only reorders integer additions.
void SoftenRows(const std::uint8_t* plane, int W, const TKernel& k, int yBegin, int yEnd, uchar* bits,
                qsizetype bytesPerLine) {
    const int a = k.a;
    // Folded weights: wf[|dx|][|dy|].
    std::vector<int> folded(std::size_t(a + 1) * (a + 1));
    for (int dx = 0; dx <= a; ++dx)
        for (int dy = 0; dy <= a; ++dy)
            folded[std::size_t(dx) * (a + 1) + dy] = k.at(dx, dy);

    std::vector<int> count(std::size_t(W), 0);
    auto addRow = [&](int y, int delta) {
        const std::uint8_t* row = plane + std::size_t(y) * W;
        for (int x = 0; x < W; ++x)
            count[std::size_t(x)] += delta * (row[x] != 0);
    };
    for (int y = yBegin - a; y < yBegin + a; ++y)
        addRow(y, 1);

    const std::size_t stride = std::size_t(W) + 2 * std::size_t(a);
    std::vector<std::int32_t> pairs(stride * (a + 1));
    std::vector<std::int32_t> v(stride * (a + 1));
    const TDivider divide(k.total);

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
        // v holds columns cLo .. cHi at index c - cLo; outside cmin .. cmax they are 0.
        const int cLo = xLo - a, cHi = xHi + a;
        const int span = cmax - cmin + 1;
        PairSums(plane, W, y, a, cmin, span, pairs.data(), stride);
        for (int kk = 0; kk <= a; ++kk) {
            std::int32_t* vk = v.data() + std::size_t(kk) * stride;
            std::fill(vk, vk + (cHi - cLo + 1), 0);
        }
        ColumnSums(pairs.data(), stride, plane + std::size_t(y) * W + cmin, a, folded.data(),
                   v.data() + (cmin - cLo), stride, span);

        uchar* line = bits + y * bytesPerLine;
        const std::int32_t* v0 = v.data();
        for (int x = xLo; x <= xHi; ++x) {
            const int i = x - cLo;
            std::int64_t sum = v0[i];
            for (int kk = 1; kk <= a; ++kk) {
                const std::int32_t* vk = v.data() + std::size_t(kk) * stride;
                sum += vk[i - kk] + vk[i + kk];
            }
            WriteAlpha(line, x, divide(sum));
        }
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

void SoftenAlpha(QImage& bitmap, int r, QRgb color) {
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
    std::atomic<int> next{0};
    auto work = [&] {
        for (int b = next++; b < blocks; b = next++) {
            const int y0 = yFirst + b * block;
            SoftenRows(plane.data(), W, k, y0, std::min(yEnd, y0 + block), bits, bytesPerLine);
        }
    };
    const unsigned cores = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    const unsigned helpers = qint64(W) * H >= 64 * 1024 ? std::min<unsigned>(cores, unsigned(blocks)) - 1 : 0;
    std::vector<std::jthread> threads;
    threads.reserve(helpers);
    for (unsigned t = 0; t < helpers; ++t)
        threads.emplace_back(work);
    work();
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

TSoftLayer MakeSoftLayer(const QImage& glyph, double bw, double bh, int r, QRgb color) {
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
    if (r > 0) SoftenAlpha(layer.Image, r, color);
    return layer;
}
