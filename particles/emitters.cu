// The emitters' kernels (kEmit, kEmitMaterial, kStampMaterial) and host side: the pool grows keeping its
// particles, new particles are appended after the live ones in candidate order, and the counter read back
// gives the new live count. Host main thread; synchronous.
#include "particles/emitters.h"

#include "particles/emitters.cuh"
#include "particles/material_table.h"
#include "solver/core/device_memory.h"
#include "solver/core/exchange_copy.h"
#include "solver/core/launch.h"
#include "solver/pool/ordered_append.h"
#include "solver/solver.h"
#include "solver/transfer/particle_sort.h"

#include <algorithm>

namespace FluidCuda {

__global__ void kEmit(ShapeEmitLaunch e) {
    const long long t = threadIndex();
    if (t >= e.candidates) return;
    emitShapeCandidate(e, t);
}

__global__ void kEmitMaterial(MaterialEmitLaunch e) {
    const long long t = threadIndex();
    if (t >= e.candidates) return;
    emitMaterialCandidate(e, t);
}

__global__ void kStampMaterial(float4* position, std::uint32_t* flags, int live, GridP g,
                               const std::uint8_t* mask, unsigned material, bool setHeat, float heat,
                               std::int32_t* stamped) {
    const long long i = threadIndex();
    if (i >= live) return;
    if (stampParticle(position, flags, i, g, mask, material, setHeat, heat)) atomicAdd(stamped, 1);
}

namespace {

constexpr int kMaxPerCell = 16;
constexpr float kDefaultRestPerCell = 8.0f;

// Runs an emitter's kernel (launch(order)) as an ordered append after the live particles, in the sort's
// spare arrays when they are large enough; false when nothing could be launched.
template <class LaunchWith>
bool runEmitter(SolverState& s, long long candidates, const NewParticleChannels& out,
                const LaunchWith& launch) {
    return OrderedAppend(candidates, spareSortArrays(s.particleSort))
        .run(s.pool.live, AppendTarget{out.counter, out.nextId, out.capacity}, launch);
}

bool presetCounter(SolverState& s, std::int32_t value) {
    if (s.words.counter && copyToDevice(s.words.counter, &value, sizeof value)) return true;
    return false;
}

// The counter after a launch; the preset value when it cannot be read, so nothing counts as appended.
std::int32_t readCounter(const SolverState& s, std::int32_t preset) {
    cudaDeviceSynchronize();
    std::int32_t value = preset;
    if (cudaGetLastError() != cudaSuccess || !copyToHost(&value, s.words.counter, sizeof value))
        return preset;
    return value;
}

// The mask on the device; null (with the error state cleared) when it cannot be taken there.
std::uint8_t* uploadMask(const std::uint8_t* mask, long long cells) {
    std::uint8_t* device = nullptr;
    if (deviceAlloc(device, cells) != cudaSuccess) {
        cudaGetLastError();
        return nullptr;
    }
    if (!copyToDevice(device, mask, bytesOf<std::uint8_t>(cells))) deviceFree(device);
    return device;
}

EmitTM identityTransform() {
    return EmitTM{{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}}};
}

} // namespace
} // namespace FluidCuda

int emitFromShape(float x0, float y0, float z0, float x1, float y1, float z1, const EmitTM* transform,
                  float dx, float dy, float dz, float speed, int count, std::uint32_t seed, int mode,
                  float heat) {
    using namespace FluidCuda;
    SolverState& s = g_solver;
    const int live = s.pool.live;
    if (!s.setUp || count <= 0 || live >= s.config.maxParticles) return s.setUp ? live : 0;
    const int target = static_cast<int>(std::min<long long>(s.config.maxParticles, 1ll * live + count));
    growParticlePool(target, true);
    const int limit = std::min(s.pool.capacity, target);
    if (limit <= live) return live;
    // The room is taken before the oversampling, in 64 bits: a huge rate must not wrap the launch size.
    const long long room = limit - live;
    const long long candidates = room * (mode == kEmitSphere ? 4 : 2);
    NewParticleChannels out = newParticleChannels(s);
    out.capacity = limit;
    const ShapeEmitLaunch launch{make_float3(x0, y0, z0),
                                 make_float3(x1, y1, z1),
                                 transform ? *transform : identityTransform(),
                                 make_float3(dx, dy, dz),
                                 speed,
                                 heat,
                                 s.stats.lastFrameDt,
                                 seed,
                                 mode,
                                 candidates,
                                 s.config.grid,
                                 s.grid.solidMask,
                                 s.grid.cellCount,
                                 clusterRuleOf(s.tunables),
                                 out,
                                 AppendOrder{}};
    const bool launched = runEmitter(s, candidates, out, [&](AppendOrder order) {
        ShapeEmitLaunch ordered = launch;
        ordered.order = order;
        KFX_LAUNCH(kEmit, blocksFor(candidates), kBlockThreads)(ordered);
    });
    if (!launched) return live;
    s.pool.live = std::clamp(readCounter(s, live), live, limit);
    return s.pool.live;
}

