// One-colour shapes drawn through plain GDI calls, shared by the stand-in's own controls and the host's
// custom controls. Each creates its brush or pen, draws and deletes it, so no GDI object outlives a call.
#pragma once

#include <windows.h>

namespace kfx::win32 {

inline void fillSolid(HDC dc, const RECT& rect, COLORREF color) {
    const HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

inline void frameSolid(HDC dc, const RECT& rect, COLORREF color) {
    const HBRUSH brush = CreateSolidBrush(color);
    FrameRect(dc, &rect, brush);
    DeleteObject(brush);
}

inline void lineSolid(HDC dc, POINT from, POINT to, COLORREF color) {
    const HPEN pen = CreatePen(PS_SOLID, 1, color);
    const HGDIOBJ previous = SelectObject(dc, pen);
    MoveToEx(dc, from.x, from.y, nullptr);
    LineTo(dc, to.x, to.y);
    SelectObject(dc, previous);
    DeleteObject(pen);
}

} // namespace kfx::win32
