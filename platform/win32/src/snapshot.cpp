// Snapshots: a window and its visible children composed into an RGBA image from their paint records,
// with the non-client parts (frame, caption, scroll bars) drawn from the window's state.
#include "metrics.h"
#include "raster.h"
#include "resources.h"
#include "window_system.h"

#include <algorithm>

namespace kfx::win32::detail {
namespace {

RECT shifted(RECT rect, POINT by) {
    OffsetRect(&rect, by.x, by.y);
    return rect;
}

// Nearest-neighbour scaling into a square whose side is the box's height. Example: a 32-pixel icon
// in a 16-pixel box reads row y*32/16, so y 5 reads row 10. Pixels with alpha below 0x80 are
// skipped, and the rest are drawn opaque with no blending.
void drawIcon(Image& image, HICON icon, const RECT& box, const RECT& clip) {
    const IconImage* picture = iconImage(icon);
    if (!picture || picture->width <= 0 || picture->height <= 0) return;
    const int size = box.bottom - box.top;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const std::uint32_t argb =
                picture->pixels[std::size_t(y * picture->height / size) * picture->width +
                                std::size_t(x * picture->width / size)];
            if ((argb >> 24) < 0x80) continue;
            const RECT dot{box.left + x, box.top + y, box.left + x + 1, box.top + y + 1};
            fillPixels(image, dot, RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF), clip);
        }
}

void drawCaption(Image& image, const Window& window, const RECT& outer, const RECT& clip) {
    const RECT insets = frameInsets(window.style, window.exStyle);
    // The bar starts one left-inset down from the outer top and ends at the top inset, so its
    // bottom meets the client area.
    const RECT bar{outer.left + insets.left, outer.top + insets.left, outer.right - insets.right,
                   outer.top + insets.top};
    fillPixels(image, bar, GetSysColor(COLOR_ACTIVECAPTION), clip);
    int textLeft = bar.left + 4;
    // The small icon is 16 by 16, 3 pixels below the bar's top, and pushes the title 20 pixels
    // right.
    if (window.smallIcon) {
        drawIcon(image, window.smallIcon, RECT{textLeft, bar.top + 3, textLeft + 16, bar.top + 19}, clip);
        textLeft += 20;
    }
    DrawOp title{DrawKind::Text, RECT{textLeft, bar.top + 3, bar.right, bar.bottom}};
    title.text = window.text;
    title.font = FontInfo{-12, FW_NORMAL, false, false, "Segoe UI"};
    title.textColor = GetSysColor(COLOR_CAPTIONTEXT);
    // The clip leaves a 4-pixel margin at the right, so long titles are cut short of the edge.
    rasterize(image, title, POINT{0, 0}, RECT{bar.left, bar.top, bar.right - 4, bar.bottom});
}

// A scroll bar: arrow boxes at both ends, the track, and the thumb placed by position and page.
void drawScrollBar(Image& image, const ScrollState& state, RECT bar, bool vertical, const RECT& clip) {
    fillPixels(image, bar, GetSysColor(COLOR_SCROLLBAR), clip);
    const int length = vertical ? bar.bottom - bar.top : bar.right - bar.left;
    // Each arrow box is the scroll-bar width, but no more than half the length, so the two boxes
    // never overlap.
    const int box = std::min(Metrics::scrollBar, length / 2);
    const auto part = [&](int from, int to) {
        return vertical ? RECT{bar.left, bar.top + from, bar.right, bar.top + to}
                        : RECT{bar.left + from, bar.top, bar.left + to, bar.bottom};
    };
    for (const RECT arrow : {part(0, box), part(length - box, length)}) {
        fillPixels(image, arrow, GetSysColor(COLOR_BTNFACE), clip);
        DrawOp frame{DrawKind::Frame, arrow};
        frame.stroked = true;
        frame.strokeColor = GetSysColor(COLOR_BTNSHADOW);
        rasterize(image, frame, POINT{0, 0}, clip);
    }
    const int track = length - 2 * box;
    // Computed in long so that a range spanning most of int does not overflow.
    const long span = long(state.max) - state.min + 1;
    if (track <= 0 || span <= 0) return;
    // The thumb is page/span of the track and at least 8 pixels; with no page it is a square the
    // size of an arrow box. Example: track 100, page 10, span 100 gives 10.
    const int thumb = state.page ? std::max(8, int(track * std::min<long>(state.page, span) / span)) : box;
    // The thumb moves over span minus page positions, and at least 1 to avoid dividing by zero.
    // Example: span 100, page 10 gives 90, so pos 45 (min 0) puts the thumb at offset
    // (100-10)*45/90 = 45, clamped to the free track.
    const long travel = std::max<long>(1, span - std::max<long>(state.page, 1));
    const int offset =
        int(std::clamp<long>(long(track - thumb) * (state.pos - state.min) / travel, 0, track - thumb));
    const RECT knob = part(box + offset, box + offset + thumb);
    fillPixels(image, knob, GetSysColor(COLOR_3DLIGHT), clip);
    DrawOp frame{DrawKind::Frame, knob};
    frame.stroked = true;
    frame.strokeColor = GetSysColor(COLOR_BTNSHADOW);
    rasterize(image, frame, POINT{0, 0}, clip);
}

