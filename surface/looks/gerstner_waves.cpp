// Gerstner octaves of the detail waves and their application to a Mesh.
#include "surface/looks/gerstner_waves.h"

#include "settings/settings_record.h"

#include <mesh.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kGravity = 9.81f;

} // namespace

float gerstnerWaves(float x, float y, float t, const SimSettings& s, float* dx, float* dy) {
    // A wavelength of at least 0.001 keeps k finite; the octaves run 1..8.
    float wavelength = std::max(0.001f, s.rippleSize);
    float amplitude = s.rippleHeight;
    const int octaves = s.rippleOctaves <= 0 ? 1 : std::min(s.rippleOctaves, 8);
    const float baseAngle = s.rippleAngle * kPi / 180.0f;
    float height = 0.0f, shiftX = 0.0f, shiftY = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        // Directions fan about rippleAngle in steps of 0.35 rippleSpread: 4 octaves with spread 1
        // lie at -0.7, -0.35, 0 and 0.35 rad from it.
        const float theta = (float(i) - float(octaves) / 2.0f) * s.rippleSpread * 0.35f + baseAngle;
        const float cx = std::cos(theta), cy = std::sin(theta);
        const float k = 2.0f * kPi / wavelength;
        // Deep-water phase speed of this wavelength.
        const float speed = std::sqrt(kGravity * wavelength / (2.0f * kPi));
        // A wavelength of 1 moves at sqrt(9.81 / 2π) ≈ 1.25 per second times rippleSpeed; each
        // halving of the wavelength slows the next octave by √2.
        const float phase = k * (x * cx + y * cy) - speed * s.rippleSpeed * k * t;
        height += amplitude * std::cos(phase);
        // The shift of rippleSharp × amplitude × sin(phase) against each direction bunches points
        // towards the crests.
        const float lean = s.rippleSharp * amplitude * std::sin(phase);
        shiftX -= cx * lean;
        shiftY -= cy * lean;
        wavelength *= 0.5f;
        amplitude *= s.rippleDecay;
    }
    if (dx) *dx = shiftX;
    if (dy) *dy = shiftY;
    return height;
}

bool detailWavesOn(const SimSettings& s) {
    return s.meshRipple && s.surfaceMesh && !s.dotCloud && s.rippleHeight > 0.00001f;
}

int applyDetailWaves(Mesh& mesh, const SimSettings& s, float t) {
    for (int v = 0; v < mesh.numVerts; ++v) {
        Point3& p = mesh.verts[v];
        float dx = 0.0f, dy = 0.0f;
        const float height = gerstnerWaves(p.x, p.y, t, s, &dx, &dy);
        p += Point3(dx, dy, height);
    }
    // The cache is invalidated before the normals are rebuilt, since the positions have moved.
    mesh.InvalidateGeomCache();
    mesh.buildNormals();
    return mesh.numVerts;
}
