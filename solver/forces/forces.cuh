// Per-face work of the substep's body forces and driven flows: axis accelerations, the force map, the
// rotating-frame terms, wind, the wave maker, vortex, turbulence, the audio pulse and the wave beach.
#pragma once

#include "solver/core/face_sampling.cuh"

namespace FluidCuda {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;

// The driven-flow inputs of one substep, as kForces receives them (wave direction in degrees).
struct DrivenFlow {
    float windX, windY, vortex, turbulence, time, dt;
    int waveMode;
    float waveAmp, waveSpacing, waveFreq, waveDirection;
    int seaDetail;
    float smallWaveStrength, directionSpread, crestSharpness, gustStrength, gustPatchSize;
    float audioPulse, audioRadius, audioFocus, paddle;
};

// What every driven-flow face derives from the grid: the domain centre in x and y, the half extents, the
// vortex radius and the turbulence wave number.
struct FlowFrame {
    float cx, cy, halfX, halfY, vortexRadius, waveNumber;
};

__device__ __forceinline__ FlowFrame flowFrame(const GridP& g) {
    FlowFrame f;
    f.halfX = g.h * g.nx / 2.0f;
    f.halfY = g.h * g.ny / 2.0f;
    f.cx = g.ox + f.halfX;
    f.cy = g.oy + f.halfY;
    f.vortexRadius = fmaxf(0.5f * fminf(f.halfX, f.halfY), g.h);
    const int longest = g.nx > g.ny ? (g.nx > g.nz ? g.nx : g.nz) : (g.ny > g.nz ? g.ny : g.nz);
    f.waveNumber = kTwoPi / fmaxf(g.h * longest / 9.6f, 1e-4f);
    return f;
}

// A face is liquid-adjacent when one of its two cells lies in the grid and holds more than 2 particles.
__device__ __forceinline__ bool liquidAdjacent(const GridP& g, const std::int32_t* cellCount, int component,
                                               int3 f) {
    return faceNextToCount(g, cellCount, component, f, 3);
}

// Horizontal axis 0 (x) takes the cosine of a direction, axis 1 (y) its sine.
__device__ __forceinline__ float directional(int axis, float angle) {
    return axis == 0 ? cosf(angle) : sinf(angle);
}

// One plane wave train travelling along angle, seen by the faces of one horizontal axis.
__device__ __forceinline__ float planeTrain(int axis, float amplitude, float angle, float frequency,
                                            float wavelength, float t, float dx, float dy) {
    const float travel = (dx * cosf(angle) + dy * sinf(angle)) / wavelength;
    return amplitude * directional(axis, angle) * sinf(kTwoPi * (frequency * t - travel));
}

// Paddle zone: full drive over the first half of the paddle fraction of the domain along the wave
// direction, fading smoothly to none at the fraction itself.
__device__ __forceinline__ float paddleWeight(const GridP& g, float paddle, float theta, float dx, float dy) {
    if (!(paddle > 1e-4f)) return 1.0f;
    const float c = cosf(theta), s = sinf(theta);
    const float e = 0.5f * (g.h * g.nx * fabsf(c) + g.h * g.ny * fabsf(s));
    if (!(e >= 1e-6f)) return 1.0f;
    const float q = (dx * c + dy * s + e) / (2.0f * e);
    const float half = 0.5f * paddle;
    if (q <= half) return 1.0f;
    if (q >= paddle) return 0.0f;
    const float d = (q - half) / (paddle - half);
    return 1.0f - d * d * (3.0f - 2.0f * d);
}

// Swell, simple form: three fixed trains around the wave direction.
__device__ __forceinline__ float simpleSwell(int axis, float amplitude, float theta, float frequency,
                                             float wavelength, float t, float dx, float dy) {
    // amplitude factor, direction offset (radians), frequency factor, wavelength factor
    const float trains[3][4] = {
        {0.55f, 0.0f, 1.0f, 1.0f}, {0.27f, 0.4363f, 1.3868f, 0.52f}, {0.33f, -0.3491f, 0.6594f, 2.3f}};
    float sum = 0.0f;
    for (int n = 0; n < 3; ++n)
        sum += planeTrain(axis, trains[n][0] * amplitude, theta + trains[n][1], frequency * trains[n][2],
                          wavelength * trains[n][3], t, dx, dy);
    return sum;
}

// Swell, full form: sea-detail trains, each shorter, faster, weaker and turned further out than the last,
// with sharpened crests and gust patches.
__device__ __forceinline__ float fullSwell(int axis, const DrivenFlow& d, float amplitude, float theta,
                                           float wavelength, float dx, float dy) {
    const float t = d.time;
    const float sharp = fminf(d.crestSharpness, 0.95f);
    float weight = amplitude, length = wavelength, frequency = d.waveFreq;
    float sum = 0.0f, total = 0.0f;
    for (int n = 0; n < d.seaDetail; ++n) {
        const float angle = theta + 0.37f * n * d.directionSpread * (n % 2 == 0 ? 1.0f : -1.0f);
        float c = sinf(kTwoPi * (frequency * t - (dx * cosf(angle) + dy * sinf(angle)) / length));
        if (d.crestSharpness > 0.001f) c = (c - sharp * c * fabsf(c)) / (1.0f - 0.5f * sharp);
        sum += weight * directional(axis, angle) * c;
        total += weight;
        weight *= d.smallWaveStrength;
        length *= 0.5f;
        frequency *= 1.41421356f;
    }
    float wave = total > 1e-6f ? sum * amplitude / total : 0.0f;
    if (d.gustStrength > 0.001f && d.gustPatchSize > 0.001f)
        wave *= 1.0f + d.gustStrength * sinf(0.7f * dx / d.gustPatchSize + 0.11f * t) *
                           cosf(0.9f * dy / d.gustPatchSize - 0.07f * t);
    return wave;
}

// The wave maker's acceleration on the faces of one horizontal axis at (dx, dy) from the domain centre.
__device__ __forceinline__ float waveAcceleration(int axis, const GridP& g, const DrivenFlow& d,
                                                  const FlowFrame& frame, float dx, float dy, float r) {
    const float theta = d.waveDirection * (kPi / 180.0f);
    const float amplitude = paddleWeight(g, d.paddle, theta, dx, dy) * d.waveAmp;
    const float wavelength = fmaxf(d.waveSpacing, 1.0f);
    const float radial = axis == 0 ? dx : dy;
    const float t = d.time;
    switch (d.waveMode) {
    case 0:
    case 4:
        return planeTrain(axis, amplitude, theta, d.waveFreq, wavelength, t, dx, dy);
    case 1:
    case 2: {
        if (r <= 1e-4f) return 0.0f;
        const bool inward = d.waveMode == 1;
        const float phase = kTwoPi * (d.waveFreq * t + (inward ? r : -r) / wavelength);
        return (radial / r) * amplitude * sinf(phase) * (inward ? -1.0f : 1.0f);
    }
    case 3: {
        const float reach = 1.5f * frame.vortexRadius;
        if (!(r > 1e-4f && r < reach)) return 0.0f;
        return (radial / r) * amplitude * sinf(kTwoPi * d.waveFreq * t) * (1.0f - r / reach);
    }
    case 5:
        if (d.seaDetail <= 1 && d.gustStrength <= 0.001f && d.crestSharpness <= 0.001f)
            return simpleSwell(axis, amplitude, theta, d.waveFreq, wavelength, t, dx, dy);
        return fullSwell(axis, d, amplitude, theta, wavelength, dx, dy);
    default:
        return 0.0f;
    }
}

// Turbulence along the axes (a, b, c) of the face's component, at its own time scale.
__device__ __forceinline__ float turbulenceAt(float strength, float waveNumber, float a, float b, float c,
                                              float t) {
    return strength * sinf(waveNumber * a + 2.1f * t) * cosf(1.31f * waveNumber * b + 1.7f * t) *
           sinf(0.77f * waveNumber * c + 1.3f * t);
}

// The audio pulse on a w face: strongest near the surface of the column above it, none deeper than D
// liquid cells (D from the surface focus).
__device__ __forceinline__ float audioAcceleration(const GridP& g, const std::int32_t* cellCount,
                                                   const DrivenFlow& d, int3 f, float r) {
    if (d.audioPulse == 0.0f || !(r < d.audioRadius)) return 0.0f;
    const int depth = static_cast<int>(fminf(fmaxf(truncf((1.0f - d.audioFocus) * g.nz), 1.0f), 64.0f));
    int run = 0;
    for (int k = f.z < g.nz ? f.z : g.nz - 1; k < g.nz && run <= depth; ++k) {
        if (cellCount[cellIndex(g, f.x, f.y, k)] < 3) break;
        ++run;
    }
    if (run > depth) return 0.0f;
    const float fall = 1.0f - r / d.audioRadius;
    return d.audioPulse * fall * fall * (1.0f - static_cast<float>(run) / depth);
}

// The driven-flow acceleration of face t of one component; liquid-adjacent faces only.
__device__ __forceinline__ void driveFace(float* face, const GridP& g, const std::int32_t* cellCount,
                                          int component, long long t, const DrivenFlow& d,
                                          const FlowFrame& frame) {
    const int3 f = coordsIn(faceDims(g, component), t);
    if (component == 2 && d.turbulence == 0.0f && d.audioPulse == 0.0f) return;
    if (!liquidAdjacent(g, cellCount, component, f)) return;
    const float3 p = facePosition(g, component, f.x, f.y, f.z);
    const float dx = p.x - frame.cx, dy = p.y - frame.cy;
    const float r = sqrtf(dx * dx + dy * dy);
    const float k = frame.waveNumber;
    float a = 0.0f;
    if (component == 2) {
        if (d.turbulence != 0.0f) a += turbulenceAt(d.turbulence, k, p.z, p.x, p.y, 0.87f * d.time);
        a += audioAcceleration(g, cellCount, d, f, r);
    } else {
        a = component == 0 ? d.windX : d.windY;
        if (d.waveAmp != 0.0f) a += waveAcceleration(component, g, d, frame, dx, dy, r);
        if (d.vortex != 0.0f && r > 1e-4f) {
            const float q = r / frame.vortexRadius;
            const float swirl = d.vortex / (1.0f + q * q);
            a += component == 0 ? -(dy / r) * swirl : (dx / r) * swirl;
        }
        if (d.turbulence != 0.0f)
            a += component == 0 ? turbulenceAt(d.turbulence, k, p.x, p.y, p.z, d.time)
                                : turbulenceAt(d.turbulence, k, p.y, p.z, p.x, 1.13f * d.time);
    }
    face[t] += a * d.dt;
}

__device__ __forceinline__ void addToFaceAndSaved(float* face, float* saved, long long t, float delta) {
    face[t] += delta;
    saved[t] += delta;
}

// Bilinear value of the side x side force map (row y, column x) at normalised (sx, sy), each clamped to
// [0, 1].
__device__ __forceinline__ float sampleForceMap(const float* map, int side, float sx, float sy) {
    const float last = static_cast<float>(side - 1);
    const float x = fminf(fmaxf(sx, 0.0f), 1.0f) * last;
    const float y = fminf(fmaxf(sy, 0.0f), 1.0f) * last;
    const int x0 = clampedIndex(x, side - 1), y0 = clampedIndex(y, side - 1);
    const int x1 = x0 < side - 1 ? x0 + 1 : x0, y1 = y0 < side - 1 ? y0 + 1 : y0;
    const float fx = x - x0, fy = y - y0;
    const long long row0 = static_cast<long long>(y0) * side, row1 = static_cast<long long>(y1) * side;
    return (1.0f - fy) * ((1.0f - fx) * map[row0 + x0] + fx * map[row0 + x1]) +
           fy * ((1.0f - fx) * map[row1 + x0] + fx * map[row1 + x1]);
}

// The force map's downhill slope along the axis of a u (component 0) or v (1) face, from samples one cell
// ahead and behind in the map's normalised coordinates.
__device__ __forceinline__ float forceMapSlope(const GridP& g, int component, long long t, const float* map,
                                               int side) {
    const int3 f = coordsIn(faceDims(g, component), t);
    const float sx = (f.x + (component == 0 ? 0.0f : 0.5f)) / g.nx;
    const float sy = (f.y + (component == 1 ? 0.0f : 0.5f)) / g.ny;
    const int cells = component == 0 ? g.nx : g.ny;
    const float step = 1.0f / cells;
    const float dx = component == 0 ? step : 0.0f, dy = component == 1 ? step : 0.0f;
    const float ahead = sampleForceMap(map, side, sx + dx, sy + dy);
    const float behind = sampleForceMap(map, side, sx - dx, sy - dy);
    return (ahead - behind) / (-2.0f / cells);
}

__device__ __forceinline__ float3 cross(float3 a, float3 b) {
    return make_float3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Acceleration of a frame rotating with angular velocity w and angular acceleration alpha about its pivot,
// on fluid at offset r moving at v: Euler, centrifugal and Coriolis terms.
__device__ __forceinline__ float3 rotatingFrameAcceleration(float3 w, float3 alpha, float3 r, float3 v) {
    const float3 euler = cross(alpha, r);
    const float3 centrifugal = cross(w, cross(w, r));
    const float3 coriolis = cross(w, v);
    return make_float3(-euler.x - centrifugal.x - 2.0f * coriolis.x,
                       -euler.y - centrifugal.y - 2.0f * coriolis.y,
                       -euler.z - centrifugal.z - 2.0f * coriolis.z);
}

// Side-wall absorption: 1 in the interior, falling smoothly towards the walls over fade x the half extent
// times two, as a factor of 1 - min(8 dt s, 1).
__device__ __forceinline__ float beachFactor(const FlowFrame& frame, float fade, float dt, float3 p) {
    const float bx = 2.0f * fade * frame.halfX, by = 2.0f * fade * frame.halfY;
    const float dX = bx > 1e-4f ? (frame.halfX - fabsf(p.x - frame.cx)) / bx : 1.0f;
    const float dY = by > 1e-4f ? (frame.halfY - fabsf(p.y - frame.cy)) / by : 1.0f;
    const float d = fminf(fmaxf(fminf(dX, dY), 0.0f), 1.0f);
    const float s = 1.0f - d * d * (3.0f - 2.0f * d);
    return 1.0f - fminf(8.0f * dt * s, 1.0f);
}

__device__ __forceinline__ void dampBeachFace(float* face, const GridP& g, int component, long long t,
                                              const FlowFrame& frame, float fade, float dt) {
    const int3 dims = faceDims(g, component);
    if (t >= countOf(dims)) return;
    const int3 f = coordsIn(dims, t);
    face[t] *= beachFactor(frame, fade, dt, facePosition(g, component, f.x, f.y, f.z));
}

} // namespace FluidCuda
