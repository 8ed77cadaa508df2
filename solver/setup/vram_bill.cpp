// The memory report of the diagnostic log: what the plug-in holds on the card, by part, against what the
// card has in use, and a warning when most of a pool claimed up front stands empty. Every figure is the size
// of arrays held now, from the device ledger, so the parts add up to the plug-in's total and what the card
// has in use beyond it is other programs' and the driver's.
#include "solver/solver.h"
#include "solver/core/device_ledger.h"
#include "solver/core/mesher_arrays.h"
#include "solver/core/solver_state.h"
#include "solver/pool/particle_channels.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* kBill = "  VRAM BILL (what this plugin asked for)\r\n"
                              "    grid fields   %7.2f GB   (%lld cells)\r\n"
                              "    fluid pool    %7.2f GB   (%lld allocated of %d max)\r\n"
                              "    whitewater    %7.2f GB   (%lld pool)%s\r\n"
                              "    mesher grid   %7.2f GB\r\n"
                              "    cluster rest  %7.2f GB   stable ids %5.2f GB   wet %5.2f GB\r\n"
                              "    -------------------------------------------\r\n"
                              "    plugin total  %7.2f GB   card in use %7.2f GB\r\n"
                              "    unaccounted   %7.2f GB   (Max, the driver, other apps)\r\n";

constexpr const char* kEmptySlots =
    "  ^ %.2f GB OF THAT POOL IS EMPTY SLOTS: %d particles exist and %lld are reserved.\r\n"
    "    GROW POOL AS NEEDED is off, so the whole of Max particles is claimed up front.\r\n"
    "    Tick it, or lower Max particles to what the fill actually makes, and that memory goes back to the "
    "grid.\r\n";

double gigabytes(std::size_t bytes) {
    return static_cast<double>(bytes) / FluidCuda::kGB;
}

template <class... Arrays> std::size_t bytesHeld(const Arrays*... arrays) {
    return (FluidCuda::deviceBytesOf(arrays) + ... + 0);
}

// The arrays every particle slot of the main pool has: its channels and their swaps, the deformation
// gradient and APIC matrices while a step keeps them, and the sort by cell. Ids and cluster rest offsets
// have lines of their own.
std::size_t fluidPoolBytes(const FluidCuda::SolverState& s) {
    using namespace FluidCuda;
    const ParticlePool& pool = s.pool;
    std::size_t bytes = 0;
    for (auto channel : kVectorChannels)
        bytes += deviceBytesOf(pool.*channel);
    for (auto channel : kScalarChannels)
        bytes += deviceBytesOf(pool.*channel);
    const ParticleSort& sort = s.particleSort;
    return bytes + bytesHeld(pool.flags, pool.flagsSwap, pool.deformation, pool.deformationSwap, pool.apic,
                             sort.order, sort.rank, sort.cell);
}

// The pool's channels when they are on the device (mapped host blocks are not in the ledger), its free list
// and words, the staging of its read-backs, and the foam it lays: the surface foam field, the foam maps and
// the binding's bins.
std::size_t whitewaterBytes(const FluidCuda::SolverState& s) {
    const FluidCuda::WhitewaterPool& ww = s.whitewater;
    const FluidCuda::FoamField& foam = s.foam;
    return bytesHeld(ww.position, ww.velocity, ww.shape, ww.counter, ww.freeList, ww.scan, ww.staging,
                     ww.sprayCounter, ww.coverageCounts) +
           bytesHeld(foam.fieldA, foam.fieldB, foam.fieldC, foam.phi, foam.potential, foam.map, foam.mapNext,
                     foam.columnTop, foam.mapTiles, foam.coverGrid, foam.binCounts, foam.binEntries,
                     foam.bindStatistics, foam.bindPositions);
}

std::size_t mesherBytes(const FluidCuda::MesherBuffers& m) {
    std::size_t bytes = FluidCuda::deviceBytesOf(m.activeCells);
    FluidCuda::forEachMesherArray(m, [&](const auto* array) { bytes += FluidCuda::deviceBytesOf(array); });
    return bytes;
}

} // namespace

void writeVramBill(char* buffer, std::size_t capacity) {
    using namespace FluidCuda;
    if (!buffer || capacity < 64) return;
    const SolverState& s = g_solver;
    if (!s.setUp) {
        std::snprintf(buffer, capacity, "  VRAM: solver not set up\r\n");
        return;
    }
    const long long slots = s.pool.capacity > 0 ? s.pool.capacity : s.config.maxParticles;
    const long long cells = cellCountOf(s.config.grid);
    const long long whitewaterSlots = s.config.whitewaterCapacity;
    std::size_t freeBytes = 0, totalBytes = 0;
    if (cudaMemGetInfo(&freeBytes, &totalBytes) != cudaSuccess) freeBytes = totalBytes = 0;
    const double cardInUseGB = static_cast<double>(totalBytes - freeBytes) / kGB;

    const std::size_t pluginBytes = deviceBytesHeld();
    const std::size_t poolBytes = fluidPoolBytes(s);
    const std::size_t whitewater = whitewaterBytes(s);
    const std::size_t mesher = mesherBytes(s.mesher);
    const std::size_t clusterRest = deviceBytesOf(s.pool.clusterRest);
    const std::size_t ids = bytesHeld(s.pool.id, s.pool.idSwap, s.pool.nextId);
    const std::size_t wet = bytesHeld(s.wet.map, s.wet.statistics);
    // The grid's line takes the rest: the grid and its band, the pressure solve's arrays and the cell starts
    // of the sort, and the buffers the passes keep (the sand pool, read-back staging).
    const std::size_t parts = poolBytes + whitewater + mesher + clusterRest + ids + wet;
    const std::size_t gridBytes = pluginBytes - std::min(parts, pluginBytes);
    const double pluginGB = gigabytes(pluginBytes);

    const int length =
        std::snprintf(buffer, capacity, kBill, gigabytes(gridBytes), cells, gigabytes(poolBytes), slots,
                      s.config.maxParticles, gigabytes(whitewater), whitewaterSlots,
                      s.whitewaterMapped ? "  + 48 B/particle in SYSTEM RAM" : "", gigabytes(mesher),
                      gigabytes(clusterRest), gigabytes(ids), gigabytes(wet), pluginGB, cardInUseGB,
                      cardInUseGB - pluginGB);
    const int live = s.pool.live;
    if (!s.growPoolAsNeeded && live > 0 && static_cast<long long>(live) * 4 < slots && length > 0 &&
        static_cast<std::size_t>(length) < capacity) {
        const double emptyGB =
            gigabytes(poolBytes) * static_cast<double>(slots - live) / static_cast<double>(slots);
        std::snprintf(buffer + length, capacity - length, kEmptySlots, emptyGB, live, slots);
    }
}
