// The fluid library's module handle: the instance its dialogs, icons and windows are made from. The
// library's entry point stores it when the library is attached.
#pragma once

#include <windows.h>

// Null before the library is attached, and when its code runs in-process (the tests).
HINSTANCE fluidModuleHandle();
void setFluidModuleHandle(HINSTANCE instance);
