// The solver module's flat public surface: the event log, set-up under the memory budget, pool growth,
// teardown, the device check, the memory report and the data exchange (tunables, collider grids, uploads,
// statistics). Every query answers 0 or false while no solver is set up.
#pragma once

#include "solver/core/device_records.h"
#include "solver/core/event_log.h"
#include "solver/core/grid.h"
#include "solver/core/pass_profile.h"
#include "solver/pool/particle_flags.h"
#include "solver/core/solver_config.h"

#include <cstddef>
#include <cstdint>

struct StepParams;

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
// What a run's steps carry from frame to frame - the step seed counter, the smoothed spray speed and the
// warm-start pressure - starts again, as after a fill, so that the run that follows does not depend on the
// one before it (the whitewater bake).
void restartStepHistory();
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

// --- Frame step ------------------------------------------------------------------------------------------
// Advances the solver by one frame of params->dt in CFL substeps, then runs the once-per-frame passes.
// Refuses (false, nothing done) after a device loss, without a solver, without live particles or without a
// positive dt; the step call counter rises all the same. Otherwise true when no CUDA error is pending at
// the end; a pending error is logged once under "cuda", and a device-loss error stops every later step.
// Keeps nothing of params after the call.
bool stepFrame(StepParams* params);
// The pass profile: switching it (on or off) empties the totals; while on, every frame step waits for the
// device after each pass group and adds the wall time to the group. No solver needed.
void setSolverProfiling(bool on);
// The totals so far; returns whether profiling is on.
bool readSolverProfile(SolverPassProfile& out);

// --- Device (no solver needed unless said) --------------------------------------------------------------
// The one-time device check: a device exists and device 0 answers. Later calls return the stored result.
bool hasCudaDevice();
const char* getDeviceName(); // "no CUDA device" until the check finds one
// Runtime and driver versions as integers (12090 for 12.9), each 0 when it cannot be read. Returns the
// driver query's result.
cudaError_t getCudaVersions(int& runtime, int& driver);
// The device count (0 when it cannot be read), also when n is smaller; fills at most n rows. Free memory
// is read on each device in turn; the current device is selected again afterwards and any error cleared.
// Rows of devices whose properties cannot be read are left as they were.
int listCudaDevices(CudaDeviceRow* rows, int n);
// Free device memory in MiB; -1 when the query fails or the device reports no memory at all.
int getFreeVramMB();
// True after a device-loss error; otherwise, with a solver set up, when the device no longer answers the
// memory query (or reports no memory).
bool isDeviceLost();
const char* getDeviceLostText(); // UTF-8, empty until a device loss
// Temperature (degrees Celsius) and GPU use (percent) of device 0 from the NVIDIA management library, each
// 0 when unknown; used and total device memory in GB of 2^30 bytes, 0 when unreadable. True when the
// management library answered, else whether the memory could be read. The library is looked for once per
// process, in the system folder only.
bool gpuTelemetry(int& temperature, int& utilisation, double& usedGB, double& totalGB);

// The surface mesher's device buffers, which the solver frees with itself.
void freeSurfaceMesher();
// The supersampled collider mask goes back to empty (also without a solver).
void clearFineColliderMask();

// --- Tunables the frame pipeline hands over before each step (no solver needed; stored clamped) ---------
// The data exchange below runs on the main thread; its copies are synchronous, complete on return.
// Resist range in cells and break force, each >= 0 (a break force of 0 never breaks).
void setClusterResistBreak(float resistRange, float breakForce);
// Cluster grid edge = clamp(trunc(cbrt(cells) + 0.5), 2, 31) for more than 7 cells, else 0 (clusters off).
void setClusterCount(int cells);
// Hardness 0..1; break subdivision 2..8. Smaller clusters on break selects 65,536 hashed cluster slots.
void setIceParams(float hardness, bool smallerClustersOnBreak, int breakSubdivision);
// Amplitude 0..4, noise size 0.05..32 cells, boundary thickness 0..0.5.
void setClusterNoise(float amplitude, float noiseSize, float boundaryThickness);
void setClusterCellsInWorld(bool on);
void setClusterStiffness(float stiffness); // >= 0; the cluster passes run above 0.001
void setShowClusters(bool on);
void setClusterCellWalls(bool on, float wallGap); // gap >= 0
// A side x side host map (row y, column x) of force strength. A null map, side below 2 or |force| below
// 1e-6 switches the map off; so does a failed allocation or copy, and the lack of a set-up solver (the
// device copy is the solver's). True when the map is on.
bool setForceMap(const float* map, int side, float force, int mode);
void setFrictionHardening(float h1, float h2, float h3); // each >= 0
// Strength >= 0.001, Weibull modulus >= 0.5, max pieces 2..12, stop size >= 0.02, the rest >= 0.
void setGrainCrush(float strength, float weibullModulus, float sizeEffect, float rate,
                   float fragmentsPerOverstress, int maxPieces, float stopSize, float scatterSpeed);
