// The end of a live frame evaluation: what the host is handed. The display sample and its read-outs, then
// the liquid surface with its velocity map channel, the particle mesh or the placeholder; or, when the live
// path cannot start, the blocked status with its cube.
#pragma once

#include <maxtypes.h>

class KestrineFluidObject;
class Mesh;
struct SimSettings;

// After the frame steps of a live evaluation at t (or the serving of a RAM-cached frame): fills the
// object's display buffers and read-outs, its mesh and its point cloud. Main thread, inside the
// evaluation guard.
void assembleFrameOutput(KestrineFluidObject& object, TimeValue t);

// No CUDA device or no solver for the settings: the blocked status ("blocked: no CUDA device", else
// "blocked: " and the solver's error text), no simulated particles, and a cube of edge 20 on the pivot.
void showBlockedOutput(Mesh& mesh, SimSettings& settings);