// The frame is the band between the window's edge and its client area with the scroll bars; a window
// without one (most controls) leaves its whole rectangle to its own painting.
void drawFrame(Image& image, const Window& window, const RECT& outer, const RECT& clip) {
    const RECT insets = frameInsets(window.style, window.exStyle);
    const COLORREF color =
        GetSysColor((window.style & WS_THICKFRAME) ? COLOR_ACTIVEBORDER : COLOR_WINDOWFRAME);
    // Four bands: top and bottom run the full width, while left and right fill only between them,
    // so no corner is painted twice.
    const RECT inner{outer.left + insets.left, outer.top + insets.top, outer.right - insets.right,
                     outer.bottom - insets.bottom};
    fillPixels(image, RECT{outer.left, outer.top, outer.right, inner.top}, color, clip);
    fillPixels(image, RECT{outer.left, inner.bottom, outer.right, outer.bottom}, color, clip);
    fillPixels(image, RECT{outer.left, inner.top, inner.left, inner.bottom}, color, clip);
    fillPixels(image, RECT{inner.right, inner.top, outer.right, inner.bottom}, color, clip);
}

void drawNonClient(Image& image, const Window& window, const RECT& outer, const RECT& clip) {
    // Later fills draw over earlier ones: frame, client edge, caption, then the scroll bars beside
    // the client area.
    const RECT client = shifted(clientArea(window), POINT{outer.left, outer.top});
    drawFrame(image, window, outer, clip);
    if (window.exStyle & WS_EX_CLIENTEDGE) {
        RECT edge = client;
        // The edge band is filled with shadow, then shrunk by one pixel and filled light, which
        // leaves a one-pixel shadow outline; the client painting later covers the inside.
        InflateRect(&edge, Metrics::edge, Metrics::edge);
        fillPixels(image, edge, GetSysColor(COLOR_BTNSHADOW), clip);
        InflateRect(&edge, -1, -1);
        fillPixels(image, edge, GetSysColor(COLOR_3DLIGHT), clip);
    }
    if ((window.style & WS_CAPTION) == WS_CAPTION) drawCaption(image, window, outer, clip);
    if (window.style & WS_VSCROLL)
        drawScrollBar(image, window.vertical,
                      RECT{client.right, client.top, client.right + Metrics::scrollBar, client.bottom}, true,
                      clip);
    if (window.style & WS_HSCROLL)
        drawScrollBar(image, window.horizontal,
                      RECT{client.left, client.bottom, client.right, client.bottom + Metrics::scrollBar},
                      false, clip);
}

void drawWindow(Image& image, HWND hwnd, POINT screenToImage, const RECT& clip, bool top) {
    const Window* window = findWindow(hwnd);
    // The requested window is drawn even when hidden; its descendants only when WS_VISIBLE.
    if (!window || (!top && !(window->style & WS_VISIBLE))) return;
    const RECT outer = shifted(windowRectOnScreen(*window), screenToImage);
    RECT visible;
    if (!IntersectRect(&visible, &outer, &clip)) return;
    drawNonClient(image, *window, outer, visible);
    const RECT client = shifted(clientArea(*window), POINT{outer.left, outer.top});
    RECT clientClip;
    if (!IntersectRect(&clientClip, &client, &visible)) return;
    const POINT origin{client.left, client.top};
    // Paint operations are in client coordinates. Each is clipped to its own recorded clip and to
    // the visible client area.
    for (const DrawOp& op : window->paintRecord) {
        const RECT opArea = shifted(op.clip, origin);
        RECT opClip;
        if (IntersectRect(&opClip, &opArea, &clientClip)) rasterize(image, op, origin, opClip);
    }
    // Children are drawn after their parent's painting and in list order, so later children cover
    // earlier ones; each is clipped to its parent's visible client area.
    for (HWND child : window->children)
        drawWindow(image, child, screenToImage, clientClip, false);
}

} // namespace
} // namespace kfx::win32::detail

namespace kfx::win32 {

Image snapshot(HWND hwnd) {
    Image image;
    if (!detail::findWindow(hwnd)) return image;
    // Paint records are brought up to date first. The window is looked up again afterwards because
    // that painting may have destroyed it.
    RedrawWindow(hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    const detail::Window* window = detail::findWindow(hwnd);
    if (!window) return image;
    const RECT outer = detail::windowRectOnScreen(*window);
    image.width = std::max(0, int(outer.right - outer.left));
    image.height = std::max(0, int(outer.bottom - outer.top));
    // Every byte starts at 0xFF, so the image is opaque white wherever nothing draws.
    image.rgba.assign(std::size_t(image.width) * image.height * 4, 0xFF);
    // The offset puts the window's outer top-left at image pixel (0, 0).
    detail::drawWindow(image, hwnd, POINT{-outer.left, -outer.top}, RECT{0, 0, image.width, image.height},
                       true);
    return image;
}

} // namespace kfx::win32
