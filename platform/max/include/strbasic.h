// Character type of the SDK's text: UTF-16 code units, the host's native string unit.
// Write literals through _M so a Windows build maps them to its 16-bit wchar_t.
#pragma once

#include <windows.h>

typedef WCHAR MCHAR;
#define _M(text) u##text
