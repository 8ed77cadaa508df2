// The colliders of a live evaluation: the collider grid brought up to date at the evaluated time, and,
// when colliders move per substep, rebuilt before every substep of the frame steps.
#pragma once

#include <maxtypes.h>

class KestrineFluidObject;
struct SimSettings;
struct StepParams;

// With collisionOn the collider grid is rebuilt for t when anything changed; with it off a grid still on
// the device is cleared once.
void bringUpColliders(KestrineFluidObject& object, const SimSettings& settings, TimeValue t);

// What the per-substep rebuild needs: the object, the evaluated time and the scene ticks one frame step
// spans (ticks per frame x timeScale).
struct ColliderStepContext {
    KestrineFluidObject* object = nullptr;
    TimeValue t = 0;
    float ticksPerStep = 0.0f;
};

// Hands the fastest collider's speed to the step, and, with collisionOn, moveCollidersPerSubstep and a
// collider listed, the per-substep rebuild with `context` as its user data.
void attachColliderMotion(StepParams& params, const SimSettings& settings, KestrineFluidObject& object,
                          TimeValue t, ColliderStepContext& context);