void setHideSlowerThan(float speed);        // >= 0; display staging leaves slower particles out
void setMaterialSeparation(float strength); // 0..4
void setHeatExchange(bool on, float rate);  // rate 0..40
// Young's modulus >= 1, Poisson ratio 0..0.45, plastic flow >= 0; the angle is kept as given. Derives the
// cone slope alpha and the Lame parameters mu and lambda.
void setDruckerPrager(float frictionAngleDegrees, float youngModulus, float poissonRatio, float plasticFlow);
void setSandBedParams(float bedDrag, float wettingRate, float dryingRate, float wetGrip, float wetDarkening);
void setShowWetMap(bool on);

// --- Collider grids (the voxeliser uploads them, the frame pipeline clears them) -----------------------
// One byte, three floats or one int16 per cell of the set-up grid; false without a solver or data.
bool uploadSolidMask(const std::uint8_t* solid);
bool uploadExclusionMask(const std::uint8_t* excluded);
bool uploadSolidVelocity(const float* velocity);
// Null ids make every cell -1 (no collider, so no impacts are recorded).
bool uploadColliderIds(const std::int16_t* ids);
// (refinement^3 x cells + 31) / 32 words, bit ((k fny + j) fnx + i) of the fine grid, low bit first.
// A refinement of 1 or less, no data or no solver clears the fine mask and returns false.
bool uploadFineColliderMask(const std::uint32_t* bits, int refinement);
void clearSolidMask();
void clearSolidVelocity();
// The cells of the grid, counted from its origin, that the fluid domain covers on each axis. A grid has at
// least 8 cells an axis, so a shorter domain side leaves cells past it, open to the liquid: they become
// walls in the solid mask, kept through every upload and clear of the collider cells. A count below 1 or
// beyond the grid covers the axis; set-up covers the whole grid. No effect without a set-up solver.
void setDomainCells(int cellsX, int cellsY, int cellsZ);
// Zeroes the 4,096-record impact table, allocating it on first use.
void clearImpactRecords();
int getImpactCapacity(); // 4,096 once the table exists, else 0
// Copies min(n, capacity) records; false without a solver, table or buffer.
bool readImpactRecords(ImpactRecord* buffer, int n);

// --- Particle and whitewater uploads ---------------------------------------------------------------------
// Replaces the live particles with min(n, capacity) of them after growing the pool to n. Their other
// channels start as a new particle's and the pressure guess cold. When the solver keeps ids, every particle
// ends with one of its own: the given ids where unique, fresh ones above them for repeats and when none are
// given (null); the next id lies above them all.
bool uploadParticles(const float4* positions, const float4* velocities, int n, const std::uint32_t* ids);
// Counts the live particles per cell and smooths the density from them, as a step's transfer does, leaving
// the face velocities alone: after an upload, passes that read the grid before the next step (the surface
// mesher) see the uploaded particles. False without a solver.
bool refreshCellDensity();
// Frees every whitewater slot, then fills the first min(n, capacity) and widens the active window to cover
// them. Returns that count.
int uploadWhitewater(const float4* positions, const float4* velocities, int n);

// --- Counters and statistics (0 while no solver is set up; out-parameters then read 0) -------------------
long long getGridInfo(int& nx, int& ny, int& nz, float& h, float& ox, float& oy, float& oz); // cell count
int getParticleCount();
int getParticleCapacity();
int getNextParticleId(); // 0 when ids are not kept
int getFilledCount();    // particles made by the last fill
// Since the last fill: added by the narrow band, removed by its compaction, at open sides, in solids.
bool getParticleLedger(unsigned long long& addedByBand, unsigned long long& removedByBand,
                       unsigned long long& removedAtOpenSides, unsigned long long& removedInSolids);
