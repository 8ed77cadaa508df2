// The library's entry points: process attach, the description, the four classes and the SDK version.
// The library starts no threads and touches no files; all state lives in the maps and their blocks.
#include "fxmap/map_class_desc.h"
#include "platform/os/plugin_export.h"

#include <commctrl.h>
#include <windows.h>

namespace {
HINSTANCE moduleHandle = nullptr;
bool commonControlsReady = false;
} // namespace

HINSTANCE mapModuleHandle() {
    return moduleHandle;
}

KFX_HOST_HOOK BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID lpvReserved) {
    if (fdwReason != DLL_PROCESS_ATTACH) return TRUE;
    moduleHandle = hinstDLL;
    DisableThreadLibraryCalls(hinstDLL);
    if (!commonControlsReady) {
        InitCommonControls();
        commonControlsReady = true;
    }
    return TRUE;
}

KFX_PLUGIN_EXPORT const MCHAR* LibDescription() {
    return _M("KestrineFX Maps v2.29 - Fluid Map + Ocean (vector waves, whitecaps)");
}

KFX_PLUGIN_EXPORT int LibNumberClasses() {
    return 4;
}

KFX_PLUGIN_EXPORT ClassDesc* LibClassDesc(int i) {
    switch (i) {
    case 0:
        return &KFXFluidMapClassDesc;
    case 1:
        return &KFXOceanMapClassDesc;
    case 2:
        return &KFXFluidMapLegacyDesc;
    case 3:
        return &KFXOceanMapLegacyDesc;
    default:
        return nullptr;
    }
}

KFX_PLUGIN_EXPORT ULONG LibVersion() {
    return VERSION_3DSMAX;
}

KFX_PLUGIN_EXPORT int LibInitialize() {
    return 1;
}

KFX_PLUGIN_EXPORT int LibShutdown() {
    return 1;
}
