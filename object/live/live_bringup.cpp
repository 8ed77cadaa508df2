// The bring-up of a live evaluation in its fixed order: device and solver, the domain node's frame,
// colliders, the reset, then the fill from the fill shapes (after the reset, so that a fill asked for with
// a reset pending is not wiped by it, and after every reset, so that each run starts as the first did).
#include "object/live/live_bringup.h"

#include "object/scene/fluid_object.h"
#include "object/scene/fluid_object_scene.h"
#include "object/live/dynamic_domain.h"
#include "object/live/floating_bodies.h"
#include "object/live/live_colliders.h"
#include "object/live/live_stepping.h"
#include "object/scene/scene_node_lists.h"
#include "settings/settings_record.h"
#include "object/live/solver_bringup.h"
#include "particles/compaction.h"
#include "particles/fills.h"
#include "solver/core/event_log.h"
#include "solver/solver.h"

#include <inode.h>
#include <maxapi.h>

namespace {

constexpr std::uint32_t kShapeFillSeed = 1337;

bool sameSolver(const SolverConfig& a, const SolverConfig& b) {
    const GridP &ga = a.grid, &gb = b.grid;
    return ga.nx == gb.nx && ga.ny == gb.ny && ga.nz == gb.nz && ga.h == gb.h && ga.ox == gb.ox &&
           ga.oy == gb.oy && ga.oz == gb.oz && a.maxParticles == b.maxParticles && a.keepIds == b.keepIds &&
           a.whitewaterCapacity == b.whitewaterCapacity;
}

// The build record a live bring-up last left for the running solver (its object may be gone since).
struct BuildRecord {
    SolverConfig grid{};
    BuiltFrom from;
};
BuildRecord lastLiveBuild;

// The solver is shared: an object that did not build the running solver (a clone, a second domain) takes
// the build record of the bring-up or the object that did, so that it rebuilds - and restarts everyone's
// simulation - only when the settings really differ from what the solver was built for.
void adoptRunningBuild(KestrineFluidObject& object) {
    SolverConfig running{};
    if (!getSolverConfig(running) || sameSolver(object.builtGrid, running)) return;
    BuildRecord found = lastLiveBuild;
    for (const KestrineFluidObject* other : liveFluidObjects())
        if (other != &object && sameSolver(other->builtGrid, running))
            found = {other->builtGrid, other->builtFrom};
    if (!sameSolver(found.grid, running)) return;
    object.builtGrid = found.grid;
    object.builtFrom = found.from;
}

// The voxels of every listed fill shape whose node exists and voxelises.
std::vector<ShapeVoxels> voxeliseFillShapes(KestrineFluidObject& object, TimeValue t) {
    std::vector<ShapeVoxels> shapes;
    for (int i = 0; i < fillShapeCount(); ++i) {
        ShapeVoxels shape;
        INode* node = GetCOREInterface()->GetINodeByHandle(fillShapeHandle(i));
        if (node && voxeliseNodeGuarded(object, node, t, shape, ShapeCells::Volume))
            shapes.push_back(std::move(shape));
    }
    return shapes;
}

Matrix3 domainInverseAt(KestrineFluidObject& object, TimeValue t) {
    INode* node = nodeOf(&object);
    return node ? Inverse(node->GetObjectTM(t)) : Matrix3();
}

} // namespace

void fillFromShapes(SimSettings& s, const GridP& g, std::span<const ShapeVoxels> shapes,
                    LiveTimeline& timeline) {
    std::vector<std::uint8_t> mask;
    const long long marked = shapes.empty() ? 0 : markShapeCells(g, shapes, mask);
    if (marked == 0) {
        s.fillShapeEmpty = 1;
        // Also where the log and kfx show it: the panel's read-out alone leaves a scripted run empty
        // without a word.
        logEvent(
            kEventWarn, "fill",
            "FILL FROM OBJECT: nothing filled - %zu of %d fill shape(s) voxelised and they mark no cell. "
            "A fill shape must be a closed mesh inside the domain",
            shapes.size(), fillShapeCount());
        return;
    }
    const int made = fillMask(mask.data(), s.particlesPerVoxel, kShapeFillSeed);
    if (s.purgeInsideSolids && colliderCount() > 0) compactDeadParticles();
    if (made < 1 || getParticleCount() < 1)
        logEvent(kEventWarn, "fill",
                 "FILL FROM OBJECT: nothing filled - the fill shape(s) mark %lld cell(s) and no particle was "
                 "made: cells inside a collider take no liquid",
                 marked);
    clearPressure();
    restartLiveTimeline(timeline);
    s.fillShapeEmpty = 0;
}

bool bringUpLiveSolver(KestrineFluidObject& object, TimeValue t, LiveTimeline& timeline) {
    if (!hasCudaDevice()) return false;
    adoptRunningBuild(object);
    if (!ensureSolverGrid(object)) return false;
    lastLiveBuild = {object.builtGrid, object.builtFrom};
    SimSettings& s = simSettings();
    wallOffGridBeyondDomain(s, object.builtGrid.grid);
    object.domainInverseTM = domainInverseAt(object, t);
    const bool reset = s.resetRequest != 0;
    // A reset puts the floating bodies back where they rest before the colliders are voxelised, and the
    // bodies are colliders from the start, so the reset's fill keeps out of them: liquid filled inside a body
    // was thrown out under it on the first steps and stayed there packed, beside the solid where the volume
    // correction does not reach, and the body floated on it too deep.
    if (reset) restFloatingBodies(t);
    listFloatersAsColliders(s);
    bringUpColliders(object, s, t);
    if (reset) {
        s.resetRequest = 0;
        resetLiveSimulation(s, t, colliderCount(), timeline);
        resetDynamicDomainState();
        if (restoreDomainRestTransform(nodeOf(&object), t))
            object.domainInverseTM = domainInverseAt(object, t);
    }
    // A reset starts the run again as its first bring-up did, which filled from the listed fill shapes
    // after the reset's layer: without them a rewind would restart an emitters-only block as an empty pool.
    if (s.fillRequest || (reset && fillShapeCount() > 0)) {
        s.fillRequest = 0;
        fillFromShapes(s, object.builtGrid.grid, voxeliseFillShapes(object, t), timeline);
    }
    return true;
}
