// Velocity extrapolation into the air: the faces of the pressure solve's cells are marked known, then each
// pass carries the velocity one layer of faces further out, per component.
#include "solver/transfer/velocity_extrapolation.h"

#include "solver/core/launch.h"
#include "solver/transfer/velocity_extrapolation.cuh"

namespace FluidCuda {

__global__ void kMarkLiquidFaces(float* mark, PressureCells cells, GridP grid, int component) {
    int3 f;
    long long t;
    if (rowElement(faceDims(grid, component), f, t)) mark[t] = faceLayerMark(grid, cells, component, f);
}

__global__ void kExtendFaces(float* face, float* saved, float* mark, GridP grid, int component, float layer) {
    const int3 dims = faceDims(grid, component);
    int3 f;
    long long t;
    if (rowElement(dims, f, t)) extendFace(face, saved, mark, dims, f, t, layer);
}

void extrapolateFaceVelocities(const MacGrid& m, const GridP& g, int layers, bool withSaved) {
    float* faces[3] = {m.faceU, m.faceV, m.faceW};
    float* saved[3] = {m.savedU, m.savedV, m.savedW};
    float* marks[3] = {m.weightU, m.weightV, m.weightW};
    for (int c = 0; c < 3; ++c) {
        const dim3 blocks = rowBlocksFor(faceDims(g, c));
        KFX_LAUNCH(kMarkLiquidFaces, blocks, kBlockThreads)(marks[c], pressureCellsOf(m), g, c);
        for (int layer = 1; layer <= layers; ++layer)
            KFX_LAUNCH(kExtendFaces, blocks, kBlockThreads)
        (faces[c], withSaved ? saved[c] : nullptr, marks[c], g, c, static_cast<float>(layer));
    }
}

} // namespace FluidCuda
