// The display sample of a live frame: how many particles are drawn, which colour channel their display
// value carries, and the staging read into the object's display buffers with the shown-particle read-outs.
#pragma once

class KestrineFluidObject;
struct SimSettings;

// Particles to draw out of `live`: displayMax in the viewport (none in flat mode), renderMax while
// rendering (every live particle when it is 0 or less or above live), every live particle for the dot
// cloud up to its ceiling (cloudStride = 1 when the ceiling cut it, else 0); always 1,000..300,000,000.
int drawnParticleCount(SimSettings& settings, int live, bool rendering);

// The colour channel of the sample: a valid activeDebugChannel, else temperature, else speed, else a
// valid debugChannel, else speed. Channels 0 speed, 1 temperature, 2 vorticity, 3 density, 4 tear.
int displayColorChannel(const SimSettings& settings);

// Reads the sample when something shows particles (no surface, points, speed or temperature colouring,
// the dot cloud) and no offline run owns the solver; sets colorChannel, shownParticles, minDrawn and the
// object's displayCount. Returns the particles read (0 when no sample is taken).
int readDisplaySample(KestrineFluidObject& object, SimSettings& settings);

// The whitewater points to show (wwMax while rendering, else whitewaterDrawn, within 1,000..wwMax) into the
// object's whitewater buffer, when showWW and wwEnable are on, a pool is asked for and no offline run owns
// the solver; sets whitewaterAlive, wwHostRamFallback and poolCapacity. Returns the points read.
int readWhitewaterDisplaySample(KestrineFluidObject& object, SimSettings& settings);

// Up to 200,000 grains of the sand bed into the object's sand buffer while sandBed is on; returns the
// grains read (the object's displaySandCount).
int readSandDisplaySample(KestrineFluidObject& object, const SimSettings& settings);
