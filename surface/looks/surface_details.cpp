// Display-particle tetrahedra and normal ripples of the liquid surface.
#include "surface/looks/surface_details.h"

#include "surface/looks/particle_solid_size.h"

#include "surface/looks/tetra_solid.h"

#include "surface/looks/colour_statistics.h"
#include "surface/looks/particle_colours.h"
#include "settings/settings_record.h"

#include <mesh.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kPathParticleTetrahedra = 0x40;
constexpr float kTwoPi = 6.28318530718f;

// Colours are added only when channel 0 already covers every vertex and face, since the tetrahedra
// take colour indices equal to their vertex indices.
bool coloursCoverMesh(const Mesh& mesh) {
    return mesh.mapSupport(0) && mesh.numCVerts >= mesh.numVerts && mesh.Map(0).fnum >= mesh.numFaces &&
           mesh.numVerts >= 1;
}

Color particleColour(const SurfaceDisplaySample& sample, int i, SimSettings& s) {
    const float value = sample.positions[i].w;
    // Temperature colouring feeds w straight into the heat ramp; otherwise w is scaled by the
    // channel's tracked reference (1 while that is 0.0001 or less), then shifted by up to ±0.5
    // rampJitter from the velocity's random w and clamped to 0..1.
    if (s.colorByTemperature) return heatRampColor(value);
    const int channel = std::clamp(s.colorChannel, 0, kColourChannels - 1);
    const float tracked = channelAutoReference()[std::size_t(channel)];
    float v = mapColorValue(value, tracked > 0.0001f ? tracked : 1.0f, s);
    if (s.rampJitter > 0.000001f && sample.velocities) v += (sample.velocities[i].w - 0.5f) * s.rampJitter;
    return paletteColor(std::clamp(v, 0.0f, 1.0f), paletteTypeFor(s));
}

struct Wave {
    float dx, dy, frequency, amplitude;
    bool fine; // wave number 3.1 k
};
// The three coarse waves run 120 degrees apart; the two fine ones take 3.1 times the base wave
// number.
constexpr Wave kRippleWaves[5] = {{1.0f, 0.0f, 1.7f, 0.42f, false},
                                  {-0.5f, 0.866f, 2.3f, 0.34f, false},
                                  {-0.5f, -0.866f, 1.3f, 0.24f, false},
                                  {0.707f, 0.707f, 3.9f, 0.28f, true},
                                  {-0.259f, -0.966f, 3.1f, 0.22f, true}};

} // namespace

void appendParticleTetrahedra(Mesh& mesh, const SurfaceDisplaySample& sample, SimSettings& s) {
    // Nothing is added, not even the flag, without showFluidPoints or particles.
    if (!s.showFluidPoints || !sample.positions || sample.count < 1) return;
    const bool coloured = coloursCoverMesh(mesh);
    const int baseVertex = mesh.numVerts, baseFace = mesh.numFaces, count = sample.count;
    mesh.setNumVerts(baseVertex + 4 * count, TRUE);
    mesh.setNumFaces(baseFace + 4 * count, TRUE);
    if (coloured) {
        mesh.setNumVertCol(baseVertex + 4 * count, TRUE);
        mesh.setNumVCFaces(baseFace + 4 * count, TRUE);
    }
    // The width is at least 0.05, then held to the domain's longest side.
    const float size = heldParticleSolidSize(s, "particleSize", std::max(0.05f, s.particleSize));
    for (int i = 0; i < count; ++i) {
        const float4& p = sample.positions[i];
        const int v = baseVertex + 4 * i, f = baseFace + 4 * i;
        // Material id 0 and smoothing group 0 for every particle.
        writeTetraSolid(mesh, v, f, Point3(p.x, p.y, p.z), size, 0, 0);
        if (!coloured) continue;
        writeTetraMapFaces(mesh.vcFace, f, v);
        const Color colour = particleColour(sample, i, s);
        // All four corners share one colour, so each tetrahedron is flat-coloured.
        std::fill(mesh.vertCol + v, mesh.vertCol + v + 4, VertColor(colour));
    }
    s.displayPathFlags |= kPathParticleTetrahedra;
}

int applySurfaceRipples(Mesh& mesh, const SimSettings& s, float time) {
    // The negated comparison also turns away a NaN amplitude.
    if (!(s.meshMicroAmp > 0.0005f) || mesh.numVerts < 3 || mesh.numFaces < 1) return 0;
    std::vector<Point3> normals(std::size_t(mesh.numVerts), Point3(0.0f, 0.0f, 0.0f));
    std::vector<std::uint8_t> marked(std::size_t(mesh.numVerts), 0);
    for (int f = 0; f < mesh.numFaces; ++f) {
        // Faces with material ids above 15 give no normal, so vertices only they use never move.
        if (mesh.faces[f].getMatID() > 15) continue;
        const DWORD* v = mesh.faces[f].v;
        // The cross product is left unnormalised, so larger faces weigh more in the vertex sum.
        const Point3 n = (mesh.verts[v[1]] - mesh.verts[v[0]]) ^ (mesh.verts[v[2]] - mesh.verts[v[0]]);
        for (int c = 0; c < 3; ++c) {
            normals[v[c]] += n;
            marked[v[c]] = 1;
        }
    }
    // Six fine cells, or the asked scale when larger; a scale finer than the mesh can show is damped.
    const float fine = 6.0f * std::max({s.domX, s.domY, s.domZ}) / float(std::max(8, s.resolution)) /
                       std::max(s.meshDetail, 0.2f);
    const float asked = std::max(0.5f, s.meshMicroScale);
    const float wavelength = std::max(fine, asked);
    const float attenuation = fine > asked ? (asked / fine) * (asked / fine) : 1.0f;
    const float k = kTwoPi / wavelength;
    int moved = 0;
    for (int v = 0; v < mesh.numVerts; ++v) {
        const Point3& sum = normals[std::size_t(v)];
        // The negated test also skips vertices whose summed normal is NaN.
        if (!marked[std::size_t(v)] || !(sum.Length() >= 1e-8f)) continue;
        const Point3 n = sum.Normalize();
        // Steep and downward-facing vertices stay put.
        if (!(n.z >= 0.25f)) continue;
        const Point3& p = mesh.verts[v];
        float height = 0.0f;
        for (const Wave& w : kRippleWaves)
            height += w.amplitude *
                      std::sin((p.x * w.dx + p.y * w.dy) * (w.fine ? 3.1f * k : k) + time * w.frequency);
        // The weight (n.z - 0.25) / 0.75 is 0 at n.z 0.25 and 1 on a flat top; n.z 0.625 gives
        // 0.5.
        mesh.verts[v] += n * (height * s.meshMicroAmp * ((n.z - 0.25f) / 0.75f) * attenuation);
        ++moved;
    }
    // The geometry cache is dropped only when a vertex actually moved.
    if (moved > 0) mesh.InvalidateGeomCache();
    return moved;
}
