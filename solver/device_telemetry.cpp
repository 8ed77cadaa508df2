// What the frame pipeline's holds read from the device each evaluation: free video memory, and the GPU die
// temperature of device 0 through the NVIDIA management library, looked for once per process at run time.
#include "solver/solver.h"

#include <windows.h>

namespace {

// The management library's calls, as it exports them (0 = success).
using NvmlDevice = void*;
using NvmlInit = int (*)();
using NvmlHandleByIndex = int (*)(unsigned int index, NvmlDevice* device);
using NvmlTemperature = int (*)(NvmlDevice device, int sensor, unsigned int* celsius);
constexpr int kNvmlGpuDieSensor = 0;

struct ManagementLibrary {
    bool tried = false;
    NvmlHandleByIndex handleByIndex = nullptr;
    NvmlTemperature temperature = nullptr;
};

template <class F> F lookUp(HMODULE module, const char* name, const char* fallback = nullptr) {
    FARPROC proc = GetProcAddress(module, name);
    if (!proc && fallback) proc = GetProcAddress(module, fallback);
    // Through the generic function type, as a looked-up entry point has no type of its own.
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(proc));
}

// Loaded and initialised on the first call; the module stays loaded for the process. Without the library
// (or when it does not initialise) the entry points stay null and it is never looked for again.
const ManagementLibrary& managementLibrary() {
    static ManagementLibrary library;
    if (library.tried) return library;
    library.tried = true;
    HMODULE module = LoadLibraryW(TEXT("nvml.dll"));
    if (!module) module = LoadLibraryW(TEXT("C:\\Program Files\\NVIDIA Corporation\\NVSMI\\nvml.dll"));
    if (!module) return library;
    const NvmlInit init = lookUp<NvmlInit>(module, "nvmlInit_v2", "nvmlInit");
    if (!init || init() != 0) return library;
    library.handleByIndex =
        lookUp<NvmlHandleByIndex>(module, "nvmlDeviceGetHandleByIndex_v2", "nvmlDeviceGetHandleByIndex");
    library.temperature = lookUp<NvmlTemperature>(module, "nvmlDeviceGetTemperature");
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

int readGpuTemperature() {
    const ManagementLibrary& library = managementLibrary();
    NvmlDevice device = nullptr;
    unsigned int celsius = 0;
    if (!library.handleByIndex || !library.temperature || library.handleByIndex(0, &device) != 0 || !device ||
        library.temperature(device, kNvmlGpuDieSensor, &celsius) != 0)
        return 0;
    return static_cast<int>(celsius);
}
