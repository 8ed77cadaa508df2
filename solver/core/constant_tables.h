// The module's device constant tables: the fine collider mask, the avalanche grid, the sixteen materials
// and the marching-tetrahedra case table. Defined once in constant_tables.cu.
#pragma once

#include "platform/cuda/kfx_cuda.h"
#include "solver/core/device_records.h"

// Kernels in several files read these tables, which CUDA allows only with relocatable device code.
#if defined(__CUDACC__) && !defined(__CUDACC_RDC__)
#error "build the kernels with relocatable device code (CUDA_SEPARABLE_COMPILATION)"
#endif

namespace FluidCuda {

extern __constant__ FineColliderMask c_fine;
extern __constant__ AvalancheConstants c_av;
extern __constant__ MaterialRecord c_mat[kMaterialSlots];
// Per tetrahedron case (bit t set when local vertex t is at or above the iso level): up to two triangles
// as three tetrahedron-edge numbers each, -1 for none.
extern __constant__ int c_mtTable[16][6];

// Copies the sixteen material records into `c_mat` (synchronous, host to device).
cudaError_t uploadMaterialRecords(const MaterialRecord (&records)[kMaterialSlots]);
// Writes `c_fine` (synchronous, host to device).
cudaError_t writeFineColliderMask(const FineColliderMask& record);
// Writes `c_av` (synchronous, host to device).
cudaError_t writeAvalancheConstants(const AvalancheConstants& record);

} // namespace FluidCuda
