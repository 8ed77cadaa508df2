// The update's parameters as the host hands them over from the step record.
#include "solver/core/step_params.h"
#include "whitewater/update_kernel.h"

#include <algorithm>

namespace FluidCuda::whitewater {

// Fills the update's parameters from the step record and the pool; any field not set below stays
// zero from the value-initialized record.
UpdateParams updateParamsOf(const SolverState& s, const StepParams& p) {
    const MacGrid& m = s.grid;
    const WhitewaterPool& ww = s.whitewater;
    UpdateParams u{};
    // The collision mask is exclusionMask when it exists, else solidMask; the faces, counts and
    // density come straight from the MAC grid.
    u.grid =
        WWGrid{s.config.grid, m.cellCount, m.exclusionMask ? m.exclusionMask : m.solidMask, m.faceU, m.faceV,
               m.faceW,       m.density};
    u.position = ww.position;
    u.velocity = ww.velocity;
    u.shape = ww.shape;
    // The window is read as it stands when this is called, which in the block is after the window
    // upkeep and emission.
    u.window = ww.window;
    u.dt = p.dt;
    // frothGravity is clamped to [0, 4] before it scales both gravity forms, so a negative value
    // gives no gravity rather than reversed gravity.
    const float froth = std::clamp(p.frothGravity, 0.0f, 4.0f);
    u.g = froth * p.gravity;
    u.gv = make_float3(froth * p.gravityVector[0], froth * p.gravityVector[1], froth * p.gravityVector[2]);
    // Example: buoyancy 2 at viscosity 250 gives 2 / (1 + 1) = 1; zero viscosity leaves buoyancy
    // unchanged.
    u.B = p.buoyancy / (p.viscosity * 0.004f + 1.0f);
    u.foamLife = p.foamLife;
    u.sprayLife = p.sprayLife;
    u.bubbleLife = p.bubbleLife;
    u.emberLife = p.emberLife;
    u.smokeLife = p.smokeLife;
    u.mistLife = p.mistLife;
    u.airDrag = p.airDrag;
    u.sprayAirTurb = p.sprayAirTurb;
    u.mistAirTurbulence = p.mistAirTurbulence;
    u.mistDrag = p.mistDrag;
    u.foamStreakSpacing = p.foamStreakSpacing;
    u.foamStreakLength = p.foamStreakLength;
    u.foamErosion = p.foamErosion;
    u.foamFilamentTear = p.foamFilamentTear;
    u.foamClimbsLace = p.foamClimbsLace;
    u.foamGrip = p.foamGrip;
    u.bubbleOn = p.bubbleOn;
    u.openSides = p.openSides;
    // Null unless oceanFoamField is on, even when a map is allocated.
    u.foamMap = p.oceanFoamField ? s.foam.map : nullptr;
    return u;
}

} // namespace FluidCuda::whitewater
