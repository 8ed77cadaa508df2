// Rectangle arithmetic of the user-interface library.
#include <windows.h>

#include <algorithm>

extern "C" {

// The corners are stored as given; left greater than right is not swapped.
BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom) {
    if (!rect) return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL WINAPI SetRectEmpty(LPRECT rect) {
    return SetRect(rect, 0, 0, 0, 0);
}

BOOL WINAPI CopyRect(LPRECT destination, const RECT* source) {
    if (!destination || !source) return FALSE;
    *destination = *source;
    return TRUE;
}

// A negative amount shrinks the rectangle: 10,10,20,20 inflated by 2 and 3 becomes 8,7,22,23.
BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy) {
    if (!rect) return FALSE;
    rect->left -= dx;
    rect->top -= dy;
    rect->right += dx;
    rect->bottom += dy;
    return TRUE;
}

BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy) {
    if (!rect) return FALSE;
    rect->left += dx;
    rect->top += dy;
    rect->right += dx;
    rect->bottom += dy;
    return TRUE;
}

// A null pointer counts as empty, as does a zero or negative width or height.
BOOL WINAPI IsRectEmpty(const RECT* rect) {
    return !rect || rect->right <= rect->left || rect->bottom <= rect->top ? TRUE : FALSE;
}

// 0,0,10,10 and 5,5,20,20 give 5,5,10,10; rectangles that only touch, or do not meet at all, zero
// the destination and return FALSE.
BOOL WINAPI IntersectRect(LPRECT destination, const RECT* a, const RECT* b) {
    if (!destination || !a || !b) return FALSE;
    const RECT both{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
                    std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&both)) {
        SetRectEmpty(destination);
        return FALSE;
    }
    *destination = both;
    return TRUE;
}

// An empty rectangle does not widen the union.
BOOL WINAPI UnionRect(LPRECT destination, const RECT* a, const RECT* b) {
    // When both are empty the destination is zeroed and the result is FALSE.
    if (!destination || !a || !b) return FALSE;
    if (IsRectEmpty(a) && IsRectEmpty(b)) {
        SetRectEmpty(destination);
        return FALSE;
    }
    if (IsRectEmpty(a)) return CopyRect(destination, b);
    if (IsRectEmpty(b)) return CopyRect(destination, a);
    *destination = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                        std::max(a->bottom, b->bottom)};
    return TRUE;
}

// A point on the right or bottom edge is outside; a null rectangle contains nothing.
BOOL WINAPI PtInRect(const RECT* rect, POINT point) {
    return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top &&
                   point.y < rect->bottom
               ? TRUE
               : FALSE;
}

// A null pointer is never equal to anything, not even another null.
BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom
               ? TRUE
               : FALSE;
}

} // extern "C"
