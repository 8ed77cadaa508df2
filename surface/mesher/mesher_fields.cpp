// The mesher's per-node field buffers: weight, surface, scratch, and on demand the three position sums and
// the attribute field, kept between passes and re-created when the node count or the needed set changes.
#include "surface/mesher/mesher_stages.h"
#include "surface/mesher/triangle_buffer.h"

#include "solver/core/device_memory.h"
#include "solver/solver.h"
#include "solver/core/solver_state.h"

namespace FluidCuda {

bool prepareMesherFields(long long nodes, bool positionSums, bool attribute) {
    MesherBuffers& m = g_solver.mesher;
    const bool rebuild = m.fieldNodes != nodes || (positionSums && !m.hasPositionSums) ||
                         (attribute && !m.hasAttribute) || !m.weightField || !m.surfaceField ||
                         !m.scratchField;
    if (rebuild) {
        freeSurfaceMesher();
        bool allocated = deviceAlloc(m.weightField, nodes) == cudaSuccess &&
                         deviceAlloc(m.surfaceField, nodes) == cudaSuccess &&
                         deviceAlloc(m.scratchField, nodes) == cudaSuccess;
        for (float*& sum : m.positionSum)
            allocated = allocated && (!positionSums || deviceAlloc(sum, nodes) == cudaSuccess);
        allocated = allocated && (!attribute || deviceAlloc(m.attributeField, nodes) == cudaSuccess);
        if (!allocated) {
            freeSurfaceMesher();
            cudaGetLastError();
            noteMesherShortOfMemory();
            return false;
        }
        m.fieldNodes = nodes;
        m.hasPositionSums = positionSums;
        m.hasAttribute = attribute;
    }
    deviceZero(m.weightField, nodes);
    if (positionSums)
        for (float* sum : m.positionSum)
            deviceZero(sum, nodes);
    if (attribute) deviceZero(m.attributeField, nodes);
    return true;
}

} // namespace FluidCuda
