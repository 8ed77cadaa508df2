// Contacts of the floating bodies: box against box (least-overlap separation, impulse, friction, face grip
// or edge rocking) and body against the static colliders of the collider grid (pushed out by the shortest
// exit). Part of the floating-body step; velocities are in the domain's frame.
#pragma once

#include <maxtypes.h>

#include <span>

class Interface;
class KestrineFluidObject;
struct FloaterState;
struct ShapeVoxels;
struct SimSettings;

// The bodies' boxes refreshed from their nodes at t, collideFloatingBodies, and every node whose centre
// moved translated by that displacement.
void separateBodyNodes(std::span<FloaterState> bodies, const SimSettings& settings, Interface* ip,
                       TimeValue t);

// Each body (with its voxel block of this frame, null to skip it) overlapping solid cells of static
// colliders is moved out through the exit with the fewest cell layers, its approach stopped with its bounce
// and friction and, when much of it is in contact, its sliding and spin gripped. Returns the bodies that
// touched a collider (0 when the collider grid cannot be used).
int pushBodiesOutOfColliders(std::span<FloaterState> bodies, std::span<const ShapeVoxels* const> voxels,
                             const KestrineFluidObject& object, const SimSettings& settings, Interface* ip,
                             TimeValue t);
