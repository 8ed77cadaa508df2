// Host side of the grid boundaries: the domain walls under the open-side mask and the solid collider faces.
#pragma once

#include "solver/solver_state.h"

namespace FluidCuda {

// Elements of the largest domain side (ny nz, nx nz or nx ny): the launch size of the per-side passes.
long long largestSideCount(const GridP& g);

void enforceWalls(const MacGrid& m, const GridP& g, int openSides); // kWalls
void enforceSolidFaces(const MacGrid& m, const GridP& g);           // kSolidBC
// kSolidInteriorFaces on u, v and w: faces between two solid cells take the velocity and the FLIP reference
// (saved) of their neighbours across outside the solid, for the particles beside it to sample.
void extendFacesIntoSolids(const MacGrid& m, const GridP& g);
// kWalls then kSolidBC, as every stage that changes the faces ends.
void enforceBoundaries(const MacGrid& m, const GridP& g, int openSides);

} // namespace FluidCuda
