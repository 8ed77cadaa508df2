// The device checks the editor, the status read-outs and the frame pipeline ask: whether a device exists
// (once per process, shared with set-up), the CUDA versions, the GPU list and whether the device is lost.
#include "solver/solver.h"
#include "solver/solver_state.h"

#include <cstdio>

// The first call decides for the whole process. Later calls return the cached answer, even if
// devices are added or removed afterwards.
bool hasCudaDevice() {
    using namespace FluidCuda;
    SolverState& s = g_solver;
    if (s.deviceChecked) return s.devicePresent;
    // The flag is set before the query runs, so a query that fails is never repeated. Later calls
    // keep returning whatever devicePresent held.
    s.deviceChecked = true;
    int count = 0;
    cudaDeviceProp properties{};
    // Only device 0 is examined. Its name goes into deviceName, which getDeviceName returns.
    if (cudaGetDeviceCount(&count) == cudaSuccess && count > 0 &&
        cudaGetDeviceProperties(&properties, 0) == cudaSuccess) {
        s.devicePresent = true;
        std::snprintf(s.deviceName, sizeof s.deviceName, "%s", properties.name);
    }
    return s.devicePresent;
}

const char* getDeviceName() {
    return FluidCuda::g_solver.deviceName;
}

cudaError_t getCudaVersions(int& runtime, int& driver) {
    // Both versions start at 0, so a failed runtime query reads as 0. Only the driver query's
    // status reaches the caller.
    runtime = driver = 0;
    cudaRuntimeGetVersion(&runtime);
    return cudaDriverGetVersion(&driver);
}

int listCudaDevices(CudaDeviceRow* rows, int n) {
    using FluidCuda::kGB;
    int count = 0;
    // A failed count reads as no devices. The returned count can exceed n, and rows past n are not
    // filled.
    if (cudaGetDeviceCount(&count) != cudaSuccess) count = 0;
    int current = -1;
    if (cudaGetDevice(&current) != cudaSuccess) current = -1;
    for (int i = 0; i < count && rows && i < n; ++i) {
        cudaDeviceProp properties{};
        // A device whose properties cannot be read leaves its row as it was.
        if (cudaGetDeviceProperties(&properties, i) != cudaSuccess) continue;
        CudaDeviceRow& row = rows[i];
        // The device's name cut to the row's field.
        std::snprintf(row.name, sizeof row.name, "%.*s", int(sizeof row.name) - 1, properties.name);
        row.index = i;
        row.ccMajor = properties.major;
        row.ccMinor = properties.minor;
        row.totalGB = static_cast<double>(properties.totalGlobalMem) / kGB;
        row.freeGB = 0.0;
        std::size_t freeBytes = 0, totalBytes = 0;
        // cudaMemGetInfo reports on the current device, so each device is made current before the
        // query. freeGB stays 0 if either call fails.
        if (cudaSetDevice(i) == cudaSuccess && cudaMemGetInfo(&freeBytes, &totalBytes) == cudaSuccess)
            row.freeGB = static_cast<double>(freeBytes) / kGB;
        row.isCurrent = i == current ? 1 : 0;
    }
    // The loop switched devices, so the device that was current on entry is made current again.
    if (current >= 0) cudaSetDevice(current);
    // This reads and resets the runtime's last error, so a failure in the loop is not picked up by
    // a later, unrelated check.
    cudaGetLastError();
    return count;
}

bool isDeviceLost() {
    const FluidCuda::SolverState& s = FluidCuda::g_solver;
    // Once recorded, a loss stays reported.
    if (s.deviceLost) return true;
    if (!s.setUp) return false;
    std::size_t freeBytes = 0, totalBytes = 0;
    // A memory query that fails, or reports zero total memory, counts as a lost device.
    const bool answers = cudaMemGetInfo(&freeBytes, &totalBytes) == cudaSuccess && totalBytes > 0;
    cudaGetLastError();
    return !answers;
}

const char* getDeviceLostText() {
    return FluidCuda::g_solver.deviceLostText;
}
