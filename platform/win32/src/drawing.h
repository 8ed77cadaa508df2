// Device contexts and GDI objects as the drawing calls see them. Internal to the library.
#pragma once

#include "kfx_win32_driver.h"

#include <optional>

namespace kfx::win32::detail {

struct DeviceContext {
    HWND window = nullptr; // null: the screen, which records nothing
    RECT clip{};           // client coordinates
    bool paint = false;    // from BeginPaint
    HFONT font = nullptr;
    HBRUSH brush = nullptr;
    HPEN pen = nullptr;
    COLORREF textColor = 0x000000;
    COLORREF backColor = 0xFFFFFF;
    int backMode = OPAQUE;
    POINT position{};
};

DeviceContext* findDeviceContext(HDC dc);
HDC openDeviceContext(HWND window, const RECT& clip, bool paint);
void closeDeviceContext(HDC dc);
// Appends to the window's paint record, clipped to the DC (and to `narrower` when given); a screen
// context draws nowhere.
void recordDrawing(const DeviceContext& dc, DrawOp op, const RECT* narrower = nullptr);

// One line of laid-out text: the characters after mnemonic processing and the underlined one.
struct TextLine {
    std::u16string text;
    int underlinedChar = -1;
};
// Splits text into the lines DrawTextW would draw in `width` pixels with `format`.
std::vector<TextLine> layoutText(std::u16string_view text, UINT format, int width, const FontInfo& font);

// The colour a brush paints, or none for a hollow brush. A brush may be a system colour index + 1.
std::optional<COLORREF> brushColor(HBRUSH brush);
struct PenInfo {
    bool visible;
    COLORREF color;
    int width;
};
PenInfo penInfo(HPEN pen);
FontInfo fontInfo(HFONT font); // the system font for null or unknown handles
bool isGdiObject(HGDIOBJ object);
// Called when a device context goes away: objects still selected into it may be deleted afterwards.
int liveGdiObjectCount();
void forgetDeviceContexts();

} // namespace kfx::win32::detail
