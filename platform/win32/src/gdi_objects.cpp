// GDI objects and device contexts: fonts, brushes and pens with their logical records, stock and system
// colour objects, selection into a DC, deletion with Windows' rules, and the live count a leak shows in.
#include "drawing.h"
#include "window_system.h"

#include "platform/os/text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <map>
#include <unordered_map>

namespace kfx::win32::detail {
namespace {

// Which logical record of a GdiObject is meaningful.
enum class Kind { Font, Brush, Pen };

// Only the record matching kind is filled. Stock objects survive DeleteObject and are left out of
// the live count.
struct GdiObject {
    Kind kind;
    LOGFONTW font{};
    LOGBRUSH brush{};
    LOGPEN pen{};
    bool stock = false;
};

// Objects and device contexts draw handles from the one nextHandle counter, so no DC handle can
// equal an object handle. The stock and systemBrushes maps cache one object per index.
struct GdiTables {
    std::unordered_map<HGDIOBJ, GdiObject> objects;
    std::unordered_map<HDC, DeviceContext> contexts;
    std::uintptr_t nextHandle = 0x50000;
    std::map<int, HGDIOBJ> stock;
    std::map<int, HBRUSH> systemBrushes;
};

GdiTables& tables() {
    // Created on first use and kept for the process lifetime.
    static GdiTables instance;
    return instance;
}

HGDIOBJ addObject(GdiObject object) {
    GdiTables& t = tables();
    const HGDIOBJ handle = reinterpret_cast<HGDIOBJ>(t.nextHandle);
    // Handles advance by 4, so each one is distinct and never reused after deletion.
    t.nextHandle += 4;
    t.objects.emplace(handle, object);
    return handle;
}

// Windows 10's default system colours.
constexpr std::array<COLORREF, 31> kSystemColors = {
    RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219), RGB(240, 240, 240),
    RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(180, 180, 180), RGB(244, 247, 252), RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255),
    RGB(240, 240, 240), RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234), RGB(215, 228, 242), RGB(240, 240, 240),
    RGB(240, 240, 240)};

LOGFONTW logFont(int height, int weight, const char* face) {
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfWeight = weight;
    font.lfCharSet = DEFAULT_CHARSET;
    // The face name is copied through copyCut into the fixed-size lfFaceName field.
    kfx::os::copyCut(font.lfFaceName, std::string_view(face));
    return font;
}

GdiObject stockObject(int index) {
    GdiObject object{};
    object.stock = true;
    const auto brush = [&](COLORREF color, UINT style) {
        object.kind = Kind::Brush;
        object.brush = LOGBRUSH{style, color, 0};
    };
    const auto pen = [&](COLORREF color, UINT style) {
        object.kind = Kind::Pen;
        // Stock pens are one pixel wide, held in lopnWidth.x.
        object.pen = LOGPEN{style, POINT{1, 0}, color};
    };
    switch (index) {
    case WHITE_BRUSH:
        brush(RGB(255, 255, 255), BS_SOLID);
        break;
    case LTGRAY_BRUSH:
        brush(RGB(192, 192, 192), BS_SOLID);
        break;
    case GRAY_BRUSH:
        brush(RGB(128, 128, 128), BS_SOLID);
        break;
    case DKGRAY_BRUSH:
        brush(RGB(64, 64, 64), BS_SOLID);
        break;
    case BLACK_BRUSH:
        brush(RGB(0, 0, 0), BS_SOLID);
        break;
    case NULL_BRUSH:
        brush(0, BS_NULL);
        break;
    case WHITE_PEN:
        pen(RGB(255, 255, 255), PS_SOLID);
        break;
    case BLACK_PEN:
        pen(RGB(0, 0, 0), PS_SOLID);
        break;
    case NULL_PEN:
        pen(0, PS_NULL);
        break;
    case ANSI_VAR_FONT:
        object.kind = Kind::Font, object.font = logFont(-12, FW_NORMAL, "MS Sans Serif");
        break;
    case SYSTEM_FONT:
        object.kind = Kind::Font, object.font = logFont(16, FW_BOLD, "System");
        break;
    case DEFAULT_GUI_FONT:
        object.kind = Kind::Font, object.font = logFont(-11, FW_NORMAL, "MS Shell Dlg");
        break;
    default:
        // An unknown index gets the same record as SYSTEM_FONT, still as a separate stock object
        // cached under that index.
        object.kind = Kind::Font, object.font = logFont(16, FW_BOLD, "System");
    }
    return object;
}

const GdiObject* findObject(HGDIOBJ handle) {
    const auto& objects = tables().objects;
    const auto found = objects.find(handle);
    return found == objects.end() ? nullptr : &found->second;
}

bool selectedSomewhere(HGDIOBJ handle) {
    // Scans every open DC, so the cost grows with the number of open contexts.
    for (const auto& [dc, context] : tables().contexts)
        if (context.font == handle || context.brush == handle || context.pen == handle) return true;
    return false;
}

// The all-ones COLORREF is Win32's CLR_INVALID, the failure result of the colour getters and
// setters.
constexpr COLORREF kInvalidColor = 0xFFFFFFFF;

