// Floating bodies: the listed scene nodes voxelised, probed against the liquid and moved as rigid boxes on
// the host (buoyancy, drag, flow following, righting, buoyancy torque, the domain's walls, each other and
// the colliders), their node transforms written back into the scene. They move once per simulated frame,
// after the liquid's step, so a body never runs ahead of the water it floats on.
#pragma once

#include <box3.h>
#include <maxtypes.h>
#include <point3.h>

#include <span>

class KestrineFluidObject;
struct FloaterState;
struct SimSettings;

// What the liquid said about one body this frame (probeImmersedBody), centres in grid (world) space.
struct BodyProbe {
    int submerged = 0;
    int total = 0;
    Point3 flow;         // mean liquid velocity around the body
    int waterLevel = -1; // grid z index
    Point3 submergedCentre, bodyCentre;
    float fraction() const; // submerged / total within [0, 1]; 0 when the body has no voxel
};

// The frame's constants of the body rules.
struct FloatingFrame {
    float dt = 0.0f;       // seconds
    float g = 0.0f;        // gravity x sceneScale, signed (negative pulls down)
    float cellSize = 1.0f; // the grid's h
    float domainHeight = 0.0f;
};

// The body's centre and half extents from its world bounding box.
void takeBoundingBox(FloaterState& body, const Box3& box);

// Buoyancy (capped at three times gravity), flow following, jet lift, gravity, the heave damper, the drift
// of a calm body with the water, and the speed limit: the body's velocity and spin after one frame, for a
// submerged share f of its volume and the liquid's flow. In air a body accelerates with gravity, whatever
// its sign.
void advanceFloaterVelocity(FloaterState& body, float f, const Point3& flow, const FloatingFrame& frame,
                            const SimSettings& settings);
// The vertical acceleration of a body of density (relative to the liquid's) with submerged share f.
float floaterVerticalAcceleration(float f, float g, float density);

// Pairs of overlapping bodies pushed apart with impulse, friction and face grip or edge rocking; centres
// move, velocities and spins change. Mass 0 takes no part.
void collideFloatingBodies(std::span<FloaterState> bodies, const SimSettings& settings);

// The per-frame floating-body step at t (scene time of the evaluation), dt seconds simulated. Does nothing
// unless floatersOn, a floater and a host interface exist and dt > 0.00001.
void moveFloatingBodies(KestrineFluidObject& object, TimeValue t, SimSettings& settings, float dt);

// A reset: every floater's motion zeroed, and each with a rest transform put back there at t.
void restFloatingBodies(TimeValue t);

// With the floating bodies on, every listed body is a collider (as it becomes on its first move), so a
// fill keeps out of it.
void listFloatersAsColliders(const SimSettings& settings);

// Every live evaluation: when the bodies stop being active (floatersOn off, or none left) they leave the
// collider list.
void noteFloatersActive(const SimSettings& settings);
