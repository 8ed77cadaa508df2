// The rasterizer behind snapshots: solid fills, outlines with pen widths, rounded rectangles, ellipses,
// lines, focus rectangles (inverted dots, as Windows XORs them) and bitmap-font text.
#include "raster.h"

#include "bitmap_font.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kfx::win32::detail {
namespace {

// Half-open: the right and bottom edges are outside.
bool inside(const RECT& clip, int x, int y) {
    return x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
}

// Row-major, four bytes per pixel in R, G, B, A order; no bounds check, so callers test `inside`
// first.
std::uint8_t* pixelAt(Image& image, int x, int y) {
    return &image.rgba[(std::size_t(y) * image.width + x) * 4];
}

// `clip` must already lie within the image, since it is the only bound checked; callers pass it
// through `limit`. Alpha is always set opaque.
void put(Image& image, int x, int y, COLORREF color, const RECT& clip) {
    if (!inside(clip, x, y)) return;
    std::uint8_t* pixel = pixelAt(image, x, y);
    pixel[0] = GetRValue(color);
    pixel[1] = GetGValue(color);
    pixel[2] = GetBValue(color);
    pixel[3] = 0xFF;
}

// Alpha is left as it is; inverting a pixel twice restores it, which is what lets a focus
// rectangle be removed by drawing it again.
void invert(Image& image, int x, int y, const RECT& clip) {
    if (!inside(clip, x, y)) return;
    std::uint8_t* pixel = pixelAt(image, x, y);
    for (int channel = 0; channel < 3; ++channel)
        pixel[channel] = std::uint8_t(0xFF - pixel[channel]);
}

// Clamps the clip to the image; no overlap gives an empty rectangle, which then draws nothing.
RECT limit(const Image& image, const RECT& clip) {
    const RECT whole{0, 0, image.width, image.height};
    RECT both;
    return IntersectRect(&both, &whole, &clip) ? both : RECT{0, 0, 0, 0};
}

// Whether pixel (x, y) lies inside a rectangle whose corners are rounded with radii rx, ry.
bool inRounded(const RECT& r, int x, int y, double rx, double ry) {
    // The pixel's centre is tested against an ellipse around the corner centre it is clamped to;
    // away from the corners the clamped point equals the centre and the test passes. With r
    // 0,0,10,10 and radii 3, pixel (0,0) has centre (0.5,0.5), clamped to (3,3), giving
    // 0.694+0.694 = 1.39, outside; pixel (1,1) gives 0.25+0.25 = 0.5, inside.
    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) return false;
    if (rx <= 0 || ry <= 0) return true;
    const double px = x + 0.5, py = y + 0.5;
    const double cx = std::clamp(px, r.left + rx, r.right - rx);
    const double cy = std::clamp(py, r.top + ry, r.bottom - ry);
    const double dx = (px - cx) / rx, dy = (py - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

// A filled and/or outlined shape: the outline is the band `width` pixels wide inside the outer edge.
void shape(Image& image, const DrawOp& op, const RECT& r, double rx, double ry, const RECT& clip) {
    // A stroked shape with a pen width of 0 or less still gets a 1-pixel outline; an unstroked one
    // has width 0, so `inner` equals `r` and the whole shape is fill.
    const int width = op.stroked ? std::max(1, op.strokeWidth) : 0;
    const RECT inner{r.left + width, r.top + width, r.right - width, r.bottom - width};
    // Shrinking the radii by the pen width keeps the band about as thick around the corners as
    // along the sides.
    const double innerRx = std::max(0.0, rx - width), innerRy = std::max(0.0, ry - width);
    const RECT area = limit(image, clip);
    for (int y = std::max(r.top, area.top); y < std::min(r.bottom, area.bottom); ++y)
        for (int x = std::max(r.left, area.left); x < std::min(r.right, area.right); ++x) {
            if (!inRounded(r, x, y, rx, ry)) continue;
            const bool inInner = inRounded(inner, x, y, innerRx, innerRy);
            // The band takes the stroke colour; inside it the fill is drawn only when the op is
            // filled, otherwise those pixels are left untouched.
            if (op.stroked && !inInner)
                put(image, x, y, op.strokeColor, area);
            else if (op.filled)
                put(image, x, y, op.fillColor, area);
        }
}

// Integer Bresenham with `dy` kept negative, so one error term decides the x and y steps.
void line(Image& image, POINT from, POINT to, COLORREF color, int width, const RECT& clip) {
    int x = from.x, y = from.y;
    const int dx = std::abs(to.x - x), dy = -std::abs(to.y - y);
    const int sx = x < to.x ? 1 : -1, sy = y < to.y ? 1 : -1;
    int error = dx + dy;
    // A line whose two ends are equal draws nothing.
    while (x != to.x || y != to.y) { // the end point is not drawn, as in GDI
        // Each step stamps a width×width square centred on the point: width 3 covers -1..1, width
        // 2 covers -1..0, and a width of 0 or less draws nothing.
        for (int oy = 0; oy < width; ++oy)
            for (int ox = 0; ox < width; ++ox)
                put(image, x + ox - width / 2, y + oy - width / 2, color, clip);
        const int twice = 2 * error;
        if (twice >= dy) error += dy, x += sx;
        if (twice <= dx) error += dx, y += sy;
    }
}

void text(Image& image, const DrawOp& op, const RECT& r, const RECT& clip) {
    const FontMetrics metrics = fontMetrics(op.font);
    // The opaque background covers all of `r`, not just the glyphs.
    if (op.opaqueText) fillPixels(image, r, op.backColor, clip);
    // Bold (FW_SEMIBOLD and up) widens each glyph pixel by one column, so strokes thicken to the
    // right.
    const bool bold = op.font.weight >= FW_SEMIBOLD;
    const int baseline = r.top + metrics.glyphTop + 7 * metrics.scale;
    for (std::size_t i = 0; i < op.text.size(); ++i) {
        // A fixed advance per character; text is not cut at `r`, only at the clip.
        const int left = r.left + int(i) * metrics.advance;
        const auto& rows = glyphRows(op.text[i]);
        for (int row = 0; row < kGlyphRows; ++row)
            for (int column = 0; column < kGlyphColumns; ++column) {
                // The most significant of the kGlyphColumns bits is the leftmost column.
                if (!(rows[row] & (1u << (kGlyphColumns - 1 - column)))) continue;
                for (int sy = 0; sy < metrics.scale; ++sy)
                    for (int sx = 0; sx < metrics.scale + (bold ? 1 : 0); ++sx)
                        put(image, left + column * metrics.scale + sx,
                            r.top + metrics.glyphTop + row * metrics.scale + sy, op.textColor, clip);
            }
        // A whole underlined font spans the full advance; a single underlined character stops one
        // pixel short, so with advance 6 it covers five pixels.
        if (op.font.underline || int(i) == op.underlinedChar)
            for (int x = left; x < left + metrics.advance - (op.font.underline ? 0 : 1); ++x)
                put(image, x, baseline + metrics.scale, op.textColor, clip);
    }
}

} // namespace

// The clip is intersected with the image bounds, so the bounds check in `put` always passes here.
void fillPixels(Image& image, const RECT& rect, COLORREF color, const RECT& clip) {
    RECT area;
    if (!IntersectRect(&area, &rect, &clip)) return;
    area = limit(image, area);
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            put(image, x, y, color, area);
}

void rasterize(Image& image, const DrawOp& op, POINT origin, const RECT& clip) {
    RECT r = op.rect;
    OffsetRect(&r, origin.x, origin.y);
    const RECT area = limit(image, clip);
    switch (op.kind) {
    case DrawKind::Fill:
        fillPixels(image, r, op.fillColor, area);
        break;
    case DrawKind::Frame:
    case DrawKind::Rectangle:
        shape(image, op, r, 0, 0, area);
        break;
    case DrawKind::RoundRect:
        // corner holds the full width and height of the corner ellipse, so they are halved into
        // radii.
        shape(image, op, r, op.corner.cx / 2.0, op.corner.cy / 2.0, area);
        break;
    case DrawKind::Ellipse:
        // Radii of half the width and height make the rounded test an ellipse test.
        shape(image, op, r, (r.right - r.left) / 2.0, (r.bottom - r.top) / 2.0, area);
        break;
    case DrawKind::Lines:
        for (std::size_t i = 1; i < op.points.size(); ++i)
            line(image, POINT{op.points[i - 1].x + origin.x, op.points[i - 1].y + origin.y},
                 POINT{op.points[i].x + origin.x, op.points[i].y + origin.y}, op.strokeColor, op.strokeWidth,
                 area);
        break;
    case DrawKind::FocusRect:
        // Every second pixel along the top and bottom rows is inverted.
        for (int x = r.left; x < r.right; x += 2)
            invert(image, x, r.top, area), invert(image, x, r.bottom - 1, area);
        // The sides start two pixels down so the corners are not inverted twice and the dots keep
        // their spacing.
        for (int y = r.top + 2; y < r.bottom - 1; y += 2)
            invert(image, r.left, y, area), invert(image, r.right - 1, y, area);
        break;
    case DrawKind::Text:
        text(image, op, r, area);
        break;
    }
}

} // namespace kfx::win32::detail