int emitMaterialFromMask(const std::uint8_t* mask, int index, int particlesPerCell, float vx, float vy,
                         float vz, std::uint32_t seed, int& overflow) {
    using namespace FluidCuda;
    SolverState& s = g_solver;
    overflow = 0;
    if (!s.setUp || !mask || index < 0 || index >= kMaterialSlots) return 0;
    const int perCell = std::clamp(particlesPerCell, 1, kMaxPerCell);
    const GridP& g = s.config.grid;
    const long long cells = cellCountOf(g);
    const long long marked = std::count_if(mask, mask + cells, [](std::uint8_t m) { return m != 0; });
    const int live = s.pool.live;
    const long long want = std::min<long long>(s.config.maxParticles, live + perCell * marked);
    if (s.pool.capacity < want) growParticlePool(static_cast<int>(want), true);
    if (live >= s.pool.capacity) {
        overflow = -1;
        return 0;
    }
    std::uint8_t* deviceMask = uploadMask(mask, cells);
    if (!deviceMask) return 0;
    const int restPerCell = s.stats.fillParticlesPerCell;
    const float heat = s.stats.temperatureOn ? materialMirror()[index].initialHeat : 0.0f;
    const long long candidates = cells * perCell;
    const MaterialEmitLaunch launch{deviceMask,
                                    perCell,
                                    static_cast<unsigned>(index),
                                    make_float3(vx, vy, vz),
                                    heat,
                                    restPerCell > 0 ? static_cast<float>(restPerCell) : kDefaultRestPerCell,
                                    seed,
                                    candidates,
                                    g,
                                    s.grid.cellCount,
                                    newParticleChannels(s),
                                    AppendOrder{}};
    const bool launched = runEmitter(s, candidates, launch.out, [&](AppendOrder order) {
        MaterialEmitLaunch ordered = launch;
        ordered.order = order;
        KFX_LAUNCH(kEmitMaterial, blocksFor(candidates), kBlockThreads)(ordered);
    });
    if (!launched) {
        deviceFree(deviceMask);
        return 0;
    }
    const long long tried = std::max(0, readCounter(s, live) - live);
    const int added = static_cast<int>(std::min<long long>(tried, s.pool.capacity - live));
    overflow = static_cast<int>(tried - added);
    s.pool.live = live + added;
    noteMaterialInUse(index);
    deviceFree(deviceMask);
    return added;
}

int stampMaterial(const std::uint8_t* mask, int index) {
    using namespace FluidCuda;
    SolverState& s = g_solver;
    if (!s.setUp || !mask || s.pool.live <= 0 || index < 0 || index >= kMaterialSlots) return 0;
    const GridP& g = s.config.grid;
    std::uint8_t* deviceMask = uploadMask(mask, cellCountOf(g));
    if (!deviceMask) return 0;
    if (!presetCounter(s, 0)) {
        deviceFree(deviceMask);
        return 0;
    }
    const bool setHeat = s.stats.temperatureOn;
    const float heat = materialMirror()[index].initialHeat;
    KFX_LAUNCH(kStampMaterial, blocksFor(s.pool.live), kBlockThreads)
    (s.pool.position, s.pool.flags, s.pool.live, g, deviceMask, static_cast<unsigned>(index), setHeat, heat,
     s.words.counter);
    const int stamped = std::max(0, readCounter(s, 0));
    deviceFree(deviceMask);
    noteMaterialInUse(index);
    return stamped;
}
