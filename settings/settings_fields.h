// The settings record's fields in byte order: the one list the record, its offset checks, its defaults and
// its field directory are generated from. Every byte of the 5,632 is covered (padding rows included).
#pragma once

// X(tag, type, name, dims, offset, rule, defaults...)
//   tag      SettingTag of the field (Padding and Reserved for the bytes no setting uses)
//   dims     empty for a scalar, [N] for an array or a UTF-16 text of N units
//   rule     SET: the defaults write the listed values; ZERO: the defaults write zeros (off, empty);
//            KEEP: the defaults leave the bytes alone
// clang-format off
#define KFX_SETTINGS_FIELDS(X) \
    /* Domain, grid and solver core */                                                                       \
    X(Float,     float,    domX,                        ,         0, SET, 200.0f)                            \
    X(Float,     float,    domY,                        ,         4, SET, 200.0f)                            \
    X(Float,     float,    domZ,                        ,         8, SET, 150.0f)                            \
    X(Int32,     int32_t,  resolution,                  ,        12, SET, 96)                                \
    X(Int32,     int32_t,  maxParticles,                ,        16, SET, 2000000)                           \
    X(Float,     float,    fillHeight,                  ,        20, SET, 0.35f)                             \
    X(Float,     float,    gravity,                     ,        24, SET, -981.0f)                           \
    X(Float,     float,    flipRatio,                   ,        28, SET, 0.95f)                             \
    X(Int32,     int32_t,  substeps,                    ,        32, SET, 2)                                 \
    X(Int32,     int32_t,  maxSubsteps,                 ,        36, SET, 8)                                 \
    X(Float,     float,    cfl,                         ,        40, SET, 1.5f)                              \
    X(ByteFlag,  uint8_t,  rk2,                         ,        44, SET, 1)                                 \
    X(Padding,   uint8_t,  pad45,                       [3],     45, KEEP)                                   \
    X(Float,     float,    viscosity,                   ,        48, ZERO)                                   \
    X(Int32,     int32_t,  viscIters,                   ,        52, SET, 2)                                 \
    X(Float,     float,    damping,                     ,        56, SET, 0.02f)                             \
    X(Int32,     int32_t,  pressureIters,               ,        60, SET, 60)                                \
    X(Float,     float,    timeScale,                   ,        64, SET, 1.0f)                              \
    /* Run-time read-outs (status block) */                                                                  \
    X(Int32,     int32_t,  substepsLastFrame,           ,        68, SET, 1)                                 \
    X(Text,      char16_t, statusText,                  [128],   72, ZERO)                                   \
    X(Float,     float,    colorReference,              ,       328, ZERO)                                   \
    X(Int32,     int32_t,  gpuTemperature,              ,       332, ZERO)                                   \
    X(Int32,     int32_t,  displayPathFlags,            ,       336, ZERO)                                   \
    X(Text,      char16_t, ventText,                    [160],  340, ZERO)                                   \
    X(ByteFlag,  uint8_t,  fillShapeEmpty,              ,       660, ZERO)                                   \
    /* Whitewater and voxel view */                                                                          \
    X(ByteFlag,  uint8_t,  wwEnable,                    ,       661, SET, 1)                                 \
    X(ByteFlag,  uint8_t,  foamOn,                      ,       662, SET, 1)                                 \
    X(ByteFlag,  uint8_t,  splashOn,                    ,       663, SET, 1)                                 \
    X(ByteFlag,  uint8_t,  bubbleOn,                    ,       664, SET, 1)                                 \
    X(ByteFlag,  uint8_t,  mistOn,                      ,       665, SET, 1)                                 \
    X(Padding,   uint8_t,  pad666,                      [2],    666, KEEP)                                   \
    X(Int32Flag, int32_t,  gridShow,                    ,       668, ZERO)                                   \
    X(Int32,     int32_t,  gridAxis,                    ,       672, SET, 2)                                 \
    X(Float,     float,    gridSlice,                   ,       676, SET, 0.5f)                              \
    X(Padding,   uint8_t,  pad680,                      [4],    680, KEEP)                                   \
    X(Reserved,  uint32_t, reserved684,                 ,       684, ZERO)                                   \
    X(Float,     float,    wwRate,                      ,       688, SET, 1.5f)                              \
    X(Float,     float,    wwThresh,                    ,       692, SET, 120.0f)                            \
    X(Int32,     int32_t,  wwMax,                       ,       696, SET, 800000)                            \
    X(Float,     float,    foamLife,                    ,       700, SET, 2.5f)                              \
    X(Float,     float,    sprayLife,                   ,       704, SET, 1.2f)                              \
    X(Float,     float,    bubbleLife,                  ,       708, SET, 1.6f)                              \
    X(Float,     float,    foamStreakSpacing,           ,       712, SET, 6.0f)                              \
    X(Float,     float,    foamStreakLength,            ,       716, SET, 5.0f)                              \
    X(Float,     float,    buoyancy,                    ,       720, SET, 350.0f)                            \
    X(Float,     float,    airDrag,                     ,       724, SET, 1.2f)                              \
    /* Body forces, emitters, wind and turbulence */                                                         \
    X(Float,     float,    volumeStiff,                 ,       728, SET, 0.7f)                              \
    X(Float,     float,    sepStrength,                 ,       732, SET, 0.25f)                             \
    X(Float,     float,    emitRate,                    ,       736, SET, 50.0f)                             \
    X(Float,     float,    emitSpeed,                   ,       740, SET, 200.0f)                            \
    X(Float,     float,    windX,                       ,       744, ZERO)                                   \
    X(Float,     float,    windY,                       ,       748, ZERO)                                   \
    X(Float,     float,    vortex,                      ,       752, ZERO)                                   \
    X(Float,     float,    turbulence,                  ,       756, ZERO)                                   \
    X(Float,     float,    cohesion,                    ,       760, SET, 0.35f)                             \
    /* Wave maker */                                                                                         \
    X(Int32,     int32_t,  waveMode,                    ,       764, ZERO)                                   \
    X(Float,     float,    waveAmp,                     ,       768, ZERO)                                   \
    X(Float,     float,    waveDirection,               ,       772, ZERO)                                   \
    X(Float,     float,    waveSpacing,                 ,       776, SET, 200.0f)                            \
    X(Float,     float,    waveFreq,                    ,       780, SET, 0.6f)                              \
    /* Temperature, granular, whitewater spawning, fire, sand bed, display shapes and solver switches */     \
    X(ByteFlag,  uint8_t,  temperatureOn,               ,       784, ZERO)                                   \
    X(Padding,   uint8_t,  pad785,                      [3],    785, KEEP)                                   \
    X(Float,     float,    surfaceCooling,              ,       788, SET, 0.06f)                             \
    X(Float,     float,    coreCooling,                 ,       792, SET, 0.006f)                            \
    X(Float,     float,    heatConduction,              ,       796, SET, 2.0f)                              \
    X(Float,     float,    coldRigidity,                ,       800, SET, 0.85f)                             \
    X(Float,     float,    strandStretch,               ,       804, SET, 0.5f)                              \
    X(Float,     float,    strandTear,                  ,       808, SET, 0.1f)                              \
    X(ByteFlag,  uint8_t,  granularOn,                  ,       812, ZERO)                                   \
    X(Padding,   uint8_t,  pad813,                      [3],    813, KEEP)                                   \
    X(Float,     float,    yieldStress,                 ,       816, SET, 8.0f)                              \
    X(Float,     float,    grainCohesion,               ,       820, SET, 0.6f)                              \
    X(Int32,     int32_t,  splashSpawn,                 ,       824, SET, 8)                                 \
    X(Int32,     int32_t,  foamSpawn,                   ,       828, SET, 60)                                \
    X(Float,     float,    foamSpawnSpread,             ,       832, SET, 0.12f)                             \
    X(Float,     float,    emitSpeedWeight,             ,       836, SET, 0.4f)                              \
    X(Float,     float,    emitChurnWeight,             ,       840, SET, 1.2f)                              \
    X(Float,     float,    emitConvergeWeight,          ,       844, SET, 1.0f)                              \
    X(Float,     float,    emitWaveEdgeWeight,          ,       848, SET, 1.0f)                              \
    X(Int32,     int32_t,  mistSpawn,                   ,       852, SET, 5)                                 \
    X(Float,     float,    mistLife,                    ,       856, SET, 1.2f)                              \
    X(Int32Flag, int32_t,  sandBed,                     ,       860, ZERO)                                   \
    X(Int32,     int32_t,  sandDepthPercent,            ,       864, SET, 10)                                \
    X(Int32Flag, int32_t,  showFluidPoints,             ,       868, SET, 1)                                 \
    X(Int32Flag, int32_t,  deepBubbles,                 ,       872, SET, 1)                                 \
    X(Int32,     int32_t,  fluidDotShape,               ,       876, ZERO)                                   \
    X(Int32,     int32_t,  wwDotShape,                  ,       880, ZERO)                                   \
    X(Int32,     int32_t,  colliderQuality,             ,       884, SET, 1)                                 \
    X(Int32Flag, int32_t,  oceanFoamField,              ,       888, SET, 1)                                 \
    X(Float,     float,    foamLaceSharpen,             ,       892, SET, 0.35f)                             \
    X(ByteFlag,  uint8_t,  fireOn,                      ,       896, ZERO)                                   \
    X(Padding,   uint8_t,  pad897,                      [3],    897, KEEP)                                   \
    X(Float,     float,    fireTemperature,             ,       900, SET, 0.55f)                             \
    X(Float,     float,    emberLife,                   ,       904, SET, 1.8f)                              \
    X(Float,     float,    smokeLife,                   ,       908, SET, 4.5f)                              \
    X(Float,     float,    spareA,                      ,       912, SET, 120.0f)                            \
    X(Float,     float,    spareB,                      ,       916, SET, 0.55f)                             \
    X(Float,     float,    spareC,                      ,       920, SET, 1.4f)                              \
    X(ByteFlag,  uint8_t,  noWarmStart,                 ,       924, ZERO)                                   \
    X(ByteFlag,  uint8_t,  noAirScrub,                  ,       925, ZERO)                                   \
    X(ByteFlag,  uint8_t,  noRestCalm,                  ,       926, ZERO)                                   \
    X(ByteFlag,  uint8_t,  legacyViscosity,             ,       927, ZERO)                                   \
    X(ByteFlag,  uint8_t,  noSettleRamp,                ,       928, ZERO)                                   \
    X(ByteFlag,  uint8_t,  noVolumeCorrection,          ,       929, ZERO)                                   \
    X(ByteFlag,  uint8_t,  noSeparation,                ,       930, ZERO)                                   \
    X(ByteFlag,  uint8_t,  colorByTemperature,          ,       931, ZERO)                                   \
    X(ByteFlag,  uint8_t,  pointDisplay,                ,       932, ZERO)                                   \
    /* Debug channel, container, floating bodies, collision and open walls */                                \
    X(Padding,   uint8_t,  pad933,                      [3],    933, KEEP)                                   \
    X(Int32,     int32_t,  shaderEngine,                ,       936, ZERO)                                   \
    X(Int32,     int32_t,  debugChannel,                ,       940, ZERO)                                   \
    X(ByteFlag,  uint8_t,  fillRequest,                 ,       944, ZERO)                                   \
    X(Padding,   uint8_t,  pad945,                      [3],    945, KEEP)                                   \
    X(Int32,     int32_t,  particlesPerVoxel,           ,       948, SET, 8)                                 \
    X(ByteFlag,  uint8_t,  domainDynamic,               ,       952, ZERO)                                   \
    X(Padding,   uint8_t,  pad953,                      [3],    953, KEEP)                                   \
    X(Float,     float,    containerMass,               ,       956, SET, 0.3f)                              \
    X(Float,     float,    containerBounce,             ,       960, SET, 0.25f)                             \
    X(Float,     float,    containerFriction,           ,       964, SET, 0.35f)                             \
    X(Float,     float,    containerTumble,             ,       968, SET, 1.0f)                              \
    X(ByteFlag,  uint8_t,  worldFloor,                  ,       972, SET, 1)                                 \
    X(ByteFlag,  uint8_t,  floatersOn,                  ,       973, ZERO)                                   \
    X(Padding,   uint8_t,  pad974,                      [2],    974, KEEP)                                   \
    X(Float,     float,    bodyDensity,                 ,       976, SET, 0.6f)                              \
    X(Float,     float,    bodyFlowDrag,                ,       980, SET, 1.0f)                              \
    X(Float,     float,    bodyRocking,                 ,       984, SET, 0.5f)                              \
    X(ByteFlag,  uint8_t,  collisionOn,                 ,       988, SET, 1)                                 \
    X(ByteFlag,  uint8_t,  purgeInsideSolids,           ,       989, SET, 1)                                 \
    X(Padding,   uint8_t,  pad990,                      [2],    990, KEEP)                                   \
    X(Int32,     int32_t,  colliderProxy,               ,       992, ZERO)                                   \
    X(ByteFlag,  uint8_t,  openNegX,                    ,       996, ZERO)                                   \
    X(ByteFlag,  uint8_t,  openPosX,                    ,       997, ZERO)                                   \
    X(ByteFlag,  uint8_t,  openNegY,                    ,       998, ZERO)                                   \
    X(ByteFlag,  uint8_t,  openPosY,                    ,       999, ZERO)                                   \
    X(ByteFlag,  uint8_t,  openNegZ,                    ,      1000, ZERO)                                   \
    X(ByteFlag,  uint8_t,  openPosZ,                    ,      1001, ZERO)                                   \
    X(Padding,   uint8_t,  pad1002,                     [2],   1002, KEEP)                                   \
    X(Float,     float,    colFriction,                 ,      1004, SET, 0.2f)                              \
    X(Float,     float,    colBounce,                   ,      1008, ZERO)                                   \
    X(ByteFlag,  uint8_t,  solidInteriors,              ,      1012, SET, 1)                                 \
    X(Padding,   uint8_t,  pad1013,                     [3],   1013, KEEP)                                   \
    X(Int32,     int32_t,  colOffset,                   ,      1016, ZERO)                                   \
    X(Float,     float,    sceneScale,                  ,      1020, SET, 1.0f)                              \
    /* Audio drive and explosions */                                                                         \
    X(ByteFlag,  uint8_t,  audioDrive,                  ,      1024, ZERO)                                   \
    X(Padding,   uint8_t,  pad1025,                     [3],   1025, KEEP)                                   \
    X(Int32,     int32_t,  audioMode,                   ,      1028, ZERO)                                   \
    X(Float,     float,    audioGain,                   ,      1032, SET, 300.0f)                            \
    X(Float,     float,    audioRadius,                 ,      1036, SET, 150.0f)                            \
    X(Float,     float,    audioSurfaceFocus,           ,      1040, SET, 0.7f)                              \
    X(Float,     float,    expRadius,                   ,      1044, SET, 120.0f)                            \
    X(Float,     float,    expPower,                    ,      1048, SET, 900.0f)                            \
    X(ByteFlag,  uint8_t,  explodeRequest,              ,      1052, ZERO)                                   \
    /* Viewport display and surface mesh */                                                                  \
    X(Padding,   uint8_t,  pad1053,                     [3],   1053, KEEP)                                   \
    X(Int32,     int32_t,  displayMax,                  ,      1056, SET, 150000)                            \
    X(Int32,     int32_t,  cloudCeiling,                ,      1060, KEEP)                                   \
    X(Float,     float,    particleSize,                ,      1064, SET, 0.7f)                              \
    X(Float,     float,    wwSize,                      ,      1068, SET, 0.45f)                             \
    X(ByteFlag,  uint8_t,  colorBySpeed,                ,      1072, SET, 1)                                 \
    X(ByteFlag,  uint8_t,  showWW,                      ,      1073, SET, 1)                                 \
    X(ByteFlag,  uint8_t,  meshInViewport,              ,      1074, ZERO)                                   \
    X(ByteFlag,  uint8_t,  surfaceMesh,                 ,      1075, ZERO)                                   \
    X(Float,     float,    meshIsoLevel,                ,      1076, SET, 1.0f)                              \
    X(Float,     float,    meshSplatRadius,             ,      1080, SET, 2.8f)                              \
    X(Int32,     int32_t,  meshMode,                    ,      1084, SET, 1)                                 \
    X(Float,     float,    meshDetail,                  ,      1088, SET, 1.5f)                              \
    X(Float,     float,    meshSmooth,                  ,      1092, SET, 8.0f)                              \
    X(ByteFlag,  uint8_t,  meshWeld,                    ,      1096, SET, 1)                                 \
    X(Padding,   uint8_t,  pad1097,                     [3],   1097, KEEP)                                   \
    X(Int32,     int32_t,  meshColorMode,               ,      1100, ZERO)                                   \
    X(ByteFlag,  uint8_t,  meshFoamLayer,               ,      1104, ZERO)                                   \
    X(Padding,   uint8_t,  pad1105,                     [3],   1105, KEEP)                                   \
    X(Float,     float,    meshFoamIso,                 ,      1108, SET, 0.45f)                             \
    X(Float,     float,    meshFoamRadius,              ,      1112, SET, 1.3f)                              \
    X(Float,     float,    meshFoamDetail,              ,      1116, SET, 2.0f)                              \
    X(Float,     float,    meshMicroAmp,                ,      1120, ZERO)                                   \
    X(Float,     float,    meshMicroScale,              ,      1124, SET, 12.0f)                             \
    X(Float,     float,    meshAniso,                   ,      1128, SET, 0.75f)                             \
    X(ByteFlag,  uint8_t,  capWave,                     ,      1132, ZERO)                                   \
    X(Padding,   uint8_t,  pad1133,                     [3],   1133, KEEP)                                   \
    X(Int32,     int32_t,  replicateCount,              ,      1136, ZERO)                                   \
    X(Float,     float,    replicateRadius,             ,      1140, SET, 1.5f)                              \
    X(Float,     float,    replicateJitter,             ,      1144, SET, 0.15f)                             \
    X(Float,     float,    foamErosion,                 ,      1148, SET, 0.45f)                             \
    /* Narrow band, RAM cache and timeline */                                                                \
    X(Reserved,  uint32_t, reserved1152,                ,      1152, KEEP)                                   \
    X(Reserved,  uint32_t, reserved1156,                ,      1156, KEEP)                                   \
    X(Int32Flag, int32_t,  narrowBand,                  ,      1160, ZERO)                                   \
    X(Int32,     int32_t,  bandWidth,                   ,      1164, SET, 3)                                 \
    X(ByteFlag,  uint8_t,  ramCache,                    ,      1168, ZERO)                                   \
    X(ByteFlag,  uint8_t,  ramCacheClearRequest,        ,      1169, SET, 1)                                 \
    X(ByteFlag,  uint8_t,  ramCacheMeshMissing,         ,      1170, ZERO)                                   \
    X(Padding,   uint8_t,  pad1171,                     [1],   1171, KEEP)                                   \
    X(Int32,     int32_t,  ramCacheBudgetGB,            ,      1172, SET, 8)                                 \
    X(Int32,     int32_t,  ramCacheFrames,              ,      1176, ZERO)                                   \
    X(Float,     float,    ramCacheGB,                  ,      1180, ZERO)                                   \
    X(Int32,     int32_t,  probeSubmerged,              ,      1184, ZERO)                                   \
    X(Int32,     int32_t,  probeVoxels,                 ,      1188, ZERO)                                   \
    X(Float,     float,    probeFraction,               ,      1192, ZERO)                                   \
    X(Int32,     int32_t,  probeWaterlineCell,          ,      1196, SET, -1)                                \
    X(Int32,     int32_t,  meshTriangles,               ,      1200, ZERO)                                   \
    X(Float,     float,    meshDetailUsed,              ,      1204, SET, 1.0f)                              \
    X(ByteFlag,  uint8_t,  liveRun,                     ,      1208, ZERO)                                   \
    X(ByteFlag,  uint8_t,  simWithTimeline,             ,      1209, SET, 1)                                 \
    X(ByteFlag,  uint8_t,  resetRequest,                ,      1210, SET, 1)                                 \
    X(ByteFlag,  uint8_t,  autoResetOnRewind,           ,      1211, SET, 1)                                 \
    X(ByteFlag,  uint8_t,  strictPlusOneStep,           ,      1212, ZERO)                                   \
    X(Padding,   uint8_t,  pad1213,                     [3],   1213, KEEP)                                   \
    X(Int32,     int32_t,  sequenceFrom,                ,      1216, ZERO)                                   \
    X(Int32,     int32_t,  sequenceTo,                  ,      1220, SET, 100)                               \
    X(ByteFlag,  uint8_t,  playFromCache,               ,      1224, ZERO)                                   \
    /* Paths and texts */                                                                                    \
    X(Padding,   uint8_t,  pad1225,                     [1],   1225, KEEP)                                   \
    X(Text,      char16_t, cacheStem,                   [260], 1226, ZERO)                                   \
    X(Padding,   uint8_t,  pad1746,                     [2],   1746, KEEP)                                   \
    X(Int32,     int32_t,  objExportRequest,            ,      1748, ZERO)                                   \
    X(ByteFlag,  uint8_t,  offlineRunning,              ,      1752, ZERO)                                   \
    X(Padding,   uint8_t,  pad1753,                     [3],   1753, KEEP)                                   \
    X(Int32,     int32_t,  offlineWriteFormat,          ,      1756, ZERO)                                   \
    X(Int32,     int32_t,  offlineParticles,            ,      1760, ZERO)                                   \
    X(Float,     float,    jetLift,                     ,      1764, ZERO)                                   \
    X(Float,     float,    sleepThreshold,              ,      1768, ZERO)                                   \
    X(Float,     float,    wakeTolerance,               ,      1772, SET, 8.0f)                              \
    X(Text,      char16_t, objExportPath,               [260], 1776, ZERO)                                   \
    X(Text,      char16_t, noticeText,                  [160], 2296, ZERO)                                   \
    /* Frame counters, grid size, combustion, foam lace and colour ramp */                                   \
    X(Int32,     int32_t,  simulatedParticles,          ,      2616, ZERO)                                   \
    X(Int32,     int32_t,  shownParticles,              ,      2620, ZERO)                                   \
    X(Int32,     int32_t,  minDrawn,                    ,      2624, SET, 2000000000)                        \
    X(Int32,     int32_t,  flickerResets,               ,      2628, ZERO)                                   \
    X(Reserved,  uint32_t, reserved2632,                ,      2632, ZERO)                                   \
    X(Float,     float,    frameMs,                     ,      2636, ZERO)                                   \
    X(Int32,     int32_t,  gridX,                       ,      2640, ZERO)                                   \
    X(Int32,     int32_t,  gridY,                       ,      2644, ZERO)                                   \
    X(Int32,     int32_t,  gridZ,                       ,      2648, ZERO)                                   \
    X(Float,     float,    burnRate,                    ,      2652, SET, 0.35f)                             \
    X(Float,     float,    heatRelease,                 ,      2656, SET, 1.2f)                              \
    X(Float,     float,    foamLaceFade,                ,      2660, SET, 0.55f)                             \
    X(Float,     float,    foamFilamentTear,            ,      2664, SET, 6.0f)                              \
    X(Float,     float,    rampWhitePoint,              ,      2668, SET, 0.92f)                             \
    X(Float,     float,    rampBias,                    ,      2672, SET, 1.0f)                              \
    X(Int32Flag, int32_t,  rampManual,                  ,      2676, SET, 1)                                 \
    X(Float,     float,    rampMinVelocity,             ,      2680, ZERO)                                   \
    X(Float,     float,    rampMaxVelocity,             ,      2684, SET, 300.0f)                            \
    X(Float,     float,    rampJitter,                  ,      2688, SET, 0.22f)                             \
    /* Colour channels, display modes and foam binding */                                                    \
    X(Text,      char16_t, colorText,                   [200], 2692, ZERO)                                   \
    X(Float,     float,    channelDataMin,              ,      3092, ZERO)                                   \
    X(Float,     float,    channelDataMax,              ,      3096, ZERO)                                   \
    X(Float,     float,    channelDataMean,             ,      3100, ZERO)                                   \
    X(Int32,     int32_t,  colorChannel,                ,      3104, ZERO)                                   \
    X(Float,     float,    channelRampMin,              [5],   3108, ZERO)                                   \
    X(Float,     float,    channelRampMax,              [5],   3128, SET, 300.0f, 1.0f, 50.0f, 8.0f, 1.0f)   \
    X(Float,     float,    channelMeasuredMin,          [5],   3148, ZERO)                                   \
    X(Float,     float,    channelMeasuredMax,          [5],   3168, ZERO)                                   \
    X(Int32,     int32_t,  channelMeasured,             [5],   3188, ZERO)                                   \
    X(Int32Flag, int32_t,  rankColour,                  ,      3208, SET, 1)                                 \
    X(Float,     float,    meshThinScale,               ,      3212, SET, 0.45f)                             \
    X(Float,     float,    meshFeature,                 ,      3216, SET, 0.6f)                              \
    X(Float,     float,    clustering,                  ,      3220, ZERO)                                   \
    X(Int32,     int32_t,  activeDebugChannel,          ,      3224, SET, -1)                                \
    X(Int32Flag, int32_t,  channelRamp,                 ,      3228, ZERO)                                   \
    X(Int32,     int32_t,  renderMax,                   ,      3232, ZERO)                                   \
    X(Float,     float,    surfaceMs,                   ,      3236, KEEP)                                   \
    X(Float,     float,    velocityChannelMs,           ,      3240, KEEP)                                   \
    X(Int32Flag, int32_t,  flatMode,                    ,      3244, ZERO)                                   \
    X(Int32Flag, int32_t,  dotCloud,                    ,      3248, ZERO)                                   \
    X(Int32Flag, int32_t,  emitterOnly,                 ,      3252, ZERO)                                   \
    X(Int32,     int32_t,  cloudVerts,                  ,      3256, SET, -1)                                \
    X(Int32,     int32_t,  cloudTicksArmed,             ,      3260, SET, -1)                                \
    X(Int32,     int32_t,  emitWanted,                  ,      3264, SET, -1)                                \
    X(Int32,     int32_t,  emitMade,                    ,      3268, SET, -1)                                \
    X(Float,     float,    foamBind,                    ,      3272, SET, 0.45f)                             \
    X(Float,     float,    foamBindRadius,              ,      3276, SET, 2.5f)                              \
    X(Int32Flag, int32_t,  ww2Preview,                  ,      3280, SET, 1)                                 \
    X(Float,     float,    sprayAirTurb,                ,      3284, SET, 0.6f)                              \
    /* Cache status text */                                                                                  \
    X(Text,      char16_t, cacheStatusText,             [200], 3288, ZERO)                                   \
    /* Whitewater sizes and shapes, animation, materials, heat colours and sea state */                      \
    X(Float,     float,    psRenderMult,                ,      3688, SET, 1.0f)                              \
    X(Float,     float,    psFoamSize,                  ,      3692, SET, 1.0f)                              \
    X(Float,     float,    psSpraySize,                 ,      3696, SET, 1.0f)                              \
    X(Float,     float,    psBubbleSize,                ,      3700, SET, 1.0f)                              \
    X(Float,     float,    psMistSize,                  ,      3704, SET, 1.0f)                              \
    X(Int32,     int32_t,  psFoamShape,                 ,      3708, SET, 3)                                 \
    X(Int32,     int32_t,  psSprayShape,                ,      3712, SET, 3)                                 \
    X(Int32,     int32_t,  psBubbleShape,               ,      3716, SET, 3)                                 \
    X(Int32,     int32_t,  psMistShape,                 ,      3720, SET, 3)                                 \
    X(Float,     float,    psSizeVar,                   ,      3724, ZERO)                                   \
    X(Float,     float,    psSizeAge,                   ,      3728, ZERO)                                   \
    X(Int32Flag, int32_t,  animateArmed,                ,      3732, ZERO)                                   \
    X(Int32,     int32_t,  keyedControls,               ,      3736, ZERO)                                   \
    X(Int32,     int32_t,  keyCount,                    ,      3740, ZERO)                                   \
    X(Int32Flag, int32_t,  crustAllFaces,               ,      3744, ZERO)                                   \
    X(Int32,     int32_t,  ticksPerFrame,               ,      3748, SET, 160)                               \
    X(Int32Flag, int32_t,  bodiesCollide,               ,      3752, SET, 1)                                 \
    X(Int32Flag, int32_t,  moveCollidersPerSubstep,     ,      3756, ZERO)                                   \
    X(Float,     float,    yieldFlow,                   ,      3760, ZERO)                                   \
    X(Float,     float,    ambientTemperature,          ,      3764, SET, 20.0f)                             \
    X(Float,     float,    moltenTemperature,           ,      3768, SET, 1150.0f)                           \
    X(Float,     float,    meltPoint,                   ,      3772, SET, 900.0f)                            \
    X(Float,     float,    meltRange,                   ,      3776, SET, 120.0f)                            \
    X(Int32,     int32_t,  heatColorMode,               ,      3780, ZERO)                                   \
    X(Float,     float,    heatHueRotate,               ,      3784, ZERO)                                   \
    X(Float,     float,    heatSaturation,              ,      3788, SET, 1.0f)                              \
    X(Float,     float,    whiteHotPoint,               ,      3792, SET, 1.0f)                              \
    X(Float,     float,    heatCustomColdR,             ,      3796, SET, 0.05f)                             \
    X(Float,     float,    heatCustomColdG,             ,      3800, SET, 0.045f)                            \
    X(Float,     float,    heatCustomColdB,             ,      3804, SET, 0.045f)                            \
    X(Float,     float,    heatCustomHotR,              ,      3808, SET, 1.0f)                              \
    X(Float,     float,    heatCustomHotG,              ,      3812, SET, 0.96f)                             \
    X(Float,     float,    heatCustomHotB,              ,      3816, SET, 0.72f)                             \
    X(Int32,     int32_t,  seaDetail,                   ,      3820, SET, 4)                                 \
    X(Float,     float,    smallWaveStrength,           ,      3824, SET, 0.62f)                             \
    X(Float,     float,    waveDirSpread,               ,      3828, SET, 0.35f)                             \
    X(Float,     float,    crestSharpness,              ,      3832, SET, 0.3f)                              \
    X(Float,     float,    gustRoughness,               ,      3836, SET, 0.35f)                             \
    X(Float,     float,    gustPatchSize,               ,      3840, SET, 120.0f)                            \
    X(Float,     float,    renderMeshGB,                ,      3844, ZERO)                                   \
    /* Substance text */                                                                                     \
    X(Text,      char16_t, renderMeshText,              [160], 3848, ZERO)                                   \
    /* Particle ids, clusters, surface foam, wet map, whitewater budget, gizmo, ice, ocean, solid grid */    \
    X(ByteFlag,  uint8_t,  stableParticleId,            ,      4168, SET, 1)                                 \
    X(Padding,   uint8_t,  pad4169,                     [3],   4169, KEEP)                                   \
    X(Float,     float,    frothGravity,                ,      4172, SET, 1.0f)                              \
    X(Float,     float,    foamClumping,                ,      4176, SET, 0.6f)                              \
    X(Int32,     int32_t,  clusterCells,                ,      4180, ZERO)                                   \
    X(ByteFlag,  uint8_t,  showClusters,                ,      4184, ZERO)                                   \
    X(Padding,   uint8_t,  pad4185,                     [3],   4185, KEEP)                                   \
    X(Int32,     int32_t,  clusterCellsMade,            ,      4188, ZERO)                                   \
    X(Float,     float,    clusterNoise,                ,      4192, SET, 0.35f)                             \
    X(Float,     float,    clusterNoiseSize,            ,      4196, SET, 1.5f)                              \
    X(Float,     float,    clusterBoundary,             ,      4200, SET, 0.06f)                             \
    X(Float,     float,    clusterStiffness,            ,      4204, ZERO)                                   \
    X(Float,     float,    clusterResistRange,          ,      4208, SET, 0.5f)                              \
    X(Float,     float,    clusterBreakForce,           ,      4212, ZERO)                                   \
    X(Int32,     int32_t,  clusterBindCount,            ,      4216, ZERO)                                   \
    X(Float,     float,    surfaceFoamCohesion,         ,      4220, ZERO)                                   \
    X(Float,     float,    foamBand,                    ,      4224, SET, 1.0f)                              \
    X(Int32,     int32_t,  foamDepth,                   ,      4228, SET, 4)                                 \
    X(Float,     float,    foamPerParticle,             ,      4232, SET, 1.5f)                              \
    X(Float,     float,    foamPattern,                 ,      4236, SET, 0.8f)                              \
    X(Float,     float,    foamPatternRadius,           ,      4240, SET, 6.0f)                              \
    X(Float,     float,    foamPatternSpeed,            ,      4244, SET, 0.15f)                             \
    X(Float,     float,    foamPatternVariation,        ,      4248, SET, 0.5f)                              \
    X(Float,     float,    foamStringy,                 ,      4252, SET, 1.0f)                              \
    X(Float,     float,    foamSurfaceLock,             ,      4256, SET, 0.5f)                              \
    X(ByteFlag,  uint8_t,  wetMapOn,                    ,      4260, ZERO)                                   \
    X(Padding,   uint8_t,  pad4261,                     [3],   4261, KEEP)                                   \
    X(Float,     float,    wettingRate,                 ,      4264, SET, 6.0f)                              \
    X(Float,     float,    dryingRate,                  ,      4268, SET, 0.25f)                             \
    X(Float,     float,    wetMapAverage,               ,      4272, SET, -1.0f)                             \
    X(Float,     float,    autoFoamThreshold,           ,      4276, SET, 0.35f)                             \
    X(Float,     float,    spraySpeed,                  ,      4280, ZERO)                                   \
    X(Int32,     int32_t,  whitewaterDrawn,             ,      4284, SET, 8000000)                           \
    X(Int32,     int32_t,  whitewaterAlive,             ,      4288, ZERO)                                   \
    X(ByteFlag,  uint8_t,  whitewaterPoolInHostRam,     ,      4292, ZERO)                                   \
    X(Padding,   uint8_t,  pad4293,                     [3],   4293, KEEP)                                   \
    X(Int32,     int32_t,  wwHostRamFallback,           ,      4296, ZERO)                                   \
    X(ByteFlag,  uint8_t,  gizmoTicks,                  ,      4300, SET, 1)                                 \
    X(Padding,   uint8_t,  pad4301,                     [3],   4301, KEEP)                                   \
    X(Float,     float,    tickCellSize,                ,      4304, ZERO)                                   \
    X(Int32,     int32_t,  cellsPerTick,                ,      4308, SET, 1)                                 \
    X(Float,     float,    surfaceGrip,                 ,      4312, SET, 0.75f)                             \
    X(Float,     float,    iceHardness,                 ,      4316, ZERO)                                   \
    X(ByteFlag,  uint8_t,  breakIntoSmaller,            ,      4320, SET, 1)                                 \
    X(Padding,   uint8_t,  pad4321,                     [3],   4321, KEEP)                                   \
    X(Int32,     int32_t,  breakSubdivision,            ,      4324, SET, 2)                                 \
    X(ByteFlag,  uint8_t,  cellsCutInWorld,             ,      4328, SET, 1)                                 \
    X(ByteFlag,  uint8_t,  showMark,                    ,      4329, SET, 1)                                 \
    X(Padding,   uint8_t,  pad4330,                     [2],   4330, KEEP)                                   \
    X(Float,     float,    markSize,                    ,      4332, SET, 1.0f)                              \
    X(ByteFlag,  uint8_t,  renderAsParticles,           ,      4336, ZERO)                                   \
    X(ByteFlag,  uint8_t,  presetsKeepDomain,           ,      4337, SET, 1)                                 \
    X(ByteFlag,  uint8_t,  infiniteOcean,               ,      4338, ZERO)                                   \
    X(Padding,   uint8_t,  pad4339,                     [1],   4339, KEEP)                                   \
    X(Float,     float,    oceanHorizon,                ,      4340, SET, 40.0f)                             \
    X(Float,     float,    oceanJoinBlend,              ,      4344, SET, 0.35f)                             \
    X(Int32,     int32_t,  oceanRings,                  ,      4348, SET, 96)                                \
    X(Int32,     int32_t,  oceanSegments,               ,      4352, ZERO)                                   \
    X(ByteFlag,  uint8_t,  oceanFollowsFill,            ,      4356, SET, 1)                                 \
    X(Padding,   uint8_t,  pad4357,                     [3],   4357, KEEP)                                   \
    X(Float,     float,    oceanDetailFalloff,          ,      4360, SET, 1.0f)                              \
    X(Float,     float,    oceanWaterLevel,             ,      4364, ZERO)                                   \
    X(Int32,     int32_t,  oceanTriangles,              ,      4368, ZERO)                                   \
    X(Float,     float,    oceanLevelUsed,              ,      4372, ZERO)                                   \
    X(Float,     float,    oceanWaveScale,              ,      4376, SET, 1.0f)                              \
    X(Int32,     int32_t,  colSub,                      ,      4380, SET, 1)                                 \
    X(Int32,     int32_t,  colGridFill,                 ,      4384, SET, 50)                                \
    X(Int32,     int32_t,  solidGridUsed,               ,      4388, SET, 1)                                 \
    X(Int32,     int32_t,  solidGridMB,                 ,      4392, ZERO)                                   \
    X(Int32,     int32_t,  solidCellsOpened,            ,      4396, ZERO)                                   \
    X(ByteFlag,  uint8_t,  rigidVsCollider,             ,      4400, SET, 1)                                 \
    X(Padding,   uint8_t,  pad4401,                     [3],   4401, KEEP)                                   \
    X(Int32,     int32_t,  bodiesInContact,             ,      4404, ZERO)                                   \
    X(ByteFlag,  uint8_t,  gridByCell,                  ,      4408, ZERO)                                   \
    X(Padding,   uint8_t,  pad4409,                     [3],   4409, KEEP)                                   \
    X(Float,     float,    cellSize,                    ,      4412, SET, 1.0f)                              \
    X(Int32,     int32_t,  cellSizeCells,               ,      4416, ZERO)                                   \
    /* Detail ripples, pool, bodies, help, VRAM guard, cache resimulation and cache grid */                  \
    X(ByteFlag,  uint8_t,  meshRipple,                  ,      4420, ZERO)                                   \
    X(Padding,   uint8_t,  pad4421,                     [3],   4421, KEEP)                                   \
    X(Float,     float,    rippleHeight,                ,      4424, SET, 0.15f)                             \
    X(Float,     float,    rippleSize,                  ,      4428, SET, 6.0f)                              \
    X(Int32,     int32_t,  rippleOctaves,               ,      4432, SET, 4)                                 \
    X(Float,     float,    rippleDecay,                 ,      4436, SET, 0.55f)                             \
    X(Float,     float,    rippleSharp,                 ,      4440, SET, 0.45f)                             \
    X(Float,     float,    rippleSpeed,                 ,      4444, SET, 1.0f)                              \
    X(Float,     float,    rippleSpread,                ,      4448, SET, 0.6f)                              \
    X(Float,     float,    rippleAngle,                 ,      4452, ZERO)                                   \
    X(Int32,     int32_t,  rippleVerts,                 ,      4456, ZERO)                                   \
    X(ByteFlag,  uint8_t,  poolGrow,                    ,      4460, ZERO)                                   \
    X(Padding,   uint8_t,  pad4461,                     [3],   4461, KEEP)                                   \
    X(Int32,     int32_t,  poolCapacity,                ,      4464, ZERO)                                   \
    X(ByteFlag,  uint8_t,  rigidHydroTorque,            ,      4468, ZERO)                                   \
    X(Padding,   uint8_t,  pad4469,                     [3],   4469, KEEP)                                   \
    X(Float,     float,    rigidRighting,               ,      4472, SET, 2.5f)                              \
    X(Float,     float,    buoyancyLever,               ,      4476, ZERO)                                   \
    X(ByteFlag,  uint8_t,  showTips,                    ,      4480, SET, 1)                                 \
    X(Padding,   uint8_t,  pad4481,                     [3],   4481, KEEP)                                   \
    X(Int32,     int32_t,  quickFrames,                 ,      4484, SET, 10000)                             \
    X(ByteFlag,  uint8_t,  vramGuard,                   ,      4488, SET, 1)                                 \
    X(Padding,   uint8_t,  pad4489,                     [3],   4489, KEEP)                                   \
    X(Int32,     int32_t,  vramReserveMB,               ,      4492, SET, 512)                               \
    X(Int32,     int32_t,  vramFreeMB,                  ,      4496, ZERO)                                   \
    X(ByteFlag,  uint8_t,  vramHold,                    ,      4500, ZERO)                                   \
    X(ByteFlag,  uint8_t,  resimWW,                     ,      4501, ZERO)                                   \
    X(Padding,   uint8_t,  pad4502,                     [2],   4502, KEEP)                                   \
    X(Int32,     int32_t,  resimState,                  ,      4504, ZERO)                                   \
    X(ByteFlag,  uint8_t,  cacheDomainMismatch,         ,      4508, ZERO)                                   \
    X(Padding,   uint8_t,  pad4509,                     [3],   4509, KEEP)                                   \
    X(Int32,     int32_t,  cacheGridX,                  ,      4512, ZERO)                                   \
    X(Int32,     int32_t,  cacheGridY,                  ,      4516, ZERO)                                   \
    X(Int32,     int32_t,  cacheGridZ,                  ,      4520, ZERO)                                   \
    X(ByteFlag,  uint8_t,  cacheSwitchArmed,            ,      4524, ZERO)                                   \
    X(ByteFlag,  uint8_t,  cacheTurnedLiveOn,           ,      4525, ZERO)                                   \
    X(ByteFlag,  uint8_t,  resimArmed,                  ,      4526, ZERO)                                   \
    X(ByteFlag,  uint8_t,  resimTurnedWWOn,             ,      4527, ZERO)                                   \
    X(ByteFlag,  uint8_t,  resimTurnedWW2On,            ,      4528, ZERO)                                   \
    X(ByteFlag,  uint8_t,  resimTurnedCacheOn,          ,      4529, ZERO)                                   \
    X(Padding,   uint8_t,  pad4530,                     [2],   4530, KEEP)                                   \
    X(Int32,     int32_t,  cacheGridNX,                 ,      4532, ZERO)                                   \
    X(Int32,     int32_t,  cacheGridNY,                 ,      4536, ZERO)                                   \
    X(Int32,     int32_t,  cacheGridNZ,                 ,      4540, ZERO)                                   \
    X(Float,     float,    cacheCellSize,               ,      4544, ZERO)                                   \
    /* Wet-map view, colour window, sand, plasticity and avalanche */                                        \
    X(ByteFlag,  uint8_t,  showWetMap,                  ,      4548, ZERO)                                   \
    X(Padding,   uint8_t,  pad4549,                     [3],   4549, KEEP)                                   \
    X(Int32,     int32_t,  wetCells,                    ,      4552, ZERO)                                   \
    X(Float,     float,    wetMax,                      ,      4556, ZERO)                                   \
    X(Float,     float,    timeSubstepLoopMs,           ,      4560, SET, -1.0f)                             \
    X(Float,     float,    timeWhitewaterMs,            ,      4564, SET, -1.0f)                             \
    X(Float,     float,    timePostMs,                  ,      4568, SET, -1.0f)                             \
    X(Int32,     int32_t,  sweptPositions,              ,      4572, ZERO)                                   \
    X(Int32,     int32_t,  sweptLimit,                  ,      4576, ZERO)                                   \
    X(Int32,     int32_t,  libraryIndex,                ,      4580, ZERO)                                   \
    X(Float,     float,    bedDrag,                     ,      4584, ZERO)                                   \
    X(Float,     float,    grainWettingRate,            ,      4588, SET, 3.0f)                              \
    X(Float,     float,    grainDryingRate,             ,      4592, SET, 0.4f)                              \
    X(Float,     float,    wetSandGrip,                 ,      4596, ZERO)                                   \
    X(Float,     float,    wetSandDarkens,              ,      4600, ZERO)                                   \
    X(Float,     float,    sandEarthyTint,              ,      4604, ZERO)                                   \
    X(Float,     float,    hideSlowerThan,              ,      4608, ZERO)                                   \
    X(Float,     float,    druckerPragerFlow,           ,      4612, ZERO)                                   \
    X(Float,     float,    youngsModulus,               ,      4616, SET, 35000.0f)                          \
    X(Float,     float,    poissonRatio,                ,      4620, SET, 0.3f)                              \
    X(Float,     float,    hardeningH1,                 ,      4624, ZERO)                                   \
    X(Float,     float,    hardeningH2,                 ,      4628, SET, 0.2f)                              \
    X(Float,     float,    softeningH3,                 ,      4632, SET, 10.0f)                             \
    X(ByteFlag,  uint8_t,  avalancheOn,                 ,      4636, ZERO)                                   \
    X(Padding,   uint8_t,  pad4637,                     [3],   4637, KEEP)                                   \
    X(Int32,     int32_t,  terrainResolution,           ,      4640, SET, 256)                               \
    X(Float,     float,    snowDepth,                   ,      4644, SET, 2.0f)                              \
    X(Float,     float,    snowDensity,                 ,      4648, SET, 250.0f)                            \
    X(Float,     float,    weakLayerCohesion,           ,      4652, SET, 300.0f)                            \
    X(Float,     float,    weakLayerFriction,           ,      4656, SET, 0.55f)                             \
    X(ByteFlag,  uint8_t,  slabRelease,                 ,      4660, SET, 1)                                 \
    X(Padding,   uint8_t,  pad4661,                     [3],   4661, KEEP)                                   \
    X(Float,     float,    releaseFraction,             ,      4664, SET, 0.6f)                              \
    X(Float,     float,    fractureThreshold,           ,      4668, ZERO)                                   \
    X(Float,     float,    fractureDecay,               ,      4672, SET, 0.05f)                             \
    X(Int32,     int32_t,  fractureReach,               ,      4676, SET, 8)                                 \
    X(Float,     float,    avalancheCfl,                ,      4680, SET, 0.4f)                              \
    X(Float,     float,    voellmyMu,                   ,      4684, SET, 0.26f)                             \
    X(Float,     float,    voellmyXi,                   ,      4688, SET, 1000.0f)                           \
    X(ByteFlag,  uint8_t,  erosionDeposition,           ,      4692, SET, 1)                                 \
    X(Padding,   uint8_t,  pad4693,                     [3],   4693, KEEP)                                   \
    X(Float,     float,    erosionRate,                 ,      4696, SET, 0.02f)                             \
    X(Float,     float,    depositionRate,              ,      4700, SET, 0.5f)                              \
    X(Float,     float,    depositionSpeed,             ,      4704, SET, 2.0f)                              \
    X(Float,     float,    noErosionBelowSlope,         ,      4708, SET, 20.0f)                             \
    X(ByteFlag,  uint8_t,  powderCloud,                 ,      4712, SET, 1)                                 \
    X(Padding,   uint8_t,  pad4713,                     [3],   4713, KEEP)                                   \
    X(Float,     float,    powderFromSpeed,             ,      4716, SET, 0.02f)                             \
    X(Float,     float,    powderFromImpact,            ,      4720, SET, 0.004f)                            \
    X(Float,     float,    powderSettling,              ,      4724, SET, 0.35f)                             \
    X(Int32,     int32_t,  avalancheDrawn,              ,      4728, SET, 2000000)                           \
    X(Float,     float,    avalancheInFlow,             ,      4732, ZERO)                                   \
    X(Float,     float,    avalancheOnMountain,         ,      4736, ZERO)                                   \
    X(Float,     float,    avalancheMassError,          ,      4740, ZERO)                                   \
    X(Int32,     int32_t,  avalancheMovingCells,        ,      4744, ZERO)                                   \
    /* Material models, mist, hand motion, material sources and surface statistics */                        \
    X(ByteFlag,  uint8_t,  carryDeformation,            ,      4748, ZERO)                                   \
    X(Padding,   uint8_t,  pad4749,                     [3],   4749, KEEP)                                   \
    X(Int32,     int32_t,  deformationCarried,          ,      4752, ZERO)                                   \
    X(Int32,     int32_t,  deformationBad,              ,      4756, ZERO)                                   \
    X(Float,     float,    deformationDetMean,          ,      4760, ZERO)                                   \
    X(Float,     float,    deformationDetMin,           ,      4764, ZERO)                                   \
    X(Float,     float,    deformationDetMax,           ,      4768, ZERO)                                   \
    X(ByteFlag,  uint8_t,  apic,                        ,      4772, ZERO)                                   \
    X(Padding,   uint8_t,  pad4773,                     [3],   4773, KEEP)                                   \
    X(Float,     float,    compactionHardening,         ,      4776, ZERO)                                   \
    X(Float,     float,    internalFriction,            ,      4780, ZERO)                                   \
    X(Float,     float,    foamClimbsLace,              ,      4784, ZERO)                                   \
    X(Float,     float,    mistAirTurb,                 ,      4788, ZERO)                                   \
    X(Float,     float,    mistDrag,                    ,      4792, ZERO)                                   \
    X(ByteFlag,  uint8_t,  keepSimulatingWhileDragging, ,      4796, ZERO)                                   \
    X(ByteFlag,  uint8_t,  liveHandMotion,              ,      4797, ZERO)                                   \
    X(Padding,   uint8_t,  pad4798,                     [2],   4798, KEEP)                                   \
    X(Float,     float,    handMotionStrength,          ,      4800, SET, 1.0f)                              \
    X(Float,     float,    handSpeed,                   ,      4804, ZERO)                                   \
    X(Float,     float,    handSpin,                    ,      4808, ZERO)                                   \
    X(ByteFlag,  uint8_t,  terrainRebuildRequest,       ,      4812, ZERO)                                   \
    X(ByteFlag,  uint8_t,  pourIn,                      ,      4813, ZERO)                                   \
    X(Padding,   uint8_t,  pad4814,                     [2],   4814, KEEP)                                   \
    X(Float,     float,    pourRate,                    ,      4816, SET, 1.0f)                              \
    X(Float,     float,    pourSpeed,                   ,      4820, ZERO)                                   \
    X(Float,     float,    heatExchange,                ,      4824, ZERO)                                   \
    X(Int32,     int32_t,  foamPresetIndex,             ,      4828, ZERO)                                   \
    X(Int32,     int32_t,  pouredThisFrame,             ,      4832, ZERO)                                   \
    X(Int32,     int32_t,  pourOverflow,                ,      4836, ZERO)                                   \
    X(Float,     float,    substanceSeparation,         ,      4840, ZERO)                                   \
    X(Int32,     int32_t,  colorWindowRefitted,         ,      4844, ZERO)                                   \
    X(Int32,     int32_t,  substancePassCounts,         [18],  4848, ZERO)                                   \
    X(Int32,     int32_t,  substanceGridReady,          ,      4920, ZERO)                                   \
    X(ByteFlag,  uint8_t,  meshEachSubstance,           ,      4924, SET, 1)                                 \
    X(Padding,   uint8_t,  pad4925,                     [3],   4925, KEEP)                                   \
    X(Int32,     int32_t,  materialIdsInUse,            ,      4928, ZERO)                                   \
    X(Int32,     int32_t,  cacheNoMaterial,             ,      4932, ZERO)                                   \
    X(Reserved,  uint32_t, reserved4936,                ,      4936, KEEP)                                   \
    /* Voxeliser text */                                                                                     \
    X(Text,      char16_t, voxeliserText,               [160], 4940, ZERO)                                   \
    /* Device, snow, crushing, world scale, force map, colliders, cage, impacts, waves, mesh */              \
    X(Int32,     int32_t,  cloudStride,                 ,      5260, ZERO)                                   \
    X(Int32,     int32_t,  gpuDevice,                   ,      5264, SET, -1)                                \
    X(Float,     float,    colorWindowMin,              ,      5268, ZERO)                                   \
    X(Float,     float,    colorWindowMax,              ,      5272, ZERO)                                   \
    X(Int32,     int32_t,  substance,                   ,      5276, SET, 1)                                 \
    X(Int32,     int32_t,  sourcesRegistered,           ,      5280, ZERO)                                   \
    X(Int32,     int32_t,  sourcesLabelled,             ,      5284, ZERO)                                   \
    X(Float,     float,    showSnowOnMountain,          ,      5288, SET, 0.15f)                             \
    X(ByteFlag,  uint8_t,  snowOnlyOnTerrain,           ,      5292, SET, 1)                                 \
    X(Padding,   uint8_t,  pad5293,                     [3],   5293, KEEP)                                   \
    X(Float,     float,    settledLayerDepth,           ,      5296, SET, 0.4f)                              \
    X(ByteFlag,  uint8_t,  domainParticlesAsSnow,       ,      5300, ZERO)                                   \
    X(Padding,   uint8_t,  pad5301,                     [3],   5301, KEEP)                                   \
    X(Float,     float,    powderLift,                  ,      5304, SET, 60.0f)                             \
    X(Float,     float,    grainScatter,                ,      5308, ZERO)                                   \
    X(Int32,     int32_t,  snowGrains,                  ,      5312, ZERO)                                   \
    X(Float,     float,    steepestFailure,             ,      5316, SET, -1e30f)                            \
    X(Int32,     int32_t,  avalancheFailing,            ,      5320, ZERO)                                   \
    X(Int32,     int32_t,  avalancheStepFrame,          ,      5324, ZERO)                                   \
    X(ByteFlag,  uint8_t,  foamBindSurfaceOnly,         ,      5328, ZERO)                                   \
    X(Padding,   uint8_t,  pad5329,                     [3],   5329, KEEP)                                   \
    X(Int32,     int32_t,  foamBinned,                  ,      5332, ZERO)                                   \
    X(Int32,     int32_t,  foamBinsOver,                ,      5336, ZERO)                                   \
    X(Float,     float,    grainCrushRate,              ,      5340, ZERO)                                   \
    X(Float,     float,    grainStrength,               ,      5344, SET, 5000.0f)                           \
    X(Float,     float,    weibullModulus,              ,      5348, SET, 5.0f)                              \
    X(Float,     float,    sizeEffect,                  ,      5352, SET, 1.2f)                              \
    X(Float,     float,    fragmentsPerOverstress,      ,      5356, SET, 1.5f)                              \
    X(Int32,     int32_t,  maxPiecesPerBreak,           ,      5360, SET, 4)                                 \
    X(Float,     float,    crushMinGrainSize,           ,      5364, SET, 0.15f)                             \
    X(Float,     float,    fragmentScatter,             ,      5368, ZERO)                                   \
    X(Int32,     int32_t,  crushFragments,              ,      5372, ZERO)                                   \
    X(Int32,     int32_t,  crushLost,                   ,      5376, ZERO)                                   \
    X(ByteFlag,  uint8_t,  cellWalls,                   ,      5380, ZERO)                                   \
    X(Padding,   uint8_t,  pad5381,                     [3],   5381, KEEP)                                   \
    X(Float,     float,    wallFilmGap,                 ,      5384, SET, 0.06f)                             \
    X(Float,     float,    worldScale,                  ,      5388, SET, 1.0f)                              \
    X(Float,     float,    domainSizeMetres,            ,      5392, ZERO)                                   \
    X(ByteFlag,  uint8_t,  meshSnow,                    ,      5396, ZERO)                                   \
    X(Padding,   uint8_t,  pad5397,                     [3],   5397, KEEP)                                   \
    X(Float,     float,    snowSurfaceSoftness,         ,      5400, ZERO)                                   \
    X(ByteFlag,  uint8_t,  renderDomainBox,             ,      5404, ZERO)                                   \
    X(ByteFlag,  uint8_t,  forceMapOn,                  ,      5405, ZERO)                                   \
    X(Padding,   uint8_t,  pad5406,                     [2],   5406, KEEP)                                   \
    X(Float,     float,    forceMapStrength,            ,      5408, SET, 250.0f)                            \
    X(Int32,     int32_t,  forceMapResolution,          ,      5412, SET, 256)                               \
    X(Int32,     int32_t,  forceMapMode,                ,      5416, ZERO)                                   \
    X(Float,     float,    forceMapMin,                 ,      5420, ZERO)                                   \
    X(Float,     float,    forceMapMax,                 ,      5424, ZERO)                                   \
    X(Int32,     int32_t,  surfaceBuildCounter,         ,      5428, ZERO)                                   \
    X(ByteFlag,  uint8_t,  collidersDisplaceWater,      ,      5432, ZERO)                                   \
    X(Padding,   uint8_t,  pad5433,                     [3],   5433, KEEP)                                   \
    X(Float,     float,    displacedLevel,              ,      5436, ZERO)                                   \
    X(Int32,     int32_t,  occupancyInside,             ,      5440, SET, -1)                                \
    X(Int32,     int32_t,  occupancyColliders,          ,      5444, ZERO)                                   \
    X(Float,     float,    occupancyFraction,           ,      5448, ZERO)                                   \
    X(Int32,     int32_t,  occupancyStride,             ,      5452, SET, 1)                                 \
    X(Int32,     int32_t,  shellSeams,                  ,      5456, ZERO)                                   \
    X(Int32,     int32_t,  parityCells,                 ,      5460, SET, -1)                                \
    X(Int32,     int32_t,  oddParityColumns,            ,      5464, ZERO)                                   \
    X(Float,     float,    carbonation,                 ,      5468, ZERO)                                   \
    X(Float,     float,    holdTemperature,             ,      5472, SET, -1000.0f)                          \
    X(Int32,     int32_t,  boxVolumeCells,              ,      5476, ZERO)                                   \
    X(Int32Flag, int32_t,  foamOnSurface,               ,      5480, ZERO)                                   \
    X(Float,     float,    foamSurfaceOffset,           ,      5484, SET, 0.35f)                             \
    X(Int32Flag, int32_t,  domainGridCage,              ,      5488, SET, 1)                                 \
    X(Int32,     int32_t,  cageLinesX,                  ,      5492, ZERO)                                   \
    X(Int32,     int32_t,  cageLinesY,                  ,      5496, ZERO)                                   \
    X(Int32,     int32_t,  cageLinesZ,                  ,      5500, ZERO)                                   \
    X(Int32,     int32_t,  cageCellsPerLine,            ,      5504, ZERO)                                   \
    X(Int32Flag, int32_t,  impactExportOn,              ,      5508, ZERO)                                   \
    X(Float,     float,    forceParticleMass,           ,      5512, SET, 1.0f)                              \
    X(Int32,     int32_t,  impactNodesHit,              ,      5516, ZERO)                                   \
    X(Float,     float,    impactHardest,               ,      5520, ZERO)                                   \
    X(Int32,     int32_t,  colliderBuildMs,             ,      5524, ZERO)                                   \
    X(Int32,     int32_t,  colliderTrisK,               ,      5528, ZERO)                                   \
    X(Int32Flag, int32_t,  terrainCap,                  ,      5532, SET, 1)                                 \
    X(Int32,     int32_t,  terrainCapColumns,           ,      5536, ZERO)                                   \
    X(Float,     float,    voxelDotSize,                ,      5540, SET, 1.0f)                              \
    X(Int64,     int64_t,  hostSolidCells,              ,      5544, ZERO)                                   \
    X(Int32,     int32_t,  voxeliserRuns,               ,      5552, ZERO)                                   \
    X(Int32,     int32_t,  voxeliserLastFrame,          ,      5556, SET, -1)                                \
    X(Float,     float,    waveWallFade,                ,      5560, ZERO)                                   \
    X(Float,     float,    foamSeedRate,                ,      5564, ZERO)                                   \
    X(Int32,     int32_t,  foamGrip,                    ,      5568, SET, 1)                                 \
    X(Float,     float,    foamCoverage,                ,      5572, ZERO)                                   \
    X(ByteFlag,  uint8_t,  fillFollowRes,               ,      5576, SET, 1)                                 \
    X(Padding,   uint8_t,  pad5577,                     [3],   5577, KEEP)                                   \
    X(Int32,     int32_t,  pressureSolver,              ,      5580, ZERO)                                   \
    X(ByteFlag,  uint8_t,  meshFoamMap,                 ,      5584, ZERO)                                   \
    X(Padding,   uint8_t,  pad5585,                     [3],   5585, KEEP)                                   \
    X(Int32,     int32_t,  meshTiles,                   ,      5588, SET, 1)                                 \
    X(ByteFlag,  uint8_t,  meshSparse,                  ,      5592, ZERO)                                   \
    X(Padding,   uint8_t,  pad5593,                     [3],   5593, KEEP)                                   \
    X(Float,     float,    wavePaddle,                  ,      5596, ZERO)                                   \
    X(Float,     float,    surfaceFoam,                 ,      5600, ZERO)                                   \
    X(Float,     float,    foamCurlMin,                 ,      5604, SET, 1.0f)                              \
    X(Int32,     int32_t,  meshRelax,                   ,      5608, SET, 2)                                 \
    X(Float,     float,    meshRelaxAmt,                ,      5612, SET, 0.6f)                              \
    X(Int32,     int32_t,  relaxedVertices,             ,      5616, ZERO)                                   \
    X(Float,     float,    meshThinFull,                ,      5620, SET, 0.45f)                             \
    X(Int32,     int32_t,  meshCurv,                    ,      5624, ZERO)                                   \
    X(Padding,   uint8_t,  pad5628,                     [4],   5628, KEEP)
// clang-format on
