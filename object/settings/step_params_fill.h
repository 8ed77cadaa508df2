// buildStepParams: the settings a frame step needs, copied and converted into a StepParams before each step.
// Also rewrites the two derived settings (sceneScale, domainSizeMetres) and hands two switches to the solver.
#pragma once

struct SimSettings;
struct StepParams;

// Fills every field of `out` that is not marked per frame or per call, leaving those as they are. Writes
// settings.sceneScale = 1 / world scale (a world scale below 0.001 counts as 1) and
// settings.domainSizeMetres, and calls setWhitewaterEnabled and setSpraySpeedFactor. Cannot fail.
void buildStepParams(StepParams& out, SimSettings& settings);
