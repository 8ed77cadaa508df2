// The wet-map exports: two C functions through which another program in the same process reads the wet
// map. KestrineFluid_WetDims takes a host snapshot of the map and reports its grid; KestrineFluid_WetCopy
// copies that snapshot out. Neither takes a lock: callers must not overlap them with a frame evaluation.
#pragma once

#include "platform/os/plugin_export.h"

#include <cstdint>

// Takes a snapshot. On success writes the grid's cell counts, cell size and origin into the outputs that
// are not null and returns 1; otherwise writes nothing and returns 0.
KFX_PLUGIN_EXPORT int KestrineFluid_WetDims(std::int32_t* nx, std::int32_t* ny, std::int32_t* nz,
                                            float* cellSize, float* originX, float* originY, float* originZ);
// Copies min(n, cells) floats of the last snapshot (cell order, x fastest) and returns that count; 0 for a
// null destination, n <= 0, or when the last snapshot failed or none was taken.
KFX_PLUGIN_EXPORT int KestrineFluid_WetCopy(float* destination, int n);
