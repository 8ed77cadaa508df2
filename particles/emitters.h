// Particles added to the live pool without replacing it: a shape emitter (box, inscribed sphere or a thin
// layer under the box top) placed by a transform, a material poured into the cells of a voxel mask, and the
// relabelling of the particles inside a mask with a material.
#pragma once

#include <cstdint>

// The emitter's frame: rows 0-2 are the world images of its local x, y and z axes, row 3 its translation;
// world = lx row0 + ly row1 + lz row2 + row3.
struct EmitTM {
    float rows[4][3];
};

enum EmitterShape : int { kEmitBox = 0, kEmitSphere = 1, kEmitTopLayer = 2 }; // any other value is a box

// Appends up to count particles (fewer where candidates fall outside the grid, into solids or into cells
// that held more than 5 particles at the last transfer), sampled in the local box (x0..x1, y0..y1, z0..z1)
// placed by transform (identity when null), moving at direction x speed (world units) with a 5 % jitter and
// spread back along their path over the last frame step. heat is their temperature. Returns the live count.
int emitFromShape(float x0, float y0, float z0, float x1, float y1, float z1, const EmitTM* transform,
                  float dx, float dy, float dz, float speed, int count, std::uint32_t seed, int mode,
                  float heat);

// Tops every marked cell of mask (one byte per grid cell) up to the rest density (the last fill's particles
// per cell, 8 when none) with particles of material index, at most particlesPerCell (1..16) a cell, all
// moving at (vx, vy, vz). Returns the particles added; overflow is the candidates that did not fit, or -1
// when the pool was already full. 0 (overflow 0) without a solver or mask, or for an index outside 0..15.
int emitMaterialFromMask(const std::uint8_t* mask, int index, int particlesPerCell, float vx, float vy,
                         float vz, std::uint32_t seed, int& overflow);

// Gives every live particle in a marked cell the material index (and, with temperature on, its initial
// heat); returns the particles relabelled. 0 without a solver, mask or particles, or for an index outside
// 0..15.
int stampMaterial(const std::uint8_t* mask, int index);
