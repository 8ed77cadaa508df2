// The cell passes of a collider build that run after the surface is sampled: the proxy shape, the seam
// plugs, owner adoption, dilation, velocity extension and the reopening of thinly covered cells. Each is
// linear in the cells of the grid.
#pragma once

#include "solver/core/grid.h"
#include "surface/colliders/collider_grid.h"

#include <cstdint>

// colliderProxy 1: every row along x, then y, then z, is filled between its first and last solid cell;
// 2 and above: the bounding box of the solid cells. 0 and below leave the grid alone.
void applyColliderProxy(const GridP& g, int proxy, ColliderGrid& grid);

// Two solid cells that touch only along an edge get one of the two cells beside that edge plugged (the one
// stepped along the first axis of the diagonal), so no liquid slips between them. Returns the plugs.
int plugDiagonalSeams(const GridP& g, ColliderGrid& grid);

// Up to four rounds: a solid cell without an owner takes its first owned face neighbour's (-x, +x, -y, +y,
// -z, +z), from the previous round's owners. Returns the cells that adopted one.
long long adoptOwners(const GridP& g, ColliderGrid& grid);

// rounds (clamped to 0..3) of marking the face neighbours of every solid cell.
void dilateSolid(const GridP& g, int rounds, ColliderGrid& grid);

// Three rounds: a solid cell off the border with zero velocity copies its first solid face neighbour's
// non-zero velocity.
void extendVelocities(const GridP& g, ColliderGrid& grid);

// With d > 1 and a fill percentage p in 1..100: a solid cell whose coverage is below p % of d^3 opens again
// when solidInteriors is off or the exterior flood reached it. Returns the cells opened.
int openThinCells(int fillPercent, bool solidInteriors, const std::uint8_t* reachedFromOutside,
                  ColliderGrid& grid);
