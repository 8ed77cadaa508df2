// Test support: the simulated machine's NVIDIA management library placed where the driver installs it
// (the Win32 stand-in's system folder), so that the plug-in's run-time load finds it. The plug-in looks for
// the library once per process: install it before the first telemetry call.
#pragma once

#include "platform/cuda/kfx_sim_device.h"
#include "platform/win32/kfx_win32_driver.h"

#include <map>
#include <string>

inline std::string systemManagementLibraryPath() {
    return std::string(kfx::win32::kSystemFolder) + "\\nvml.dll";
}

// exportsAt: where to place it; the system folder unless a case plants a copy elsewhere.
inline void installManagementLibrary(const std::string& exportsAt = systemManagementLibraryPath()) {
    std::map<std::string, void*> exports;
    for (const kfxsim::ManagementEntry* entry = kfxsim::managementLibraryExports(); entry->name; ++entry)
        exports[entry->name] = entry->address;
    kfx::win32::registerFakeModule(exportsAt, exports);
}
