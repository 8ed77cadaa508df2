// The one-time device check shared by set-up and the status read-outs: a device exists and device 0
// answers with its properties. Done once per process; later calls return the stored result.
#include "solver/solver.h"
#include "solver/solver_state.h"

#include <cstdio>

bool hasCudaDevice() {
    using namespace FluidCuda;
    SolverState& s = g_solver;
    if (s.deviceChecked) return s.devicePresent;
    s.deviceChecked = true;
    int count = 0;
    cudaDeviceProp properties{};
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
