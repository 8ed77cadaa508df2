// Boundary kernels: the six domain walls (closed sides stop the normal flow, open sides keep outflow), the
// faces of solid collider cells, which take the collider's velocity, and the faces inside solids, which the
// particle update reads beside them.
#include "solver/boundaries.h"

#include "solver/boundaries.cuh"
#include "solver/launch.h"

#include <algorithm>

namespace FluidCuda {

// One thread per element of the largest side; each holds the u, v and w wall pairs of its index.
__global__ void kWalls(float* faceU, float* faceV, float* faceW, GridP grid, int mask) {
    const long long t = threadIndex();
    const GridP& g = grid;
    if (t < static_cast<long long>(g.ny) * g.nz) {
        const int j = static_cast<int>(t % g.ny), k = static_cast<int>(t / g.ny);
        holdWallPair(faceU, uFaceIndex(g, 0, j, k), uFaceIndex(g, g.nx, j, k), mask, 0);
    }
    if (t < static_cast<long long>(g.nx) * g.nz) {
        const int i = static_cast<int>(t % g.nx), k = static_cast<int>(t / g.nx);
        holdWallPair(faceV, vFaceIndex(g, i, 0, k), vFaceIndex(g, i, g.ny, k), mask, 1);
    }
    if (t < static_cast<long long>(g.nx) * g.ny) {
        const int i = static_cast<int>(t % g.nx), j = static_cast<int>(t / g.nx);
        holdWallPair(faceW, wFaceIndex(g, i, j, 0), wFaceIndex(g, i, j, g.nz), mask, 2);
    }
}

__global__ void kSolidBC(float* faceU, float* faceV, float* faceW, const std::uint8_t* solidMask,
                         const float* solidVelocity, GridP grid) {
    const long long t = threadIndex();
    if (t >= cellCountOf(grid) || !solidMask[t]) return;
    solidCellFaces(faceU, faceV, faceW, solidMask, solidVelocity, grid, t);
}

// One thread per face of the component; only faces inside a solid are written, only the others read.
__global__ void kSolidInteriorFaces(float* face, float* saved, const std::uint8_t* solidMask, GridP grid,
                                    int component) {
    const long long t = threadIndex();
    if (t < countOf(faceDims(grid, component)))
        extendFaceIntoSolid(face, saved, solidMask, grid, component, t);
}

long long largestSideCount(const GridP& g) {
    return std::max({static_cast<long long>(g.ny) * g.nz, static_cast<long long>(g.nx) * g.nz,
                     static_cast<long long>(g.nx) * g.ny});
}

void enforceWalls(const MacGrid& m, const GridP& g, int openSides) {
    KFX_LAUNCH(kWalls, blocksFor(largestSideCount(g)), kBlockThreads)
    (m.faceU, m.faceV, m.faceW, g, openSides);
}

void enforceSolidFaces(const MacGrid& m, const GridP& g) {
    KFX_LAUNCH(kSolidBC, blocksFor(cellCountOf(g)), kBlockThreads)
    (m.faceU, m.faceV, m.faceW, m.solidMask, m.solidVelocity, g);
}

void extendFacesIntoSolids(const MacGrid& m, const GridP& g) {
    float* const faces[3] = {m.faceU, m.faceV, m.faceW};
    float* const saved[3] = {m.savedU, m.savedV, m.savedW};
    for (int component = 0; component < 3; ++component)
        KFX_LAUNCH(kSolidInteriorFaces, blocksFor(countOf(faceDims(g, component))), kBlockThreads)
    (faces[component], saved[component], m.solidMask, g, component);
}

void enforceBoundaries(const MacGrid& m, const GridP& g, int openSides) {
    enforceWalls(m, g, openSides);
    enforceSolidFaces(m, g);
}

} // namespace FluidCuda
