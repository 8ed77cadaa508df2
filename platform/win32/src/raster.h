// Turns recorded drawing calls into pixels of an RGBA image, with the bitmap font. Internal.
#pragma once

#include "kfx_win32_driver.h"

namespace kfx::win32::detail {

void fillPixels(Image& image, const RECT& rect, COLORREF color, const RECT& clip);
// Draws one recorded call whose coordinates are relative to `origin` (in image pixels), inside `clip`.
void rasterize(Image& image, const DrawOp& op, POINT origin, const RECT& clip);

} // namespace kfx::win32::detail
