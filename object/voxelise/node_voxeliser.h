// One node voxelised on its own: the cells of the simulation grid its closed surface encloses, in a box of
// cells around it. Fills from an object, fill shapes, floating bodies and substance sources use it through
// the guarded form.
#pragma once

#include <maxtypes.h>

#include <cstdint>
#include <span>
#include <vector>

struct GridP;
class INode;
class KestrineFluidObject;

// The voxels of one shape: sx x sy x sz bytes in x-fastest order (nonzero = inside or on the surface),
// voxel (0, 0, 0) lying on grid cell (ox, oy, oz).
struct ShapeVoxels {
    int sx, sy, sz;
    int ox, oy, oz;
    std::vector<std::uint8_t> voxels;
};

// Which cells a shape takes: every cell its surface touches, as a body that must block all of them does,
// or the cells that hold its volume (those wholly inside and, of those its surface cuts, the ones most
// inside), so that liquid filled from the shape is as much as the shape holds, not a layer more on every
// side.
enum class ShapeCells { Touched, Volume };

// The node's surface sampled at t into the object's grid, inside a box of its cells with a one-cell
// margin, and its interior filled (every cell the flood from the box faces cannot reach); with Volume, cut
// down to the cells that hold the enclosed volume. False when the grid is empty,
// the node has no triangle mesh or no extent, the box needs more than 268,000,000 cells or memory runs
// out; voxeliserText says why in the last two cases and reports the result otherwise.
bool voxeliseNode(KestrineFluidObject& object, INode* node, TimeValue t, ShapeVoxels& out,
                  ShapeCells cells = ShapeCells::Touched);

// voxeliseNode for nodes whose mesh may be malformed: such a node is logged (level 2, "voxel") and skipped
// with false.
bool voxeliseNodeGuarded(KestrineFluidObject& object, INode* node, TimeValue t, ShapeVoxels& out,
                         ShapeCells cells = ShapeCells::Touched);

// Marks (sets to 1) in mask, one byte per cell of g, every grid cell under a set voxel of the shapes;
// voxels outside the grid mark nothing. Returns the cells marked, each counted once.
long long markShapeCells(const GridP& g, std::span<const ShapeVoxels> shapes,
                         std::vector<std::uint8_t>& mask);
