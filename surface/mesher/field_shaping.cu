// The mesher's field-shaping kernels (kSfZB, kSfCopy, kSfSnowField, kSfBlur, kSfCurv, kSfMicro,
// kFoamAttrGrid, kSfNormAttr, kSfNormAttrKnown, kSfExtendAttr) and the stage that runs them in order over
// the pass's field buffers.
#include "surface/mesher/field_shaping.cuh"
#include "surface/mesher/liquid_depth.cuh"

#include "surface/mesher/mesher_stages.h"

#include "solver/core/launch_shape.h"
#include "solver/core/solver_state.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace FluidCuda {

__global__ void kSfZB(float* field, const float* weight, const float* sumX, const float* sumY,
                      const float* sumZ, GridP nodes, float radius, LiquidDepth depth) {
    const long long node = threadIndex();
    if (node >= latticeNodeCount(nodes)) return;
    const int3 at = latticeNodeCoords(nodes, node);
    const float3 position = nodePosition(nodes, at.x, at.y, at.z);
    field[node] = interiorNode(depth, position)
                      ? kImplicitInside
                      : implicitSurfaceValue(weight[node], make_float3(sumX[node], sumY[node], sumZ[node]),
                                             position, radius);
}

__global__ void kSfCopy(float* destination, const float* source, long long count) {
    const long long node = threadIndex();
    if (node < count) destination[node] = source[node];
}

__global__ void kSfSnowField(float* field, GridP nodes, SnowLayer snow, float iso, float softness,
                             int closedWalls) {
    const long long node = threadIndex();
    if (node >= latticeNodeCount(nodes)) return;
    const int3 at = latticeNodeCoords(nodes, node);
    field[node] = snowLayerValue(field[node], nodePosition(nodes, at.x, at.y, at.z), snow, iso, softness,
                                 closedWalls != 0);
}

// One thread per node of the lattice; where the CPU layer runs lanes, one per row.
template <bool ByRow>
__global__ void kSfBlur(const float* in, float* out, GridP nodes, float rangeK, float weight) {
    const long long t = threadIndex();
    if constexpr (ByRow) {
        if (t >= static_cast<long long>(nodes.ny) * nodes.nz) return;
        blurRow(in, out, nodes, static_cast<int>(t % nodes.ny), static_cast<int>(t / nodes.ny), rangeK,
                weight);
    } else {
        if (t >= latticeNodeCount(nodes)) return;
        const int3 at = latticeNodeCoords(nodes, t);
        out[t] = blurredNode(in, nodes, at.x, at.y, at.z, rangeK, weight);
    }
}

__global__ void kSfCurv(const float* in, float* out, GridP nodes, float step) {
    const long long node = threadIndex();
    if (node >= latticeNodeCount(nodes)) return;
    const int3 at = latticeNodeCoords(nodes, node);
    out[node] = curvatureFlowValue(in, nodes, at.x, at.y, at.z, step);
}

__global__ void kSfMicro(float* field, GridP nodes, float iso, float amplitude, float scale, float time) {
    const long long node = threadIndex();
    if (node >= latticeNodeCount(nodes)) return;
    const int3 at = latticeNodeCoords(nodes, node);
    field[node] = microDetailAtNode(field[node], nodes, at.x, at.y, at.z, iso, amplitude, scale, time);
}

__global__ void kFoamAttrGrid(float* attribute, const float* weight, GridP nodes, CellGrid foam,
                              float sharpening, float gain) {
    const long long node = threadIndex();
    if (node >= latticeNodeCount(nodes)) return;
    const int3 at = latticeNodeCoords(nodes, node);
    attribute[node] = foamAttributeValue(weight[node], foam, nodePosition(nodes, at.x, at.y, at.z), nodes.h,
                                         sharpening, gain);
}

__global__ void kSfNormAttr(float* attribute, const float* weight, long long count) {
    const long long node = threadIndex();
    if (node >= count) return;
    attribute[node] = weight[node] > 1e-8f ? attribute[node] / weight[node] : 0.0f;
}

// The lattice's attribute where a particle's kernel reaches, marked unknown elsewhere.
__global__ void kSfNormAttrKnown(float* attribute, const float* weight, long long count) {
    const long long node = threadIndex();
    if (node >= count) return;
    attribute[node] = weight[node] > 1e-8f ? attribute[node] / weight[node] : kUnknownAttribute;
}

__global__ void kSfExtendAttr(const float* in, float* out, GridP nodes, bool last) {
    const long long node = threadIndex();
    if (node >= latticeNodeCount(nodes)) return;
    const int3 at = latticeNodeCoords(nodes, node);
    out[node] = extendedAttributeValue(in, nodes, at.x, at.y, at.z, last);
}

void copyNodeValues(float* destination, const float* source, long long count) {
    KFX_LAUNCH(kSfCopy, blocksFor(count), kBlockThreads)(destination, source, count);
}

void normaliseAttribute(float* attribute, const float* weight, long long count) {
    KFX_LAUNCH(kSfNormAttr, blocksFor(count), kBlockThreads)(attribute, weight, count);
}

namespace {

// Range coefficient of the edge-preserving blur: neighbours differing by much more than
// 0.55 iso / featureKeep barely count. 0 = plain blur.
float blurRangeCoefficient(float featureKeep, float iso) {
    const float spread = featureKeep > 0.0001f ? 0.55f * (iso > 0.0001f ? iso : 1.0f) / featureKeep : 0.0f;
    return spread > 0.000001f ? 1.0f / (spread * spread) : 0.0f;
}

} // namespace

