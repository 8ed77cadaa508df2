// The avalanche presets: four snow looks (STILL ON THE PEAK, SLAB, POWDER, WET SNOW) and two ground looks
// (MUDFLOW, DRY EARTH / SCREE), each a set of release, flow, erosion and powder values for the avalanche
// solver. They need a fluid object in the scene.
#pragma once

#include <windows.h>

// Runs preset button `controlId` (2460..2463, 2304, 2305); false for any other id. Without a fluid object
// the guard tells the user and nothing changes.
bool runAvalanchePreset(HWND panel, int controlId);