// A device context's setting replaced or read; `failed` for a handle that names no DC.
template <class T> T exchangeState(HDC dc, T DeviceContext::*field, T value, T failed) {
    DeviceContext* context = findDeviceContext(dc);
    // Returns the previous value, as the Set* colour and mode calls do.
    return context ? std::exchange(context->*field, value) : failed;
}

template <class T> T readState(HDC dc, T DeviceContext::*field, T failed) {
    const DeviceContext* context = findDeviceContext(dc);
    return context ? context->*field : failed;
}

} // namespace

// The pointer stays valid until the DC is closed or all contexts are forgotten.
DeviceContext* findDeviceContext(HDC dc) {
    auto& contexts = tables().contexts;
    const auto found = contexts.find(dc);
    return found == contexts.end() ? nullptr : &found->second;
}

HDC openDeviceContext(HWND window, const RECT& clip, bool paint) {
    GdiTables& t = tables();
    // DC handles come from the same counter as GDI objects, so they cannot collide.
    const HDC dc = reinterpret_cast<HDC>(t.nextHandle);
    t.nextHandle += 4;
    DeviceContext context;
    context.window = window;
    context.clip = clip;
    context.paint = paint;
    // New DCs start with the stock system font, white brush and black pen. These are stock
    // objects, so selecting them never blocks a DeleteObject.
    context.font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    context.brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    context.pen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
    t.contexts.emplace(dc, context);
    return dc;
}

void closeDeviceContext(HDC dc) {
    // Closing a DC releases its selections, so objects selected only there become deletable.
    tables().contexts.erase(dc);
}

void recordDrawing(const DeviceContext& dc, DrawOp op, const RECT* narrower) {
    // Drawing on a DC whose window no longer exists is dropped.
    Window* window = dc.window ? findWindow(dc.window) : nullptr;
    if (!window) return;
    op.clip = dc.clip;
    // The op is clipped to the DC clip, narrowed further when asked; an empty intersection drops
    // the op entirely.
    if (narrower && !IntersectRect(&op.clip, &dc.clip, narrower)) return;
    window->paintRecord.push_back(std::move(op));
}

std::optional<COLORREF> brushColor(HBRUSH brush) {
    const auto value = reinterpret_cast<std::uintptr_t>(brush);
    // Values 1 to 31 are read as a system colour index plus one, the form used for class
    // background brushes; a brush value of 5 yields kSystemColors[4].
    if (value >= 1 && value <= kSystemColors.size()) return kSystemColors[value - 1];
    const GdiObject* object = findObject(brush);
    // Unknown handles, non-brushes and BS_NULL brushes all yield no colour, meaning nothing is
    // painted.
    if (!object || object->kind != Kind::Brush || object->brush.lbStyle == BS_NULL) return std::nullopt;
    return object->brush.lbColor;
}

PenInfo penInfo(HPEN pen) {
    const GdiObject* object = findObject(pen);
    // A PS_NULL pen reports as not drawing.
    if (!object || object->kind != Kind::Pen || object->pen.lopnStyle == PS_NULL) return PenInfo{false, 0, 0};
    // A width of 0 is raised to 1, so such pens draw one pixel wide.
    return PenInfo{true, object->pen.lopnColor, std::max<int>(1, object->pen.lopnWidth.x)};
}

FontInfo fontInfo(HFONT font) {
    const GdiObject* object = findObject(font);
    // Unknown or non-font handles fall back to the stock system font; GetStockObject creates that
    // font if needed, so object is never null here.
    if (!object || object->kind != Kind::Font) object = findObject(GetStockObject(SYSTEM_FONT));
    const LOGFONTW& log = object->font;
    return FontInfo{static_cast<int>(log.lfHeight), static_cast<int>(log.lfWeight), log.lfItalic != 0,
                    log.lfUnderline != 0, kfx::os::fieldToUtf8(log.lfFaceName)};
}

bool isGdiObject(HGDIOBJ object) {
    return findObject(object) != nullptr;
}

int liveGdiObjectCount() {
    // Open DCs count as live alongside every non-stock object, so an unclosed DC or undeleted
    // font, brush or pen raises the count.
    int count = static_cast<int>(tables().contexts.size());
    for (const auto& [handle, object] : tables().objects)
        if (!object.stock) ++count;
    return count;
}

void forgetDeviceContexts() {
    // Drops every DC without touching objects; objects that were selected become deletable again.
    tables().contexts.clear();
}

} // namespace kfx::win32::detail

using namespace kfx::win32;
using namespace kfx::win32::detail;

extern "C" {

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* font) {
    if (!font) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Only the font record is filled; the brush and pen records stay zeroed.
    GdiObject object{Kind::Font};
    object.font = *font;
    return static_cast<HFONT>(addObject(object));
}