int fieldReachNodes(const MesherParams& params, float refinement) {
    const BlurPlan blur = planBlur(params, refinement);
    const double spread = std::sqrt(0.25 * (blur.fullPasses + blur.remainder));
    return static_cast<int>(std::ceil(2.0 * spread) + std::clamp(params.curvaturePasses, 0, 16) + 2.0);
}

BlurPlan planBlur(const MesherParams& params, float refinement) {
    const float passes = std::fmin(std::fmax(refinement * params.smoothPasses * refinement, 0.0f), 64.0f);
    const int fullPasses = static_cast<int>(passes);
    return BlurPlan{fullPasses, passes - static_cast<float>(fullPasses),
                    blurRangeCoefficient(params.featureKeep, params.isoLevel)};
}

namespace {

#if KFX_LANE_SHAPES
// Threads per block of a launch over a lattice's rows: a lattice has only ny x nz rows, a small one a few
// thousand, so blocks hold fewer threads where that is needed for at least kRowBlocks of them, enough to
// keep every worker busy to the end of the pass.
constexpr long long kRowBlocks = 64;

int rowBlockThreads(long long rows) {
    return static_cast<int>(std::clamp<long long>(rows / kRowBlocks, 1, kBlockThreads));
}
#endif

// One blur pass of `field` into the scratch buffer, which then takes its place.
void blurPass(float*& field, float*& scratch, const GridP& nodes, float rangeK, float weight) {
#if KFX_LANE_SHAPES
    if (laneShapes()) {
        const long long rows = static_cast<long long>(nodes.ny) * nodes.nz;
        const int threads = rowBlockThreads(rows);
        KFX_LAUNCH(kSfBlur<true>, static_cast<unsigned>((rows + threads - 1) / threads), threads)
        (field, scratch, nodes, rangeK, weight);
        std::swap(field, scratch);
        return;
    }
#endif
    KFX_LAUNCH(kSfBlur<false>, blocksFor(latticeNodeCount(nodes)), kBlockThreads)
    (field, scratch, nodes, rangeK, weight);
    std::swap(field, scratch);
}

void shapeAttribute(const MesherParams& params, const GridP& nodes, float refinement, const CellGrid& foam) {
    MesherBuffers& m = g_solver.mesher;
    const long long count = latticeNodeCount(nodes);
    if (params.attributeMode == 4 && foam.values) {
        KFX_LAUNCH(kFoamAttrGrid, blocksFor(count), kBlockThreads)
        (m.attributeField, m.weightField, nodes, foam, 0.45f, 0.9f);
        return;
    }
    // The blur carries the surface beyond the nodes any particle reaches, where no attribute was splatted:
    // those nodes take their neighbours' attribute, layer by layer as far as the surface can stand, so a
    // vertex out there takes the particles' value instead of a zero (a fast block read as resting in
    // cell-shaped patches).
    KFX_LAUNCH(kSfNormAttrKnown, blocksFor(count), kBlockThreads)(m.attributeField, m.weightField, count);
    const int layers = fieldReachNodes(params, refinement);
    for (int layer = 1; layer <= layers; ++layer) {
        KFX_LAUNCH(kSfExtendAttr, blocksFor(count), kBlockThreads)
        (m.attributeField, m.scratchField, nodes, layer == layers);
        std::swap(m.attributeField, m.scratchField);
    }
    blurPass(m.attributeField, m.scratchField, nodes, 0.0f, 1.0f);
}

} // namespace

void shapeSurfaceField(const MesherParams& params, const GridP& nodes, float refinement,
                       const FieldInputs& inputs) {
    MesherBuffers& m = g_solver.mesher;
    const long long count = latticeNodeCount(nodes);
    const unsigned blocks = blocksFor(count);
    const float iso = params.isoLevel;
    if (inputs.implicitRadius > 0.0f) KFX_LAUNCH(kSfZB, blocks, kBlockThreads)
    (m.surfaceField, m.weightField, m.positionSum[0], m.positionSum[1], m.positionSum[2], nodes,
     inputs.implicitRadius, inputs.depth);
    else copyNodeValues(m.surfaceField, m.weightField, count);

    const SnowLayer* snow = inputs.snow;
    if (params.snow && snow && snow->terrain && snow->a > 1 && snow->b > 1) {
        const float softness = params.snowSoftness < 0.000001f ? nodes.h : params.snowSoftness;
        KFX_LAUNCH(kSfSnowField, blocks, kBlockThreads)
        (m.surfaceField, nodes, *snow, iso, softness, params.closedWalls);
    }

    const BlurPlan blur = planBlur(params, refinement);
    for (int pass = 0; pass < blur.fullPasses; ++pass)
        blurPass(m.surfaceField, m.scratchField, nodes, blur.rangeK, 1.0f);
    if (blur.remainder > 0.0001f)
        blurPass(m.surfaceField, m.scratchField, nodes, blur.rangeK, blur.remainder);

    const int curvaturePasses = std::clamp(params.curvaturePasses, 0, 16);
    for (int pass = 0; pass < curvaturePasses; ++pass) {
        KFX_LAUNCH(kSfCurv, blocks, kBlockThreads)(m.surfaceField, m.scratchField, nodes, 1.0f);
        std::swap(m.surfaceField, m.scratchField);
    }

    if (params.microAmplitude > 0.0001f) {
        const float scale = params.microScale > 0.001f ? params.microScale : 1.0f;
        KFX_LAUNCH(kSfMicro, blocks, kBlockThreads)
        (m.surfaceField, nodes, iso, params.microAmplitude, scale, params.time);
    }

    pinFoamToField(params, nodes, m.surfaceField);
    if (params.attributeMode != 0 && m.attributeField) shapeAttribute(params, nodes, refinement, inputs.foam);
}

} // namespace FluidCuda
