// The domain's own motion, before the frame steps of a live evaluation: the dynamic domain (the box as a
// rigid container that falls, hits the colliders and the world floor and tumbles, its node moved) and live
// hand motion (the node moved by the user). Either gives the liquid the frame vectors of a moving frame.
#pragma once

#include "object/live/domain_motion.h"

#include <maxtypes.h>

class INode;
class KestrineFluidObject;
struct SimSettings;
struct StepParams;

// The frame vectors of this evaluation at t (timeline frame `frame`, dt seconds a step): a dynamic step
// when one is due, else the vectors it saved; else hand motion; else gravity along the scene's z only.
// May move the domain node and refresh the object's domainInverseTM.
FrameVectors moveDomain(KestrineFluidObject& object, TimeValue t, SimSettings& settings, float dt, int frame);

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
