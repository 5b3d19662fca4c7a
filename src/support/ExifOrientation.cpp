/*
 * Copies a picture's pixels into the orientation the EXIF value calls for. OrientImage first
 * brings pixels to a size of 1, 2, 3, 4, 6, 8 or 16 bytes, then allocates the upright image and
 * hands the stored rows over in strips of 16. TUprightRows chooses a PutRows instance by pixel
 * size. Orientations 1 to 4 copy each stored row whole into an upright row, forwards or reversed.
 * Orientations 5 to 8 write each stored row as part of a column, and with SSE2 they turn 4-byte
 * pixels in 4×4 blocks.
 */
#include "support/ExifOrientation.h"
#include <QColorSpace>
#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A pixel of N bytes, copied as a whole: the compiler makes one move of it.
template <int N> struct TPixel { uchar B[N]; };

// Where the stored pixel (x, y) of a W×H picture goes:
//   1 (x, y)   2 (W-1-x, y)   3 (W-1-x, H-1-y)   4 (x, H-1-y)
//   5 (y, x)   6 (H-1-y, x)   7 (H-1-y, W-1-x)   8 (y, W-1-x)
template <int N>
void PutRows(QImage& upright, const QSize& stored, int o, int y0, int count, const uchar* const* rows) {
    using P = TPixel<N>;
    const int W = stored.width(), H = stored.height();
    if (o <= 4) {
        // Take o = 3 with W = 4, H = 3: stored row 0 goes reversed into upright row 2.
        const bool reverse = o == 2 || o == 3;
        const bool flip = o == 3 || o == 4;
        for (int i = 0; i < count; ++i) {
            const int y = y0 + i;
            auto* dst = reinterpret_cast<P*>(upright.scanLine(flip ? H - 1 - y : y));
            const auto* src = reinterpret_cast<const P*>(rows[i]);
            if (reverse)
                std::reverse_copy(src, src + W, dst);
            else
                std::memcpy(dst, src, size_t(W) * N);
        }
        return;
    }
    // A stored row becomes a column: each upright row gets `count` neighbouring pixels.
    const bool down = o == 5 || o == 6;    // stored x = upright row (else W-1-x)
    const bool forward = o == 5 || o == 8; // stored y = upright column (else H-1-y)
    // First upright column of this strip. Running backwards with H = 100, y0 = 16 and count = 16,
    // it is 68; stored row 16 lands at 68 + 15 = 83 = H-1-16.
    const int column = forward ? y0 : H - y0 - count;
    auto target = [&](int x) {
        return reinterpret_cast<P*>(upright.scanLine(down ? x : W - 1 - x)) + column;
    };
    int x = 0;
#if defined(__SSE2__)
    if constexpr (N == 4) {
        // Blocks of 4 by 4 pixels turned in registers: four loads and four stores for
        // sixteen pixels instead of sixteen of each.
        const int fullRows = count / 4 * 4;
        for (; x + 4 <= W; x += 4) {
            P* dst[4] = {target(x), target(x + 1), target(x + 2), target(x + 3)};
            for (int i = 0; i < fullRows; i += 4) {
                // Rows in the order they land: reversed when the columns run backwards.
                const int r[4] = {forward ? i : i + 3, forward ? i + 1 : i + 2, forward ? i + 2 : i + 1,
                                  forward ? i + 3 : i};
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r[0]]) + 0 + x / 4);
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r[1]]) + 0 + x / 4);
                const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r[2]]) + 0 + x / 4);
                const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r[3]]) + 0 + x / 4);
                // The epi32 unpacks and then the epi64 unpacks turn the block over. The low 64
                // bits of ab0 and cd0 hold pixel x of the four rows in turn, which become upright
                // row dst[0].
                const __m128i ab0 = _mm_unpacklo_epi32(a, b), ab1 = _mm_unpackhi_epi32(a, b);
                const __m128i cd0 = _mm_unpacklo_epi32(c, d), cd1 = _mm_unpackhi_epi32(c, d);
                // Backwards, the block's row i+3 comes first and lands at count-4-i. That is
                // count-1-(i+3), the place the scalar path gives that row.
                const int at = forward ? i : count - 4 - i;
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst[0] + at), _mm_unpacklo_epi64(ab0, cd0));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst[1] + at), _mm_unpackhi_epi64(ab0, cd0));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst[2] + at), _mm_unpacklo_epi64(ab1, cd1));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst[3] + at), _mm_unpackhi_epi64(ab1, cd1));
            }
            for (int k = 0; k < 4; ++k)
                for (int i = fullRows; i < count; ++i)
                    dst[k][forward ? i : count - 1 - i] = reinterpret_cast<const P*>(rows[i])[x + k];
        }
    }
