// What a solver holds on the device, per particle slot, per whitewater slot, per grid cell and once: the
// arrays set-up allocates and those every step makes for itself. The budget check, the grid balancing and the
// memory report all count from these figures, so none of them promises a card more than the solver takes.
#pragma once

#include "platform/cuda/kfx_cuda.h"
#include "solver/core/solver_state.h"

#include <cstdint>

namespace FluidCuda {

// The pool's channels, each with the swap compaction and the reorder write into: position and velocity
// (float4), fuel, wetness and flags (4 bytes).
constexpr double kPoolBytesPerSlot = 2.0 * (2 * sizeof(float4) + 3 * sizeof(float));
// The stable id and its swap, only with kept ids.
constexpr double kIdBytesPerSlot = 2.0 * sizeof(std::uint32_t);
// The transfer's sort by cell: each slot's place in the order, its rank within its cell and its cell.
constexpr double kSortBytesPerSlot = 3.0 * sizeof(std::int32_t);

// Position, velocity and shape (float4) and the free-slot list entry.
constexpr double kWhitewaterBytesPerSlot = 3.0 * sizeof(float4) + sizeof(std::int32_t);
// Only the free-slot list when the three channels live in mapped host memory.
constexpr double kMappedWhitewaterBytesPerSlot = sizeof(std::int32_t);

// Per cell, what set-up allocates: nine face arrays (velocity, weight, saved) and the band's three held face
// arrays, about a cell each (36 + 12); pressure, its other buffer, divergence and the particle count (16);
// solid and exclusion masks (2); solid velocity (12); density, surface level, temperature, wet source (16);
// the band's two distances, ballast and deep mark (13); the heat it holds in fixed point (8), the count and
// material (8).
constexpr double kGridBytesPerCell = 12 * sizeof(float) + 4 * sizeof(float) + 2 * sizeof(std::uint8_t) +
                                     3 * sizeof(float) + 4 * sizeof(float) + 3 * sizeof(std::int32_t) +
                                     sizeof(std::uint8_t) + sizeof(unsigned long long) + 2 * sizeof(float);
static_assert(kGridBytesPerCell == 123.0);
// Per cell, what every step makes: the sort's cell starts (4) and the pressure's liquid-cell list with its
// packed rows (8 + 8).
constexpr double kStepBytesPerCell = sizeof(std::int32_t) + sizeof(long long) + 2 * sizeof(std::uint32_t);

// Once, whatever the sizes: the sand pool's positions and velocities and the two top-view foam maps with
// their tiles' words.
constexpr double kFixedDeviceBytes = 2.0 * kSandPoolSlots * sizeof(float4) +
                                     2.0 * kFoamMapSide * kFoamMapSide * sizeof(float) +
                                     kFoamMapTileWords * sizeof(std::int32_t);

// Bytes a particle slot costs, with or without kept ids.
constexpr double particleSlotBytes(bool keepIds) {
    return kPoolBytesPerSlot + kSortBytesPerSlot + (keepIds ? kIdBytesPerSlot : 0.0);
}

// Bytes a solver for config holds once stepping, with its whitewater pool in device memory. Not counted,
// because the config does not say whether a step will ask for them: the deformation gradient and its swap
// (96 B a slot), APIC matrices (36), cluster rest offsets (16), the conjugate-gradient arrays (16 B a cell),
// the wet map, the per-cell fixed-point sums of the heat and material passes (16 B a cell) and the sand
// grid (32 B a cell), staging buffers, foam binning and the surface mesher, which sizes
// itself to what the card has left; nor the fills' ordering arrays (8 B a candidate particle while a fill
// runs), without room for which a fill writes its particles unordered.
inline double solverDeviceBytes(const SolverConfig& config) {
    const double cells = static_cast<double>(config.grid.nx) * config.grid.ny * config.grid.nz;
    return static_cast<double>(config.maxParticles) * particleSlotBytes(config.keepIds != 0) +
           static_cast<double>(config.whitewaterCapacity) * kWhitewaterBytesPerSlot +
           cells * (kGridBytesPerCell + kStepBytesPerCell) + kFixedDeviceBytes;
}

} // namespace FluidCuda