int getSubstepCount();
float getStepMs(); // GPU time of the last step
// Substep ms (-1 when not valid), whitewater ms, post-pass ms (-1 when not measured).
bool getStepTimings(float& substepMs, float& whitewaterMs, float& postMs);
bool getPressureStats(int& iterations, float& residual);
unsigned long long getNarrowBandInventory();
// The classification census of the liquid particles' whitewater tags, in tag order.
bool getClassifyStats(int& water, int& spray, int& foam, int& fringe, int& bubble);
bool getGrainCrushStats(int& made, int& lost);
// det F of the particles carrying a deformation gradient: finite and non-finite counts, mean, and the
// minimum and maximum of max(det, 0).
bool getDeformationStats(int& count, int& nonFinite, float& mean, float& minimum, float& maximum);
bool getEjectStats(long long& solidCells, int& found, int& removed);
int getClusterCount(); // edge^3, 0 while clusters are off (a setting: no solver needed)
unsigned long long getClusterBindCount();
int getWhitewaterSlots(); // the active slot window
int getWhitewaterCapacity();
// After a step that ran the whitewater passes: alive = window - free slots found (at least 0) and second =
// the slots claimed since the scan; returns alive. Otherwise both 0 and returns 1 with a solver, else 0.
int getWhitewaterCensus(int& capacity, int& alive, int& second);

// --- Whitewater read-backs (0 while no solver or pool is set up) ----------------------------------------
// Stages at most n live whitewater particles as WhitewaterPoints (x, y, z, class + remaining-life fraction)
// and returns how many it wrote, in slot order; above n live, a slot-keyed hash keeps about 0.98 n of them.
// With `velocities`, each staged particle's velocity (x, y, z in scene units per second; w its class and
// remaining-life fraction again) goes to the same index there.
int readWhitewaterSample(float4* out, int n, float4* velocities = nullptr);
// Counts by class (trunc of the velocity's w; the last class takes every class at or above it) the
// particles readWhitewaterSample(out, n) would stage, without a staging buffer: classCounts[0..classes-1],
// returning how many were sampled, or -1 when the device had no room for the tallies.
int countWhitewaterSampleClasses(int n, int* classCounts, int classes);
// Empties the pool, puts its active window back to its start and zeroes the surface foam gathered so far
// (the whitewater bake).
void resetWhitewater();
int getWhitewaterMemoryMode(); // 1 mapped host memory, -1 mapping asked for but failed, else 0
float getSpraySpeed();         // the spray speed the last step handed to the whitewater passes
// Mean height of the topmost occupied cell over the columns holding liquid, above the grid's bottom.
float getMeanFluidHeight();
float getWetMean();
int getWetCellCount();
float getWetMax();
// Surface columns and foam particles the coverage throttle counted in the last step, and the effective
// foam seed rate.
bool getFoamCoverageStats(int& surfaceCells, int& foamParticles, float& seedRate);

// --- Foam cover read-back ----------------------------------------------------------------------------------
// Sides of the two top-view foam grids, both row-major with rows along y.
inline constexpr int kFoamCoverSide = 256;   // foam cover over the square extent max(nx, ny) x h
inline constexpr int kFoamMapReadSide = 384; // the ocean foam map over nx x h by ny x h
// Zeroes both outputs (kFoamCoverSide^2 and kFoamMapReadSide^2 floats), then counts the pool's live foam
// into the cover grid, each cell min(1, count / max(1, 4 d^2)) with d = max(nx, ny) / 256 columns per cell,
// and copies the current ocean foam map. False without a solver, a pool or an active window.
bool readFoamCover(float* cover, float* map);
// The surface foam field's grid record {nx, ny, nz, cell size, origin} (zeros with cell size 1 when there
// is no field) and, when values is not null, the whole field, written only when its cell count fits within
// capacity floats. False when no solver is set up, there is no field, it does not fit or the copy failed.
bool readSurfaceFoamField(GridP& grid, float* values, long long capacity);
// Liquid particles binned and bins holding more than 128 of them at the last binding of foam-tagged
// particles; 0 after a step without it.
int getFoamBinnedCount();
int getFoamOverfullBins();

// --- Grid read-backs ------------------------------------------------------------------------------------
// Cells corrected and worst excess of the volume correction, the vent probe and the vent's upward speed.
bool readVentProbe(int& cellsCorrected, float& worstExcess, VentProbe& probe, float& upwardSpeed);
// The dominant material of every cell, one byte per cell. Needs live particles of two or more materials;
// false, with nothing written, when the grid's cells exceed capacity.
bool readCellMaterials(std::uint8_t* bytes, long long capacity);
// The height of the top of the liquid per column (nx x ny floats, -1e18 for an empty column); nx and ny
// are the grid's. False, with nothing written, when nx x ny exceeds capacity.
bool readTopSurface(float* heights, long long capacity, int& nx, int& ny);