HFONT WINAPI CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                         DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCWSTR face) {
    // Fields follow LOGFONTW order; the DWORD arguments are narrowed to BYTE as the structure
    // stores them.
    LOGFONTW font{height,
                  width,
                  escapement,
                  orientation,
                  weight,
                  BYTE(italic),
                  BYTE(underline),
                  BYTE(strikeOut),
                  BYTE(charSet),
                  BYTE(outPrecision),
                  BYTE(clipPrecision),
                  BYTE(quality),
                  BYTE(pitchAndFamily),
                  {}};
    // Without a face the name stays empty.
    if (face) kfx::os::copyCut(font.lfFaceName, std::u16string_view(face));
    return CreateFontIndirectW(&font);
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    GdiObject object{Kind::Brush};
    // The mask keeps only the red, green and blue bytes of the colour.
    object.brush = LOGBRUSH{BS_SOLID, color & 0x00FFFFFF, 0};
    return static_cast<HBRUSH>(addObject(object));
}

HPEN WINAPI CreatePen(int style, int width, COLORREF color) {
    GdiObject object{Kind::Pen};
    // The width goes in lopnWidth.x; the colour is masked as for brushes.
    object.pen = LOGPEN{UINT(style), POINT{width, 0}, color & 0x00FFFFFF};
    return static_cast<HPEN>(addObject(object));
}

HGDIOBJ WINAPI GetStockObject(int index) {
    auto& stock = tables().stock;
    const auto found = stock.find(index);
    if (found != stock.end()) return found->second;
    // Created once per index and cached, so every call with the same index returns the same
    // handle.
    return stock[index] = addObject(stockObject(index));
}

DWORD WINAPI GetSysColor(int index) {
    // Out-of-range indices give black (0) rather than an error.
    return index >= 0 && index < int(kSystemColors.size()) ? kSystemColors[index] : 0;
}

HBRUSH WINAPI GetSysColorBrush(int index) {
    if (index < 0 || index >= int(kSystemColors.size())) return nullptr;
    auto& brushes = tables().systemBrushes;
    const auto found = brushes.find(index);
    if (found != brushes.end()) return found->second;
    GdiObject object{Kind::Brush};
    // Marked stock so DeleteObject leaves the cached brush alive and it is left out of the live
    // count.
    object.stock = true;
    object.brush = LOGBRUSH{BS_SOLID, kSystemColors[index], 0};
    return brushes[index] = static_cast<HBRUSH>(addObject(object));
}

HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ handle) {
    DeviceContext* context = findDeviceContext(dc);
    const GdiObject* object = findObject(handle);
    // Both the DC and the object must be known; either failing yields null with
    // ERROR_INVALID_HANDLE.
    if (!context || !object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    HGDIOBJ previous = nullptr;
    switch (object->kind) {
    case Kind::Font:
        previous = context->font, context->font = static_cast<HFONT>(handle);
        break;
    case Kind::Brush:
        previous = context->brush, context->brush = static_cast<HBRUSH>(handle);
        break;
    case Kind::Pen:
        previous = context->pen, context->pen = static_cast<HPEN>(handle);
        break;
    }
    // The previous object of the same kind is returned so the caller can select it back before
    // deleting its own.
    return previous;
}

// Stock objects may be "deleted" harmlessly; an object still selected into a DC is not deleted.
BOOL WINAPI DeleteObject(HGDIOBJ handle) {
    const GdiObject* object = findObject(handle);
    if (!object) return FALSE;
    if (object->stock) return TRUE;
    if (selectedSomewhere(handle)) return FALSE;
    tables().objects.erase(handle);
    return TRUE;
}

int WINAPI GetObjectW(HGDIOBJ handle, int size, LPVOID buffer) {
    const GdiObject* object = findObject(handle);
    if (!object) return 0;
    const void* source = nullptr;
    int needed = 0;
    switch (object->kind) {
    case Kind::Font:
        source = &object->font, needed = sizeof(LOGFONTW);
        break;
    case Kind::Brush:
        source = &object->brush, needed = sizeof(LOGBRUSH);
        break;
    case Kind::Pen:
        source = &object->pen, needed = sizeof(LOGPEN);
        break;
    }
    // With no buffer, the size of the matching record is returned so the caller can allocate.
    if (!buffer) return needed;
    // A buffer smaller than the record gets nothing copied and a result of 0.
    if (size < needed) return 0;
    std::memcpy(buffer, source, needed);
    return needed;
}

COLORREF WINAPI SetTextColor(HDC dc, COLORREF color) {
    return exchangeState(dc, &DeviceContext::textColor, color, kInvalidColor);
}

COLORREF WINAPI GetTextColor(HDC dc) {
    return readState(dc, &DeviceContext::textColor, kInvalidColor);
}

COLORREF WINAPI SetBkColor(HDC dc, COLORREF color) {
    return exchangeState(dc, &DeviceContext::backColor, color, kInvalidColor);
}

COLORREF WINAPI GetBkColor(HDC dc) {
    return readState(dc, &DeviceContext::backColor, kInvalidColor);
}

int WINAPI SetBkMode(HDC dc, int mode) {
    // Modes other than OPAQUE and TRANSPARENT fail with 0 before the DC is looked up.
    if (mode != OPAQUE && mode != TRANSPARENT) return 0;
    return exchangeState(dc, &DeviceContext::backMode, mode, 0);
}

int WINAPI GetBkMode(HDC dc) {
    return readState(dc, &DeviceContext::backMode, 0);
}

} // extern "C"
