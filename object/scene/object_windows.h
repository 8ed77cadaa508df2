// The windows the fluid object opens and closes but does not own. The editor panel and the about window sit
// above the object; the plug-in's entry wires them in when the library loads, and one not wired in is not
// opened.
#pragma once

#include <windows.h>

struct FluidObjectWindows {
    void (*openEditor)(HINSTANCE instance, HWND owner) = nullptr; // opens the panel, or shows and raises it
    void (*closeEditor)() = nullptr;                              // the scene's last fluid domain went
    void (*showAbout)() = nullptr;                                // opens the about window, or raises it
};

// The process's one set.
FluidObjectWindows& fluidObjectWindows();
