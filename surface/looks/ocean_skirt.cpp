// The ocean skirt: ring geometry from the domain's rectangle to the horizon, the swell with its
// anti-aliasing by ring spacing, the detail waves, and the blend into the simulated liquid's top.
#include "surface/looks/ocean_skirt.h"

#include "surface/looks/gerstner_waves.h"
#include "surface/looks/surface_colours.h"

#include "settings/settings_record.h"

#include <mesh.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;

// The mean liquid top of the 2 x 2 columns around (x, y), over the columns holding liquid; false when
// none does.
bool joinHeight(const ColumnTops& tops, float x, float y, float& height) {
    const GridP& g = tops.grid;
    const int i0 = int(std::floor((x - g.ox) / g.h - 0.5f)), j0 = int(std::floor((y - g.oy) / g.h - 0.5f));
    float sum = 0.0f;
    int found = 0;
    for (int dj = 0; dj <= 1; ++dj)
        for (int di = 0; di <= 1; ++di) {
            const int i = std::clamp(i0 + di, 0, g.nx - 1), j = std::clamp(j0 + dj, 0, g.ny - 1);
            const float top = tops.heights[std::size_t(j) * std::size_t(g.nx) + std::size_t(i)];
            if (top > -1e17f) {
                sum += top;
                ++found;
            }
        }
    if (found == 0) return false;
    height = sum / float(found);
    return true;
}

// Every used map channel gets one value for the whole skirt, and the skirt's faces point at it.
void pointChannelsAtOpenWater(Mesh& mesh, int firstFace, const SimSettings& s) {
    for (int channel = 0; channel < mesh.getNumMaps(); ++channel) {
        if (!mesh.mapSupport(channel)) continue;
        const int value = mesh.getNumMapVerts(channel);
        mesh.setNumMapVerts(channel, value + 1, TRUE);
        mesh.mapVerts(channel)[value] =
            channel == 0 ? UVVert(surfaceColourAtRest(s)) : UVVert(0.0f, 0.0f, 0.0f);
        TVFace* faces = mesh.mapFaces(channel);
        for (int f = firstFace; f < mesh.numFaces; ++f)
            faces[f].setTVerts(value, value, value);
    }
}

} // namespace

float oceanSwell(float x, float y, float t, const SimSettings& s) {
    const int octaves = s.seaDetail <= 0 ? 1 : std::min(s.seaDetail, 8);
    float wavelength = s.waveSpacing > 0.001f ? s.waveSpacing : 1.0f;
    float amplitude = s.waveAmp;
    float sum = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        const float alpha =
            (float(i) - float(octaves) / 2.0f) * s.waveDirSpread * 0.35f + s.waveDirection * kPi / 180.0f;
        const float k = 2.0f * kPi / std::max(wavelength, 0.001f);
        const float phase = (x * std::cos(alpha) + y * std::sin(alpha)) * k -
                            std::sqrt(9.81f * wavelength / (2.0f * kPi)) * k * t;
        sum += (0.5f * s.crestSharpness * std::sin(2.0f * phase) + std::sin(phase)) * amplitude;
        wavelength *= 0.5f;
        amplitude *= s.smallWaveStrength;
    }
    return s.oceanWaveScale * sum;
}

void appendOceanSkirt(Mesh& mesh, SimSettings& s, float level, float t, const ColumnTops& tops) {
    const float width = std::max(s.domX, s.domY);
    const float g = width < 0.001f ? 100.0f : width;
    const float inner = g / 2.0f;
    const float blendWidth = std::max(0.0f, s.oceanJoinBlend) * g;
    const int rings = std::clamp(s.oceanRings, 8, 512);
    const int segments = std::clamp(s.oceanSegments > 0 ? s.oceanSegments : 2 * rings, 8, 2048);
    const float falloff = std::clamp(s.oceanDetailFalloff, 0.5f, 6.0f);
    const float horizon = std::max(1.0f, s.oceanHorizon) * g;
    const float growth = std::pow(horizon / inner, 1.0f / float(rings));
    const float halfSwell = 0.5f * (s.waveSpacing > 0.001f ? s.waveSpacing : 1.0f);
    const bool joined = !tops.heights.empty() && tops.grid.nx >= 1 && tops.grid.ny >= 1 && tops.grid.h > 0.0f;
    const bool detail = s.meshRipple && s.rippleHeight > 0.00001f;

    const int baseVertex = mesh.numVerts, baseFace = mesh.numFaces;
    mesh.setNumVerts(baseVertex + segments * (rings + 1), TRUE);
    mesh.setNumFaces(baseFace + 2 * rings * segments, TRUE);
    for (int j = 0; j <= rings; ++j) {
        const float progress = float(j) / float(rings);
        const float radius = inner * std::pow(growth, float(rings) * std::pow(progress, falloff));
        const float spacing = radius * (growth - 1.0f);
        // Towards the domain the ring follows its rectangle; outwards it rounds into a circle.
        const float toward = float(rings - j) / float(rings);
        for (int k = 0; k < segments; ++k) {
            const float theta = 2.0f * kPi * float(k) / float(segments);
            const float c = std::cos(theta), sn = std::sin(theta);
            const float q =
                std::max(std::fabs(c) / (s.domX / (2.0f * inner)), std::fabs(sn) / (s.domY / (2.0f * inner)));
            const float stretch = (1.0f / std::max(q, 0.0001f) - 1.0f) * toward * toward + 1.0f;
            float x = c * radius * stretch, y = sn * radius * stretch;
            float z = oceanSwell(x, y, t, s);
            if (detail) {
                float dx = 0.0f, dy = 0.0f;
                z += gerstnerWaves(x, y, t, s, &dx, &dy);
                x += dx;
                y += dy;
            }
            // Waves shorter than the ring spacing would alias into noise: they fade out.
            if (spacing > halfSwell) z *= (halfSwell / spacing) * (halfSwell / spacing);
            z += level;
            float top = 0.0f;
            if (joined && joinHeight(tops, x, y, top)) {
                const float w =
                    blendWidth <= 0.0001f ? 1.0f : std::clamp((radius - inner) / blendWidth, 0.0f, 1.0f);
                z = top + (z - top) * w * w * (3.0f - 2.0f * w);
            }
            mesh.verts[baseVertex + j * segments + k] = Point3(x, y, z);
        }
    }
    int f = baseFace;
    for (int j = 0; j < rings; ++j)
        for (int k = 0; k < segments; ++k) {
            const int next = (k + 1) % segments;
            const int a = baseVertex + j * segments + k, b = baseVertex + (j + 1) * segments + k;
            const int b2 = baseVertex + (j + 1) * segments + next, a2 = baseVertex + j * segments + next;
            mesh.faces[f].setVerts(a, b, b2);
            mesh.faces[f + 1].setVerts(a, b2, a2);
            for (int half = 0; half < 2; ++half) {
                mesh.faces[f + half].setEdgeVisFlags(EDGE_VIS, EDGE_VIS, EDGE_VIS);
                mesh.faces[f + half].setSmGroup(1);
            }
            f += 2;
        }
    pointChannelsAtOpenWater(mesh, baseFace, s);
    s.oceanTriangles = 2 * rings * segments;
    mesh.InvalidateGeomCache();
    mesh.InvalidateTopologyCache();
}
