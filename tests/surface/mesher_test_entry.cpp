// The surface mesher's test entry: a supplied field through the pass's own field shaping and march.
#include "tests/surface/mesher_test_entry.h"

#include "solver/core/solver_state.h"
#include "surface/mesher/mesher_lattice.h"
#include "surface/mesher/mesher_stages.h"

#include <cmath>
#include <cstddef>

std::int32_t marchSuppliedField(const SuppliedField& field, const MesherParams& params) {
    using namespace FluidCuda;
    MesherBuffers& m = g_solver.mesher;
    // The pass is begun before the inputs are checked, so a rejected field still goes through
    // beginMesherPass.
    beginMesherPass();
    const long long nodes = latticeNodeCount(field.nodes);
    // Missing weights or a lattice empty along any axis marches nothing.
    if (!field.weights || field.nodes.nx < 1 || field.nodes.ny < 1 || field.nodes.nz < 1) return 0;
    // For example, a detail of 0.1 becomes 0.35 and 20 becomes 8. fmax returns 0.35 for a NaN
    // detail.
    const float refinement = std::fmin(std::fmax(params.detail, 0.35f), 8.0f);
    publishMesherLattice(field.nodes, refinement, false);
    const bool attribute = params.attributeMode != 0;
    // The implicit surface needs all three position sums; one null disables it.
    const bool implicitSurface = field.positionSums[0] && field.positionSums[1] && field.positionSums[2];
    if (!prepareMesherFields(nodes, implicitSurface, attribute)) return 0;
    const std::size_t bytes = static_cast<std::size_t>(nodes) * sizeof(float);
    bool copied =
        cudaMemcpy(m.weightField, field.weights, bytes, cudaMemcpyHostToDevice) == cudaSuccess &&
        (!attribute || !field.attributeSums ||
         cudaMemcpy(m.attributeField, field.attributeSums, bytes, cudaMemcpyHostToDevice) == cudaSuccess);
    for (int axis = 0; implicitSurface && axis < 3; ++axis)
        copied = copied && cudaMemcpy(m.positionSum[axis], field.positionSums[axis], bytes,
                                      cudaMemcpyHostToDevice) == cudaSuccess;
    if (!copied) {
        // Reading the error clears it, so the failed copy does not reach later CUDA calls.
        cudaGetLastError();
        return 0;
    }
    FieldInputs inputs{};
    inputs.snow = field.snow;
    // implicitRadius stays at the zero from value-initialisation unless all three sums were given.
    if (implicitSurface) inputs.implicitRadius = field.implicitRadius;
    shapeSurfaceField(params, field.nodes, refinement, inputs);
    return marchSurfaceField(params, field.nodes);
}
