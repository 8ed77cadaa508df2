// Lookup side of the resource tables. Internal to the library.
#pragma once

#include "kfx_win32_resources.h"

namespace kfx::win32::detail {

// The module handle dlopen gives for the object that holds `address` (null: the program itself).
HINSTANCE moduleOf(const void* address);
const DialogTemplate* findDialogTemplate(HINSTANCE module, LPCWSTR name);
// The image behind an icon handle from LoadImageW, or null.
const IconImage* iconImage(HICON icon);

} // namespace kfx::win32::detail
