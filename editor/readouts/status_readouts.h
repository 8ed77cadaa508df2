// The panel's status read-outs: about forty one-line labels that say in words what the simulation is doing
// and which setting is in the way, recomputed from the settings' runtime fields and the solver.
#pragma once

#include <windows.h>

#include <string>

// Every read-out of the editor panel, in their order; nothing when the panel does not exist. The panel's
// 33 ms timer calls it while the panel is shown, and opening the panel calls it once.
void updateStatusTexts();
// The same into the labels of `panel` (a label that does not exist is skipped).
void writeStatusTexts(HWND panel);

// A particle or triangle count in the read-outs' compact form: "999", "12.3 K", "2.50 M"; negative as 0.
std::string compactCount(long long count);
