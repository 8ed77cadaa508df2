// The offline simulation: a frame range baked without being shown, optionally at a higher particle count
// than the one tuned in the viewport, with the grid resolution and the whitewater pool scaled to match and
// a check first that the card has the memory for it. Main thread only.
#pragma once

#include <cstdint>
#include <string>

// The tuned settings a planned run replaced, to be put back when it ends.
struct OfflineSavedSettings {
    std::int32_t maxParticles = 0;
    std::int32_t resolution = 0;
    std::int32_t wwMax = 0;
    bool changed = false;
};

// The resolution of a run at `ratio` times the tuned particle count: the tuned one scaled by the cube root
// of the ratio (cells per axis), rounded, within 16..4096.
int scaledOfflineResolution(int resolution, double ratio);

// Plans the run for `offlineParticles`: with a count above 0 that differs from Max particles, the
// resolution scales by the cube root of the ratio (16..4096) and the whitewater pool by the ratio
// (0..300,000,000), and the settings are changed (the old values in `saved`). False, with nothing changed
// and the reason in `message`, when the estimate exceeds the free video memory of the last device check.
bool planOfflineResolution(OfflineSavedSettings& saved, std::string& message);

// Bakes frames first..last to "<stem>_NNNN.kes" (writeMode 0), "<stem>_NNNN.prt" (1) or both (2), the
// stem being the path without its extension, at the planned settings, which are restored afterwards
// (after Esc too). Every frame comes from one simulation on the planned grid, run from the scene's start
// (see TimelineBake::runUpTo); the fluid objects rebuild for the tuned settings at their next evaluation.
// A frame counts when every file of its mode was written. Returns the frames written: 0 without a host,
// for an empty range or another mode, when the overwrite question is declined, when the stem's folder
// cannot be made or when the plan refuses the run (its message shown, or only logged in quiet mode).
int runOfflineSim(const std::string& path, int first, int last, int writeMode);
