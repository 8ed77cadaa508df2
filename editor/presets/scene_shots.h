// The scene shots: eight one-click set-ups of a whole shot (BREAKING WAVE, LAVA FLOW, AVALANCHE, STORM SEA,
// WHIRLPOOL, DEPTH CHARGE, RAPIDS, MERCURY): domain, resolution, fill, pools, solver, waves, mesh,
// whitewater and display in one go. They need a fluid object in the scene.
#pragma once

#include <windows.h>

// Runs scene-shot button `controlId`; false for an id that is no scene shot. Without a fluid object the
// guard tells the user and nothing changes; otherwise the status line says what was applied.
bool runSceneShot(HWND panel, int controlId);
