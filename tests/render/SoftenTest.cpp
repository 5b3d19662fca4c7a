// Softening: the kernel, the untouched border band, and the fast blur against the plain
// two-dimensional loop.
#include "render/Soften.h"
#include <QSemaphore>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <thread>

namespace {

QImage Transparent(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(0);
    return img;
}

int AlphaAt(const QImage& img, int x, int y) {
    return qAlpha(img.pixel(x, y));
}

} // namespace

TEST(SoftenKernel, SmallRadiiMatchTheTables) {
    EXPECT_EQ(SoftenKernel(2), (std::vector<int>{117, 862, 117, 862, 6366, 862, 117, 862, 117}));
    const std::vector<int> r3 = {29,  131, 215, 131, 29,  131, 585, 965, 585, 131, 215, 965, 1592,
                                 965, 215, 131, 585, 965, 585, 131, 29,  131, 215, 131, 29};
    EXPECT_EQ(SoftenKernel(3), r3);
    int total = 0;
    for (int w : SoftenKernel(2))
        total += w;
    EXPECT_EQ(total, 10282);
    total = 0;
    for (int w : r3)
        total += w;
    EXPECT_EQ(total, 9816);
    EXPECT_TRUE(SoftenKernel(1).empty());
    EXPECT_TRUE(SoftenKernel(0).empty());
    EXPECT_EQ(SoftenKernel(15).size(), 29u * 29u);
}

TEST(SoftenAlpha, SingleOpaquePixelAtRadiusTwo) {
    QImage img = Transparent(9, 9);
    img.setPixel(4, 4, 0xFF000000);
    SoftenAlpha(img, 2, 0xFF102030);
    EXPECT_EQ(AlphaAt(img, 4, 4), 157);
    EXPECT_EQ(AlphaAt(img, 3, 4), 21);
    EXPECT_EQ(AlphaAt(img, 4, 5), 21);
    EXPECT_EQ(AlphaAt(img, 3, 3), 2);
    EXPECT_EQ(AlphaAt(img, 5, 5), 2);
    EXPECT_EQ(AlphaAt(img, 2, 4), 0);
    // Every pixel carries the layer colour, whatever its alpha.
    EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, 0x102030u);
    EXPECT_EQ(img.pixel(4, 4) & 0xFFFFFF, 0x102030u);
}

TEST(SoftenAlpha, RadiusOneOnlyRecolours) {
    QImage img = Transparent(6, 6);
    img.setPixel(3, 3, 0x80000000);
    SoftenAlpha(img, 1, 0xFFFF0000);
    EXPECT_EQ(img.pixel(3, 3), 0x80FF0000u);
    EXPECT_EQ(img.pixel(0, 0), 0x00FF0000u);
    EXPECT_EQ(img.pixel(2, 3), 0x00FF0000u);
}

TEST(SoftenAlpha, EdgeBandIsLeftAlone) {
    // The band closer than a = r - 1 to an edge is not written, even where it is opaque.
    QImage img = Transparent(12, 12);
    img.fill(0xFF000000);
    img.setPixel(6, 6, 0x00000000);
    SoftenAlpha(img, 4, 0xFF000000); // a = 3
    EXPECT_EQ(AlphaAt(img, 0, 0), 255);
    EXPECT_EQ(AlphaAt(img, 2, 6), 255);
    EXPECT_LT(AlphaAt(img, 5, 6), 255);
    EXPECT_GT(AlphaAt(img, 6, 6), 0);
}

TEST(SoftenAlpha, LayerSmallerThanKernelKeepsItsAlphas) {
    QImage img = Transparent(4, 30);
    img.setPixel(2, 15, 0xFF000000);
    SoftenAlpha(img, 3, 0xFF000000); // side 5 > width 4
    EXPECT_EQ(AlphaAt(img, 2, 15), 255);
    EXPECT_EQ(AlphaAt(img, 2, 14), 0);
}

TEST(SoftenAlpha, OpaqueRegionStaysOpaqueInside) {
    QImage img = Transparent(90, 90);
    for (int y = 20; y < 70; ++y)
        for (int x = 20; x < 70; ++x)
            img.setPixel(x, y, 0xFF000000);
    SoftenAlpha(img, 15, 0xFF000000);
    EXPECT_EQ(AlphaAt(img, 45, 45), 255);
    EXPECT_EQ(AlphaAt(img, 34, 34), 255);
    EXPECT_LT(AlphaAt(img, 20, 45), 255);
    EXPECT_GT(AlphaAt(img, 19, 45), 0);
}

// The fast blur must equal the direct loop in every pixel, for every radius, on layers
// with the mixes that matter: sparse specks, solid blocks, ragged edges, ink touching
// the border band, and empty rows between inked ones.
class SoftenMatchesDirect : public ::testing::TestWithParam<int> {};

