// StepParams: every setting one frame step of the solver reads, handed over by address. Rebuilt on the
// caller's stack before each step from the settings record and the current frame; never saved.
#pragma once

#include <cstddef>
#include <cstdint>

// Called before every substep when a frame step runs more than one: (user, substep, substep count,
// substep / count).
using SubstepCallback = void (*)(void* user, int substep, int substepCount, float fraction);

// The record's fields in byte order: X(type, name, dims, offset). Flags in int32 fields hold 0 or 1.
// Fields marked "per frame" or "per call" are the caller's to set; buildStepParams fills all the others.
// Lengths are scene units, times seconds, temperatures normalised to the ambient..molten span.
// clang-format off
#define KFX_STEP_PARAMS_FIELDS(X) \
    X(SubstepCallback, substepCallback,      ,      0) /* per call; see SubstepCallback */                   \
    X(void*,           substepUser,          ,      8) /* per call: handed to the callback */                \
    X(float,           dt,                   ,     16) /* per frame: seconds advanced by the step */         \
    X(float,           settleSpeed,          ,     20) /* per frame: settle-ramp speed limit, 0 = none */    \
    X(float,           sleepSpeed,           ,     24) /* resting below this speed, 0 = off */               \
    X(float,           wakeSpeed,            ,     28) /* wakes resting particles */                         \
    X(std::int32_t,    foamSpawnDensity,     ,     32) /* foam per surface cell */                           \
    X(float,           foamSpawnSpread,      ,     36)                                                       \
    X(float,           emitSpeedWeight,      ,     40) /* whitewater emission weight of speed */             \
    X(float,           emitChurnWeight,      ,     44) /* ... of churn (vorticity) */                        \
    X(float,           emitConvergeWeight,   ,     48) /* ... of converging flow */                          \
    X(float,           emitWaveEdgeWeight,   ,     52) /* ... of wave crests */                              \
    X(std::int32_t,    mistSpawn,            ,     56) /* mist particles per impact */                       \
    X(std::int32_t,    carryDeformation,     ,     60) /* a deformation gradient per particle */             \
    X(std::int32_t,    apic,                 ,     64) /* affine particle-in-cell transfer */                \
    X(float,           compactionHardening,  ,     68)                                                       \
    X(float,           internalFriction,     ,     72)                                                       \
    X(float,           foamClimbsLace,       ,     76)                                                       \
    X(float,           mistAirTurbulence,    ,     80) /* 0 uses the spray value */                          \
    X(float,           mistDrag,             ,     84) /* 0 uses the spray drag */                           \
    X(float,           mistLife,             ,     88) /* seconds */                                         \
    X(std::int32_t,    sandBed,              ,     92)                                                       \
    X(std::int32_t,    deepBubbles,          ,     96)                                                       \
    X(float,           carbonation,          ,    100) /* fizz from inside the liquid, 0 = off */            \
    X(float,           holdLevel,            ,    104) /* hold temperature, normalised */                    \
    X(std::int32_t,    holdOn,               ,    108)                                                       \
    X(std::int32_t,    oceanFoamField,       ,    112)                                                       \
    X(float,           foamLaceSharpen,      ,    116)                                                       \
    X(float,           surfaceFoam,          ,    120) /* 0 = off */                                         \
    X(float,           foamCurlMin,          ,    124) /* churn threshold of surface foam */                 \
    X(float,           foamLaceFade,         ,    128)                                                       \
    X(float,           foamFilamentTear,     ,    132)                                                       \
    X(float,           coldClustering,       ,    136)                                                       \
    X(std::uint8_t,    fireEnabled,          ,    140) /* embers and smoke from hot fluid */                 \
    X(std::uint8_t,    pad141,               [3], 141)                                                       \
    X(float,           fireThreshold,        ,    144)                                                       \
    X(float,           emberLife,            ,    148)                                                       \
    X(float,           smokeLife,            ,    152)                                                       \
    X(float,           burnRate,             ,    156)                                                       \
    X(float,           heatRelease,          ,    160)                                                       \
    X(std::int32_t,    noPressureWarmStart,  ,    164) /* diagnostic switches from here on */                \
    X(std::int32_t,    noAirScrub,           ,    168)                                                       \
    X(std::int32_t,    noRestCalm,           ,    172)                                                       \
    X(std::int32_t,    legacyViscosity,      ,    176)                                                       \
    X(std::int32_t,    noVolumeCorrection,   ,    180)                                                       \
    X(std::int32_t,    noSeparation,         ,    184)                                                       \
    X(float,           foamErosion,          ,    188)                                                       \
    X(float,           foamBind,             ,    192) /* lace binding strength, 0 = off */                  \
    X(float,           sprayAirTurb,         ,    196)                                                       \
    X(std::int32_t,    whitewaterClasses,    ,    200) /* paint spray and foam classes */                    \
    X(std::int32_t,    singleSubstep,        ,    204) /* per call: exactly one substep (re-simulation) */   \
    X(float,           foamBindRadius,       ,    208) /* simulation cells */                                \
    X(std::int32_t,    narrowBand,           ,    212)                                                       \
    X(std::int32_t,    bandWidth,            ,    216)                                                       \
    X(std::int32_t,    minSubsteps,          ,    220)                                                       \
    X(std::int32_t,    maxSubsteps,          ,    224)                                                       \
    X(float,           cfl,                  ,    228) /* cells crossed per substep */                       \
    X(float,           gravity,              ,    232) /* scene units per second squared */                  \
    X(float,           gravityVector,        [3], 236) /* per frame: in the domain's frame */                \
    X(float,           frameAcceleration,    [3], 248) /* per frame: of a moving domain */                   \
    X(float,           frameSpin,            [3], 260) /* per frame: domain spin, its own frame */           \
    X(float,           frameSpinRate,        [3], 272) /* per frame: angular acceleration */                 \
    X(float,           framePivot,           [3], 284) /* per frame: rotation centre, (0, 0, 0) */           \
    X(float,           flipRatio,            ,    296)                                                       \
    X(std::int32_t,    pressureIters,        ,    300)                                                       \
    X(std::int32_t,    rk2,                  ,    304) /* per call: live path only */                        \
    X(float,           viscosity,            ,    308)                                                       \
    X(std::int32_t,    viscIters,            ,    312)                                                       \
    X(float,           damping,              ,    316)                                                       \
    X(std::int32_t,    wwEnable,             ,    320)                                                       \
    X(std::int32_t,    foamOn,               ,    324)                                                       \
    X(std::int32_t,    splashOn,             ,    328)                                                       \
    X(std::int32_t,    bubbleOn,             ,    332)                                                       \
    X(std::int32_t,    mistOn,               ,    336)                                                       \
    X(float,           wwRate,               ,    340)                                                       \
    X(float,           wwThresh,             ,    344)                                                       \
    X(std::int32_t,    splashSpawn,          ,    348) /* droplets per splash, at most 50 */                 \
    X(float,           colliderSpeed,        ,    352) /* per frame: floor of the substep count */           \
    X(std::int32_t,    openSides,            ,    356) /* bits 0-5: -x +x -y +y -z +z open */                \
    X(float,           foamLife,             ,    360)                                                       \
    X(float,           sprayLife,            ,    364)                                                       \
    X(float,           bubbleLife,           ,    368)                                                       \
    X(float,           buoyancy,             ,    372) /* scene units */                                     \
    X(float,           airDrag,              ,    376)                                                       \
    X(float,           frothGravity,         ,    380)                                                       \
    X(float,           foamClumping,         ,    384)                                                       \
    X(float,           surfaceFoamCohesion,  ,    388)                                                       \
    X(std::int32_t,    foamBindSurfaceOnly,  ,    392)                                                       \
    X(float,           foamBand,             ,    396)                                                       \
    X(std::int32_t,    foamDepth,            ,    400)                                                       \
    X(float,           foamPerParticle,      ,    404)                                                       \
    X(float,           foamPattern,          ,    408)                                                       \
    X(float,           patternRadius,        ,    412)                                                       \
    X(float,           patternSpeed,         ,    416)                                                       \
    X(float,           patternSizeVariation, ,    420)                                                       \
    X(float,           patternStringy,       ,    424)                                                       \
    X(float,           surfaceLock,          ,    428)                                                       \
    X(std::int32_t,    wetMap,               ,    432)                                                       \
    X(float,           wettingRate,          ,    436)                                                       \
    X(float,           dryingRate,           ,    440)                                                       \
    X(float,           foamStreakSpacing,    ,    444)                                                       \
    X(float,           foamStreakLength,     ,    448)                                                       \
    X(float,           colFriction,          ,    452)                                                       \
    X(float,           colBounce,            ,    456)                                                       \
    X(float,           volumeStiff,          ,    460)                                                       \
    X(float,           sepStrength,          ,    464)                                                       \
    X(float,           cohesion,             ,    468)                                                       \
    X(std::int32_t,    temperatureEnabled,   ,    472)                                                       \
    X(float,           yieldHold,            ,    476)                                                       \
    X(float,           meltLevel,            ,    480) /* normalised melt point */                           \
    X(float,           meltSpan,             ,    484) /* normalised melt range */                           \
    X(std::int32_t,    seaDetail,            ,    488)                                                       \
    X(float,           smallWaveStrength,    ,    492)                                                       \
    X(float,           waveDirectionSpread,  ,    496)                                                       \
    X(float,           crestSharpness,       ,    500)                                                       \
    X(float,           gustContrast,         ,    504)                                                       \
    X(float,           gustPatchSize,        ,    508)                                                       \
    X(float,           waveWallFade,         ,    512)                                                       \
    X(float,           wavePaddle,           ,    516)                                                       \
    X(float,           foamSeedRate,         ,    520)                                                       \
    X(std::int32_t,    foamGrip,             ,    524) /* at least 1 */                                      \
    X(std::int32_t,    pressureSolver,       ,    528) /* 1 conjugate gradient, else Jacobi */               \
    X(float,           foamCoverage,         ,    532)                                                       \
    X(std::int32_t,    crustAllFaces,        ,    536)                                                       \
    X(float,           surfaceCooling,       ,    540)                                                       \
    X(float,           coreCooling,          ,    544)                                                       \
    X(float,           heatConduction,       ,    548)                                                       \
    X(float,           coldRigidity,         ,    552)                                                       \
    X(float,           strandStretch,        ,    556)                                                       \
    X(float,           strandTear,           ,    560)                                                       \
    X(std::int32_t,    granular,             ,    564)                                                       \
    X(float,           granularYield,        ,    568) /* scene units */                                     \
    X(float,           grainCohesion,        ,    572)                                                       \
    X(float,           audioPulse,           ,    576) /* per frame: 0 without the audio drive */            \
    X(float,           audioRadius,          ,    580)                                                       \
    X(float,           audioSurfaceFocus,    ,    584)                                                       \
    X(float,           waveDirection,        ,    588)                                                       \
    X(std::int32_t,    waveMode,             ,    592)                                                       \
    X(float,           waveAmp,              ,    596) /* per frame: plus the audio drive */                 \
    X(float,           waveSpacing,          ,    600)                                                       \
    X(float,           waveFreq,             ,    604)                                                       \
    X(float,           windX,                ,    608) /* per frame */                                       \
    X(float,           windY,                ,    612) /* per frame */                                       \
    X(float,           vortex,               ,    616) /* per frame */                                       \
    X(float,           turbulence,           ,    620) /* per frame: plus the audio drive */                 \
    X(float,           simTime,              ,    624) /* per frame: after this step's advance */            \
    X(std::uint32_t,   seed,                 ,    628) /* per frame: (frame + 17) * 0x9E3779B1 */
// clang-format on

struct StepParams {
#define KFX_STEP_PARAMS_MEMBER(type, name, dims, offset) type name dims;
    KFX_STEP_PARAMS_FIELDS(KFX_STEP_PARAMS_MEMBER)
#undef KFX_STEP_PARAMS_MEMBER
};

// The frame pipeline fills the record and the solver reads it: the offsets keep both sides on one layout.
static_assert(sizeof(StepParams) == 632, "the step-parameter record is 632 bytes");
#define KFX_STEP_PARAMS_OFFSET(type, name, dims, offset)                                                     \
    static_assert(offsetof(StepParams, name) == (offset), "offset of StepParams::" #name);
KFX_STEP_PARAMS_FIELDS(KFX_STEP_PARAMS_OFFSET)
#undef KFX_STEP_PARAMS_OFFSET
