// The collider census: display particles (in the domain's frame) taken into each collider's object space
// and counted against its local bounding box; the box volume in cells tells how full it looks.
#include "object/voxelise/collider_fill.h"

#include "object/scene/fluid_object.h"
#include "object/scene/fluid_object_scene.h"
#include "object/scene/scene_node_lists.h"
#include "settings/domain_size.h"
#include "settings/settings_record.h"

#include <box3.h>
#include <inode.h>
#include <maxapi.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Above this many display particles, only every stride-th one is tested.
constexpr int kSampledParticles = 120000;

} // namespace

void measureColliderFill(KestrineFluidObject& object, TimeValue t) {
    SimSettings& s = simSettings();
    // The read-outs are reset first, so an early return leaves occupancyInside at -1 and the rest
    // at zero; occupancyStride keeps its last value.
    s.occupancyInside = -1;
    s.occupancyColliders = 0;
    s.occupancyFraction = 0.0f;
    s.boxVolumeCells = 0;
    Interface* ip = GetCOREInterface();
    const int count = object.displayCount;
    const float4* particles = object.displayParticles.data();
    if (!ip || colliderCount() == 0 || count < 1 || !particles) return;

    // For example, 300,000 particles give 300000 / 120000 + 1 = 3, so 100,000 are tested; the +1
    // keeps the sample at or below 120,000.
    const int stride = count > kSampledParticles ? count / kSampledParticles + 1 : 1;
    const float cellsAcross = s.cellSizeCells >= 1 ? float(s.cellSizeCells) : float(s.resolution);
    // The cell is the longest domain side over cellSizeCells when set, else over resolution, never
    // over less than 1.
    const float cell = longestDomainSide(s) / std::max(cellsAcross, 1.0f);
    // This is the particle count a full cell is taken to hold.
    const int perVoxel = s.particlesPerVoxel < 1 ? 8 : s.particlesPerVoxel;
    INode* domain = nodeOf(&object);
    const Matrix3 domainTM = domain ? domain->GetObjectTM(t) : Matrix3();

    long long inside = 0, boxCells = 0;
    int measured = 0;
    float fullest = 0.0f;
    for (int i = 0; i < colliderCount(); ++i) {
        INode* node = ip->GetINodeByHandle(colliderHandle(i));
        Object* shape = node ? node->EvalWorldState(t).obj : nullptr;
        if (!shape) continue;
        Box3 box;
        shape->GetLocalBoundBox(t, node, nullptr, box);
        if (box.IsEmpty()) continue;
        // Domain-frame points go through world into the collider's object space, where its local
        // box lies.
        const Matrix3 toLocal = domainTM * Inverse(node->GetObjectTM(t));
        long long hits = 0;
        for (int p = 0; p < count; p += stride)
            if (box.Contains(Point3(particles[p].x, particles[p].y, particles[p].z) * toLocal)) ++hits;
        // Each tested hit stands for stride particles.
        inside += hits * stride;
        ++measured;
        const Point3 size = box.Width();
        const double boxInCells = double(size.x) * size.y * size.z / (double(cell) * cell * cell);
        // A box of one cell or less still counts toward inside, but not toward the fullness or the
        // box cells.
        if (boxInCells > 1.0) {
            // For example, 4,000 particles in a 100-cell box at 8 per cell give 5, read out as 500
            // percent.
            fullest = std::max(fullest, float(double(hits * stride) / (perVoxel * boxInCells)));
            boxCells += std::llround(boxInCells);
        }
    }
    s.occupancyInside = int32_t(std::min<long long>(inside, INT_MAX));
    s.occupancyColliders = measured;
    s.occupancyFraction = 100.0f * fullest;
    s.occupancyStride = stride;
    s.boxVolumeCells = int32_t(std::min<long long>(boxCells, INT_MAX));
}