#endif
    // Columns the 4-wide blocks left over, such as x = 8 and 9 when W = 10. For any pixel size
    // other than 4, or without SSE2, this loop does every column.
    for (; x < W; ++x) {
        P* dst = target(x);
        for (int i = 0; i < count; ++i)
            dst[forward ? i : count - 1 - i] = reinterpret_cast<const P*>(rows[i])[x];
    }
}

} // namespace

int NormalOrientation(int orientation) {
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

bool OrientationSwapsSides(int orientation) {
    return NormalOrientation(orientation) >= 5;
}

QSize UprightSize(const QSize& stored, int orientation) {
    return OrientationSwapsSides(orientation) ? stored.transposed() : stored;
}

TUprightRows::TUprightRows(QImage& upright, const QSize& stored, int orientation, int bytesPerPixel)
    : FUpright(upright), FStored(stored), FOrientation(NormalOrientation(orientation)),
      FBytes(bytesPerPixel) {}

void TUprightRows::Put(int y0, int count, const uchar* const* rows) {
    // Pixel sizes with no case here return without writing anything.
    switch (FBytes) {
    case 1:
        return PutRows<1>(FUpright, FStored, FOrientation, y0, count, rows);
    case 2:
        return PutRows<2>(FUpright, FStored, FOrientation, y0, count, rows);
    case 3:
        return PutRows<3>(FUpright, FStored, FOrientation, y0, count, rows);
    case 4:
        return PutRows<4>(FUpright, FStored, FOrientation, y0, count, rows);
    case 6:
        return PutRows<6>(FUpright, FStored, FOrientation, y0, count, rows);
    case 8:
        return PutRows<8>(FUpright, FStored, FOrientation, y0, count, rows);
    case 16:
        return PutRows<16>(FUpright, FStored, FOrientation, y0, count, rows);
    default:
        break;
    }
}

QImage OrientImage(const QImage& stored, int orientation) {
    const int o = NormalOrientation(orientation);
    // Orientation 1 and a null image come back as they are, with no copy of the pixels.
    if (o == 1 || stored.isNull()) return stored;
    QImage source = stored;
    int bytes = source.depth() / 8;
    if (source.depth() % 8 != 0 ||
        (bytes != 1 && bytes != 2 && bytes != 3 && bytes != 4 && bytes != 6 && bytes != 8 && bytes != 16)) {
        // Pixels below 8 bits that have a colour table become 8-bit indexed; any other size not
        // handled becomes 32-bit, with alpha when the source has it.
        source = source.convertToFormat(
            source.depth() < 8 && !source.colorTable().isEmpty()
                ? QImage::Format_Indexed8
                : (source.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32));
        // A failed conversion, such as from lack of memory, gives a null image, as does the
        // allocation below.
        if (source.isNull()) return {};
        bytes = source.depth() / 8;
    }
    QImage upright(UprightSize(source.size(), o), source.format());
    if (upright.isNull()) return {};
    // The same table goes across, so 8-bit indices keep their colours.
    upright.setColorTable(source.colorTable());
    upright.setColorSpace(source.colorSpace());
    const bool swap = OrientationSwapsSides(o);
    // When the sides swap, horizontal and vertical resolution swap with them.
    upright.setDotsPerMeterX(swap ? source.dotsPerMeterY() : source.dotsPerMeterX());
    upright.setDotsPerMeterY(swap ? source.dotsPerMeterX() : source.dotsPerMeterY());
    TUprightRows rows(upright, source.size(), o, bytes);
    // 16 rows at a time: a quarter turn then writes 16 neighbouring pixels to each upright row,
    // instead of one.
    constexpr int kStrip = 16;
    const uchar* strip[kStrip];
    for (int y = 0; y < source.height(); y += kStrip) {
        const int n = std::min(kStrip, source.height() - y);
        for (int i = 0; i < n; ++i)
            strip[i] = source.constScanLine(y + i);
        rows.Put(y, n, strip);
    }
    return upright;
}
