// Character type of the SDK's text: UTF-16 code units, the host's native string unit (WCHAR: wchar_t on
// Windows, char16_t here). Write literals through _M and convert through platform/os/text.h.
#pragma once

#include <windows.h>

typedef WCHAR MCHAR;
#ifdef _WIN32
#define _M(text) L##text
#else
#define _M(text) u##text
#endif
