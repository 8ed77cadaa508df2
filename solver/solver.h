// The solver module's flat public surface: the event log, set-up under the memory budget, pool growth,
// teardown, the device check and the memory report. Every query answers 0 or false while no solver is set up.
#pragma once

#include "solver/event_log.h"
#include "solver/grid.h"
#include "solver/particle_flags.h"
#include "solver/solver_config.h"

#include <cstddef>

// --- Set-up and teardown ----------------------------------------------------------------------------------
// Builds the solver for config. On refusal (no device, video or system memory) the running solver is kept;
// on an allocation failure after the old one was torn down no solver is left. Either way false, with the
// reason in getSolverErrorText().
bool setupSolver(const SolverConfig& config);
// Video memory the config needs and the device has free, in GB of 2^30 bytes; returns freeGB (0 when the
// device cannot be asked; needGB is filled all the same).
double estimateSolverVram(const SolverConfig& config, double& needGB, double& freeGB);
// Grows the pool by doubling (from 65,536) to hold request particles, capped at maxParticles; copyLive
// keeps the live particles. True while a pool exists: a failed growth leaves the old pool untouched.
bool growParticlePool(int request, bool copyLive);
// Frees every array of the solver; the set-up mark stays.
void teardownSolver();
// Teardown and the solver is gone; plug-in shutdown.
void releaseSolver();
// Zeroes both pressure buffers and forgets the last substep time step, so the next solve starts cold.
void clearPressure();
// The memory report of the diagnostic log: UTF-8 lines ending in CR LF, cut to capacity bytes.
// Writes nothing when buffer is null or capacity is below 64.
void writeVramBill(char* buffer, std::size_t capacity);

bool isSolverReady();
const char* getSolverErrorText(); // UTF-8, empty after a successful set-up
bool getSolverConfig(SolverConfig& out);

// --- Settings that set-up reads ---------------------------------------------------------------------------
void setPreferredGpu(int device);        // negative keeps the current device
void setGrowPoolAsNeeded(bool on);       // start the pool at 65,536 slots instead of maxParticles
void setWhitewaterInHostMemory(bool on); // ask for the whitewater pool in mapped host memory

// --- Settings the step builder hands over before every frame step ----------------------------------------
// Remembered on every call; switching whitewater on empties a set-up pool (all slots free, counter 0,
// active window reset), so particles of an earlier run never reappear.
void setWhitewaterEnabled(bool on);
void setSpraySpeedFactor(float factor); // stored at least 0

// --- Device --------------------------------------------------------------------------------------------
// The one-time device check: a device exists and device 0 answers. Later calls return the stored result.
bool hasCudaDevice();
const char* getDeviceName(); // "no CUDA device" until the check finds one

// The surface mesher's device buffers, which the solver frees with itself.
void freeSurfaceMesher();
// The supersampled collider mask goes back to empty (also without a solver).
void clearFineColliderMask();
