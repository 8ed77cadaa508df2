// The domain's own motion in a live evaluation: the dynamic domain (the box as a rigid container that falls,
// hits the colliders and the world floor and tumbles, its node moved with each simulated frame) and live
// hand motion (the node moved by the user). Either gives the liquid the frame vectors of a moving frame.
#pragma once

#include "object/live/domain_motion.h"

#include <maxtypes.h>

#include <optional>

class INode;
class KestrineFluidObject;
struct FrameCacheEntry;
struct SimSettings;
struct StepParams;

// The frame vectors of this evaluation at t, before any frame is simulated: a dynamic domain's last ones
// (gravity alone before its first step); else hand motion, which refreshes the object's domainInverseTM;
// else gravity along the scene's z only.
FrameVectors domainFrameVectors(KestrineFluidObject& object, TimeValue t, SimSettings& settings);

// The dynamic domain moves with the frames the solver simulates, never with a frame that is served, held
// or evaluated again: one step for the simulated timeline frame `frame` (in LIVE RUN at most one per 15 ms),
// dt seconds long. It moves the domain node at t, refreshes domainInverseTM and gives the frame vectors the
// frame's step takes; nothing when the domain is not dynamic or has stepped for this frame already.
std::optional<FrameVectors> stepDynamicDomain(KestrineFluidObject& object, TimeValue t,
                                              const SimSettings& settings, float dt, int frame);
// With the RAM frame cache a simulated frame keeps the dynamic domain's pose, and serving that frame shows
// the domain there; the next simulated frame goes on from where the simulation left it.
void keepDomainPoseWithFrame(KestrineFluidObject& object, TimeValue t, const SimSettings& settings,
                             int frame);
void showServedDomainPose(KestrineFluidObject& object, TimeValue t, const SimSettings& settings,
                          const FrameCacheEntry& served);

// The vectors into the step record (framePivot stays 0).
void applyFrameVectors(StepParams& params, const FrameVectors& vectors);

// The process-wide dynamic-domain state: the motion zeroed (and the centre of mass smoothed afresh), and
// the captured rest transform forgotten so that the next dynamic step captures it again.
void resetDynamicDomainState();
void forgetDomainRestTransform();
// A reset puts the domain node back at the captured rest transform at t; false when none is captured.
bool restoreDomainRestTransform(INode* node, TimeValue t);

// The container rules for tests: the linear and angular velocity of the box (world frame).
struct ContainerMotion {
    Point3 velocity, spin;
};
const ContainerMotion& containerMotion();
