// The counting sort of the live particles by cell: counts per cell (the grid's cellCount), their exclusive
// scan, the scatter of indices and the order of index within each cell, so that what is summed over it never
// depends on the order threads ran in.
#pragma once

#include "solver/core/solver_state.h"

namespace FluidCuda {

// The arrays at the grid's cell count and the pool's capacity; false (arrays freed, error cleared) when
// they cannot be had.
bool particleSortReady(ParticleSort& sort, long long cells, int capacity);
void freeParticleSort(ParticleSort& sort);

// Sorts the live particles' indices by cell and writes each cell's particle count to cellCount.
void sortParticlesByCell(const ParticlePool& pool, const GridP& g, std::int32_t* cellCount,
                         const ParticleSort& sort);

// Exclusive prefix sum of count values into out[0..count], out[count] being the total; scratch holds
// scanScratchCount(count) values.
void scanExclusive(const std::int32_t* in, long long count, std::int32_t* out, std::int32_t* scratch);
long long scanScratchCount(long long count);

} // namespace FluidCuda
