// Shell: ShellExecuteW, which here records what it was asked to open and starts nothing.
#pragma once

#include "windef.h"

extern "C" {

// Returns a value above 32 on success, as Windows does.
HINSTANCE WINAPI ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                               LPCWSTR lpDirectory, INT nShowCmd);

} // extern "C"
