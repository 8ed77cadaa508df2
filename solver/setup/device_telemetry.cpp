// Live figures of the GPU: free video memory, and the die temperature and use of device 0 through the
// NVIDIA management library, looked for once per process at run time and only where the driver installs
// it (a copy found along the DLL search path could be anyone's).
#include "solver/solver.h"
#include "solver/core/solver_state.h"

#include "platform/os/text.h"

#include <windows.h>

#include <string>

namespace {

// The management library's calls, as it exports them (0 = success).
using NvmlDevice = void*;
struct NvmlUtilization {
    unsigned int gpu;    // percent of time a kernel ran
    unsigned int memory; // percent of time memory was read or written
};
using NvmlInit = int (*)();
using NvmlHandleByIndex = int (*)(unsigned int index, NvmlDevice* device);
using NvmlTemperature = int (*)(NvmlDevice device, int sensor, unsigned int* celsius);
using NvmlUtilizationRates = int (*)(NvmlDevice device, NvmlUtilization* utilization);
constexpr int kNvmlGpuDieSensor = 0;

struct ManagementLibrary {
    bool tried = false;
    HMODULE module = nullptr; // kept for the process; null when missing or it did not initialise
    NvmlHandleByIndex handleByIndex = nullptr;
    NvmlTemperature temperature = nullptr;
    NvmlUtilizationRates utilization = nullptr;
};

template <class F> F lookUp(HMODULE module, const char* name, const char* fallback = nullptr) {
    FARPROC proc = GetProcAddress(module, name);
    if (!proc && fallback) proc = GetProcAddress(module, fallback);
    // Through the generic function type, as a looked-up entry point has no type of its own.
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(proc));
}

// nvml.dll by its full path in the system folder, where the driver installs it.
HMODULE loadFromSystemFolder() {
    WCHAR folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    const std::string path = kfx::os::utf16ToUtf8(folder) + "\\nvml.dll";
    return LoadLibraryW(kfx::os::utf8ToWide(path).c_str());
}

// Loaded and initialised on the first call only; without the library, or when it does not initialise,
// the entry points stay null and it is never looked for again.
const ManagementLibrary& managementLibrary() {
    static ManagementLibrary library;
    if (library.tried) return library;
    library.tried = true;
    const HMODULE module = loadFromSystemFolder();
    if (!module) return library;
    const NvmlInit init = lookUp<NvmlInit>(module, "nvmlInit_v2", "nvmlInit");
    if (!init || init() != 0) return library;
    library.module = module;
    library.handleByIndex =
        lookUp<NvmlHandleByIndex>(module, "nvmlDeviceGetHandleByIndex_v2", "nvmlDeviceGetHandleByIndex");
    library.temperature = lookUp<NvmlTemperature>(module, "nvmlDeviceGetTemperature");
    library.utilization = lookUp<NvmlUtilizationRates>(module, "nvmlDeviceGetUtilizationRates");
    return library;
}

} // namespace

int getFreeVramMB() {
    std::size_t freeBytes = 0, totalBytes = 0;
    if (cudaMemGetInfo(&freeBytes, &totalBytes) != cudaSuccess || totalBytes == 0) {
        cudaGetLastError();
        return -1;
    }
    return static_cast<int>(freeBytes >> 20);
}

bool gpuTelemetry(int& temperature, int& utilisation, double& usedGB, double& totalGB) {
    using FluidCuda::kGB;
    temperature = utilisation = 0;
    usedGB = totalGB = 0.0;
    std::size_t freeBytes = 0, totalBytes = 0;
    if (cudaMemGetInfo(&freeBytes, &totalBytes) == cudaSuccess && totalBytes != 0) {
        totalGB = static_cast<double>(totalBytes) / kGB;
        usedGB = static_cast<double>(totalBytes - freeBytes) / kGB;
    }
    cudaGetLastError();
    const ManagementLibrary& library = managementLibrary();
    NvmlDevice device = nullptr;
    if (!library.module || !library.handleByIndex || library.handleByIndex(0, &device) != 0 || !device)
        return totalGB > 0.0;
    unsigned int celsius = 0;
    if (library.temperature && library.temperature(device, kNvmlGpuDieSensor, &celsius) == 0)
        temperature = static_cast<int>(celsius);
    NvmlUtilization rates{};
    if (library.utilization && library.utilization(device, &rates) == 0)
        utilisation = static_cast<int>(rates.gpu);
    return true;
}
