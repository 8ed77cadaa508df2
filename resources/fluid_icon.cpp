// Icon 3100, the window icon of the editor panel and the about window: a liquid drop in the accent green on
// a dark round badge, 32 x 32, drawn once when the library loads.
#include "resources/fluid_resources.h"

#include <kfx_win32_resources.h>

#include <array>
#include <cmath>
#include <cstdint>

namespace {

constexpr int kSize = 32;

std::array<std::uint32_t, kSize * kSize> drawIcon() {
    std::array<std::uint32_t, kSize * kSize> pixels{};
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const double cx = x + 0.5 - kSize / 2.0, cy = y + 0.5 - kSize / 2.0;
            std::uint32_t colour = 0; // transparent outside the badge
            if (cx * cx + cy * cy <= 15.5 * 15.5) colour = 0xFF1E2024;
            // The drop: a circle in the lower half drawn up to a point at the top.
            const double below = cy - 4.0;
            const bool bulb = cx * cx + below * below <= 8.0 * 8.0;
            const bool tip = cy < 4.0 && cy > -12.0 && std::fabs(cx) <= (cy + 12.0) * 0.5;
            if (bulb || tip) colour = 0xFF78FFBE;
            pixels[std::size_t(y * kSize + x)] = colour;
        }
    return pixels;
}

const std::array<std::uint32_t, kSize* kSize> iconPixels = drawIcon();
const kfx::win32::IconImage icon{kSize, kSize, iconPixels};
const bool registered = kfx::win32::registerIconResource(IDI_KESTRINE, icon);

} // namespace
