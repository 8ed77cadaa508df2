// One mesher pass (buildSurfaceMesh): the lattice under the memory budget, field buffers, the splat of the
// main or whitewater pool, field shaping and the march; or the sparse-brick pass when it is asked for.
#include "particles/avalanche_state.h"
#include "surface/mesher/mesher_lattice.h"
#include "surface/mesher/mesher_stages.h"
#include "surface/mesher/triangle_buffer.h"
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

} // namespace

void beginMesherPass() {
    g_solver.mesher.readableTriangles = 0;
    g_solver.mesher.sparseUsed = 0;
    clearMesherShortOfMemory();
}

void publishMesherLattice(const GridP& nodes, float refinement, bool coarsened) {
    MesherBuffers& m = g_solver.mesher;
    m.meshCellSize = nodes.h;
    m.meshRefinement = refinement;
    m.meshCoarsened = coarsened ? 1 : 0;
}

} // namespace FluidCuda

std::int32_t buildSurfaceMesh(const MesherParams& params) {
    using namespace FluidCuda;
    SolverState& s = g_solver;
    // The column sort a dense pass kept never takes memory from another pass's plan: the sparse pass sizes
    // its bricks without it, and a dense plan that had to coarsen with it held is made again without it.
    if (params.sparse && params.source == 0 && !params.snow) {
        freeColumnSort(s.mesher.columnSort);
        return buildSparseSurfaceMesh(params);
    }
    beginMesherPass();
    if (!hasSomethingToSplat(params)) return 0;
    MesherLattice lattice = planMesherLattice(params, s.config.grid);
    if (lattice.coarsened && s.mesher.columnSort.particleCapacity > 0) {
        freeColumnSort(s.mesher.columnSort);
        lattice = planMesherLattice(params, s.config.grid);
    }
    publishMesherLattice(lattice.nodes, lattice.refinement, lattice.coarsened);
    const bool implicitSurface = usesImplicitSurface(params);
    if (!prepareMesherFields(latticeNodeCount(lattice.nodes), implicitSurface, params.attributeMode != 0))
        return 0;
    FieldInputs inputs{};
    inputs.depth = LiquidDepth{nullptr, s.config.grid, 0};
    if (params.source == 1) {
        splatWhitewaterPool(params, lattice.nodes, lattice.refinement);
    } else {
        inputs.depth = measureLiquidDepth(params, lattice.refinement);
        splatMainPool(params, lattice.nodes, lattice.refinement, inputs.depth);
    }

    if (implicitSurface) inputs.implicitRadius = s.config.grid.h * std::max(params.splatRadius, 0.001f);
    if (s.foam.fieldA && s.foam.cells > 0) inputs.foam = CellGrid{s.foam.fieldA, s.foam.grid};
    const AvalancheState& avalanche = g_avalanche;
    const SnowLayer snow{avalanche.terrain, avalanche.pack, avalanche.h,  avalanche.a,
                         avalanche.b,       avalanche.c,    avalanche.ox, avalanche.oy};
    if (avalanche.allocated) inputs.snow = &snow;
    shapeSurfaceField(params, lattice.nodes, lattice.refinement, inputs);
    freeLiquidDepth(inputs.depth);
    return marchSurfaceField(params, lattice.nodes);
}
