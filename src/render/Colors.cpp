#include "render/Colors.h"
#include <algorithm>
#include <array>

namespace {
// The desktop's default system colours (RGB), by index; a stored colour may name one
// of them when it was picked from the system list of the colour box.
constexpr std::array<QRgb, 31> kSystemColors = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x3399FF, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x434E54, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xFFFFE1, 0x000000, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0,
};
} // namespace

QRgb StoredColorRgb(qint32 color) {
    if (color < 0) {
        const quint32 index = quint32(color) & 0xFF;
        return index < kSystemColors.size() ? kSystemColors[index] : 0;
    }
    const quint32 c = quint32(color);
    return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

QRgb MakeArgb(qint32 color, int alpha) {
    return (QRgb(std::clamp(alpha, 0, 255)) << 24) | (StoredColorRgb(color) & 0xFFFFFF);
}
