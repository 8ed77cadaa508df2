// Host side of kDiffuseF: a smoothing sweep of a cell field and a viscosity sweep of one face component.
#pragma once

#include "solver/core/grid.h"

#include <cstdint>

namespace FluidCuda {

// destination = source smoothed once with weight over the cells of g.
void smoothCells(const float* source, float* destination, const GridP& g, float weight);
// destination = source diffused once with weight over the liquid faces of component; yield 0 flows freely.
void diffuseFaces(const float* source, float* destination, const GridP& g, int component,
                  const std::int32_t* cellCount, float weight, float yield);

} // namespace FluidCuda
