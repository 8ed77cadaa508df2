// Live colliders: the bring-up's collider pass and the substep callback that moves the colliders within a
// frame step (each rebuild measures its velocities over the time since the one before).
#include "object/live/live_colliders.h"

#include "object/scene/fluid_object.h"
#include "object/scene/scene_node_lists.h"
#include "settings/settings_record.h"
#include "solver/core/step_params.h"
#include "particles/compaction.h"
#include "solver/solver.h"
#include "object/voxelise/collider_voxeliser.h"

#include <maxapi.h>

namespace {

void revoxeliseCollidersCallback(void* user, int /*substep*/, int /*substepCount*/, float fraction) {
    const auto* context = static_cast<const ColliderStepContext*>(user);
    buildColliderGrid(*context->object,
                      context->t + static_cast<TimeValue>(fraction * context->ticksPerStep));
}

} // namespace

void bringUpColliders(KestrineFluidObject& object, const SimSettings& s, TimeValue t) {
    if (s.collisionOn) {
        object.colliderGrid.colliderVoxelFlag = 0;
        buildColliderGrid(object, t);
        if (s.purgeInsideSolids && colliderCount() > 0) ejectParticlesFromSolids();
        return;
    }
    if (!object.colliderGridUploaded) return;
    clearSolidMask();
    clearSolidVelocity();
    object.colliderGridUploaded = 0;
    object.colliderChangeKey = 0;
}

void attachColliderMotion(StepParams& params, const SimSettings& s, KestrineFluidObject& object, TimeValue t,
                          ColliderStepContext& context) {
    params.colliderSpeed = object.colliderGrid.fastestColliderSpeed;
    if (!s.collisionOn || !s.moveCollidersPerSubstep || colliderCount() < 1) return;
    context = {&object, t, static_cast<float>(GetTicksPerFrame()) * s.timeScale};
    params.substepCallback = revoxeliseCollidersCallback;
    params.substepUser = &context;
}
