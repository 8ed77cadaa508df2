// Resources as C++ tables: the dialog templates, icons and string tables a Windows build compiles from its
// .rc file. A library registers its own (from a static initialiser) and finds them again by module and id
// through CreateDialogParamW, LoadImageW and LoadStringW, exactly as it would find compiled resources.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>

namespace kfx::win32 {

// One control of a dialog: class, text, id, rectangle in dialog units and styles (WS_CHILD is implied).
struct DialogItem {
    const WCHAR* className;
    const WCHAR* text;
    int id;
    short x, y, cx, cy;
    DWORD style;
    DWORD exStyle = 0;
};

// A dialog: its window style, rectangle in dialog units, caption, font (used with DS_SETFONT) and items in
// creation order.
struct DialogTemplate {
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
    const WCHAR* caption;
    const WCHAR* fontFace;
    WORD fontPointSize;
    std::span<const DialogItem> items;
};

// An icon image, 0xAARRGGBB pixels row by row.
struct IconImage {
    int width;
    int height;
    std::span<const std::uint32_t> pixels;
};

// One string of a module's string table.
struct StringResource {
    int id;
    const WCHAR* text;
};

// The resource `id` of the module (shared library or program) whose code holds the table, which must
// outlive its use. False when that module already has a resource of that kind with this id.
bool registerDialogTemplate(WORD id, const DialogTemplate& dialog);
bool registerIconResource(WORD id, const IconImage& icon);
// Adds strings to the string table of the module whose code holds `strings`; false (and nothing added) when
// an id is outside 0..65535 or already in that module's table (or twice in `strings`).
bool registerStringTable(std::span<const StringResource> strings);

} // namespace kfx::win32
