// SolverState, the one solver of the process: its config, status, particle pool, MAC grid, pressure work
// arrays, small device words, the side systems it owns for subsystems 3-5, statistics, tunables and timings.
#pragma once

#include "platform/cuda/kfx_cuda.h"
#include "platform/os/printf_format.h"
#include "solver/core/device_records.h"
#include "solver/core/pass_clock.h"
#include "solver/core/solver_config.h"

#include <cstdint>

namespace FluidCuda {

constexpr double kGB = 1073741824.0;          // budgets and reports count GB of 2^30 bytes
constexpr int kPoolGrowthStart = 65536;       // slots of a pool grown on demand, and its doubling base
constexpr int kWhitewaterWindowStart = 65536; // active window of a fresh or cleared whitewater pool
constexpr long long kSandPoolSlots = 2000000; // grains of the sand pool
constexpr int kFoamMapSide = 384;             // top-view foam maps
constexpr int kFoamMapTile = 16;              // map cells along a side of one of the map's tiles
constexpr int kFoamMapTiles = kFoamMapSide / kFoamMapTile;
// A map step's words: a flag per tile for foam in it, one per tile for whether the step works it out, and
// the bound on the flow's speed that says how far foam can come from.
constexpr int kFoamMapTileWords = 2 * kFoamMapTiles * kFoamMapTiles + 1;
constexpr int kTimingEvents = 8;              // pairs: total, substeps, whitewater, post passes

// The main particle pool. The channels every particle has and the deformation gradient are double-buffered:
// compactions write survivors into the swap arrays, and the reorder by cell every particle, and the host then
// exchanges the pointers. Compaction does not carry the APIC matrices and cluster rest offsets (it zeroes
// them); the reorder moves them and the deformation gradient through one scratch array, not a swap.
struct ParticlePool {
    float4* position = nullptr; // w = temperature
    float4* positionSwap = nullptr;
    float4* velocity = nullptr; // w = birth random in [0, 1), negative while held at rest
    float4* velocitySwap = nullptr;
    float* fuel = nullptr;
    float* fuelSwap = nullptr;
    float* wetness = nullptr;
    float* wetnessSwap = nullptr;
    std::uint32_t* flags = nullptr; // ParticleFlags
    std::uint32_t* flagsSwap = nullptr;
    std::uint32_t* id = nullptr; // only with keepIds
    std::uint32_t* idSwap = nullptr;
    std::int32_t* nextId = nullptr; // device word, only with keepIds
    float* deformation = nullptr;   // 12 floats per particle, while the step asks for it
    float* deformationSwap = nullptr;
    float* apic = nullptr;         // 9 floats per particle, while the step asks for it
    float4* clusterRest = nullptr; // while clusters match shapes
    int capacity = 0;              // slots of every channel
    int live = 0;                  // particles 0..live-1 are valid; never above capacity
    int deformationSlots = 0;      // the optional arrays are reallocated when below capacity
    int apicSlots = 0;
    int clusterRestSlots = 0;
    bool deformationValid = false;
    bool apicValid = false;
};

// The staggered grid and its per-cell side arrays; counts follow grid.h.
struct MacGrid {
    float* faceU = nullptr;
    float* faceV = nullptr;
    float* faceW = nullptr;
    // The weights are also scratch: of the density smoothing (weightU), the viscosity diffusion and the
    // push-apart's density gradient.
    float* weightU = nullptr;
    float* weightV = nullptr;
    float* weightW = nullptr;
    float* savedU = nullptr; // reference velocity of the FLIP update
    float* savedV = nullptr;
    float* savedW = nullptr;
    float* bandFaceU = nullptr; // previous substep's faces, held in deep narrow-band cells
    float* bandFaceV = nullptr;
    float* bandFaceW = nullptr;
    float* pressure = nullptr; // the warm start, kept between substeps
    float* pressureAlt = nullptr;
    float* divergence = nullptr;
    std::int32_t* cellCount = nullptr;
    std::uint8_t* solidMask = nullptr;
    std::uint8_t* exclusionMask = nullptr;
    float* solidVelocity = nullptr;      // 3 floats per cell
    std::int16_t* colliderIds = nullptr; // lazy; -1 for none
    float* density = nullptr;
    // Per cell, the signed distance in cells to the liquid's surface (negative inside, within -1..1), from
    // the particles of this substep (surface_level.h); the pressure solve reads it once written.
    float* surfaceLevel = nullptr;
    float* temperatureGrid = nullptr;
    float* wetSource = nullptr;
    // Set by the heat scatter and the wet-sand source once they have written their grid; until then the
    // particle passes leave conduction and the wet grip out.
    bool temperatureGridWritten = false;
    bool wetSourceWritten = false;
    bool surfaceLevelWritten = false;
    // Set while deep cells may hold ballast: the band ran and has not given its particles back since.
    bool bandHolds = false;
    std::int32_t* bandDistance = nullptr;
    std::int32_t* bandDistanceAlt = nullptr;
    std::uint8_t* bandDeep = nullptr; // 0, or deep (2 in the substep it turned deep)
    std::int32_t* bandBallast = nullptr;
    // What a deep cell's particles were: their summed temperature and count, and one material (its key),
    // so that a reseed gives back the liquid that sank rather than cold material 0.
    unsigned long long* bandHeldHeat = nullptr; // fixed point, see the narrow band's BandHeld
    std::int32_t* bandHeldCount = nullptr;
    std::uint32_t* bandHeldMaterial = nullptr;
};

struct PackedPressureRow; // pressure.cuh

// Conjugate-gradient work arrays (grown with the cell count) and the once-allocated reduction words.
struct PressureWork {
    float* r = nullptr;
    float* z = nullptr;
    float* p = nullptr;
    float* q = nullptr;
    long long cells = 0;
    double* dots = nullptr;               // pressure_solve.cu's reduction slots; kept until releaseSolver
    double* dotPartials = nullptr;        // their per-block words, grown with r, z, p and q
    std::uint32_t* maxResidual = nullptr; // float bits; kept until releaseSolver
    std::uint32_t* deepestRun = nullptr;  // the Jacobi weights' column depth; kept until releaseSolver
    // The liquid-cell list (liquid_cells.h) and its scan arrays, grown with the cell count.
    long long* liquidCells = nullptr;
    PackedPressureRow* liquidRows = nullptr; // per listed cell its matrix row (pressure.cuh), for Jacobi
    std::int32_t* segmentCounts = nullptr;
    std::int32_t* segmentOffsets = nullptr; // segments + 1: the last holds the number of liquid cells
    std::int32_t* scanScratch = nullptr;
    long long liquidCapacity = 0;
};

// The live particles' indices sorted by cell, by which the transfer puts the pool into cell order (or, when
// it cannot, splats through them); made on first use and grown with the cell count and the pool.
struct ParticleSort {
    std::int32_t* cellStart = nullptr;   // cells + 1: each cell's first sorted slot, then live
    std::int32_t* order = nullptr;       // particle indices by cell, ascending within one (before a reorder)
    std::int32_t* rank = nullptr;        // each particle's place in its cell as the count handed it out
    std::int32_t* cell = nullptr;        // each particle's cell, as the ranking found it for the scatter
    std::int32_t* scanScratch = nullptr; // chunk totals and their offsets of the scan
    long long cells = 0;
    int slots = 0;
    // The splat reads the pool through the order instead of putting it into cell order: the two give the
    // same sums, and comparing them shows what the reorder changes.
    bool keepPoolOrder = false;
};

struct DeformationStatWords; // deformation_stats.cuh

struct DeviceWords {
    std::int32_t* counter = nullptr;          // 16 bytes; the first int receives pass counts
    std::uint32_t* maxSpeed = nullptr;        // float bits of the largest particle speed
    std::int32_t* volumeCorrection = nullptr; // cells corrected, worst excess * 65536
    unsigned long long* ventWord = nullptr;
    VentProbe* ventProbe = nullptr;
    ImpactSums* impacts = nullptr; // on first use
    int impactCapacity = 0;
    unsigned long long* bandInventory = nullptr;
    std::int32_t* census = nullptr; // five classification counters
    std::int32_t censusHost[5] = {};
    DeformationStatWords* deformationStats = nullptr; // on first use; kept until releaseSolver
};

// Runs of consecutive whitewater slots or liquid particles, one to a thread of the passes that list slots
// or hand out births: what each run keeps, their exclusive scans, so that every list and every claim lies in
// element order whatever order the threads ran in. Grown on first use to the most runs asked for.
struct WhitewaterRuns {
    std::int32_t* counts = nullptr;      // per run: elements listed, or births given
    std::int32_t* events = nullptr;      // per run: emitting particles
    std::int32_t* chosen = nullptr;      // per run: bit k for its k-th element chosen to emit
    std::int32_t* starts = nullptr;      // runs + 1: exclusive scan of counts
    std::int32_t* eventStarts = nullptr; // runs + 1: exclusive scan of events
    std::int32_t* scratch = nullptr;     // of the scans
    long long runs = 0;
};

// Device pointers of position, velocity and shape point into mapped host blocks when whitewaterMapped.
struct WhitewaterPool {
    float4* position = nullptr; // w = age, negative for a free slot
    float4* velocity = nullptr; // w = class + remaining-life fraction
    float4* shape = nullptr;
    float4* hostPosition = nullptr; // the mapped blocks, freed with cudaFreeHost
    float4* hostVelocity = nullptr;
    float4* hostShape = nullptr;
    std::int32_t* counter = nullptr;
    std::int32_t* freeList = nullptr;
    WhitewaterScan* scan = nullptr;
    int capacity = 0;
    int window = 0;            // leading slots every whitewater launch covers
    float4* staging = nullptr; // WhitewaterPoint read-back, grown to the largest request
    float4* stagingVelocity = nullptr; // the staged particles' velocities, as large as staging
    int stagingSize = 0;
    WhitewaterRuns runs;
    unsigned long long* foamMapDeposits = nullptr; // emission's foam map deposits, fixed point; on first use
    std::int32_t* sprayCounter = nullptr;   // emission's spray measure x 1024, on first use
    std::int32_t* coverageCounts = nullptr; // surface columns, foam particles; on first use
    int surfaceCells = 0;                   // the foam coverage throttle of the last step
    int foamParticles = 0;
    float effectiveSeedRate = 0.0f;
    bool enabledLastCall = false;
    bool ranLastStep = false;
};

struct SandPool {
    float4* position = nullptr; // kSandPoolSlots each
    float4* velocity = nullptr;
    int count = 0;
    unsigned long long* dragGrid = nullptr; // splat of grain velocities per cell (fixed point), on first use
    long long dragCells = 0;
};

struct Clusters {
    float4* accumulator = nullptr;         // per slot: sum x, y, z, count
    unsigned long long* sums = nullptr;    // the same in fixed point, 4 words per slot
    float* matrices = nullptr;             // 9 floats per slot
    unsigned long long* moments = nullptr; // the moment sums in fixed point, 9 words per slot
    int slots = 0;
    std::uint32_t* breakCounter = nullptr;
    unsigned long long bindTotal = 0;
};

// Per-cell sums in fixed point that one pass at a time takes (solver/core/cell_sums.h), on first use.
struct CellSums {
    unsigned long long* a = nullptr;
    unsigned long long* b = nullptr;
    long long cells = 0;
};

struct MaterialScratch {
    std::int32_t* crushCounters = nullptr; // lost, attempted; teardown keeps them
    int crushMade = 0;
    int crushLost = 0;
};

struct WetStatWords; // particles/wet_map.cuh

struct WetMap {
    float* map = nullptr; // per cell, 0..1
    long long cells = 0;
    WetStatWords* statistics = nullptr; // on first use; kept until releaseSolver
    float mean = 0.0f;
    int wetCells = 0;
    float max = 0.0f;
};

struct FoamField {
    float* fieldA = nullptr; // surface foam field at scale x the grid
    float* fieldB = nullptr;
    float* fieldC = nullptr;
    GridP grid = {};
    int scale = 0;
    long long cells = 0;
    float* phi = nullptr; // per simulation cell
    float* potential = nullptr;
    long long potentialCells = 0;
    float* map = nullptr; // kFoamMapSide^2 each, current and next
    float* mapNext = nullptr;
    std::int32_t* columnTop = nullptr; // nx * ny
    std::int32_t* mapTiles = nullptr;  // kFoamMapTileWords: the map step's tiles
    std::int32_t* coverGrid = nullptr; // 256 x 256, kept until releaseSolver
    std::int32_t* binCounts = nullptr; // foam binning, kept until releaseSolver
    std::int32_t* binEntries = nullptr;
    std::int32_t* bindStatistics = nullptr; // binned, overfull bins; kept until releaseSolver
    float4* bindPositions = nullptr;        // the pool's positions before its binding pass
    int bindPositionSlots = 0;
    int binnedCount = 0; // of the last tagged-particle binding; 0 after a step without it
    int overfullBins = 0;
};

struct FineMaskStore {
    std::uint32_t* bits = nullptr;
    long long words = 0;
};

struct ForceMap {
    float* map = nullptr; // side x side
    int allocatedSide = 0;
    int side = 0; // 0 = off
    float force = 0.0f;
    int mode = 0;
};

// Read-back scratch and staging buffers of the exchange functions.
struct ReadBackBuffers {
    std::int32_t* materialCounts = nullptr; // 16 per cell
    std::uint8_t* dominantMaterial = nullptr;
    long long materialCells = 0;
    float* topSurface = nullptr;
    long long topSurfaceSize = 0;
    float4* staged = nullptr; // particle staging, grown to the largest request
    float4* stagedVelocity = nullptr;
    std::uint8_t* stagedTags = nullptr;
    long long stagedCapacity = 0;
    float* cellVelocity[3] = {}; // cell-centred velocity grids
    long long cellVelocityCells = 0;
    std::int32_t* columnTop = nullptr; // floating-body probe, nx * ny
    long long columnTopCount = 0;
    unsigned long long columnTopKey = 0; // the step call counter + 1 when computed; 0 none
};

// The sparse mesher's brick grid and brick storage (8 x 8 x 8 nodes a brick, 512 floats per field),
// kept between passes and grown when a pass needs more; released with the dense mesher's buffers.
struct SparseBrickBuffers {
    std::uint8_t* marked = nullptr;     // per brick of the brick grid: holds a surface particle
    std::uint8_t* dilated = nullptr;    // per brick: within reach of a marked brick (active)
    std::int32_t* slots = nullptr;      // per brick: its storage slot, -1 inactive
    long long brickCapacity = 0;        // bricks the three grids above hold
    std::int32_t* slotBricks = nullptr; // per slot: its brick index
    float* weight = nullptr;            // per slot 512 floats each
    float* field = nullptr;
    float* scratch = nullptr;
    float* positionSum[3] = {};
    float* attribute = nullptr;
    long long slotCapacity = 0; // slots the list and the storage hold
    bool hasPositionSums = false;
    bool hasAttribute = false;
    std::int32_t* counter = nullptr;
};

// Frees every sparse brick buffer and forgets their sizes.
void freeSparseBricks(SparseBrickBuffers& bricks);

// The dense mesher's column sort of the main pool: per particle its splat record, the records in column
// order with their bounds, its column, rank and place; per node column its count, start, the union of its
// particles' bounds and the run of its row's nodes that lie deep inside the liquid. Kept between
// passes while the device has memory to spare, grown when a pass needs more; released with the dense
// mesher's buffers.
struct ColumnSplat;
struct ColumnSortBuffers {
    ColumnSplat* splats = nullptr;
    ColumnSplat* packed = nullptr;
    int4* packedBounds = nullptr;
    std::int32_t* column = nullptr;
    std::int32_t* rank = nullptr;
    std::int32_t* order = nullptr;
    long long particleCapacity = 0; // particles the arrays above hold
    std::int32_t* columnCount = nullptr;
    std::int32_t* columnStart = nullptr;
    std::int32_t* scanScratch = nullptr;
    int4* columnBounds = nullptr;
    int2* interiorRuns = nullptr;
    long long columnCapacity = 0; // columns the five arrays above hold
    // Two words: the widest kernel reach in columns, then the nodes of the rows' interior runs.
    std::int32_t* reach = nullptr;
};

// Frees every column sort array and forgets their sizes.
void freeColumnSort(ColumnSortBuffers& sort);

// The welded surface's smoothing on the device (surface_smoothing.cu): its faces and their vertices'
// neighbour rows, and the positions in two buffers. Kept between frames while the device has memory to
// spare, grown when a surface needs more; released with the dense mesher's buffers.
struct SmoothingBuffers {
    std::int32_t* faces = nullptr;      // 3 vertices a face
    std::int32_t* neighbours = nullptr; // 6 a face: each corner's two other vertices
    long long faceCapacity = 0;         // faces the two arrays above hold
    std::int32_t* incidentFaces = nullptr;
    std::int32_t* faceStart = nullptr; // vertices + 1
    std::int32_t* listed = nullptr;
    std::int32_t* distinct = nullptr;
    std::int32_t* scanScratch = nullptr;
    std::uint8_t* fixed = nullptr;
    float* positions[2] = {};     // 3 floats a vertex
    long long vertexCapacity = 0; // vertices the arrays above hold
};

// Frees every smoothing array and forgets their sizes.
void freeSmoothing(SmoothingBuffers& smoothing);

// The surface mesher's device buffers and status (one mesher per process).
struct MesherBuffers {
    float* weightField = nullptr;
    float* surfaceField = nullptr;
    float* scratchField = nullptr;
    float* positionSum[3] = {};
    float* attributeField = nullptr;
    long long fieldNodes = 0;
    bool hasPositionSums = false;
    bool hasAttribute = false;
    float* triangles = nullptr;        // 9 floats each
    float* cornerAttributes = nullptr; // 3 floats each
    int bufferCapacity = 0;
    int lastTriangleCount = 0;
    int droppedTriangles = 0;
    int readableTriangles = 0;
    float meshCellSize = 0.0f;
    float meshRefinement = 0.0f;
    int meshCoarsened = 0;
    int sparseUsed = 0;
    long long sparseBricks = 0;
    long long sparseCells = 0;
    long long sparseDenseCells = 0; // cells the dense lattice of the last sparse pass would have marched
    SparseBrickBuffers sparse;
    ColumnSortBuffers columnSort;
    SmoothingBuffers smoothing;
    std::int32_t* activeCells = nullptr; // capacity only grows; kept until releaseSolver
    long long activeCapacity = 0;
};

struct SolverStatistics {
    unsigned long long ledger[4] =
        {}; // added by the band, removed by band compaction, at open sides, in solids
    int substepsUsed = 0;
    int pressureIterations = 0;
    float maxResidual = 0.0f;
    float totalMs = 0.0f, substepMs = 0.0f, whitewaterMs = 0.0f, postMs = 0.0f;
    bool substepTimingValid = false;
    float fillRatio = -1.0f; // negative until measured after a fill
    int fillParticlesPerCell = 0;
    int filledCount = 0;
    float lastSubDt = 0.0f;  // 0: the next pressure solve starts cold
    float lastKickDt = 0.0f; // the body accelerations' kick of the last substep, which the kept pressure held
    float lastFrameDt = 0.0f;
    // The substep count the last shortfall warning was about (what the liquid asked for), 0 when none was
    // told: said once per count asked for, not every frame.
    int substepShortfallTold = 0;
    std::uint32_t frameSeed = 0;
    unsigned long long stepCalls = 0; // every frame step call, refused ones too; never reset
    float spraySpeedSmoothed = 0.0f, spraySpeedMeasured = 0.0f, spraySpeedUsed = 0.0f;
    unsigned long long narrowBandInventory = 0;
    long long ejectSolidCells = 0; // the last ejection's count of solid cells, and the particles it
    int ejectFound = 0;            // found inside them and removed
    int ejectRemoved = 0;
    bool temperatureOn = false; // the last frame step's temperature switch, for the material emitters
    // det F over the particles carrying a deformation gradient, measured once per frame.
    int deformationCount = 0, deformationNonFinite = 0;
    float deformationMean = 0.0f, deformationMin = 0.0f, deformationMax = 0.0f;
};

// The counters a run's steps carry from frame to frame start again: the step seed counter and the smoothed
// spray speed. A fill and a rewind both begin a new run.
inline void restartRunCounters(SolverStatistics& stats) {
    stats.frameSeed = 0;
    stats.spraySpeedSmoothed = stats.spraySpeedMeasured = stats.spraySpeedUsed = 0.0f;
}

// One value per setter of the exchange functions, stored already clamped.
struct Tunables {
    float clusterResistRange = 0.0f, clusterBreakForce = 0.0f;
    int clusterEdge = 0; // 0 (off) or 2..31
    float iceHardness = 0.0f;
    bool smallerClustersOnBreak = false;
    int breakSubdivision = 2;
    float clusterNoiseAmplitude = 0.0f, clusterNoiseSize = 0.05f, clusterBoundaryThickness = 0.0f;
    bool clusterCellsInWorld = false;
    float clusterStiffness = 0.0f;
    bool showClusters = false;
    bool clusterCellWalls = false;
    float clusterWallGap = 0.0f;
    float frictionHardening[3] = {};
    float crushStrength = 0.001f, crushWeibull = 0.5f, crushSizeEffect = 0.0f, crushRate = 0.0f;
    float crushFragmentsPerOverstress = 0.0f;
    int crushMaxPieces = 2;
    float crushStopSize = 0.02f, crushScatterSpeed = 0.0f;
    float hideSlowerThan = 0.0f;
    float materialSeparation = 0.0f;
    bool heatExchangeOn = false;
    float heatExchangeRate = 0.0f;
    float frictionAngle = 0.0f, youngModulus = 1.0f, poissonRatio = 0.0f, plasticFlow = 0.0f;
    float dpAlpha = 0.0f, dpMu = 0.0f, dpLambda = 0.0f; // derived by setDruckerPrager
    float sandBedDrag = 0.0f, sandWettingRate = 0.0f, sandDryingRate = 0.0f, wetSandGrip = 0.0f;
    float wetSandDarkening = 0.0f;
    float spraySpeedFactor = 0.0f;
    bool showWetMap = false;
};

struct SolverState {
    SolverConfig config = {};
    bool setUp = false;
    int3 domainCells = {0, 0, 0};   // setDomainCells: the grid's cells inside the fluid domain
    bool domainWallsMarked = false; // the solid mask holds walls beyond the domain
    bool deviceLost = false; // never cleared in the process
    bool deviceChecked = false;
    bool devicePresent = false;
    char deviceName[256] = "no CUDA device";
    char errorText[256] = "";      // UTF-8; empty after a successful set-up
    char deviceLostText[256] = ""; // UTF-8
    int preferredGpu = -1;         // negative keeps the current device
    int solverDevice = -1;         // the device the set-up solver lives on
    bool growPoolAsNeeded = false;
    bool whitewaterInHostMemory = false;
    bool whitewaterMapped = false;
    bool mappedFailed = false;

    ParticlePool pool;
    MacGrid grid;
    PressureWork pressureWork;
    ParticleSort particleSort;
    DeviceWords words;
    WhitewaterPool whitewater;
    SandPool sand;
    Clusters clusters;
    MaterialScratch materialScratch;
    CellSums cellSums;
    WetMap wet;
    FoamField foam;
    FineMaskStore fineMask;
    ForceMap forceMap;
    ReadBackBuffers readBack;
    MesherBuffers mesher;
    SolverStatistics stats;
    Tunables tunables;
    cudaEvent_t timing[kTimingEvents] = {};
    PassClock passClock; // host-side pass timing for a profile; off unless asked for
};

extern SolverState g_solver;

// Launches kWWClear: marks slots 0..n-1 of a whitewater pool free, every value of their position and
// velocity written.
void clearWhitewaterSlots(float4* positions, float4* velocities, long long n);

// Formats the set-up error text.
KFX_PRINTF_FORMAT(1, 2) void setSolverError(const char* format, ...);

} // namespace FluidCuda
