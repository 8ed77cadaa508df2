// Host side of the transfer passes: clears and scales of grid arrays, the largest particle speed, and the
// splat of the particles onto the staggered grid with its normalisation into face velocities.
#pragma once

#include "solver/core/solver_state.h"

#include <cstdint>

namespace FluidCuda {

void clearFloats(float* array, long long count);                                   // kClearF
void clearInts(std::int32_t* array, long long count);                              // kClearI
void scaleFloats(float* array, long long count, float factor);                     // kScaleF
void countToFloat(const std::int32_t* cellCount, float* density, long long cells); // kCountToFloat

// Largest |velocity| of the live particles, read back through the maximum-speed word (kMaxSpeed). A NaN
// velocity reads as NaN; 0 when the word cannot be written or read.
float measureMaxSpeed(const ParticlePool& pool, std::uint32_t* word);

// The live particles by cell as the splat's sort left them: each cell's first slot (cells + 1 entries, the
// last the live count) and the particle in each slot, or a null order when the pool itself lies in that
// order. Null cell starts when the splat ran without a sort.
struct SortedPool {
    const std::int32_t* cellStart = nullptr;
    const std::int32_t* order = nullptr;
};

// Zeroes the face sums and weight sums the splat accumulates into (it counts the cells afresh itself).
void clearSplat(const MacGrid& m, const GridP& g);
// cellCount from the live particles alone (kCountParticles), leaving the face arrays as they are.
void countParticles(const ParticlePool& pool, const MacGrid& m, const GridP& g);
// Every live particle's velocity onto the eight faces per component around it, and the cell counts anew, with
// the affine term of the pool's APIC matrices while they are valid. With a sort (made on first use), the
// particles are sorted by cell and put into that order in the pool, then blocks of 16 x 4 x 4 cells splat in
// 8 colours, no two blocks of a colour sharing a face, each row of a block a cell's particles at a time, so
// every sum is taken in one order whatever the thread scheduling; when the pool cannot be reordered the splat
// reads it through the sort's order instead.
// Without a sort, or when its arrays cannot be had, kP2G adds them with float atomics and the pool keeps its
// order.
// Returns the pool as the sort left it, for passes that run before it changes.
SortedPool splatParticles(ParticlePool& pool, const MacGrid& m, const GridP& g, ParticleSort* sort);
// kNormalize on u, v and w: sums become velocities, copied into the saved arrays.
void normalizeFaces(const MacGrid& m, const GridP& g);

} // namespace FluidCuda
