// The counting sort of the live particles by cell: counts per cell (the grid's cellCount), their exclusive
// scan, the scatter of indices and the order of index within each cell, so that what is summed over it never
// depends on the order threads ran in.
#pragma once

#include "solver/core/exclusive_scan.h"
#include "solver/core/solver_state.h"
#include "solver/pool/ordered_append.h"

namespace FluidCuda {

// The arrays at the grid's cell count and the pool's capacity; false (arrays freed, error cleared) when
// they cannot be had.
bool particleSortReady(ParticleSort& sort, long long cells, int capacity);
void freeParticleSort(ParticleSort& sort);

// The sort's ranks, cells and scan scratch, which hold nothing between the scatter and the next sort: an
// ordered append or compaction of the pool may take them meanwhile.
SpareInts spareSortArrays(const ParticleSort& sort);

// Sorts the live particles' indices by cell and writes each cell's particle count to cellCount.
void sortParticlesByCell(const ParticlePool& pool, const GridP& g, std::int32_t* cellCount,
                         const ParticleSort& sort);

} // namespace FluidCuda
