// The span of grid layers (z) that hold a cell with particles: passes whose work lies within a few cells of
// the liquid skip the air above it and below it, often most of the grid.
#pragma once

#include "solver/core/grid.h"

#include <cstdint>

namespace FluidCuda {

// Layers first..last; first > last when no cell holds a particle.
struct LayerSpan {
    int first;
    int last;
};

// The layers whose cells have cellCount above 0 (kOccupiedLayers), through two device words of scratch;
// every layer when the words cannot be written or read.
LayerSpan occupiedLayers(const std::int32_t* cellCount, const GridP& g, std::int32_t* words);

// The span widened by margin layers each way and held to layers 0..count - 1 of an array.
inline LayerSpan widenedLayers(LayerSpan span, int margin, int count) {
    if (span.first > span.last) return span;
    return LayerSpan{span.first - margin > 0 ? span.first - margin : 0,
                     span.last + margin < count - 1 ? span.last + margin : count - 1};
}

} // namespace FluidCuda
