#pragma once
// The one rounding of real sizes and positions to whole pixels: halves go away from zero.
#include <cstdint>

constexpr int64_t RoundHalfAway(double x) {
    return x >= 0 ? static_cast<int64_t>(x + 0.5) : static_cast<int64_t>(x - 0.5);
}
