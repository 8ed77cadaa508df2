// The compaction passes (kCompactInBounds, kCompactAlive), the ejection from solids (kCountSolid,
// kEjectFromSolid) and their host side: the survivors copied in pool order, their count read back
// synchronously, then one pointer swap of every double-buffered channel. A pass that failed to launch swaps
// nothing, so no particle is lost to it.
#include "particles/compaction.h"

#include "particles/compaction.cuh"
#include "solver/core/device_memory.h"
#include "solver/core/event_log.h"
#include "solver/core/exchange_copy.h"
#include "solver/core/launch.h"
#include "solver/pool/ordered_append.h"
#include "solver/transfer/particle_sort.h"

#include <utility>

namespace FluidCuda {

__global__ void kCountSolid(const std::uint8_t* mask, long long cells, unsigned long long* total) {
    const long long t = threadIndex();
    kfxBlockAdd(total, t < cells && mask[t] ? 1ull : 0ull);
}

__global__ void kEjectFromSolid(float4* position, float4* velocity, int live, GridP g,
                                const std::uint8_t* mask, const float* solidVelocity, std::int32_t* found,
                                std::int32_t* removed) {
    const long long i = threadIndex();
    if (i >= live) return;
    const int3 c = solidTestCell(g, position[i]);
    if (!mask[cellIndex(g, c.x, c.y, c.z)]) return;
    atomicAdd(found, 1);
    const int3 free = nearestFreeCell(g, mask, c);
    if (free.x < 0) {
        atomicAdd(removed, 1);
        position[i].x = goneMarkX(g);
        return;
    }
    const float4 p = position[i];
    position[i] = make_float4(g.ox + (static_cast<float>(free.x) + 0.5f) * g.h,
                              g.oy + (static_cast<float>(free.y) + 0.5f) * g.h,
                              g.oz + (static_cast<float>(free.z) + 0.5f) * g.h, p.w);
    const long long cell = cellIndex(g, c.x, c.y, c.z);
    if (solidVelocity) {
        const float4 v = velocity[i];
        velocity[i] = make_float4(solidVelocity[3 * cell], solidVelocity[3 * cell + 1],
                                  solidVelocity[3 * cell + 2], v.w);
    }
}

__global__ void kCompactInBounds(CompactionChannels c, GridP g) {
    const long long i = threadIndex();
    if (i < c.live) keepParticle(c, static_cast<int>(i), !markedGone(g, c.position[i].x));
}

__global__ void kCompactAlive(CompactionChannels c, GridP g, const std::uint8_t* mask) {
    const long long i = threadIndex();
    if (i >= c.live) return;
    const int3 cell = solidTestCell(g, c.position[i]);
    keepParticle(c, static_cast<int>(i), !mask[cellIndex(g, cell.x, cell.y, cell.z)]);
}

namespace {

constexpr int kRemovedAtOpenSides = 2;
constexpr int kRemovedInSolids = 3;

const std::uint8_t* solidTestMask(const SolverState& s) {
    return s.grid.exclusionMask ? s.grid.exclusionMask : s.grid.solidMask;
}

CompactionChannels compactionChannels(SolverState& s) {
    ParticlePool& p = s.pool;
    const bool ids = p.id && p.idSwap;
    const bool deformation = p.deformation && p.deformationSwap && p.deformationSlots >= p.live;
    return CompactionChannels{p.position,
                              p.velocity,
                              p.fuel,
                              p.wetness,
                              p.flags,
                              ids ? p.id : nullptr,
                              deformation ? p.deformation : nullptr,
                              p.positionSwap,
                              p.velocitySwap,
                              p.fuelSwap,
                              p.wetness && p.wetnessSwap ? p.wetnessSwap : nullptr,
                              p.flags && p.flagsSwap ? p.flagsSwap : nullptr,
                              ids ? p.idSwap : nullptr,
                              deformation ? p.deformationSwap : nullptr,
                              s.words.counter,
                              p.live,
                              AppendOrder{}};
}

// The survivors become the live channels; the APIC matrices and cluster rest offsets no longer match
// their slots, so they start again from zero.
void swapCompactedPool(SolverState& s, int kept) {
    ParticlePool& p = s.pool;
    std::swap(p.position, p.positionSwap);
    std::swap(p.velocity, p.velocitySwap);
    std::swap(p.fuel, p.fuelSwap);
    std::swap(p.wetness, p.wetnessSwap);
    std::swap(p.flags, p.flagsSwap);
    if (p.id && p.idSwap) std::swap(p.id, p.idSwap);
    if (p.deformation && p.deformationSwap && p.deformationSlots >= p.live)
        std::swap(p.deformation, p.deformationSwap);
    if (p.apic) deviceZero(p.apic, 9ll * p.apicSlots);
    if (p.clusterRest) deviceZero(p.clusterRest, p.clusterRestSlots);
    p.live = kept;
}

// Reads the survivors a compaction pass appended; false (logged, nothing to swap) when the pass or the
// read-back failed, which must never be taken for "nobody survived".
bool readKeptCount(const SolverState& s, const char* pass, int& kept) {
    const cudaError_t launch = cudaGetLastError();
    kept = 0;
    if (launch == cudaSuccess && copyToHost(&kept, s.words.counter, sizeof kept) && kept >= 0 &&
        kept <= s.pool.live)
        return true;
    logEvent(kEventError, "cuda", "%s failed (%s): the %d particles are kept", pass,
             cudaGetErrorString(launch == cudaSuccess ? cudaErrorUnknown : launch), s.pool.live);
    return false;
}

// One compaction pass over the live particles and its swap; the particles it dropped, or -1 when it
// failed and the pool is as it was.
template <class Launch> int compactPool(SolverState& s, const char* pass, Launch launch) {
    const CompactionChannels channels = compactionChannels(s);
    const bool launched =
        OrderedAppend(channels.live, spareSortArrays(s.particleSort))
            .run(0, AppendTarget{channels.counter, nullptr, channels.live}, [&](AppendOrder order) {
                CompactionChannels ordered = channels;
                ordered.order = order;
                launch(ordered, blocksFor(channels.live));
            });
    if (!launched) {
        cudaGetLastError();
        return -1;
    }
    int kept = 0;
    if (!readKeptCount(s, pass, kept)) return -1;
    const int dropped = s.pool.live - kept;
    swapCompactedPool(s, kept);
    return dropped;
}

long long countSolidCells(const std::uint8_t* mask, long long cells) {
    unsigned long long* total = nullptr;
    if (deviceAlloc(total, 1) != cudaSuccess || deviceZero(total, 1) != cudaSuccess) {
        deviceFree(total);
        cudaGetLastError();
        return 0;
    }
    KFX_LAUNCH(kCountSolid, blocksFor(cells), kBlockThreads)(mask, cells, total);
    unsigned long long counted = 0;
    if (!copyToHost(&counted, total, sizeof counted)) counted = 0;
    deviceFree(total);
    return static_cast<long long>(counted);
}

bool readyWithParticles(const SolverState& s) {
    return s.setUp && s.pool.live > 0 && s.pool.position && s.words.counter;
}

} // namespace

void removeParticlesGone(SolverState& s) {
    if (!readyWithParticles(s)) return;
    const GridP g = s.config.grid;
    const int dropped = compactPool(s, "open-side compaction", [&](CompactionChannels c, unsigned blocks) {
        KFX_LAUNCH(kCompactInBounds, blocks, kBlockThreads)(c, g);
    });
    if (dropped > 0) s.stats.ledger[kRemovedAtOpenSides] += static_cast<unsigned long long>(dropped);
}

} // namespace FluidCuda