TEST_P(SoftenMatchesDirect, EveryPixel) {
    const int r = GetParam();
    std::mt19937 rng(1234 + r);
    for (const QSize size : {QSize(97, 61), QSize(40, 180), QSize(2 * r + 1, 2 * r + 3)}) {
        QImage img = Transparent(size.width(), size.height());
        std::uniform_int_distribution<int> coin(0, 99), alpha(1, 255);
        for (int y = 0; y < img.height(); ++y) {
            if (y % 23 > 17) continue; // bands of empty rows
            for (int x = 0; x < img.width(); ++x) {
                const bool block = x > 20 && x < 45 && y > 10 && y < 30;
                if (block || coin(rng) < 6) img.setPixel(x, y, qRgba(0, 0, 0, block ? 255 : alpha(rng)));
            }
        }
        QImage fast = img, direct = img;
        SoftenAlpha(fast, r, 0xFF3366CC);
        SoftenAlphaDirect(direct, r, 0xFF3366CC);
        ASSERT_EQ(fast, direct) << "radius " << r << " on " << size.width() << "x" << size.height();
    }
}

INSTANTIATE_TEST_SUITE_P(Radii, SoftenMatchesDirect, ::testing::Range(2, 16),
                         [](const auto& info) { return "r" + std::to_string(info.param); });

// Where the helpers come from: none, a one-thread pool, a wide pool, or a pool whose only
// thread is taken by other work (the blur must not wait for it). The pixels never depend
// on it, and Qt's shared pool is never touched.
struct TPoolCase {
    const char* Name;
    int Threads;   // 0: no pool at all
    bool Occupied; // the pool's threads are all busy while the blur runs
};

void PrintTo(const TPoolCase& c, std::ostream* os) {
    *os << c.Name;
}

class SoftenOnPool : public ::testing::TestWithParam<TPoolCase> {};

TEST_P(SoftenOnPool, LargeLayerMatchesDirectAndLeavesTheSharedPoolAlone) {
    const TPoolCase c = GetParam();
    // Big enough to be split between threads; the ink crosses block boundaries.
    QImage img = Transparent(420, 300);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coin(0, 99);
    for (int y = 40; y < 260; ++y)
        for (int x = 60; x < 380; ++x)
            if (coin(rng) < 20) img.setPixel(x, y, qRgba(0, 0, 0, 200));
    QImage direct = img;
    SoftenAlphaDirect(direct, 15, 0xFF000000);

    std::unique_ptr<QThreadPool> pool;
    QSemaphore release;
    if (c.Threads > 0) {
        pool = std::make_unique<QThreadPool>();
        pool->setMaxThreadCount(c.Threads);
        if (c.Occupied)
            for (int i = 0; i < c.Threads; ++i)
                pool->start([&release] { release.acquire(); });
    }

    std::atomic<bool> stop{false};
    std::atomic<int> sharedBusy{0};
    std::thread watch([&] {
        while (!stop.load())
            sharedBusy = std::max(sharedBusy.load(), QThreadPool::globalInstance()->activeThreadCount());
    });
    // Several rounds, so that helpers on the wrong pool would be caught at work.
    int differing = 0;
    for (int round = 0; round < 20; ++round) {
        QImage fast = img;
        SoftenAlpha(fast, 15, 0xFF000000, pool.get());
        differing += fast != direct;
    }
    stop = true;
    watch.join();
    if (c.Occupied) release.release(c.Threads);

    EXPECT_EQ(differing, 0);
    EXPECT_EQ(sharedBusy.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Pools, SoftenOnPool,
                         ::testing::Values(TPoolCase{"NoPool", 0, false}, TPoolCase{"OneThread", 1, false},
                                           TPoolCase{"FourThreads", 4, false},
                                           TPoolCase{"AllThreadsBusy", 2, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(MakeSoftLayer, MarginAndContentBox) {
    QImage glyph = Transparent(10, 6);
    glyph.setPixel(0, 0, 0xFF112233);
    const TSoftLayer layer = MakeSoftLayer(glyph, 9.4, 5.2, 3, 0xFF112233);
    // BitmapSide(9.4) = 10, + 2r + 2
    EXPECT_EQ(layer.Image.size(), QSize(10 + 8, 6 + 8));
    EXPECT_EQ(layer.ContentBox, QRectF(4, 4, 9.4, 5.2));
    // The glyph's pixel sits at the content box corner, blurred around it.
    EXPECT_GT(qAlpha(layer.Image.pixel(4, 4)), 0);
    EXPECT_LT(qAlpha(layer.Image.pixel(4, 4)), 255);
    EXPECT_GT(qAlpha(layer.Image.pixel(3, 3)), 0);

    const TSoftLayer sharp = MakeSoftLayer(glyph, 9.4, 5.2, 0, 0xFF112233);
    EXPECT_EQ(sharp.Image.size(), QSize(12, 8));
    EXPECT_EQ(sharp.Image.pixel(1, 1), 0xFF112233u);
    EXPECT_EQ(sharp.Image.pixel(0, 0), 0u) << "r = 0: not recoloured";
}
