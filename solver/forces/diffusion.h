// Host sides of kSmoothCells and kDiffuseF: a smoothing sweep of a cell field and a viscosity sweep of one
// face component.
#pragma once

#include "solver/core/grid.h"
#include "solver/core/occupied_layers.h"

#include <cstdint>

namespace FluidCuda {

// destination = source smoothed once with weight over the cells of g, written in the given layers only.
void smoothCells(const float* source, float* destination, const GridP& g, float weight, LayerSpan layers);
// destination = source diffused once with weight over the liquid faces of component; yield 0 flows freely.
void diffuseFaces(const float* source, float* destination, const GridP& g, int component,
                  const std::int32_t* cellCount, float weight, float yield);

} // namespace FluidCuda
