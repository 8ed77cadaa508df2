// Substance stamping from the node-kind list. Each source node is voxelised into a full-grid mask; a pour
// aims down the node's own -Z axis, turned into the domain's frame.
#include "surface/substance_stamping.h"

#include "object/scene/fluid_object.h"
#include "object/scene/scene_node_lists.h"
#include "object/settings/settings_record.h"
#include "particles/emitters.h"
#include "particles/material_table.h"
#include "solver/solver.h"
#include "surface/node_voxeliser.h"

#include <inode.h>
#include <maxapi.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr std::uint32_t kPourNodeSeed = 7919u;
constexpr std::uint32_t kPourSeed = 1337u;
constexpr float kMinPourSpeed = 0.0001f;

// The pour velocity: pourSpeed along the node's -Z axis in the domain's frame (straight down when the
// axis has no length), or at rest without a pour speed.
Point3 pourVelocity(const KestrineFluidObject& object, INode* node, TimeValue t, float pourSpeed) {
    if (!(pourSpeed > kMinPourSpeed)) return Point3(0.0f, 0.0f, 0.0f);
    Matrix3 toDomain = node->GetObjectTM(t) * object.domainInverseTM;
    toDomain.NoTrans();
    const Point3 down = Point3(0.0f, 0.0f, -1.0f) * toDomain;
    const float length = down.Length();
    return (length > 0.000001f ? down / length : Point3(0.0f, 0.0f, -1.0f)) * pourSpeed;
}

} // namespace

void stampSubstances(KestrineFluidObject& object, TimeValue t, SimSettings& s,
                     std::uint32_t evaluationCounter) {
    s.sourcesLabelled = 0;
    s.pouredThisFrame = 0;
    s.pourOverflow = 0;
    const std::vector<NodeKindEntry>& sources = nodeKindEntries();
    s.sourcesRegistered = static_cast<std::int32_t>(sources.size());
    Interface* host = GetCOREInterface();
    setMaterialDefaults();
    if (sources.empty() || !host) return;
    setDomainMaterial(s);
    int nx = 0, ny = 0, nz = 0;
    float h = 0.0f, ox = 0.0f, oy = 0.0f, oz = 0.0f;
    if (getGridInfo(nx, ny, nz, h, ox, oy, oz) <= 0) return;
    const GridP grid{nx, ny, nz, h, ox, oy, oz};
    std::vector<std::uint8_t> mask;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const NodeKindEntry source = sources[i];
        INode* node = host->GetINodeByHandle(source.handle);
        if (!node) continue;
        const int material = source.kind + 1;
        applySubstancePreset(source.kind);
        ShapeVoxels shape;
        if (!voxeliseNodeGuarded(object, node, t, shape)) continue;
        markShapeCells(grid, {&shape, 1}, mask);
        if (!s.pourIn) {
            addToCount(s.sourcesLabelled, stampMaterial(mask.data(), material));
            continue;
        }
        // Clamped in float, so any rate converts.
        const int perCell = static_cast<int>(std::fmin(std::fmax(s.pourRate + 0.5f, 1.0f), 16.0f));
        const Point3 v = pourVelocity(object, node, t, s.pourSpeed);
        const std::uint32_t seed =
            kPourNodeSeed * static_cast<std::uint32_t>(i) + evaluationCounter + kPourSeed;
        int overflow = 0;
        addToCount(s.pouredThisFrame,
                   emitMaterialFromMask(mask.data(), material, perCell, v.x, v.y, v.z, seed, overflow));
        if (overflow < 0)
            s.pourOverflow = -1;
        else if (overflow > 0 && s.pourOverflow >= 0)
            addToCount(s.pourOverflow, overflow);
    }
}
