// The node lattice of a pass: the slab's z range and the largest refinement up to `detail` whose node count
// fits the node budget (220,000,000 nodes, or half the free device memory), lowered in steps of 0.85.
#include "surface/mesher/mesher_stages.h"

#include "platform/cuda/kfx_cuda.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace FluidCuda {
namespace {

constexpr long long kNodeBudget = 220000000;
constexpr long long kMinimumNodeBudget = 1000000;

// Nodes the free device memory allows at bytesPerNode, within 1,000,000..220,000,000.
long long nodeBudget(int bytesPerNode) {
    std::size_t freeBytes = 0, totalBytes = 0;
    long long budget = kNodeBudget;
    if (cudaMemGetInfo(&freeBytes, &totalBytes) == cudaSuccess && freeBytes > 0) {
        const long long fitting = static_cast<long long>(freeBytes / 2 / bytesPerNode);
        if (fitting < kNodeBudget) budget = std::max(fitting, kMinimumNodeBudget);
    }
    cudaGetLastError();
    return budget;
}

} // namespace

int axisNodes(double length, float l) {
    const double spans = std::ceil(length / l - 0.0001);
    return static_cast<int>(std::max(4.0, spans + 1.0));
}

MesherLattice planMesherLattice(const MesherParams& params, const GridP& sim) {
    long long zlo = 0, zhi = sim.nz;
    if (params.slabEnd >= 1) {
        const long long margin = std::max(0, params.slabMargin);
        zhi = std::min<long long>(sim.nz, params.slabEnd + margin);
        zlo = std::max<long long>(0, params.slabStart - margin);
        if (zhi - zlo < 2) {
            zlo = 0;
            zhi = sim.nz;
        }
    }
    const long long budget =
        nodeBudget((usesImplicitSurface(params) ? 24 : 12) + (params.attributeMode != 0 ? 4 : 0));

    MesherLattice lattice{};
    float refinement = std::fmin(std::fmax(params.detail, kLeastMeshDetail), kMostMeshDetail);
    for (;;) {
        const float l = sim.h / refinement;
        // A slab starts on a node of the whole domain's lattice (the last one at or below its lowest
        // layer), so slabs meshed at one refinement share the nodes of their overlap and their seams weld.
        const long long firstNode = static_cast<long long>(std::floor(static_cast<double>(zlo) * refinement));
        const double below = static_cast<double>(firstNode) * l;
        lattice.nodes = GridP{axisNodes(static_cast<double>(sim.nx) * sim.h, l),
                              axisNodes(static_cast<double>(sim.ny) * sim.h, l),
                              axisNodes(static_cast<double>(zhi) * sim.h - below, l),
                              l,
                              sim.ox,
                              sim.oy,
                              sim.oz + static_cast<float>(firstNode) * l};
        const long long total =
            static_cast<long long>(lattice.nodes.nx) * lattice.nodes.ny * lattice.nodes.nz;
        if (total <= budget || refinement <= 0.36f) break;
        refinement *= 0.85f;
        lattice.coarsened = true;
    }
    lattice.refinement = refinement;
    return lattice;
}

} // namespace FluidCuda
