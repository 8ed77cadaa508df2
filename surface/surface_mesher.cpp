// One mesher pass (buildSurfaceMesh): the lattice under the memory budget, field buffers, the splat of the
// main or whitewater pool, field shaping and the march. Also the test entry that starts from a given field.
#include "particles/avalanche_state.h"
#include "surface/mesher/mesher_lattice.h"
#include "surface/mesher/mesher_stages.h"
#include "tests/surface/mesher_test_entry.h"
#include "surface/sparse/sparse_stages.h"
#include "surface/surface_mesher.h"

#include "solver/core/solver_state.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace FluidCuda {
namespace {

bool hasSomethingToSplat(const MesherParams& params) {
    const SolverState& s = g_solver;
    if (!s.setUp) return false;
    if (params.source == 1)
        return s.whitewater.position && s.whitewater.velocity && s.whitewater.capacity >= 1;
    return s.pool.position && s.pool.live >= 1;
}

// Nothing is readable until a pass succeeds, and the dense mesher reports no sparse bricks.
void beginPass() {
    g_solver.mesher.readableTriangles = 0;
    g_solver.mesher.sparseUsed = 0;
}

void publishLattice(const GridP& nodes, float refinement, bool coarsened) {
    MesherBuffers& m = g_solver.mesher;
    m.meshCellSize = nodes.h;
    m.meshRefinement = refinement;
    m.meshCoarsened = coarsened ? 1 : 0;
}

} // namespace
} // namespace FluidCuda

std::int32_t buildSurfaceMesh(const MesherParams& params) {
    using namespace FluidCuda;
    SolverState& s = g_solver;
    if (params.sparse && params.source == 0 && !params.snow) return buildSparseSurfaceMesh(params);
    beginPass();
    if (!hasSomethingToSplat(params)) return 0;
    const MesherLattice lattice = planMesherLattice(params, s.config.grid);
    publishLattice(lattice.nodes, lattice.refinement, lattice.coarsened);
    const bool implicitSurface = usesImplicitSurface(params);
    if (!prepareMesherFields(latticeNodeCount(lattice.nodes), implicitSurface, params.attributeMode != 0))
        return 0;
    if (params.source == 1)
        splatWhitewaterPool(params, lattice.nodes, lattice.refinement);
    else
        splatMainPool(params, lattice.nodes, lattice.refinement);

    FieldInputs inputs{};
    if (implicitSurface) inputs.implicitRadius = s.config.grid.h * std::max(params.splatRadius, 0.001f);
    if (s.foam.fieldA && s.foam.cells > 0) inputs.foam = CellGrid{s.foam.fieldA, s.foam.grid};
    const AvalancheState& avalanche = g_avalanche;
    const SnowLayer snow{avalanche.terrain, avalanche.pack, avalanche.h, avalanche.a, avalanche.b, avalanche.c,
                         avalanche.ox, avalanche.oy};
    if (avalanche.allocated) inputs.snow = &snow;
    shapeSurfaceField(params, lattice.nodes, lattice.refinement, inputs);
    return marchSurfaceField(params, lattice.nodes);
}

std::int32_t marchSuppliedField(const SuppliedField& field, const MesherParams& params) {
    using namespace FluidCuda;
    MesherBuffers& m = g_solver.mesher;
    beginPass();
    const long long nodes = latticeNodeCount(field.nodes);
    if (!field.weights || field.nodes.nx < 1 || field.nodes.ny < 1 || field.nodes.nz < 1) return 0;
    const float refinement = std::fmin(std::fmax(params.detail, 0.35f), 8.0f);
    publishLattice(field.nodes, refinement, false);
    const bool attribute = params.attributeMode != 0;
    if (!prepareMesherFields(nodes, false, attribute)) return 0;
    const std::size_t bytes = static_cast<std::size_t>(nodes) * sizeof(float);
    if (cudaMemcpy(m.weightField, field.weights, bytes, cudaMemcpyHostToDevice) != cudaSuccess ||
        (attribute && field.attributeSums &&
         cudaMemcpy(m.attributeField, field.attributeSums, bytes, cudaMemcpyHostToDevice) != cudaSuccess)) {
        cudaGetLastError();
        return 0;
    }
    FieldInputs inputs{};
    inputs.snow = field.snow;
    shapeSurfaceField(params, field.nodes, refinement, inputs);
    return marchSurfaceField(params, field.nodes);
}
