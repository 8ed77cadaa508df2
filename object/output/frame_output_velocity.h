// Map channel 1 of the liquid surface: the flow velocity at each vertex, from the display particles
// splatted onto a coarse grid of three-cell boxes and gathered trilinearly.
#pragma once

#include "platform/cuda/kfx_cuda.h"
#include "solver/grid.h"

class KestrineFluidObject;
class Mesh;

// Gives the mesh (at least) two map channels with channel 1 in use: one map vertex per vertex, holding
// the velocity there in scene units per second (0 where no particle is near), and one map face per face
// with the face's own indices. particles: x, y, z (and a colour value); velocities: x, y, z (and a key).
void writeVelocityChannel(Mesh& mesh, const GridP& grid, const float4* particles, const float4* velocities,
                          int count);

// The frame's surface gets the velocity channel from the object's display sample (its particles and their
// velocities), live or played back alike; a sample without velocities or a mesh without vertices or faces
// leaves the mesh as it is.
void writeSampleVelocityChannel(const KestrineFluidObject& object, Mesh& mesh);
