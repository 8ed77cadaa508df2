// Velocity extrapolation into the air: the faces of the pressure solve's cells are marked known, then each
// pass carries the velocity one layer of faces further out, per component.
#include "solver/transfer/velocity_extrapolation.h"

#include "solver/core/launch_shape.h"
#include "solver/core/occupied_layers.h"
#include "solver/transfer/velocity_extrapolation.cuh"

namespace FluidCuda {

// A thread per face: in rows of the launch's blocks where the CPU layer runs lanes (no thread divides its
// index to find its face), over the array in one dimension on a card.
template <bool InRows>
__global__ void kMarkLiquidFaces(float* mark, PressureCells cells, GridP grid, int component) {
    const int3 dims = faceDims(grid, component);
    int3 f;
    long long t;
    if constexpr (InRows) {
        if (!rowElement(dims, 0, f, t)) return;
    } else {
        t = threadIndex();
        if (t >= countOf(dims)) return;
        f = coordsIn(dims, t);
    }
    mark[t] = faceLayerMark(grid, cells, component, f);
}

// A thread per run of Run faces along a row, over the rows of `layers` layers from firstLayer.
template <int Run>
__global__ void kExtendFaces(float* face, float* saved, float* mark, GridP grid, int component, float layer,
                             int firstLayer, int layers) {
    const int3 dims = faceDims(grid, component);
    int3 f;
    long long t;
    int count;
    if (!runElement(dims, firstLayer, layers, Run, f, t, count)) return;
    if constexpr (Run == 1)
        extendFace(face, saved, mark, dims, f, t, layer);
    else
        extendFaceRun(face, saved, mark, dims, f, t, count, layer);
}

void extrapolateFaceVelocities(const MacGrid& m, const GridP& g, int layers, bool withSaved,
                               std::int32_t* scratchWords) {
    float* faces[3] = {m.faceU, m.faceV, m.faceW};
    float* saved[3] = {m.savedU, m.savedV, m.savedW};
    float* marks[3] = {m.weightU, m.weightV, m.weightW};
    // A pressure cell counts particles, and only faces within `layers` layers of one beside such a cell
    // are reached.
    const LayerSpan occupied = occupiedLayers(m.cellCount, g, scratchWords);
    for (int c = 0; c < 3; ++c) {
        const int3 dims = faceDims(g, c);
#if KFX_LANE_SHAPES
        if (laneShapes()) KFX_LAUNCH(kMarkLiquidFaces<true>, rowBlocksFor(dims), kBlockThreads)
        (marks[c], pressureCellsOf(m), g, c);
        else
#endif
            KFX_LAUNCH(kMarkLiquidFaces<false>, blocksFor(countOf(dims)),
                       kBlockThreads)(marks[c], pressureCellsOf(m), g, c);
        const LayerSpan reach = widenedLayers(occupied, layers + 1, dims.z);
        if (reach.first > reach.last) continue;
        const int reached = reach.last - reach.first + 1;
        launchRowRuns<kFaceRun>(dims, reached, [&](auto run, unsigned blocks) {
            for (int layer = 1; layer <= layers; ++layer)
                KFX_LAUNCH(kExtendFaces<decltype(run)::value>, blocks, kBlockThreads)
            (faces[c], withSaved ? saved[c] : nullptr, marks[c], g, c, static_cast<float>(layer), reach.first,
             reached);
        });
    }
}

} // namespace FluidCuda
