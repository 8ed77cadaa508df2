// What a frame step reports when it ends: its GPU times from the eight timing events, checked against
// the total, and the pending CUDA error, logged once, with the device-loss stop for the rest of the process.
#include "solver/step/frame_step.h"

#include "solver/core/event_log.h"

#include <cstdio>

namespace FluidCuda {
namespace {

bool elapsedMs(const SolverState& s, int from, int to, float& ms) {
    return s.timing[from] && s.timing[to] &&
           cudaEventElapsedTime(&ms, s.timing[from], s.timing[to]) == cudaSuccess;
}

// Errors after which the context is gone for good: ECC, illegal address, launch timeout, context
// destroyed, and the hardware exceptions 714 to 719.
bool isDeviceLossError(cudaError_t error) {
    switch (static_cast<int>(error)) {
    case 214:
    case 700:
    case 702:
    case 709:
    case 714:
    case 715:
    case 716:
    case 717:
    case 718:
    case 719:
        return true;
    default:
        return false;
    }
}

} // namespace

void recordTiming(const SolverState& s, int event) {
    if (s.timing[event]) cudaEventRecord(s.timing[event]);
}

void measureStepTimings(SolverState& s) {
    SolverStatistics& stats = s.stats;
    // A timing that cannot be taken is only missing: its error must not read as a failed step.
    const bool errorBefore = cudaPeekAtLastError() != cudaSuccess;
    if (s.timing[1])
        cudaEventSynchronize(s.timing[1]);
    else
        cudaDeviceSynchronize();
    float total = 0.0f, substeps = 0.0f, whitewater = 0.0f, post = 0.0f;
    if (!elapsedMs(s, 0, 1, total)) total = 0.0f;
    bool substepsValid = elapsedMs(s, 2, 3, substeps);
    if (!elapsedMs(s, 4, 5, whitewater)) whitewater = -1.0f;
    if (!elapsedMs(s, 6, 7, post)) post = -1.0f;
    if (!errorBefore) cudaGetLastError();

    const float limit = total > 0.0f ? total * 1.05f + 1.0f : 1e9f;
    const auto sane = [limit](float ms) { return ms >= 0.0f && ms <= limit; };
    stats.totalMs = total;
    stats.substepTimingValid = substepsValid && sane(substeps);
    stats.substepMs = stats.substepTimingValid ? substeps : -1.0f;
    stats.whitewaterMs = sane(whitewater) ? whitewater : -1.0f;
    stats.postMs = sane(post) ? post : -1.0f;
}

bool reportStepErrors(SolverState& s) {
    const cudaError_t error = cudaPeekAtLastError();
    if (error == cudaSuccess) return true;
    const char* text = cudaGetErrorString(error);
    const GridP& g = s.config.grid;
    logEventFolded(kEventError, "cuda", "%s during step (particles %d, grid %dx%dx%d)", text, s.pool.live,
                   g.nx, g.ny, g.nz);
    if (isDeviceLossError(error) && !s.deviceLost) {
        s.deviceLost = true;
        std::snprintf(
            s.deviceLostText, sizeof s.deviceLostText,
            "GPU CONTEXT LOST (%s). Close and reopen 3ds Max - nothing in this session can recover it.",
            text);
        logEvent(kEventError, "cuda",
                 "DEVICE LOST (%s) - every further CUDA call in this process would fail, so the solver has "
                 "stopped. Max must be restarted.",
                 text);
    }
    cudaGetLastError();
    return false;
}

} // namespace FluidCuda
