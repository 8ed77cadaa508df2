// The stand-in's one bitmap font: 5 x 9 glyphs (7 rows above the baseline, 2 below) scaled by whole
// pixels to the requested height. Text measurement and snapshots both use it. Internal to the library.
#pragma once

#include "kfx_win32_driver.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace kfx::win32::detail {

struct FontMetrics {
    int scale;      // pixels per glyph dot
    int advance;    // pixels from one character to the next
    int lineHeight; // pixels per line of text
    int glyphTop;   // pixels from the line's top to the glyph's first row
};

constexpr int kGlyphColumns = 5;
constexpr int kGlyphRows = 9;

FontMetrics fontMetrics(const FontInfo& font);
int textWidth(std::u16string_view text, const FontInfo& font);
// Rows of the glyph, bit 4 the leftmost column; a character without a glyph gets a hollow box.
const std::array<std::uint8_t, kGlyphRows>& glyphRows(char16_t character);

} // namespace kfx::win32::detail
