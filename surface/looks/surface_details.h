// The last touches of the liquid surface: small tetrahedra for the display particles, and procedural
// ripples along the normals of the upward-facing surface.
#pragma once

#include "platform/cuda/kfx_cuda.h"

class Mesh;
struct SimSettings;

// The display particles a surface build may show: position with the display value in w, and velocity
// whose w is the particle's random number in [0, 1).
struct SurfaceDisplaySample {
    const float4* positions = nullptr;
    const float4* velocities = nullptr;
    int count = 0;
};

// With showFluidPoints and particles: 4 vertices and 4 faces per particle (material id 0) of size
// max(0.05, particleSize), and bit 0x40 of displayPathFlags. Coloured like the particles only when the Mesh
// already has one colour per vertex and one colour face per face; otherwise geometry only.
void appendParticleTetrahedra(Mesh& mesh, const SurfaceDisplaySample& sample, SimSettings& settings);

// With meshMicroAmp above 0.0005: five travelling sine waves at simulated time `time` move every vertex
// of the liquid's faces (material ids up to 15) along its normal, fully on a flat top and not at all
// where the normal's z is below 0.25. Returns the vertices moved.
int applySurfaceRipples(Mesh& mesh, const SimSettings& settings, float time);
