// kFindVent and kProbeVent, the vent probe of the frame step, and its read-back together with the volume
// correction's counters.
#include "solver/exchange/exchange_vent.h"

#include "solver/core/exchange_copy.h"
#include "solver/exchange/exchange_vent.cuh"
#include "solver/core/launch.h"
#include "solver/solver.h"

namespace FluidCuda {

__global__ void kFindVent(GridP g, const std::int32_t* cellCount, const float* faceW, long long cells,
                          unsigned long long* ventWord) {
    const long long cell = threadIndex();
    if (cell >= cells) return;
    const unsigned long long word = ventSearchWord(g, cellCount, faceW, cell);
    if (word != 0) atomicMax(ventWord, word);
}

__global__ void kProbeVent(GridP g, const unsigned long long* ventWord, const float* density,
                           const float* pressure, const std::uint8_t* solidMask, VentProbe* probe) {
    probeVentCell(*probe, *ventWord, g, density, pressure, solidMask);
}

void runVentProbe(SolverState& s) {
    const MacGrid& m = s.grid;
    const DeviceWords& words = s.words;
    if (!s.setUp || !words.ventWord || !words.ventProbe || !m.cellCount || !m.faceW || !m.density ||
        !m.pressure || !m.solidMask)
        return;
    const GridP& g = s.config.grid;
    const long long cells = cellCountOf(g);
    KFX_LAUNCH(kFindVent, blocksFor(cells), kBlockThreads)(g, m.cellCount, m.faceW, cells, words.ventWord);
    KFX_LAUNCH(kProbeVent, 1, 1)(g, words.ventWord, m.density, m.pressure, m.solidMask, words.ventProbe);
}

} // namespace FluidCuda

bool readVentProbe(int& cellsCorrected, float& worstExcess, VentProbe& probe, float& upwardSpeed) {
    using namespace FluidCuda;
    const DeviceWords& words = g_solver.words;
    std::int32_t correction[2] = {};
    unsigned long long vent = 0;
    if (!g_solver.setUp || !words.volumeCorrection || !words.ventProbe || !words.ventWord ||
        !copyToHost(correction, words.volumeCorrection, sizeof correction) ||
        !copyToHost(&probe, words.ventProbe, sizeof probe) || !copyToHost(&vent, words.ventWord, sizeof vent))
        return false;
    cellsCorrected = correction[0];
    worstExcess = static_cast<float>(correction[1]) / 65536.0f;
    upwardSpeed = static_cast<float>(vent >> 32) / 65536.0f;
    return true;
}
