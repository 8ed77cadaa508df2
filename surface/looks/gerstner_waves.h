// Procedural detail waves: a sum of Gerstner octaves (each half the wavelength of the one before, spread
// in direction about rippleAngle) that ripples the finished liquid mesh and the ocean skirt.
#pragma once

class Mesh;
struct SimSettings;

// The height of the detail waves at (x, y) and simulated time t in seconds; *dx and *dy (when not null)
// receive the horizontal displacement that sharpens the crests.
float gerstnerWaves(float x, float y, float t, const SimSettings& settings, float* dx, float* dy);

// Whether the detail waves apply to the liquid's mesh: meshRipple and surfaceMesh on, dotCloud off and
// rippleHeight above 0.00001.
bool detailWavesOn(const SimSettings& settings);

// Moves every vertex of the Mesh by the detail waves at time t (x and y by the displacement, z by the
// height) and rebuilds its normals. Returns the vertices moved.
int applyDetailWaves(Mesh& mesh, const SimSettings& settings, float t);