int ejectParticlesFromSolids() {
    using namespace FluidCuda;
    SolverState& s = g_solver;
    if (!readyWithParticles(s)) return 0;
    const GridP g = s.config.grid;
    const std::uint8_t* mask = solidTestMask(s);
    if (!mask) return 0;
    s.stats.ejectSolidCells = countSolidCells(mask, cellCountOf(g));
    std::int32_t* found = s.words.counter + 1;
    std::int32_t* removed = s.words.counter + 2;
    if (deviceZero(found, 2) != cudaSuccess) {
        cudaGetLastError();
        return 0;
    }
    KFX_LAUNCH(kEjectFromSolid, blocksFor(s.pool.live), kBlockThreads)
    (s.pool.position, s.pool.velocity, s.pool.live, g, mask, s.grid.solidVelocity, found, removed);
    std::int32_t counts[2] = {};
    if (!copyToHost(counts, found, sizeof counts)) return 0;
    s.stats.ejectFound = counts[0];
    s.stats.ejectRemoved = counts[1];
    if (counts[1] <= 0) return 0;
    const int dropped = compactPool(s, "ejection compaction", [&](CompactionChannels c, unsigned blocks) {
        KFX_LAUNCH(kCompactInBounds, blocks, kBlockThreads)(c, g);
    });
    if (dropped > 0) s.stats.ledger[kRemovedInSolids] += static_cast<unsigned long long>(dropped);
    return counts[1];
}

int compactDeadParticles() {
    using namespace FluidCuda;
    SolverState& s = g_solver;
    if (!readyWithParticles(s)) return s.setUp ? s.pool.live : 0;
    const std::uint8_t* mask = solidTestMask(s);
    if (!mask) return s.pool.live;
    const GridP g = s.config.grid;
    const int dropped = compactPool(s, "solid purge", [&](CompactionChannels c, unsigned blocks) {
        KFX_LAUNCH(kCompactAlive, blocks, kBlockThreads)(c, g, mask);
    });
    if (dropped > 0) s.stats.ledger[kRemovedInSolids] += static_cast<unsigned long long>(dropped);
    return s.pool.live;
}
