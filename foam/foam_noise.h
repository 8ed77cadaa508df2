// The foam mask's two lattice noises: hashed value noise in [0, 1) (size variation of the lace) and a
// cellular border measure in [0, 1] (the lace's walls). 32-bit lattice keys with wrapping arithmetic.
#pragma once

#include "fxmap/map_math.h"

#include <cstdint>

namespace foam {

// The shading maths' small vector, shared with the texture-map plug-in's header.
using fxmap::Vec3;

// The lattice key of cell (i, j, k) and its mixed hash.
std::uint32_t latticeHash(std::int32_t i, std::int32_t j, std::int32_t k);

float valueNoise(Vec3 p);
// 1 on the borders between feature cells, falling to 0 inside them.
float cellularNoise(Vec3 p);

} // namespace foam
