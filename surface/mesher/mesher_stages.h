// The stages of one mesher pass as the pass outline calls them: lattice planning, field buffers, splat,
// field shaping and the march. Internal to the surface mesher; the public calls are in surface_mesher.h.
#pragma once

#include "surface/mesher/liquid_depth.h"
#include "surface/mesher/mesher_params.h"
#include "surface/mesher/mesher_views.h"

namespace FluidCuda {

// The node lattice of a pass and the refinement it was planned with.
struct MesherLattice {
    GridP nodes;
    float refinement; // fine cells per simulation cell
    bool coarsened;   // the refinement was lowered to fit the node budget
};

// What the field-shaping stage reads besides the splatted weights.
struct FieldInputs {
    float implicitRadius;  // world radius of the implicit surface over the position sums; 0: weights as is
    CellGrid foam;         // surface foam field for the foam attribute (values null: none)
    const SnowLayer* snow; // snow layer to merge (null: none)
    LiquidDepth depth;     // nodes deep inside take the implicit surface's inside value (depth null: none)
};

// The smooth implicit surface over averaged positions applies to main-pool passes only.
inline bool usesImplicitSurface(const MesherParams& params) {
    return params.method == 1 && params.source == 0;
}

// The start of every dense pass: nothing is readable until it succeeds, and no sparse bricks are reported.
void beginMesherPass();
// The lattice a pass meshes on, for the status calls: its fine cell size, refinement and whether it had to
// be coarsened.
void publishMesherLattice(const GridP& nodes, float refinement, bool coarsened);

// Nodes along an axis that spans `length` world units at fine cell size l (at least 4).
int axisNodes(double length, float l);

// Slab range and refinement under the node budget for the simulation grid sim.
MesherLattice planMesherLattice(const MesherParams& params, const GridP& sim);

// Field buffers for `nodes` nodes with the optional position sums and attribute field; re-created (with
// everything else of the mesher) when their size or set changes. Zeroes the splat targets. False when the
// device refused them: then no mesher buffer is left.
bool prepareMesherFields(long long nodes, bool positionSums, bool attribute);

// The depth of the simulation cells inside the liquid the pass's particles fill, for a main-pool pass over
// the implicit surface with an iso level below 1.5 (depth null otherwise, or when the device refuses it:
// then every node is built exactly); freeLiquidDepth gives it back.
LiquidDepth measureLiquidDepth(const MesherParams& params, float refinement);
void freeLiquidDepth(LiquidDepth& depth);

// Kernel radius in fine cells of every splat of a pass.
float splatRadiusInFineCells(const MesherParams& params, float refinement);
// Adds the live main-pool particles (or the selected whitewater slots) to the field buffers; the main pool
// leaves out the particles that lie deep inside by `depth`.
void splatMainPool(const MesherParams& params, const GridP& nodes, float refinement,
                   const LiquidDepth& depth);
void splatWhitewaterPool(const MesherParams& params, const GridP& nodes, float refinement);

// The blur of a pass: refinement^2 x smoothPasses passes (0..64), whole passes then one partial pass of
// the remaining fraction (when above 0.0001), with the edge-preserving range coefficient.
struct BlurPlan {
    int fullPasses;
    float remainder;
    float rangeK; // neighbours differing by much more than 0.55 iso / featureKeep barely count; 0 = plain
};
BlurPlan planBlur(const MesherParams& params, float refinement);
// Nodes within which the blur and curvature flow carry a node's value towards the surface: two standard
// deviations of the blur's spread (each pass spreads a node by a variance of a quarter node per axis), a
// node per curvature step, and the march's cell corners. The surface of a pass may stand this far from
// the nodes its particles reach.
int fieldReachNodes(const MesherParams& params, float refinement);

// Element-wise passes over node values in any layout (the dense lattice or the sparse bricks' storage):
// the plain density field is the weights as they are; the attribute sum divided by the weight (0 where
// the weight is below 1e-8).
void copyNodeValues(float* destination, const float* source, long long count);
void normaliseAttribute(float* attribute, const float* weight, long long count);

// From the splatted weights to the field that is marched: implicit surface or weights, snow, blur,
// curvature flow, micro detail, foam pinning (when the pass asks for it), then the per-node attribute.
void shapeSurfaceField(const MesherParams& params, const GridP& nodes, float refinement,
                       const FieldInputs& inputs);

// With pinFoam, moves the whitewater pool's foam inside the pass's band onto the iso surface of `field`
// (the lattice's node values), pinOffset fine cells along its outward normal.
void pinFoamToField(const MesherParams& params, const GridP& nodes, const float* field);

// Reserves the triangle buffer, lists the active cells and marches the surface field, once more after an
// overflow; returns the readable triangles and sets the mesher's triangle counts.
int marchSurfaceField(const MesherParams& params, const GridP& nodes);

} // namespace FluidCuda
