// The liquid's face velocities carried a few layers of faces into the air, so that particles near the
// surface and the midpoint of their move read the liquid's motion instead of still air.
#pragma once

#include "solver/core/solver_state.h"

namespace FluidCuda {

// Layers of faces the velocity reaches beyond the faces of liquid cells: a particle's stencil reaches one
// layer past its cell's faces and its midpoint sample up to a cell and a half further at the CFL limit.
constexpr int kExtrapolationLayers = 3;

// Every face that no liquid cell touches, within `layers` layers of faces that one does, takes the mean of
// its neighbours of the same component that are nearer the liquid (kExtendFaces, a layer per pass); faces
// farther out keep their values. With withSaved the saved arrays take the same values, so that the FLIP
// increment of the faces carried out is zero. Uses the weight arrays as layer marks and two scratch words
// of the device (the layers holding particles bound the faces to visit).
void extrapolateFaceVelocities(const MacGrid& m, const GridP& g, int layers, bool withSaved,
                               std::int32_t* scratchWords);

} // namespace FluidCuda
