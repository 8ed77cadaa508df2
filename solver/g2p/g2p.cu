// kG2P, the grid-to-particle update (one thread per live particle), and its host wrapper,
// which gathers the inputs from the solver state, the step parameters and the tunables.
#include "solver/g2p/g2p.h"

#include "solver/core/launch.h"
#include "solver/core/solver_state.h"
#include "solver/forces/boundaries.h"
#include "solver/g2p/g2p.cuh"
#include "solver/g2p/g2p_lanes.h"

namespace FluidCuda {

// The inputs of the running update. Read where they lie rather than handed by value: a by-value parameter
// of this size is a copy per thread wherever threads run one after another on a core.
__constant__ G2PParams c_g2p;

__global__ void __maxnreg__(kWideKernelRegisters) kG2P() {
    const long long t = threadIndex();
    if (t < c_g2p.live) g2p::updateParticle(c_g2p, t);
}

// Any solid byte sets the word; every writer writes the same value.
__global__ void kAnySolid(const std::uint8_t* solidMask, long long cells, std::int32_t* word) {
    const long long t = threadIndex();
    if (t < cells && solidMask[t]) *word = 1;
}

namespace {

// Whether the solid mask holds a solid cell, asked of the mask itself: whoever wrote it, the particle
// update must not skip its collisions. True when the answer cannot be had.
bool anySolidCell(const SolverState& s) {
    const long long cells = cellCountOf(s.config.grid);
    std::int32_t* word = s.words.counter;
    if (!s.grid.solidMask || cells <= 0) return false;
    if (!word || cudaMemset(word, 0, sizeof *word) != cudaSuccess) return true;
    KFX_LAUNCH(kAnySolid, blocksFor(cells), kBlockThreads)(s.grid.solidMask, cells, word);
    std::int32_t any = 1;
    cudaMemcpy(&any, word, sizeof any, cudaMemcpyDeviceToHost);
    return any != 0;
}

G2PParams gridToParticleParams(const StepParams& step, float subDt) {
    const SolverState& s = g_solver;
    const Tunables& tune = s.tunables;
    G2PParams p{};
    p.position = s.pool.position;
    p.velocity = s.pool.velocity;
    p.wetness = s.pool.wetness;
    p.deformation = s.pool.deformationValid ? s.pool.deformation : nullptr;
    p.apic = s.pool.apicValid ? s.pool.apic : nullptr;
    p.live = s.pool.live;

    p.grid = s.config.grid;
    p.faceU = s.grid.faceU;
    p.faceV = s.grid.faceV;
    p.faceW = s.grid.faceW;
    p.savedU = s.grid.savedU;
    p.savedV = s.grid.savedV;
    p.savedW = s.grid.savedW;
    p.cellCount = s.grid.cellCount;
    p.density = s.grid.density;
    // Conduction and the wet grip read grids that only the heat scatter and the wet-sand source write: until
    // those have run, both are skipped.
    p.temperatureGrid = s.grid.temperatureGridWritten ? s.grid.temperatureGrid : nullptr;
    p.wetSource = s.grid.wetSourceWritten ? s.grid.wetSource : nullptr;
    p.solidMask = s.grid.solidMask;
    p.anySolid = anySolidCell(s) ? 1 : 0;
    p.solidVelocity = s.grid.solidVelocity;
    p.colliderIds = s.grid.colliderIds;
    p.impacts = s.words.impacts;
    p.impactCapacity = s.words.impactCapacity;

    p.flipRatio = step.flipRatio;
    p.dt = subDt;
    // The same accelerations, under the same conditions, as the force step gives the faces.
    float body[3];
    float spinSum = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        body[axis] = step.gravityVector[axis] + step.frameAcceleration[axis];
        if (axis < 2 && !(fabsf(body[axis]) > 1e-6f)) body[axis] = 0.0f;
        spinSum += fabsf(step.frameSpin[axis]) + fabsf(step.frameSpinRate[axis]);
    }
    p.bodyAcceleration = make_float3(body[0], body[1], body[2]);
    if (spinSum > 1e-7f) {
        p.frameSpin = make_float3(step.frameSpin[0], step.frameSpin[1], step.frameSpin[2]);
        p.frameSpinRate = make_float3(step.frameSpinRate[0], step.frameSpinRate[1], step.frameSpinRate[2]);
        p.framePivot = make_float3(step.framePivot[0], step.framePivot[1], step.framePivot[2]);
    }
    p.rk2 = step.rk2;
    p.damping = step.damping;
    // Outside 0..1 friction would reverse the sliding velocity and bounce would add energy at every wall.
    p.friction = fminf(fmaxf(step.colFriction, 0.0f), 1.0f);
    p.bounce = fminf(fmaxf(step.colBounce, 0.0f), 1.0f);
    p.openSides = step.openSides;
    p.settleSpeed = step.settleSpeed;
    p.sleepSpeed = step.sleepSpeed;
    p.wakeSpeed = step.wakeSpeed;
    p.restCalm = !step.noRestCalm;

    p.temperatureOn = step.temperatureEnabled;
    p.surfaceCooling = step.surfaceCooling;
    p.coreCooling = step.coreCooling;
    p.heatConduction = step.heatConduction;
    p.crustAllFaces = step.crustAllFaces;
    p.coldRigidity = step.coldRigidity;
    p.meltPoint = step.meltLevel;
    p.meltRange = step.meltSpan;
    p.holdLevel = step.holdLevel;
    p.holdOn = step.holdOn;

    p.granular = step.granular;
    p.yieldStress = step.granularYield;
    p.compactionHardening = step.compactionHardening;
    p.internalFriction = step.internalFriction;
    p.internalFrictionAlpha =
        step.internalFriction > 1e-4f ? druckerPragerAlpha(step.internalFriction) : 0.0f;
    p.particlesPerCell =
        s.stats.fillParticlesPerCell < 1 ? 8.0f : static_cast<float>(s.stats.fillParticlesPerCell);
    p.wettingRate = tune.sandWettingRate;
    p.dryingRate = tune.sandDryingRate;
    p.wetGrip = tune.wetSandGrip;

    p.plasticFlow = tune.plasticFlow;
    p.frictionAngle = tune.frictionAngle;
    p.dpAlpha = tune.dpAlpha;
    p.dpMu = tune.dpMu;
    // Before the moduli are first set both are 0: the ratio's limit for a Poisson ratio of 0 is 1.
    p.dpDilation = tune.dpMu > 0.0f ? (3.0f * tune.dpLambda + 2.0f * tune.dpMu) / (2.0f * tune.dpMu) : 1.0f;
    for (int i = 0; i < 3; ++i)
        p.hardening[i] = tune.frictionHardening[i];
    return p;
}

} // namespace

void runGridToParticle(const StepParams& step, float subDt, float bodyKickDt, float cellTime,
                       float frameElapsed) {
    if (!g_solver.setUp || g_solver.pool.live <= 0) return;
    G2PParams p = gridToParticleParams(step, subDt);
    p.bodyKickDt = bodyKickDt;
    p.cellTime = cellTime;
    p.settleSpeed = settleLimitAt(step.settleSpeed, g_solver.config.grid.h, cellTime, frameElapsed);
    if (p.anySolid) extendFacesIntoSolids(g_solver.grid, g_solver.config.grid);
    if (cudaMemcpyToSymbol(c_g2p, &p, sizeof p) != cudaSuccess) return;
#if KFX_LANE_SHAPES
    if (laneShapes()) return runGridToParticleInLanes(p.live);
#endif
    KFX_LAUNCH(kG2P, blocksFor(p.live), kBlockThreads)();
}

} // namespace FluidCuda
