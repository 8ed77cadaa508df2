// kOccupiedLayers, one thread per row of cells: the highest layer and the negated lowest one holding a
// particle, by block maxima.
#include "solver/core/occupied_layers.h"

#include "solver/core/launch.h"

#include <climits>

namespace FluidCuda {

__global__ void kOccupiedLayers(const std::int32_t* cellCount, GridP grid, std::int32_t* words) {
    const long long row = threadIndex();
    int highest = INT_MIN, negatedLowest = INT_MIN;
    if (row < static_cast<long long>(grid.ny) * grid.nz) {
        const std::int32_t* counts = cellCount + row * grid.nx;
        bool occupied = false;
        for (int i = 0; i < grid.nx; ++i)
            occupied |= counts[i] > 0;
        if (occupied) {
            const int layer = static_cast<int>(row / grid.ny);
            highest = layer;
            negatedLowest = -layer;
        }
    }
    kfxBlockMax(&words[0], highest);
    kfxBlockMax(&words[1], negatedLowest);
}

LayerSpan occupiedLayers(const std::int32_t* cellCount, const GridP& g, std::int32_t* words) {
    const LayerSpan every{0, g.nz - 1};
    std::int32_t found[2] = {INT_MIN, INT_MIN};
    if (cudaMemcpy(words, found, sizeof found, cudaMemcpyHostToDevice) != cudaSuccess) return every;
    KFX_LAUNCH(kOccupiedLayers, blocksFor(static_cast<long long>(g.ny) * g.nz), kBlockThreads)
    (cellCount, g, words);
    if (cudaMemcpy(found, words, sizeof found, cudaMemcpyDeviceToHost) != cudaSuccess) return every;
    if (found[0] == INT_MIN) return LayerSpan{0, -1};
    return LayerSpan{-found[1], found[0]};
}

} // namespace FluidCuda
