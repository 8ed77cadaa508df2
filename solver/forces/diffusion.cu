// kDiffuseF: one explicit viscosity sweep from source into destination, of the face array of one velocity
// component over liquid faces; kSmoothCells: one smoothing sweep of a cell field.
#include "solver/forces/diffusion.h"

#include "solver/forces/diffusion.cuh"
#include "solver/core/launch_shape.h"

namespace FluidCuda {

__global__ void kDiffuseF(const float* source, float* destination, int nx, int ny, int nz, float weight,
                          const std::int32_t* cellCount, GridP grid, int component, float yield) {
    const int3 dims = make_int3(nx, ny, nz);
    const long long t = threadIndex();
    if (t >= countOf(dims)) return;
    destination[t] = diffusedFace(source, dims, t, weight, cellCount, grid, component, yield);
}

// Cells one lane-shaped thread of kSmoothCells smooths, side by side along a row
// (solver/core/launch_shape.h).
constexpr int kSmoothCellsRun = 16;

// smoothedCell over the rows of `layers` layers from firstLayer, a run of Run cells per thread. In runs, in a
// row with neighbours above, below and to either side, the run's cells between the row's ends have all six:
// their means are taken side by side, in smoothedCell's order, into values kept aside (source and
// destination might overlap, as far as the compiler knows). The other cells take smoothedCell itself.
template <int Run>
__global__ void kSmoothCells(const float* source, float* destination, GridP grid, float weight,
                             int firstLayer, int layers) {
    const int3 dims = make_int3(grid.nx, grid.ny, grid.nz);
    int3 c;
    long long e;
    int count;
    if (!runElement(dims, firstLayer, layers, Run, c, e, count)) return;
    const bool innerRow = Run > 1 && c.y > 0 && c.y < dims.y - 1 && c.z > 0 && c.z < dims.z - 1;
    const int first = innerRow ? (c.x == 0 ? 1 : 0) : count;
    const int end = innerRow ? (c.x + count == dims.x ? count - 1 : count) : count;
    const NeighbourSteps steps = neighbourSteps(grid);
    float smoothed[Run];
    for (int i = first; i < end; ++i) {
        const long long t = e + i;
        float sum = 0.0f;
        for (int n = 0; n < 6; ++n)
            sum += source[t + steps.step[n]];
        smoothed[i] = smoothedTowards(source[t], sum / 6.0f, weight);
    }
    for (int i = 0; i < count; ++i)
        if (i < first || i >= end) destination[e + i] = smoothedCell(source, dims, e + i, weight, grid);
    for (int i = first; i < end; ++i)
        destination[e + i] = smoothed[i];
}

void smoothCells(const float* source, float* destination, const GridP& g, float weight, LayerSpan layers) {
    if (layers.first > layers.last) return;
    const int count = layers.last - layers.first + 1;
    launchRowRuns<kSmoothCellsRun>(make_int3(g.nx, g.ny, g.nz), count, [&](auto run, unsigned blocks) {
        KFX_LAUNCH(kSmoothCells<decltype(run)::value>, blocks, kBlockThreads)
        (source, destination, g, weight, layers.first, count);
    });
}

void diffuseFaces(const float* source, float* destination, const GridP& g, int component,
                  const std::int32_t* cellCount, float weight, float yield) {
    const int3 dims = faceDims(g, component);
    KFX_LAUNCH(kDiffuseF, blocksFor(countOf(dims)), kBlockThreads)
    (source, destination, dims.x, dims.y, dims.z, weight, cellCount, g, component, yield);
}

} // namespace FluidCuda
