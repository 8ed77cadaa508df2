// The windows the fluid object reaches through the plug-in's wiring.
#include "object/scene/object_windows.h"

FluidObjectWindows& fluidObjectWindows() {
    static FluidObjectWindows windows;
    return windows;
}
