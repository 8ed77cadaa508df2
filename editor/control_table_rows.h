// The editor's control rows in table order, one line per row (written by a script once; edit rows here).
// SECTION(title) opens a section; ROW(id, kind, label, min, max, scale, format, offset, binding, field).
#pragma once

// clang-format off
#define KFX_CONTROL_ROWS(SECTION, ROW) \
    SECTION(TEXT("START HERE")) \
    ROW(2217, Button, TEXT("QUICK START  -  make particles visible"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2219, Slider, TEXT("Frame range QUICK START sets"), 100, 100000, 1.0f, 0, 0.0f, Int32, quickFrames) \
    ROW(2218, Checkbox, TEXT("SHOW HELP TIPS (hover any control)"), 0, 0, 0.0f, 0, 0.0f, Flag8, showTips) \
    SECTION(TEXT("RUN")) \
    ROW(2512, Checkbox, TEXT("\u25CF  A N I M A T E   (key every slider)"), 0, 0, 0.0f, 0, 0.0f, Flag32, animateArmed) \
    ROW(2513, Label, TEXT("anim: no keys"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2516, Button, TEXT("KEY EVERYTHING AT THIS FRAME"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2515, Button, TEXT("DELETE KEYS AT THIS FRAME"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2514, Button, TEXT("CLEAR ALL KEYS"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2063, Checkbox, TEXT("SIM WITH TIMELINE"), 0, 0, 0.0f, 0, 0.0f, Flag8, simWithTimeline) \
    ROW(2250, Checkbox, TEXT("AUTO RESET ON REWIND"), 0, 0, 0.0f, 0, 0.0f, Flag8, autoResetOnRewind) \
    ROW(2251, Checkbox, TEXT("STRICT +1 STEP (no scrub fast-fwd)"), 0, 0, 0.0f, 0, 0.0f, Flag8, strictPlusOneStep) \
    ROW(2064, Checkbox, TEXT("LIVE RUN (ignore timeline)"), 0, 0, 0.0f, 0, 0.0f, Flag8, liveRun) \
    ROW(2430, Checkbox, TEXT("KEEP SIMULATING WHILE I DRAG"), 0, 0, 0.0f, 0, 0.0f, Flag8, keepSimulatingWhileDragging) \
    ROW(2309, Button, TEXT("SET SELECTED AS FILL SHAPE"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2312, Label, TEXT("fill shape: none (box fill)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2311, Slider, TEXT("Particles per voxel"), 1, 16, 1.0f, 0, 0.0f, Int32, particlesPerVoxel) \
    ROW(2310, Button, TEXT("FILL FROM OBJECT"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2065, Button, TEXT("FILL  &&  RESET"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2303, Button, TEXT("FACTORY RESET (everything)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2066, Label, TEXT("particles: 0"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2067, Label, TEXT("vent: quiet"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2266, Label, TEXT("gpu: --"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    SECTION(TEXT("DOMAIN  &  GRID")) \
    ROW(2000, Slider, TEXT("Resolution (longest axis)"), 32, 1024, 1.0f, 0, 0.0f, Int32, resolution) \
    ROW(2195, Checkbox, TEXT("GRID BY CELL SIZE (domain grows = more cells)"), 0, 0, 0.0f, 0, 0.0f, Flag8, gridByCell) \
    ROW(2196, Slider, TEXT("Cell size (units per cell)"), 1, 10000, 0.01f, 0, 0.0f, Float, cellSize) \
    ROW(2197, Label, TEXT("grid: -"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2001, Slider, TEXT("Domain X"), 20, 6000, 1.0f, 0, 0.0f, Float, domX) \
    ROW(2002, Slider, TEXT("Domain Y"), 20, 6000, 1.0f, 0, 0.0f, Float, domY) \
    ROW(2003, Slider, TEXT("Domain Z"), 20, 6000, 1.0f, 0, 0.0f, Float, domZ) \
    ROW(2091, Slider, TEXT("Gravity scale (it multiplies gravity only)"), 5, 500, 0.01f, 0, 0.0f, Float, sceneScale) \
    ROW(2198, Slider, TEXT("WORLD SCALE: 1 unit = N cm  (1 = bathtub, 10 = open sea)"), 1, 20000, 0.01f, 0, 0.0f, Float, worldScale) \
    ROW(2199, Label, TEXT("world: -"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2200, Button, TEXT("MAKE THIS AN OCEAN  (set world scale from the domain)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    SECTION(TEXT("FLUID")) \
    ROW(2004, Slider, TEXT("Max particles"), 100, 1000000, 1000.0f, 2, 0.0f, Int32, maxParticles) \
    ROW(2211, Checkbox, TEXT("GROW POOL AS NEEDED (off = reserve it all)"), 0, 0, 0.0f, 0, 0.0f, Flag8, poolGrow) \
    ROW(2551, Checkbox, TEXT("PARTICLES FOLLOW RESOLUTION (fill the box: raise particles, or lower res)"), 0, 0, 0.0f, 0, 0.0f, Flag8, fillFollowRes) \
    SECTION(TEXT("GPU  (which card simulates)")) \
    ROW(2452, Slider, TEXT("GPU device (-1 = let CUDA choose)"), -1, 7, 1.0f, 0, 0.0f, Int32, gpuDevice) \
    ROW(2453, Label, TEXT("gpu: -"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2454, Label, TEXT(""), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2220, Checkbox, TEXT("VRAM GUARD (stop before the card fills)"), 0, 0, 0.0f, 0, 0.0f, Flag8, vramGuard) \
    ROW(2221, Slider, TEXT("Keep free (MB)"), 64, 8192, 1.0f, 0, 0.0f, Int32, vramReserveMB) \
    ROW(2222, Label, TEXT("vram: -"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2212, Label, TEXT("pool: -"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2005, Slider, TEXT("Fill height"), 2, 100, 0.01f, 5, 0.0f, Float, fillHeight) \
    SECTION(TEXT("SOLVER")) \
    ROW(2006, Slider, TEXT("Gravity"), 0, 3000, -1.0f, 1, 0.0f, Float, gravity) \
    ROW(2007, Slider, TEXT("FLIP ratio (0 calm - 1 splashy)"), 0, 100, 0.01f, 0, 0.0f, Float, flipRatio) \
    ROW(2379, Slider, TEXT("Hide particles slower than (0 = show all)"), 0, 5000, 0.1f, 0, 0.0f, Float, hideSlowerThan) \
    ROW(2368, Checkbox, TEXT("APIC  (affine transfer - keeps the swirls)"), 0, 0, 0.0f, 0, 0.0f, Flag8, apic) \
    ROW(2369, Checkbox, TEXT("CARRY DEFORMATION GRADIENT F (for material models)"), 0, 0, 0.0f, 0, 0.0f, Flag8, carryDeformation) \
    ROW(2380, Slider, TEXT("Drucker-Prager plastic flow (0 = off)"), 0, 400, 0.01f, 0, 0.0f, Float, druckerPragerFlow) \
    ROW(2383, Label, TEXT("granular: -"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2381, Slider, TEXT("Young's modulus E (stiffness)"), 100, 500000, 100.0f, 0, 0.0f, Float, youngsModulus) \
    ROW(2382, Slider, TEXT("Poisson ratio (0.30 sand, 0.20 snow)"), 0, 45, 0.01f, 0, 0.0f, Float, poissonRatio) \
    ROW(2384, Slider, TEXT("Friction hardening h1 (0 = off, paper uses 9)"), 0, 3000, 0.01f, 0, 0.0f, Float, hardeningH1) \
    ROW(2385, Slider, TEXT("Hardening decay h2 (paper uses 0.20)"), 1, 200, 0.01f, 0, 0.0f, Float, hardeningH2) \
    ROW(2386, Slider, TEXT("Fresh-sand softening h3 (paper uses 10)"), 0, 3000, 0.01f, 0, 0.0f, Float, softeningH3) \
    ROW(2370, Label, TEXT("F: off"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2387, Slider, TEXT("GRAIN CRUSHING rate (0 = grains never break)"), 0, 2000, 0.01f, 0, 0.0f, Float, grainCrushRate) \
    ROW(2388, Slider, TEXT("Grain strength (lower = crushes sooner)"), 10, 200000, 10.0f, 0, 0.0f, Float, grainStrength) \
    ROW(2389, Slider, TEXT("Weibull modulus m (low scatters, high snaps)"), 50, 2500, 0.01f, 0, 0.0f, Float, weibullModulus) \
    ROW(2390, Slider, TEXT("Size effect k (big grains weaker)"), 0, 400, 0.01f, 0, 0.0f, Float, sizeEffect) \
    ROW(2391, Slider, TEXT("Fragments per unit overstress"), 0, 600, 0.01f, 0, 0.0f, Float, fragmentsPerOverstress) \
    ROW(2392, Slider, TEXT("Max pieces from one break"), 2, 12, 1.0f, 0, 0.0f, Int32, maxPiecesPerBreak) \
    ROW(2393, Slider, TEXT("Stop crushing below grain size"), 2, 90, 0.01f, 0, 0.0f, Float, crushMinGrainSize) \
    ROW(2394, Slider, TEXT("Fragment scatter speed"), 0, 2000, 0.1f, 0, 0.0f, Float, fragmentScatter) \
    ROW(2395, Label, TEXT("crush: off"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2008, Slider, TEXT("Min substeps"), 1, 120, 1.0f, 0, 0.0f, Int32, substeps) \
    ROW(2013, Slider, TEXT("Max substeps (production)"), 1, 240, 1.0f, 0, 0.0f, Int32, maxSubsteps) \
    ROW(2014, Slider, TEXT("CFL (cells / substep)"), 1, 4000, 0.005f, 0, 0.0f, Float, cfl) \
    ROW(2018, Checkbox, TEXT("RK2 ADVECTION (accurate)"), 0, 0, 0.0f, 0, 0.0f, Flag8, rk2) \
    ROW(2015, Slider, TEXT("Viscosity (5000 = stiff lava)"), 0, 5000, 1.0f, 0, 0.0f, Float, viscosity) \
    ROW(2016, Slider, TEXT("Viscosity iterations"), 1, 80, 1.0f, 0, 0.0f, Int32, viscIters) \
    ROW(2520, Slider, TEXT("Yield: 0 flows (honey) - high holds (toothpaste)"), 0, 300, 0.01f, 0, 0.0f, Float, yieldFlow) \
    ROW(2017, Slider, TEXT("Velocity damping"), 0, 100, 0.01f, 0, 0.0f, Float, damping) \
    ROW(2009, Slider, TEXT("Pressure iterations"), 20, 2000, 1.0f, 0, 0.0f, Int32, pressureIters) \
    ROW(2552, Slider, TEXT("PRESSURE SOLVER: 0 Jacobi  1 PCG (EXPERIMENTAL - lower residual, slower per iteration)"), 0, 1, 1.0f, 0, 0.0f, Int32, pressureSolver) \
    ROW(2010, Slider, TEXT("Time scale"), 10, 300, 0.01f, 0, 0.0f, Float, timeScale) \
    ROW(2011, Slider, TEXT("Volume conserve (anti-flatten)"), 0, 200, 0.01f, 0, 0.0f, Float, volumeStiff) \
    ROW(2012, Slider, TEXT("Particle separation"), 0, 600, 0.01f, 0, 0.0f, Float, sepStrength) \
    ROW(2094, Slider, TEXT("Cohesion (body form)"), 0, 100, 0.01f, 0, 0.0f, Float, cohesion) \
    SECTION(TEXT("DYNAMIC DOMAIN  (container physics) [EXPERIMENTAL]")) \
    ROW(2286, Checkbox, TEXT("DOMAIN IS DYNAMIC (it falls / tumbles)"), 0, 0, 0.0f, 0, 0.0f, Flag8, domainDynamic) \
    ROW(2297, Checkbox, TEXT("COLLIDE WITH WORLD FLOOR (Z=0)"), 0, 0, 0.0f, 0, 0.0f, Flag8, worldFloor) \
    ROW(2287, Slider, TEXT("Container mass vs water"), 1, 500, 0.01f, 0, 0.0f, Float, containerMass) \
    ROW(2288, Slider, TEXT("Container bounce"), 0, 100, 0.01f, 0, 0.0f, Float, containerBounce) \
    ROW(2289, Slider, TEXT("Container friction"), 0, 100, 0.01f, 0, 0.0f, Float, containerFriction) \
    ROW(2296, Slider, TEXT("Container tumble (spin freedom)"), 0, 400, 0.01f, 0, 0.0f, Float, containerTumble) \
    ROW(2300, Button, TEXT("DYN PRESET: CALM SLOSH"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2301, Button, TEXT("DYN PRESET: STAIR TUMBLE"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2302, Button, TEXT("DYN PRESET: HEAVY CONTAINER"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2298, Button, TEXT("STOP / RESET CONTAINER MOTION"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2427, Checkbox, TEXT("LIVE HAND MOTION (you move it, the water feels it)"), 0, 0, 0.0f, 0, 0.0f, Flag8, liveHandMotion) \
    ROW(2428, Slider, TEXT("Hand motion strength"), 0, 300, 0.01f, 0, 0.0f, Float, handMotionStrength) \
    ROW(2429, Label, TEXT("hand: off"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    SECTION(TEXT("COLLISION")) \
    ROW(2070, Button, TEXT("ADD SELECTED OBJECTS"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2071, Button, TEXT("CLEAR COLLIDERS"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2072, Label, TEXT("colliders: 0"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2092, Slider, TEXT("Collider friction"), 0, 100, 0.01f, 0, 0.0f, Float, colFriction) \
    ROW(2093, Slider, TEXT("Collider bounce"), 0, 100, 0.01f, 0, 0.0f, Float, colBounce) \
    ROW(2269, Checkbox, TEXT("COLLISION ENABLED"), 0, 0, 0.0f, 0, 0.0f, Flag8, collisionOn) \
    ROW(2519, Checkbox, TEXT("MOVE COLLIDERS BETWEEN SUBSTEPS (fast objects)"), 0, 0, 0.0f, 0, 0.0f, Flag32, moveCollidersPerSubstep) \
    ROW(2270, Checkbox, TEXT("PURGE INSIDE SOLIDS (full interior)"), 0, 0, 0.0f, 0, 0.0f, Flag8, purgeInsideSolids) \
    ROW(2536, Checkbox, TEXT("COLLIDERS DISPLACE THE WATER (level rises)"), 0, 0, 0.0f, 0, 0.0f, Flag8, collidersDisplaceWater) \
    ROW(2471, Slider, TEXT("Collider quality (1-3)"), 1, 3, 1.0f, 0, 0.0f, Int32, colliderQuality) \
    ROW(2299, Slider, TEXT("Proxy: 0 concave 1 convex 2 box"), 0, 2, 1.0f, 0, 0.0f, Int32, colliderProxy) \
    ROW(2236, Checkbox, TEXT("TERRAIN CAP (open underneath = solid below)"), 0, 0, 0.0f, 0, 0.0f, Flag32, terrainCap) \
    ROW(2238, Label, TEXT("terrain cap: -"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2098, Checkbox, TEXT("SOLID INTERIORS (off = shell)"), 0, 0, 0.0f, 0, 0.0f, Flag8, solidInteriors) \
    ROW(2116, Slider, TEXT("Collision offset (cells)"), 0, 3, 1.0f, 0, 0.0f, Int32, colOffset) \
    ROW(2191, Slider, TEXT("Solid detail (1 = fluid grid, 4 = 4x finer)"), 1, 4, 1.0f, 0, 0.0f, Int32, colSub) \
    ROW(2194, Checkbox, TEXT("FLOATING BODIES COLLIDE WITH COLLIDERS"), 0, 0, 0.0f, 0, 0.0f, Flag8, rigidVsCollider) \
    ROW(2214, Checkbox, TEXT("REAL BUOYANCY TORQUE (bodies tip and roll)"), 0, 0, 0.0f, 0, 0.0f, Flag8, rigidHydroTorque) \
    ROW(2215, Slider, TEXT("Self-righting (0 = none, 2.5 = old)"), 0, 1000, 0.01f, 0, 0.0f, Float, rigidRighting) \
    ROW(2216, Label, TEXT("buoyancy torque: off"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2192, Slider, TEXT("Grid wall at fill % (0 = any touch)"), 0, 100, 1.0f, 0, 0.0f, Int32, colGridFill) \
    ROW(2193, Label, TEXT("solid grid: 1x (fluid grid)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2544, Button, TEXT("FLOOD THE CITY  (one button, does everything)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2232, Checkbox, TEXT("CITY LINK: MEASURE WHAT THE WATER HITS"), 0, 0, 0.0f, 0, 0.0f, Flag32, impactExportOn) \
    ROW(2233, Slider, TEXT("   particle mass (scales the force)"), 1, 10000, 0.01f, 0, 0.0f, Float, forceParticleMass) \
    ROW(2234, Label, TEXT("impact: -"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2235, Label, TEXT("collider build: -"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    SECTION(TEXT("DOMAIN EXIT (open walls delete particles)")) \
    ROW(2290, Checkbox, TEXT("Open -X"), 0, 0, 0.0f, 0, 0.0f, Flag8, openNegX) \
    ROW(2291, Checkbox, TEXT("Open +X"), 0, 0, 0.0f, 0, 0.0f, Flag8, openPosX) \
    ROW(2292, Checkbox, TEXT("Open -Y"), 0, 0, 0.0f, 0, 0.0f, Flag8, openNegY) \
    ROW(2293, Checkbox, TEXT("Open +Y"), 0, 0, 0.0f, 0, 0.0f, Flag8, openPosY) \
    ROW(2294, Checkbox, TEXT("Open -Z (floor)"), 0, 0, 0.0f, 0, 0.0f, Flag8, openNegZ) \
    ROW(2295, Checkbox, TEXT("Open +Z (ceiling)"), 0, 0, 0.0f, 0, 0.0f, Flag8, openPosZ) \
    SECTION(TEXT("FLOATING BODIES  (two-way)")) \
    ROW(2278, Checkbox, TEXT("FLOATING BODIES ENABLED"), 0, 0, 0.0f, 0, 0.0f, Flag8, floatersOn) \
    ROW(2518, Checkbox, TEXT("BODIES COLLIDE WITH EACH OTHER"), 0, 0, 0.0f, 0, 0.0f, Flag32, bodiesCollide) \
    ROW(2170, Slider, TEXT("Surface grip (cargo sticks to deck)"), 0, 100, 0.01f, 0, 0.0f, Float, surfaceGrip) \
    ROW(2275, Button, TEXT("ADD SELECTED AS FLOATER"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2276, Button, TEXT("CLEAR FLOATERS"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2277, Label, TEXT("floaters: 0"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2279, Slider, TEXT("Body density (1 = neutral)"), 5, 300, 0.01f, 0, 0.0f, Float, bodyDensity) \
    ROW(2280, Slider, TEXT("Flow drag on body"), 0, 3000, 0.01f, 0, 0.0f, Float, bodyFlowDrag) \
    ROW(2281, Slider, TEXT("Rocking / spin response"), 0, 300, 0.01f, 0, 0.0f, Float, bodyRocking) \
    ROW(2335, Slider, TEXT("Jet lift (vertical fluid push)"), 0, 300, 0.01f, 0, 0.0f, Float, jetLift) \
    SECTION(TEXT("FORCES")) \
    ROW(2084, Slider, TEXT("Wind X"), 0, 1000, 1.0f, 0, -500.0f, Float, windX) \
    ROW(2085, Slider, TEXT("Wind Y"), 0, 1000, 1.0f, 0, -500.0f, Float, windY) \
    ROW(2086, Slider, TEXT("Vortex (whirlpool)"), 0, 1000, 1.0f, 0, -500.0f, Float, vortex) \
    ROW(2087, Slider, TEXT("Turbulence"), 0, 500, 1.0f, 0, 0.0f, Float, turbulence) \
    ROW(2088, Slider, TEXT("Explosion radius"), 10, 500, 1.0f, 0, 0.0f, Float, expRadius) \
    ROW(2089, Slider, TEXT("Explosion power"), 0, 5000, 1.0f, 0, 0.0f, Float, expPower) \
    ROW(2090, Button, TEXT("E X P L O D E !"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    SECTION(TEXT("WAVE MAKER")) \
    ROW(2114, Slider, TEXT("Mode: 0 pad 1 ringIN 2 ringOUT 3 pulse 4 XY 5 SWELL"), 0, 5, 1.0f, 0, 0.0f, Int32, waveMode) \
    ROW(2095, Slider, TEXT("Wave amplitude"), 0, 4000, 1.0f, 0, 0.0f, Float, waveAmp) \
    ROW(2115, Slider, TEXT("Wave spacing (wavelength)"), 2, 4000, 1.0f, 0, 0.0f, Float, waveSpacing) \
    ROW(2268, Slider, TEXT("Wave direction (deg around Z)"), 0, 360, 1.0f, 0, 0.0f, Float, waveDirection) \
    ROW(2097, Slider, TEXT("Wave frequency (Hz)"), 1, 300, 0.01f, 0, 0.0f, Float, waveFreq) \
    ROW(2529, Slider, TEXT("Sea detail (scales: 1 = one train)"), 1, 8, 1.0f, 0, 0.0f, Int32, seaDetail) \
    ROW(2530, Slider, TEXT("Small-wave strength (low = smooth swell)"), 10, 95, 0.01f, 0, 0.0f, Float, smallWaveStrength) \
    ROW(2531, Slider, TEXT("Wave direction spread (confused sea)"), 0, 150, 0.01f, 0, 0.0f, Float, waveDirSpread) \
    ROW(2532, Slider, TEXT("Crest sharpness (Stokes chop)"), 0, 95, 0.01f, 0, 0.0f, Float, crestSharpness) \
    ROW(2533, Slider, TEXT("Gust: calm vs rough patches"), 0, 100, 0.01f, 0, 0.0f, Float, gustRoughness) \
    ROW(2534, Slider, TEXT("Gust patch size (scene units)"), 10, 2000, 1.0f, 0, 0.0f, Float, gustPatchSize) \
    ROW(2546, Slider, TEXT("Wave BEACH at the side walls (absorbs; 0 = off, try 0.15)"), 0, 50, 0.01f, 0, 0.0f, Float, waveWallFade) \
    ROW(2556, Slider, TEXT("Wave PADDLE zone (push only this fraction of the box at the up-wave wall; 0 = whole tank)"), 0, 80, 0.01f, 0, 0.0f, Float, wavePaddle) \
    SECTION(TEXT("EMITTERS")) \
    ROW(2077, Checkbox, TEXT("EMITTERS ONLY (empty start - no domain fill)"), 0, 0, 0.0f, 0, 0.0f, Int32, emitterOnly) \
    ROW(2074, Button, TEXT("ADD SELECTED AS EMITTER"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2075, Button, TEXT("CLEAR EMITTERS"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2078, Slider, TEXT("Shape (0 box / 1 sphere / 2 FACE-nozzle)"), 0, 2, 1.0f, 0, 0.0f, None, none) \
    ROW(2079, Slider, TEXT("Temperature (0 cold / 1 molten)"), 0, 100, 0.01f, 0, 0.0f, None, none) \
    ROW(2080, Button, TEXT("APPLY SHAPE + TEMP TO ALL EMITTERS"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2081, Button, TEXT("LINK EMITTERS TO SELECTED OBJECT"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2076, Label, TEXT("emitters: 0"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2082, Slider, TEXT("Emission rate (x1000 / s)"), 0, 50000, 1.0f, 0, 0.0f, Float, emitRate) \
    ROW(2083, Slider, TEXT("Emission speed"), 0, 1000, 1.0f, 0, 0.0f, Float, emitSpeed) \
    SECTION(TEXT("MATERIAL SOURCES  (a second substance)")) \
    ROW(2438, Combo, TEXT("Substance"), 0, 0, 0.0f, 0, 0.0f, Int32, substance) \
    ROW(2436, Button, TEXT("ADD SELECTED AS MATERIAL SOURCE"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2450, Checkbox, TEXT("MESH EACH SUBSTANCE SEPARATELY"), 0, 0, 0.0f, 0, 0.0f, Flag8, meshEachSubstance) \
    ROW(2451, Button, TEXT("BUILD SUBSTANCE MATERIAL  (one slot each)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2448, Checkbox, TEXT("POUR IT IN (off = re-label what is inside)"), 0, 0, 0.0f, 0, 0.0f, Flag8, pourIn) \
    ROW(2449, Slider, TEXT("Pour rate (particles per voxel per frame)"), 1, 16, 1.0f, 0, 0.0f, Float, pourRate) \
    ROW(2455, Slider, TEXT("Pour speed (aimed down the object's own Z)"), 0, 40000, 0.1f, 0, 0.0f, Float, pourSpeed) \
    ROW(2456, Slider, TEXT("Heat exchange (lava quenches in water)"), 0, 4000, 0.01f, 0, 0.0f, Float, heatExchange) \
    ROW(2437, Button, TEXT("CLEAR MATERIAL SOURCES"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2446, Slider, TEXT("Separation (heavy sinks, light rises)"), 0, 400, 0.01f, 0, 0.0f, Float, substanceSeparation) \
    ROW(2447, Label, TEXT("material sources: none"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    SECTION(TEXT("THERMAL MATERIAL  (LAVA / SNOW)")) \
    ROW(2258, Checkbox, TEXT("TEMPERATURE ENABLED"), 0, 0, 0.0f, 0, 0.0f, Flag8, temperatureOn) \
    ROW(2521, Slider, TEXT("Ambient temperature (deg C at cold)"), 0, 1000, 1.0f, 0, 0.0f, Float, ambientTemperature) \
    ROW(2522, Slider, TEXT("Molten temperature (deg C at hot)"), 100, 6000, 1.0f, 0, 0.0f, Float, moltenTemperature) \
    ROW(2523, Slider, TEXT("Melt point (deg C - below = solid)"), 0, 6000, 1.0f, 0, 0.0f, Float, meltPoint) \
    ROW(2524, Slider, TEXT("Melt range (deg C, 0 = old smooth)"), 0, 2000, 1.0f, 0, 0.0f, Float, meltRange) \
    ROW(2543, Slider, TEXT("HOLD at this temperature (below Ambient = off)"), -1000, 2000, 1.0f, 0, 0.0f, Float, holdTemperature) \
    ROW(2525, Slider, TEXT("Heat color: 0 classic 1 hue 2 custom"), 0, 2, 1.0f, 0, 0.0f, Int32, heatColorMode) \
    ROW(2526, Slider, TEXT("Heat hue rotate (purple/green lava)"), 0, 100, 0.01f, 0, 0.0f, Float, heatHueRotate) \
    ROW(2527, Slider, TEXT("Heat saturation (0 = grey heat)"), 0, 200, 0.01f, 0, 0.0f, Float, heatSaturation) \
    ROW(2528, Slider, TEXT("White-hot point (lower = glows sooner)"), 10, 100, 0.01f, 0, 0.0f, Float, whiteHotPoint) \
    ROW(2259, Slider, TEXT("Surface cooling (crust speed /s)"), 0, 3000, 0.001f, 0, 0.0f, Float, surfaceCooling) \
    ROW(2517, Checkbox, TEXT("CRUST ON ALL FACES (front + sides, not just top)"), 0, 0, 0.0f, 0, 0.0f, Flag32, crustAllFaces) \
    ROW(2260, Slider, TEXT("Core cooling (/s)"), 0, 1500, 0.001f, 0, 0.0f, Float, coreCooling) \
    ROW(2261, Slider, TEXT("Heat conduction"), 0, 100, 0.1f, 0, 0.0f, Float, heatConduction) \
    ROW(2262, Slider, TEXT("Cold rigidity (snow pack)"), 0, 150, 0.01f, 0, 0.0f, Float, coldRigidity) \
    ROW(2263, Slider, TEXT("Strand stretchiness"), 0, 200, 0.01f, 0, 0.0f, Float, strandStretch) \
    ROW(2264, Slider, TEXT("Strand tear threshold"), 0, 30, 0.01f, 0, 0.0f, Float, strandTear) \
    ROW(2282, Checkbox, TEXT("GRANULAR (snow / sand)"), 0, 0, 0.0f, 0, 0.0f, Flag8, granularOn) \
    ROW(2283, Slider, TEXT("Yield stress (slip tolerance)"), 0, 400, 0.1f, 0, 0.0f, Float, yieldStress) \
    ROW(2366, Slider, TEXT("Compaction hardening (snow packs, 0 = off)"), 0, 400, 0.01f, 0, 0.0f, Float, compactionHardening) \
    ROW(2367, Slider, TEXT("Internal friction M (repose angle, 0 = off)"), 0, 300, 0.01f, 0, 0.0f, Float, internalFriction) \
    ROW(2284, Slider, TEXT("Grain cohesion (packing)"), 0, 300, 0.01f, 0, 0.0f, Float, grainCohesion) \
    ROW(2499, Slider, TEXT("Clustering (cold clings harder)"), 0, 100, 0.01f, 0, 0.0f, Float, clustering) \
    ROW(2336, Slider, TEXT("Sleep threshold (cells/s, 0=off)"), 0, 50, 0.1f, 0, 0.0f, Float, sleepThreshold) \
    ROW(2337, Slider, TEXT("Wake tolerance (cells/s)"), 1, 100, 0.1f, 0, 0.0f, Float, wakeTolerance) \
    ROW(2355, Checkbox, TEXT("NARROW BAND (deep-water saver)"), 0, 0, 0.0f, 0, 0.0f, Flag32, narrowBand) \
    ROW(2356, Slider, TEXT("Band width (cells)"), 2, 6, 1.0f, 0, 0.0f, Int32, bandWidth) \
    SECTION(TEXT("FIRE & SMOKE  (requires THERMAL ON)")) \
    ROW(2348, Checkbox, TEXT("FIRE ENABLE (embers + smoke from hot fluid)"), 0, 0, 0.0f, 0, 0.0f, Flag8, fireOn) \
    ROW(2349, Slider, TEXT("Temperature threshold"), 30, 90, 0.01f, 0, 0.0f, Float, fireTemperature) \
    ROW(2350, Slider, TEXT("Ember life (s)"), 5, 200, 0.01f, 0, 0.0f, Float, emberLife) \
    ROW(2351, Slider, TEXT("Smoke life (s)"), 10, 600, 0.01f, 0, 0.0f, Float, smokeLife) \
    ROW(2352, Slider, TEXT("Burn rate (fuel/s)"), 0, 500, 0.01f, 0, 0.0f, Float, burnRate) \
    ROW(2353, Slider, TEXT("Heat release (temp/fuel unit)"), 0, 500, 0.01f, 0, 0.0f, Float, heatRelease) \
    SECTION(TEXT("CLUSTERS   (Voronoi bodies)")) \
    ROW(2241, Slider, TEXT("Cluster cells (0 = off; needs stiffness above 0)"), 0, 64000, 1.0f, 0, 0.0f, Int32, clusterCells) \
    ROW(2171, Slider, TEXT("Ice hardness (holds its own shape)"), 0, 100, 0.01f, 0, 0.0f, Float, iceHardness) \
    ROW(2247, Slider, TEXT("Cluster stiffness (0 = CLUSTERS DO NOTHING)"), 0, 2000, 0.01f, 0, 0.0f, Float, clusterStiffness) \
    ROW(2248, Slider, TEXT("Resist range (cells before it pulls)"), 0, 600, 0.01f, 0, 0.0f, Float, clusterResistRange) \
    ROW(2249, Slider, TEXT("Break force (0 = never breaks)"), 0, 5000, 0.01f, 0, 0.0f, Float, clusterBreakForce) \
    ROW(2244, Slider, TEXT("Cluster noise (ragged vs machined)"), 0, 400, 0.01f, 0, 0.0f, Float, clusterNoise) \
    ROW(2245, Slider, TEXT("Cluster noise size (cells)"), 5, 3200, 0.01f, 0, 0.0f, Float, clusterNoiseSize) \
    ROW(2246, Slider, TEXT("Boundary thickness"), 0, 50, 0.01f, 0, 0.0f, Float, clusterBoundary) \
    ROW(2172, Checkbox, TEXT("BREAKING MAKES SMALLER CLUSTERS"), 0, 0, 0.0f, 0, 0.0f, Flag8, breakIntoSmaller) \
    ROW(2173, Slider, TEXT("Break subdivision (2 = halve)"), 2, 8, 1.0f, 0, 0.0f, Int32, breakSubdivision) \
    ROW(2242, Checkbox, TEXT("SHOW CLUSTERS (red = boundary)"), 0, 0, 0.0f, 0, 0.0f, Flag8, showClusters) \
    ROW(2174, Checkbox, TEXT("CELLS CUT IN WORLD (off = on the ice)"), 0, 0, 0.0f, 0, 0.0f, Flag8, cellsCutInWorld) \
    ROW(2175, Checkbox, TEXT("CELL WALLS (clusters stop overlapping)"), 0, 0, 0.0f, 0, 0.0f, Flag8, cellWalls) \
    ROW(2176, Slider, TEXT("Wall film gap (lattice cells)"), 0, 100, 0.01f, 0, 0.0f, Float, wallFilmGap) \
    ROW(2243, Label, TEXT("clusters: off"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    SECTION(TEXT("AVALANCHE  (snow on terrain)")) \
    ROW(2396, Checkbox, TEXT("ENABLE AVALANCHE SOLVER"), 0, 0, 0.0f, 0, 0.0f, Flag8, avalancheOn) \
    ROW(2400, Checkbox, TEXT("MESH THE SNOW ITSELF (not just the grains)"), 0, 0, 0.0f, 0, 0.0f, Flag8, meshSnow) \
    ROW(2401, Slider, TEXT("Snow surface softness (0 = one mesh cell)"), 0, 500, 0.01f, 0, 0.0f, Float, snowSurfaceSoftness) \
    ROW(2423, Label, TEXT("avalanche: off"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2435, Label, TEXT("physics: -"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2460, Button, TEXT("PRESET: SNOW SITS STILL ON THE PEAK"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2461, Button, TEXT("PRESET: SLAB AVALANCHE"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2462, Button, TEXT("PRESET: POWDER AVALANCHE"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2463, Button, TEXT("PRESET: WET SNOW  (slow, deposits)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2426, Button, TEXT("BUILD  /  RE-LAY SNOWPACK"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2432, Checkbox, TEXT("USE THE DOMAIN PARTICLES AS SNOW"), 0, 0, 0.0f, 0, 0.0f, Flag8, domainParticlesAsSnow) \
    ROW(2433, Slider, TEXT("Powder lift (grains thrown up)"), 0, 40000, 0.1f, 0, 0.0f, Float, powderLift) \
    ROW(2434, Slider, TEXT("Grain scatter (fraction of its own speed)"), 0, 100, 0.01f, 0, 0.0f, Float, grainScatter) \
    ROW(2431, Slider, TEXT("Show the snow ON the mountain (0 = flow only)"), 0, 100, 0.01f, 0, 0.0f, Float, showSnowOnMountain) \
    ROW(2397, Slider, TEXT("Terrain resolution (cells, long axis)"), 32, 2048, 1.0f, 0, 0.0f, Int32, terrainResolution) \
    ROW(2398, Slider, TEXT("Snow depth on the mountain (units)"), 0, 5000, 0.01f, 0, 0.0f, Float, snowDepth) \
    ROW(2424, Checkbox, TEXT("SNOW ONLY WHERE THE TERRAIN IS"), 0, 0, 0.0f, 0, 0.0f, Flag8, snowOnlyOnTerrain) \
    ROW(2425, Slider, TEXT("Settled layer depth (0 = fill the whole pack)"), 0, 500, 0.01f, 0, 0.0f, Float, settledLayerDepth) \
    ROW(2399, Slider, TEXT("Snow density (kg/m3: 100 fresh, 400 packed)"), 50, 600, 1.0f, 0, 0.0f, Float, snowDensity) \
    ROW(2403, Slider, TEXT("Weak-layer cohesion (holds the slab)"), 0, 200000, 10.0f, 0, 0.0f, Float, weakLayerCohesion) \
    ROW(2404, Slider, TEXT("Weak-layer friction"), 0, 200, 0.01f, 0, 0.0f, Float, weakLayerFriction) \
    ROW(2405, Checkbox, TEXT("SLAB RELEASE (let it fail on its own)"), 0, 0, 0.0f, 0, 0.0f, Flag8, slabRelease) \
    ROW(2304, Button, TEXT("PRESET: MUDFLOW  (viscous, sticks, no powder)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2305, Button, TEXT("PRESET: DRY EARTH / SCREE  (granular, dusty)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2406, Slider, TEXT("Release fraction per frame"), 0, 100, 0.01f, 0, 0.0f, Float, releaseFraction) \
    ROW(2407, Slider, TEXT("Fracture threshold"), -100, 200, 0.01f, 0, 0.0f, Float, fractureThreshold) \
    ROW(2408, Slider, TEXT("Fracture decay with distance"), 0, 200, 0.005f, 0, 0.0f, Float, fractureDecay) \
    ROW(2409, Slider, TEXT("Fracture reach (cells per frame)"), 1, 64, 1.0f, 0, 0.0f, Int32, fractureReach) \
    ROW(2410, Slider, TEXT("Avalanche CFL (0.3 - 0.5)"), 5, 100, 0.01f, 0, 0.0f, Float, avalancheCfl) \
    ROW(2411, Slider, TEXT("Voellmy mu (basal friction, stops it)"), 0, 100, 0.01f, 0, 0.0f, Float, voellmyMu) \
    ROW(2412, Slider, TEXT("Voellmy xi (turbulence, limits speed)"), 10, 20000, 10.0f, 0, 0.0f, Float, voellmyXi) \
    ROW(2413, Checkbox, TEXT("EROSION + DEPOSITION (it grows as it runs)"), 0, 0, 0.0f, 0, 0.0f, Flag8, erosionDeposition) \
    ROW(2414, Slider, TEXT("Erosion rate"), 0, 100, 0.001f, 0, 0.0f, Float, erosionRate) \
    ROW(2415, Slider, TEXT("Deposition rate"), 0, 500, 0.01f, 0, 0.0f, Float, depositionRate) \
    ROW(2416, Slider, TEXT("Deposition speed (settles below this)"), 0, 2000, 0.1f, 0, 0.0f, Float, depositionSpeed) \
    ROW(2417, Slider, TEXT("No erosion below slope (deg)"), 0, 60, 1.0f, 0, 0.0f, Float, noErosionBelowSlope) \
    ROW(2418, Checkbox, TEXT("POWDER CLOUD"), 0, 0, 0.0f, 0, 0.0f, Flag8, powderCloud) \
    ROW(2419, Slider, TEXT("Powder from speed"), 0, 200, 0.001f, 0, 0.0f, Float, powderFromSpeed) \
    ROW(2420, Slider, TEXT("Powder from impact"), 0, 200, 0.0005f, 0, 0.0f, Float, powderFromImpact) \
    ROW(2421, Slider, TEXT("Powder settling rate"), 0, 500, 0.01f, 0, 0.0f, Float, powderSettling) \
    ROW(2422, Slider, TEXT("Avalanche particles drawn"), 10000, 20000000, 1.0f, 0, 0.0f, Int32, avalancheDrawn) \
    SECTION(TEXT("FORCE MAP  (a texmap drives the water)")) \
    ROW(2439, Checkbox, TEXT("USE A FORCE MAP"), 0, 0, 0.0f, 0, 0.0f, Flag8, forceMapOn) \
    ROW(2440, Button, TEXT("SET FORCE MAP..."), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2441, Button, TEXT("CLEAR FORCE MAP"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2442, Slider, TEXT("Map force (units/s2 at full brightness)"), 0, 20000, 0.1f, 0, 0.0f, Float, forceMapStrength) \
    ROW(2443, Slider, TEXT("Mode (0 flow downhill / 1 push up)"), 0, 1, 1.0f, 0, 0.0f, Int32, forceMapMode) \
    ROW(2444, Slider, TEXT("Map sample resolution"), 32, 1024, 1.0f, 0, 0.0f, Int32, forceMapResolution) \
    ROW(2445, Label, TEXT("force map: off"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    SECTION(TEXT("AUDIO LINK  (KestrineFX DSP CSV)")) \
    ROW(2117, Button, TEXT("LOAD MUSIC CSV"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2118, Button, TEXT("LOAD MUSIC WAV"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2535, Button, TEXT("SYNC TIMELINE TO AUDIO (frames = track)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2119, Label, TEXT("audio: none"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2120, Checkbox, TEXT("AUDIO DRIVES THE WATER"), 0, 0, 0.0f, 0, 0.0f, Flag8, audioDrive) \
    ROW(2121, Slider, TEXT("Mode: 0 bass-pulse 1 waves 2 churn"), 0, 2, 1.0f, 0, 0.0f, Int32, audioMode) \
    ROW(2122, Slider, TEXT("Audio gain"), 0, 10000, 1.0f, 0, 0.0f, Float, audioGain) \
    ROW(2123, Slider, TEXT("Audio radius (horizontal)"), 10, 1000, 1.0f, 0, 0.0f, Float, audioRadius) \
    ROW(2124, Slider, TEXT("Audio surface focus"), 0, 100, 0.01f, 0, 0.0f, Float, audioSurfaceFocus) \
    SECTION(TEXT("WET MAP  (surfaces remember the water)")) \
    ROW(2162, Checkbox, TEXT("ENABLE WET MAP"), 0, 0, 0.0f, 0, 0.0f, Flag8, wetMapOn) \
    ROW(2163, Slider, TEXT("Wetting rate (per second)"), 1, 6000, 0.01f, 0, 0.0f, Float, wettingRate) \
    ROW(2164, Slider, TEXT("Drying rate (per second)"), 0, 2000, 0.01f, 0, 0.0f, Float, dryingRate) \
    ROW(2239, Checkbox, TEXT("SHOW WET MAP IN VIEWPORT COLOUR"), 0, 0, 0.0f, 0, 0.0f, Flag8, showWetMap) \
    ROW(2165, Label, TEXT("wet map: off"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    SECTION(TEXT("WHITEWATER   FOAM / SPRAY / BUBBLES")) \
    ROW(2060, Checkbox, TEXT("ENABLE WHITEWATER"), 0, 0, 0.0f, 0, 0.0f, Flag8, wwEnable) \
    ROW(2458, Combo, TEXT("Foam preset"), 0, 0, 0.0f, 0, 0.0f, Int32, foamPresetIndex) \
    ROW(2459, Button, TEXT("APPLY FOAM PRESET"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2240, Label, TEXT("whitewater: -"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2149, Slider, TEXT("Froth gravity (1 = same as water)"), 0, 400, 0.01f, 0, 0.0f, Float, frothGravity) \
    ROW(2030, Slider, TEXT("Emission rate"), 0, 20000, 0.01f, 0, 0.0f, Float, wwRate) \
    ROW(2154, Slider, TEXT("Foam per liquid particle (sea: 2 - 4)"), 0, 3000, 0.01f, 0, 0.0f, Float, foamPerParticle) \
    ROW(2153, Slider, TEXT("AUTO threshold (fraction of fastest water)"), 0, 100, 0.01f, 0, 0.0f, Float, autoFoamThreshold) \
    ROW(2031, Slider, TEXT("Speed threshold"), 1, 6000, 0.1f, 0, 0.0f, Float, wwThresh) \
    ROW(2032, Slider, TEXT("Whitewater particles"), 50, 300000, 1000.0f, 2, 0.0f, Int32, wwMax) \
    ROW(2167, Checkbox, TEXT("WHITEWATER POOL IN SYSTEM RAM (slower, huge)"), 0, 0, 0.0f, 0, 0.0f, Flag8, whitewaterPoolInHostRam) \
    ROW(2037, Checkbox, TEXT("WW 2.0 CLASSES (domain paints spray/foam)"), 0, 0, 0.0f, 0, 0.0f, Int32, ww2Preview) \
    ROW(2495, Checkbox, TEXT("FOAM system"), 0, 0, 0.0f, 0, 0.0f, Flag8, foamOn) \
    ROW(2496, Checkbox, TEXT("SPLASH system"), 0, 0, 0.0f, 0, 0.0f, Flag8, splashOn) \
    ROW(2497, Checkbox, TEXT("BUBBLE system"), 0, 0, 0.0f, 0, 0.0f, Flag8, bubbleOn) \
    ROW(2498, Checkbox, TEXT("MIST system"), 0, 0, 0.0f, 0, 0.0f, Flag8, mistOn) \
    SECTION(TEXT("FOAM")) \
    ROW(2338, Slider, TEXT("Foam spawn (surface density)"), 0, 10000, 1.0f, 0, 0.0f, Int32, foamSpawn) \
    ROW(2339, Slider, TEXT("Foam spawn spread"), 0, 1000, 0.01f, 0, 0.0f, Float, foamSpawnSpread) \
    ROW(2035, Slider, TEXT("Foam bind (lace strength, 0=off)"), 0, 1000, 0.01f, 0, 0.0f, Float, foamBind) \
    ROW(2036, Slider, TEXT("Foam bind radius (sim cells)"), 5, 6000, 0.01f, 0, 0.0f, Float, foamBindRadius) \
    ROW(2150, Slider, TEXT("Foam clumping (lace vs even spread)"), 0, 1500, 0.01f, 0, 0.0f, Float, foamClumping) \
    ROW(2156, Slider, TEXT("Foam pattern (holes and strings)"), 0, 2000, 0.01f, 0, 0.0f, Float, foamPattern) \
    ROW(2157, Slider, TEXT("Pattern radius (scene units)"), 1, 10000, 0.01f, 0, 0.0f, Float, foamPatternRadius) \
    ROW(2158, Slider, TEXT("Pattern formation speed"), 0, 200, 0.01f, 0, 0.0f, Float, foamPatternSpeed) \
    ROW(2159, Slider, TEXT("Pattern size variation"), 0, 400, 0.01f, 0, 0.0f, Float, foamPatternVariation) \
    ROW(2160, Slider, TEXT("Stringy (filaments between cells)"), 0, 300, 0.01f, 0, 0.0f, Float, foamStringy) \
    ROW(2161, Slider, TEXT("Surface lock (foam rides the water)"), 0, 100, 0.01f, 0, 0.0f, Float, foamSurfaceLock) \
    ROW(2155, Slider, TEXT("Foam depth (cells below surface, 0=all)"), 0, 200, 1.0f, 0, 0.0f, Int32, foamDepth) \
    ROW(2152, Slider, TEXT("Foam band (how much water is foam)"), 10, 200, 0.01f, 0, 0.0f, Float, foamBand) \
    ROW(2151, Slider, TEXT("Surface foam cohesion (on the water)"), 0, 1500, 0.01f, 0, 0.0f, Float, surfaceFoamCohesion) \
    ROW(2226, Checkbox, TEXT("FOAM BIND: SURFACE ONLY (faster - changes the foam look)"), 0, 0, 0.0f, 0, 0.0f, Flag8, foamBindSurfaceOnly) \
    ROW(2228, Checkbox, TEXT("FOAM PARTICLES ON SURFACE (pin foam to the mesh)"), 0, 0, 0.0f, 0, 0.0f, Flag32, foamOnSurface) \
    ROW(2229, Slider, TEXT("   how far off that surface (- = under)"), -40, 60, 0.05f, 0, 0.0f, Float, foamSurfaceOffset) \
    ROW(2227, Label, TEXT("foam bins: -"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2330, Slider, TEXT("Foam erosion (shear tears foam)"), 0, 300, 0.01f, 0, 0.0f, Float, foamErosion) \
    ROW(2039, Slider, TEXT("Foam life (s)"), 5, 1200, 0.1f, 0, 0.0f, Float, foamLife) \
    ROW(2033, Slider, TEXT("Foam streak spacing"), 10, 4000, 0.01f, 0, 0.0f, Float, foamStreakSpacing) \
    ROW(2034, Slider, TEXT("Foam streak length (along flow)"), 100, 2000, 0.01f, 0, 0.0f, Float, foamStreakLength) \
    ROW(2547, Slider, TEXT("FOAM SEED from the surface (per cell per s; 0 = off, sea 1-3)"), 0, 1000, 0.01f, 0, 0.0f, Float, foamSeedRate) \
    ROW(2548, Slider, TEXT("Foam grip (cells of air it may ride over; 1 = old)"), 1, 6, 1.0f, 0, 0.0f, Int32, foamGrip) \
    ROW(2549, Slider, TEXT("FOAM COVERAGE target (% of the surface; 0 = off, sea 30-50)"), 0, 100, 0.01f, 5, 0.0f, Float, foamCoverage) \
    ROW(2557, Slider, TEXT("SURFACE FOAM (foam as a PATTERN on the mesh, not blobs; 0 = off, try 1.0)"), 0, 400, 0.01f, 0, 0.0f, Float, surfaceFoam) \
    ROW(2558, Slider, TEXT("Surface foam CHURN threshold (lower = foam on calmer water)"), 0, 2000, 0.01f, 0, 0.0f, Float, foamCurlMin) \
    SECTION(TEXT("FOAM LACE FIELD")) \
    ROW(2472, Checkbox, TEXT("OCEAN FOAM FIELD (lace patterns)"), 0, 0, 0.0f, 0, 0.0f, Flag32, oceanFoamField) \
    ROW(2365, Slider, TEXT("Foam climbs the lace (0 = off)"), 0, 400, 0.01f, 0, 0.0f, Float, foamClimbsLace) \
    ROW(2473, Slider, TEXT("Foam lace sharpen (0-1)"), 0, 100, 0.01f, 0, 0.0f, Float, foamLaceSharpen) \
    ROW(2474, Slider, TEXT("Foam lace fade /s (low=lingers)"), 5, 400, 0.01f, 0, 0.0f, Float, foamLaceFade) \
    ROW(2475, Slider, TEXT("Foam filament tear (x stretch, 1=off)"), 100, 3000, 0.01f, 0, 0.0f, Float, foamFilamentTear) \
    SECTION(TEXT("SPRAY,  MIST  &  BUBBLES")) \
    ROW(2038, Slider, TEXT("Spray air turbulence"), 0, 2000, 0.01f, 0, 0.0f, Float, sprayAirTurb) \
    ROW(2285, Slider, TEXT("Splash spawn (EXTRA droplets per event; 0 = just one)"), 0, 50, 1.0f, 0, 0.0f, Int32, splashSpawn) \
    ROW(2357, Slider, TEXT("Emit: speed weight"), 0, 30, 0.1f, 0, 0.0f, Float, emitSpeedWeight) \
    ROW(2358, Slider, TEXT("Emit: churn weight"), 0, 30, 0.1f, 0, 0.0f, Float, emitChurnWeight) \
    ROW(2359, Slider, TEXT("Emit: converge weight"), 0, 30, 0.1f, 0, 0.0f, Float, emitConvergeWeight) \
    ROW(2360, Slider, TEXT("Emit: wave-edge weight"), 0, 30, 0.1f, 0, 0.0f, Float, emitWaveEdgeWeight) \
    ROW(2361, Slider, TEXT("Mist spawn (impact powder)"), 0, 500, 1.0f, 0, 0.0f, Int32, mistSpawn) \
    ROW(2362, Slider, TEXT("Mist lifetime (s)"), 1, 600, 0.1f, 0, 0.0f, Float, mistLife) \
    ROW(2363, Slider, TEXT("Mist air turbulence (0 = follow Spray)"), 0, 300, 0.01f, 0, 0.0f, Float, mistAirTurb) \
    ROW(2364, Slider, TEXT("Mist drag (0 = follow Air drag)"), 0, 2000, 0.01f, 0, 0.0f, Float, mistDrag) \
    ROW(2468, Checkbox, TEXT("DEEP BUBBLES (trapped air)"), 0, 0, 0.0f, 0, 0.0f, Flag32, deepBubbles) \
    ROW(2542, Slider, TEXT("CARBONATION (fizz from the glass, 0 = off)"), 0, 400, 0.01f, 0, 0.0f, Float, carbonation) \
    ROW(2040, Slider, TEXT("Spray life (s)"), 2, 3000, 0.1f, 0, 0.0f, Float, sprayLife) \
    ROW(2041, Slider, TEXT("Bubble life (s)"), 2, 3000, 0.1f, 0, 0.0f, Float, bubbleLife) \
    SECTION(TEXT("SAND BED  (river floor)")) \
    ROW(2545, Button, TEXT("SANDCASTLE  (fill the selected object with sand)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2550, Button, TEXT("CLEAR SANDCASTLE  (forget the object, plain water again)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2371, Checkbox, TEXT("SAND BED (river floor, own pool)"), 0, 0, 0.0f, 0, 0.0f, Flag32, sandBed) \
    ROW(2373, Slider, TEXT("Bed drag on the water (0 = bed is invisible to it)"), 0, 600, 0.01f, 0, 0.0f, Float, bedDrag) \
    ROW(2374, Slider, TEXT("Grain wetting rate (per second)"), 0, 2000, 0.01f, 0, 0.0f, Float, grainWettingRate) \
    ROW(2375, Slider, TEXT("Grain drying rate (per second)"), 0, 500, 0.01f, 0, 0.0f, Float, grainDryingRate) \
    ROW(2376, Slider, TEXT("Wet sand grips - peaks at 40% wet (0 = off)"), 0, 800, 0.01f, 0, 0.0f, Float, wetSandGrip) \
    ROW(2377, Slider, TEXT("Wet sand darkens (0 = looks like dry)"), 0, 90, 0.01f, 0, 0.0f, Float, wetSandDarkens) \
    ROW(2378, Slider, TEXT("Sand earthy tint (0 = takes the water ramp)"), 0, 100, 0.01f, 0, 0.0f, Float, sandEarthyTint) \
    ROW(2372, Slider, TEXT("Sand depth (% of fill)"), 2, 30, 1.0f, 0, 0.0f, Int32, sandDepthPercent) \
    SECTION(TEXT("AIR")) \
    ROW(2042, Slider, TEXT("Bubble buoyancy"), 0, 60000, 1.0f, 0, 0.0f, Float, buoyancy) \
    ROW(2043, Slider, TEXT("Air drag (spray)"), 0, 400, 0.1f, 0, 0.0f, Float, airDrag) \
    SECTION(TEXT("SURFACE MESHING  (render surface)")) \
    ROW(2020, Checkbox, TEXT("BUILD SURFACE MESH"), 0, 0, 0.0f, 0, 0.0f, Flag8, surfaceMesh) \
    ROW(2467, Checkbox, TEXT("SHOW FLUID POINTS (with mesh)"), 0, 0, 0.0f, 0, 0.0f, Flag32, showFluidPoints) \
    ROW(2023, Slider, TEXT("Method: 0 blobby  1 smooth (ocean/lava)"), 0, 1, 1.0f, 0, 0.0f, Int32, meshMode) \
    ROW(2554, Slider, TEXT("MESH IN Z TILES (1 = off; 4-16 lets a high Mesh detail fit VRAM)"), 1, 16, 1.0f, 0, 0.0f, Int32, meshTiles) \
    ROW(2024, Slider, TEXT("Mesh detail (x solver grid)"), 35, 1600, 0.01f, 0, 0.0f, Float, meshDetail) \
    ROW(2021, Slider, TEXT("Surface level (lower = fatter)"), 5, 300, 0.01f, 0, 0.0f, Float, meshIsoLevel) \
    ROW(2022, Slider, TEXT("Kernel radius (SIM cells)"), 0, 1200, 0.01f, 0, 0.0f, Float, meshSplatRadius) \
    ROW(2490, Slider, TEXT("Thin-sheet radius (1 = uniform)"), 10, 100, 0.01f, 0, 0.0f, Float, meshThinScale) \
    ROW(2053, Slider, TEXT("Thin-sheet band (lower = surface left alone)"), 10, 100, 0.01f, 0, 0.0f, Float, meshThinFull) \
    ROW(2491, Slider, TEXT("Smooth keeps features (0 = old blur)"), 0, 200, 0.01f, 0, 0.0f, Float, meshFeature) \
    ROW(2025, Slider, TEXT("Surface smoothing (passes)"), 0, 6400, 0.01f, 0, 0.0f, Float, meshSmooth) \
    ROW(2051, Slider, TEXT("RELAX MESH (passes, 0 = off)"), 0, 10, 1.0f, 0, 0.0f, Int32, meshRelax) \
    ROW(2052, Slider, TEXT("Relax strength"), 0, 100, 0.01f, 0, 0.0f, Float, meshRelaxAmt) \
    ROW(2054, Slider, TEXT("Curvature flow (passes, 0 = off)"), 0, 16, 1.0f, 0, 0.0f, Int32, meshCurv) \
    ROW(2313, Checkbox, TEXT("WELD VERTICES (smooth normals)"), 0, 0, 0.0f, 0, 0.0f, Flag8, meshWeld) \
    ROW(2325, Slider, TEXT("Surface anisotropy (0=balls 1=sheets)"), 0, 100, 0.01f, 0, 0.0f, Float, meshAniso) \
    ROW(2326, Checkbox, TEXT("CAP WAVE (close volume; off = surface only)"), 0, 0, 0.0f, 0, 0.0f, Flag8, capWave) \
    ROW(2323, Slider, TEXT("Micro waves amount (0 = off)"), 0, 300, 0.01f, 0, 0.0f, Float, meshMicroAmp) \
    ROW(2324, Slider, TEXT("Micro waves wavelength"), 5, 600, 0.1f, 0, 0.0f, Float, meshMicroScale) \
    ROW(2026, Slider, TEXT("Vertex color: 0 off 1 heat 2 speed 3 FOAM MASK"), 0, 3, 1.0f, 0, 0.0f, Int32, meshColorMode) \
    ROW(2314, Checkbox, TEXT("FOAM SHELL (off = foam stays PARTICLES)"), 0, 0, 0.0f, 0, 0.0f, Flag8, meshFoamLayer) \
    ROW(2553, Checkbox, TEXT("FOAM COVERAGE MAP (mesh map channel 3: x = foam 0-1, y = lace)"), 0, 0, 0.0f, 0, 0.0f, Flag8, meshFoamMap) \
    ROW(2201, Checkbox, TEXT("SURFACE DETAIL WAVES (ripples on the mesh)"), 0, 0, 0.0f, 0, 0.0f, Flag8, meshRipple) \
    ROW(2202, Slider, TEXT("Ripple height (units)"), 0, 2000, 0.01f, 0, 0.0f, Float, rippleHeight) \
    ROW(2203, Slider, TEXT("Ripple size - wavelength (units)"), 1, 20000, 0.01f, 0, 0.0f, Float, rippleSize) \
    ROW(2204, Slider, TEXT("Ripple detail (1 swell - 8 chop)"), 1, 8, 1.0f, 0, 0.0f, Int32, rippleOctaves) \
    ROW(2205, Slider, TEXT("Ripple falloff per octave"), 0, 100, 0.01f, 0, 0.0f, Float, rippleDecay) \
    ROW(2206, Slider, TEXT("Crest sharpness (0 wide - 1 thin)"), 0, 100, 0.01f, 0, 0.0f, Float, rippleSharp) \
    ROW(2207, Slider, TEXT("Ripple speed"), 0, 1000, 0.01f, 0, 0.0f, Float, rippleSpeed) \
    ROW(2208, Slider, TEXT("Ripple spread (direction fan)"), 0, 300, 0.01f, 0, 0.0f, Float, rippleSpread) \
    ROW(2209, Slider, TEXT("Ripple direction (degrees)"), 0, 360, 1.0f, 0, 0.0f, Float, rippleAngle) \
    ROW(2210, Label, TEXT("detail waves: off"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2027, Slider, TEXT("Foam surface level"), 5, 200, 0.01f, 0, 0.0f, Float, meshFoamIso) \
    ROW(2028, Slider, TEXT("Foam kernel radius (SIM cells)"), 0, 4000, 0.001f, 0, 0.0f, Float, meshFoamRadius) \
    ROW(2029, Slider, TEXT("Foam detail (x surface detail)"), 100, 800, 0.01f, 0, 0.0f, Float, meshFoamDetail) \
    ROW(2315, Label, TEXT("mesh: off"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    SECTION(TEXT("INFINITE OCEAN  (render camera)")) \
    ROW(2181, Checkbox, TEXT("INFINITE OCEAN AT RENDER TIME"), 0, 0, 0.0f, 0, 0.0f, Flag8, infiniteOcean) \
    ROW(2182, Slider, TEXT("Horizon distance (domain widths)"), 2, 400, 1.0f, 0, 0.0f, Float, oceanHorizon) \
    ROW(2183, Slider, TEXT("Join blend (domain widths)"), 0, 200, 0.01f, 0, 0.0f, Float, oceanJoinBlend) \
    ROW(2184, Slider, TEXT("Rings (detail near camera)"), 8, 512, 1.0f, 0, 0.0f, Int32, oceanRings) \
    ROW(2188, Checkbox, TEXT("WATER LEVEL FOLLOWS THE FILL"), 0, 0, 0.0f, 0, 0.0f, Flag8, oceanFollowsFill) \
    ROW(2185, Slider, TEXT("Water level (may be negative)"), -100000, 100000, 0.01f, 0, 0.0f, Float, oceanWaterLevel) \
    ROW(2187, Slider, TEXT("Segments around (0 = 2x rings)"), 0, 2048, 1.0f, 0, 0.0f, Int32, oceanSegments) \
    ROW(2190, Slider, TEXT("Wave height scale (0.001 - 1)"), 0, 100, 0.01f, 0, 0.0f, Float, oceanWaveScale) \
    ROW(2189, Slider, TEXT("Detail falloff (higher = fewer far faces)"), 50, 600, 0.01f, 0, 0.0f, Float, oceanDetailFalloff) \
    ROW(2186, Label, TEXT("ocean: off - tick the box above"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    SECTION(TEXT("SHADER PRESETS  (V-Ray / Corona)")) \
    ROW(2139, Slider, TEXT("Engine: 0 V-Ray  1 Corona"), 0, 1, 1.0f, 0, 0.0f, Int32, shaderEngine) \
    ROW(2140, Button, TEXT("BUILD WATER MATERIAL"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2141, Button, TEXT("BUILD HONEY MATERIAL"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2142, Button, TEXT("BUILD LAVA MATERIAL (temp glow)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2143, Button, TEXT("BUILD SNOW MATERIAL"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    SECTION(TEXT("WHITEWATER RENDER")) \
    ROW(2179, Checkbox, TEXT("RENDER AS PARTICLES (V-Ray / Corona, no mesh)"), 0, 0, 0.0f, 0, 0.0f, Flag8, renderAsParticles) \
    ROW(2402, Checkbox, TEXT("RENDER THE DOMAIN BOX TOO (off = mesh + whitewater only)"), 0, 0, 0.0f, 0, 0.0f, Flag8, renderDomainBox) \
    ROW(2166, Slider, TEXT("Whitewater drawn / rendered"), 50, 300000, 1000.0f, 2, 0.0f, Int32, whitewaterDrawn) \
    SECTION(TEXT("VIEWPORT  (changes nothing in the simulation)")) \
    ROW(2492, Checkbox, TEXT("SHOW VOXEL GRID (solver's own cells)"), 0, 0, 0.0f, 0, 0.0f, Flag32, gridShow) \
    ROW(2237, Slider, TEXT("   voxel dot size (bigger = easier to see)"), 100, 600, 0.01f, 0, 0.0f, Float, voxelDotSize) \
    ROW(2493, Slider, TEXT("Voxel view axis (0 side X/1 side Y/2 top Z)"), 0, 2, 1.0f, 0, 0.0f, Int32, gridAxis) \
    ROW(2494, Slider, TEXT("Voxel view slice"), 0, 100, 0.01f, 0, 0.0f, Float, gridSlice) \
    ROW(2168, Checkbox, TEXT("DOMAIN GIZMO TICKS (1 tick = 1 cell)"), 0, 0, 0.0f, 0, 0.0f, Flag8, gizmoTicks) \
    ROW(2230, Checkbox, TEXT("DOMAIN GRID CAGE (see the cells you will simulate)"), 0, 0, 0.0f, 0, 0.0f, Flag32, domainGridCage) \
    ROW(2231, Label, TEXT("cage: -"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2169, Label, TEXT("cell size: -"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2177, Checkbox, TEXT("SHOW KestrineFX MARK IN VIEWPORT"), 0, 0, 0.0f, 0, 0.0f, Flag8, showMark) \
    ROW(2178, Slider, TEXT("Mark size"), 0, 500, 0.01f, 0, 0.0f, Float, markSize) \
    SECTION(TEXT("DISPLAY")) \
    ROW(2044, Slider, TEXT("Viewport particles (0 = none, max = all)"), 0, 1000000, 1000.0f, 2, 0.0f, Int32, displayMax) \
    ROW(2049, Slider, TEXT("Dot cloud ceiling (verts in the Max mesh)"), 100, 300000, 1000.0f, 2, 0.0f, Int32, cloudCeiling) \
    ROW(2073, Button, TEXT("SHOW EVERY PARTICLE  (lift both caps to the live count)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2050, Label, TEXT("cloud: -"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2045, Slider, TEXT("Render particles (0 = ALL simulated)"), 0, 1000000, 1000.0f, 2, 0.0f, Int32, renderMax) \
    ROW(2046, Checkbox, TEXT("FLAT MODE (sim only, zero display cost)"), 0, 0, 0.0f, 0, 0.0f, Int32, flatMode) \
    ROW(2047, Slider, TEXT("Fluid dot size"), 5, 400, 0.01f, 0, 0.0f, Float, particleSize) \
    ROW(2048, Slider, TEXT("Whitewater dot size (master)"), 5, 3000, 0.01f, 0, 0.0f, Float, wwSize) \
    SECTION(TEXT("PARTICLE SHADER  (size / shape per class)")) \
    ROW(2501, Slider, TEXT("RENDER dot size x (viewport unchanged)"), 5, 2000, 0.01f, 0, 0.0f, Float, psRenderMult) \
    ROW(2469, Slider, TEXT("Fluid dot shape (0tet 1oct 2sph)"), 0, 2, 1.0f, 0, 0.0f, Int32, fluidDotShape) \
    ROW(2470, Slider, TEXT("WW dot shape - master (0tet 1oct 2sph)"), 0, 2, 1.0f, 0, 0.0f, Int32, wwDotShape) \
    ROW(2502, Slider, TEXT("Foam size x"), 1, 1000, 0.01f, 0, 0.0f, Float, psFoamSize) \
    ROW(2506, Slider, TEXT("Foam shape (3 = follow master)"), 0, 3, 1.0f, 0, 0.0f, Int32, psFoamShape) \
    ROW(2503, Slider, TEXT("Spray size x"), 1, 1000, 0.01f, 0, 0.0f, Float, psSpraySize) \
    ROW(2507, Slider, TEXT("Spray shape (3 = follow master)"), 0, 3, 1.0f, 0, 0.0f, Int32, psSprayShape) \
    ROW(2504, Slider, TEXT("Bubble size x"), 1, 1000, 0.01f, 0, 0.0f, Float, psBubbleSize) \
    ROW(2508, Slider, TEXT("Bubble shape (3 = follow master)"), 0, 3, 1.0f, 0, 0.0f, Int32, psBubbleShape) \
    ROW(2505, Slider, TEXT("Mist size x"), 1, 1000, 0.01f, 0, 0.0f, Float, psMistSize) \
    ROW(2509, Slider, TEXT("Mist shape (3 = follow master)"), 0, 3, 1.0f, 0, 0.0f, Int32, psMistShape) \
    ROW(2510, Slider, TEXT("Size variation (0 = all identical)"), 0, 100, 0.01f, 0, 0.0f, Float, psSizeVar) \
    ROW(2511, Slider, TEXT("Hold size to death (0 = fade out)"), 0, 100, 0.01f, 0, 0.0f, Float, psSizeAge) \
    SECTION(TEXT("CHANNEL INSPECTOR")) \
    ROW(2484, Combo, TEXT("Channel"), 0, 0, 0.0f, 0, 0.0f, Int32, debugChannel) \
    ROW(2485, Label, TEXT(""), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2486, Button, TEXT("FIT THIS CHANNEL (range -> ramp)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2482, Checkbox, TEXT("AUTO LINK related settings"), 0, 0, 0.0f, 0, 0.0f, AutoLink, autoLinkSettings) \
    ROW(2062, Checkbox, TEXT("COLOR BY SPEED"), 0, 0, 0.0f, 0, 0.0f, Flag8, colorBySpeed) \
    ROW(2476, Slider, TEXT("Ramp white point (percentile)"), 30, 99, 0.01f, 0, 0.0f, Float, rampWhitePoint) \
    ROW(2477, Slider, TEXT("Ramp bias (<1 whiter, >1 bluer)"), 10, 400, 0.01f, 0, 0.0f, Float, rampBias) \
    ROW(2487, Checkbox, TEXT("RANK COLOUR (slowest->fastest, full ramp)"), 0, 0, 0.0f, 0, 0.0f, Flag32, rankColour) \
    ROW(2488, Checkbox, TEXT("CHANNEL RAMP (each channel its own colors)"), 0, 0, 0.0f, 0, 0.0f, Flag32, channelRamp) \
    ROW(2478, Checkbox, TEXT("RAMP MANUAL (fixed velocity window)"), 0, 0, 0.0f, 0, 0.0f, Flag32, rampManual) \
    ROW(2479, Slider, TEXT("Ramp min velocity (dark blue)"), 0, 20000, 0.01f, 0, 0.0f, Float, rampMinVelocity) \
    ROW(2480, Slider, TEXT("Ramp max velocity (white)"), 1, 20000, 0.01f, 0, 0.0f, Float, rampMaxVelocity) \
    ROW(2481, Slider, TEXT("Ramp jitter (0 = exact velocity)"), 0, 100, 0.01f, 0, 0.0f, Float, rampJitter) \
    ROW(2483, Button, TEXT("SET RAMP FROM DATA (measure this frame)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2489, Button, TEXT("CLASSIC v0.15 COLOUR (absolute, no tricks)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2061, Checkbox, TEXT("SHOW WHITEWATER"), 0, 0, 0.0f, 0, 0.0f, Flag8, showWW) \
    ROW(2019, Checkbox, TEXT("MESH DOTS IN VIEWPORT (heavy)"), 0, 0, 0.0f, 0, 0.0f, Flag8, meshInViewport) \
    ROW(2265, Checkbox, TEXT("COLOR BY TEMPERATURE (lava ramp)"), 0, 0, 0.0f, 0, 0.0f, Flag8, colorByTemperature) \
    ROW(2273, Checkbox, TEXT("POINT DISPLAY (flat, vertex-style, fastest)"), 0, 0, 0.0f, 0, 0.0f, Flag8, pointDisplay) \
    ROW(2500, Checkbox, TEXT("DOT CLOUD (ALL particles, faceless dots)"), 0, 0, 0.0f, 0, 0.0f, Int32, dotCloud) \
    ROW(2272, Slider, TEXT("Debug: 0 spd 1 temp 2 vort 3 dens 4 tear"), 0, 4, 1.0f, 0, 0.0f, Int32, debugChannel) \
    ROW(2457, Button, TEXT("SAVE SUPPORT REPORT  (send us this file)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2274, Button, TEXT("WRITE DIAGNOSTIC LOG (.txt to send)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    SECTION(TEXT("EXPORT")) \
    ROW(2125, Button, TEXT("EXPORT .PRT  (Krakatoa / tyFlow)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2126, Button, TEXT("EXPORT .KES  (layered re-sim cache)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2128, Button, TEXT("EXPORT LAYERS .PRT (foam/spray/bubbles/embers/smoke/mist)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2129, Button, TEXT("EXPORT LAYERS SEQUENCE (all 6 whitewater classes)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2144, Slider, TEXT("Sequence from frame"), 0, 2000, 1.0f, 0, 0.0f, Int32, sequenceFrom) \
    ROW(2145, Slider, TEXT("Sequence to frame"), 0, 2000, 1.0f, 0, 0.0f, Int32, sequenceTo) \
    ROW(2148, Checkbox, TEXT("STABLE PARTICLE ID (+8 B/particle VRAM)"), 0, 0, 0.0f, 0, 0.0f, Flag8, stableParticleId) \
    ROW(2146, Button, TEXT("EXPORT PRT SEQUENCE"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2147, Button, TEXT("EXPORT KES SEQUENCE"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2127, Label, TEXT("export: ready"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    SECTION(TEXT("PRO EXPORT  (one asset per button)")) \
    ROW(2316, Button, TEXT("EXPORT DOMAIN MESH  (.obj)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2317, Button, TEXT("EXPORT FOAM MESH  (.obj)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2318, Button, TEXT("EXPORT SPLASH .PRT"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2319, Button, TEXT("EXPORT FOAM .PRT"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2320, Button, TEXT("EXPORT VELOCITY DOMAIN  (.prt)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2322, Button, TEXT("EXPORT SAND BED  (.prt, with Wetness)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2321, Button, TEXT("EXPORT VELOCITY FOAM+SPLASH (.prt)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    SECTION(TEXT("POINT REPLICATE  (export-time upres)")) \
    ROW(2327, Slider, TEXT("Replicate x (0 = off)"), 0, 10000, 1.0f, 0, 0.0f, Int32, replicateCount) \
    ROW(2328, Slider, TEXT("Replicate radius (scene units)"), 1, 5000, 0.01f, 0, 0.0f, Float, replicateRadius) \
    ROW(2329, Slider, TEXT("Replicate velocity jitter"), 0, 100, 0.01f, 0, 0.0f, Float, replicateJitter) \
    SECTION(TEXT("OFFLINE SIM  (100M+ scenes, no viewport)")) \
    ROW(2331, Slider, TEXT("Write: 0 kes  1 prt  2 both"), 0, 2, 1.0f, 0, 0.0f, Int32, offlineWriteFormat) \
    ROW(2333, Slider, TEXT("Offline particles (0 = bake as tuned)"), 0, 300000, 1000.0f, 0, 0.0f, Int32, offlineParticles) \
    ROW(2334, Label, TEXT("offline: bakes exactly as tuned"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2332, Button, TEXT("RUN OFFLINE SIM  (Sequence from - to)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    SECTION(TEXT("CACHE PLAYBACK")) \
    ROW(2255, Checkbox, TEXT("RAM CACHE (play once, then scrub free)"), 0, 0, 0.0f, 0, 0.0f, Flag8, ramCache) \
    ROW(2256, Slider, TEXT("RAM cache budget (GB)"), 1, 512, 1.0f, 0, 0.0f, Int32, ramCacheBudgetGB) \
    ROW(2257, Label, TEXT("ram cache: empty"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2252, Button, TEXT("LOAD .KES SEQUENCE"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2225, Button, TEXT("BAKE WHITEWATER INTO THE .KES SEQUENCE"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2223, Checkbox, TEXT("RESIM: preview whitewater from the cache"), 0, 0, 0.0f, 0, 0.0f, Flag8, resimWW) \
    ROW(2224, Label, TEXT("resim: off"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2253, Checkbox, TEXT("PLAY FROM CACHE (scrub any way)"), 0, 0, 0.0f, 0, 0.0f, Flag8, playFromCache) \
    ROW(2254, Label, TEXT("cache: none"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    SECTION(TEXT("PRESETS")) \
    ROW(2180, Checkbox, TEXT("PRESETS KEEP MY DOMAIN + RESOLUTION"), 0, 0, 0.0f, 0, 0.0f, Flag8, presetsKeepDomain) \
    ROW(2099, Button, TEXT("WATER (tank / pour)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2108, Button, TEXT("GLASS OF WATER (small, high-res)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2100, Button, TEXT("OCEAN (lacy foam rafts)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2106, Button, TEXT("OCEAN 100M  (100M water + 100M foam, fits 24 GB)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2306, Button, TEXT("SHOT: BREAKING WAVE   (press, then render frame 60)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2307, Button, TEXT("SHOT: LAVA FLOW       (press, then render frame 80)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2308, Button, TEXT("SHOT: AVALANCHE       (needs a terrain object first)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2537, Button, TEXT("SHOT: STORM SEA       (confused sea, gale, spray)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2538, Button, TEXT("SHOT: WHIRLPOOL       (it drains through the floor)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2539, Button, TEXT("SHOT: DEPTH CHARGE    (press, then EXPLODE at frame 5)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2540, Button, TEXT("SHOT: RAPIDS          (shallow, all whitewater)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2541, Button, TEXT("SHOT: MERCURY         (liquid metal, beads and mirrors)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2107, Button, TEXT("TSUNAMI (huge, fast, violent)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2113, Button, TEXT("BEER (thick persistent head)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2101, Button, TEXT("HONEY (coiling ropes)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2109, Button, TEXT("CHOCOLATE / SAUCE (coating)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2102, Button, TEXT("LAVA (thermal crust)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2110, Button, TEXT("WATER + LAVA (quench)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2111, Button, TEXT("SAND (granular)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2112, Button, TEXT("WATER + SAND (sediment)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2103, Button, TEXT("SNOW (cohesive granular)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2464, Combo, TEXT("MATERIAL LIBRARY (52 materials)"), 0, 0, 0.0f, 0, 0.0f, Int32, libraryIndex) \
    ROW(2465, Button, TEXT("APPLY THIS MATERIAL"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2466, Button, TEXT("BUILD ITS MATERIAL (V-Ray / Corona)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2104, Button, TEXT("SAVE PRESET (.kfpre)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    ROW(2105, Button, TEXT("LOAD PRESET"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    SECTION(TEXT("BISECT  (ON = disable that fix, testing)")) \
    ROW(2340, Checkbox, TEXT("A: no pressure warm start"), 0, 0, 0.0f, 0, 0.0f, Flag8, noWarmStart) \
    ROW(2341, Checkbox, TEXT("B: no air scrub"), 0, 0, 0.0f, 0, 0.0f, Flag8, noAirScrub) \
    ROW(2342, Checkbox, TEXT("C: no rest calm"), 0, 0, 0.0f, 0, 0.0f, Flag8, noRestCalm) \
    ROW(2343, Checkbox, TEXT("D: legacy viscosity path"), 0, 0, 0.0f, 0, 0.0f, Flag8, legacyViscosity) \
    ROW(2344, Checkbox, TEXT("E: no settle ramp"), 0, 0, 0.0f, 0, 0.0f, Flag8, noSettleRamp) \
    ROW(2345, Checkbox, TEXT("F: NO volume correction (decisive)"), 0, 0, 0.0f, 0, 0.0f, Flag8, noVolumeCorrection) \
    ROW(2346, Checkbox, TEXT("G: NO particle separation (decisive)"), 0, 0, 0.0f, 0, 0.0f, Flag8, noSeparation) \
    ROW(2347, Button, TEXT("CLASSIC v0.6 CORE (A+B+C+E)"), 0, 0, 0.0f, 0, 0.0f, None, none) \
    SECTION(TEXT("ABOUT")) \
    ROW(2133, Button, TEXT("ABOUT  /  HELP"), 0, 0, 0.0f, 0, 0.0f, None, none)
// clang-format on
