// Hashed lattice noise for the procedural detail: trilinear value noise and cellular (F1) distance noise.
// Pure functions of the point, safe on any thread; each sample hashes 8 (value) or 27 (cellular) cells.
#pragma once

#include "fxmap/map_math.h"

#include <cstdint>

namespace fxmap {

// Lattice key of cell (i, j, k) with 32-bit wrap-around.
constexpr uint32_t latticeKey(uint32_t i, uint32_t j, uint32_t k) {
    return i * 374761393u + j * 668265263u + k * 2147483647u;
}

// Value in [0, 1] hashed from a lattice key.
constexpr float latticeValue(uint32_t key) {
    const uint32_t h = (key ^ (key >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xFFFFFFu) / 16777215.0f;
}

// Smooth value noise in [-1, 1]: the eight hashed corners around floor(p), blended with smoothstep weights.
float ValueNoise3(Vec3 p);

// Distance (>= 0) from p to the nearest jittered feature point of the 27 cells around floor(p).
float CellularNoise3(Vec3 p);

} // namespace fxmap
