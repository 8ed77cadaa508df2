// Whitewater shells: class size factors, the life curve and size jitter, class colours, and the Mesh grown
// with every map channel it uses written for the shells (vertex colours, velocity, attribute, foam cover).
#include "surface/looks/whitewater_shells.h"

#include "surface/looks/particle_solid_size.h"

#include "surface/looks/tetra_solid.h"

#include "surface/looks/particle_colours.h"
#include "settings/settings_record.h"

#include <mesh.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

float classSizeFactor(int whitewaterClass, const SimSettings& s) {
    switch (whitewaterClass) {
    case 1:
        return std::max(0.01f, s.psSpraySize);
    case 2:
        return std::max(0.01f, s.psBubbleSize);
    case 3:
    case 4:
        return 1.0f;
    case 5:
        return std::max(0.01f, s.psMistSize);
    default:
        return std::max(0.01f, s.psFoamSize);
    }
}

Color shellColour(int whitewaterClass, float life, int palette) {
    const float b = 0.35f + 0.65f * life;
    if (whitewaterClass == 3) return Color(b, 0.55f * b, 0.12f * b);
    if (whitewaterClass == 4) return Color(0.45f * b, 0.45f * b, 0.48f * b);
    float f = 1.0f;
    const bool heat = palette == kPaletteHeat;
    if (whitewaterClass == 0) f = heat ? 0.55f : 0.86f;
    if (whitewaterClass == 2) f = heat ? 0.88f : 0.58f;
    if (whitewaterClass == 5) f = heat ? 0.7f : 0.94f;
    return paletteColor((0.55f + 0.45f * life) * f, palette);
}

// A point's size: grows over the first 8 % of its life and shrinks over the last 30 % (life counts down
// from 1), by psSizeAge; then jittered by psSizeVar from the point's running index.
float shellSize(float base, float life, std::uint32_t runningKey, const SimSettings& s) {
    const float v = std::min({1.0f, life / 0.3f, (1.0f - life) / 0.08f});
    const float age = std::clamp(s.psSizeAge, 0.0f, 1.0f);
    float size = (age * (1.0f - v) + v) * base;
    if (s.psSizeVar > 0.001f) {
        const std::uint32_t u = (runningKey ^ (runningKey >> 15)) * 0x85EBCA77u;
        const float r = float((u ^ (u >> 13)) & 0xFFFFFFu) * (1.0f / 16777216.0f);
        size *= 1.0f + s.psSizeVar * (2.0f * r - 1.0f);
    }
    return size;
}

// A used map channel and its first map vertex before the shells.
struct ShellChannel {
    int channel;
    int firstMapVertex;
};

// What a shell carries in map channel c (c >= 1): its particle's velocity (1), as the liquid's surface
// carries the flow's; the whitewater attribute as the foam shell carries it (2: the remaining life, 1 for
// whitewater, 1); full foam cover without lace (3); zero in any other channel.
UVVert shellMapValue(int channel, float life, const UVVert& velocity) {
    switch (channel) {
    case 1:
        return velocity;
    case 2:
        return UVVert(std::clamp(life, 0.0f, 1.0f), 1.0f, 1.0f);
    case 3:
        return UVVert(1.0f, 0.0f, 1.0f);
    default:
        return UVVert(0.0f, 0.0f, 0.0f);
    }
}

} // namespace

int whitewaterShellMaterialId(int whitewaterClass) {
    const int known = whitewaterClass >= 0 && whitewaterClass < kWhitewaterShellClasses ? whitewaterClass : 0;
    return kWhitewaterShellMaterialId + known;
}

void appendWhitewaterShells(const float4* points, const float4* velocities, int count, bool rendering,
                            Mesh& mesh, const SimSettings& s) {
    if (!points || count < 1) return;
    float base = std::max(0.05f, s.wwSize);
    if (rendering) base *= std::max(0.01f, s.psRenderMult);
    base = heldParticleSolidSize(s, "wwSize", base);

    const int baseVertex = mesh.numVerts, baseFace = mesh.numFaces;
    // Every channel the mesh uses gets four map vertices per shell, all of them written: a host's Mesh
    // leaves grown map arrays unset. Vertex colours (channel 0) count as used only when there are some.
    std::vector<ShellChannel> channels;
    for (int channel = 0; channel < mesh.getNumMaps(); ++channel)
        if (mesh.mapSupport(channel) && (channel != 0 || mesh.numCVerts >= 1))
            channels.push_back({channel, mesh.getNumMapVerts(channel)});
    mesh.setNumVerts(baseVertex + 4 * count, TRUE);
    // Growing the faces grows every used channel's faces with them.
    mesh.setNumFaces(baseFace + 4 * count, TRUE);
    for (const ShellChannel& c : channels)
        mesh.setNumMapVerts(c.channel, c.firstMapVertex + 4 * count, TRUE);

    const int palette = paletteTypeFor(s);
    std::uint32_t runningKey = 0;
    int written = 0;
    for (int i = 0; i < count; ++i, runningKey += 0x9E3779B1u) {
        const float4& p = points[i];
        if (!(p.w >= 0.0f)) continue;
        const int whitewaterClass = int(p.w);
        const float life = p.w - float(whitewaterClass);
        const float size = shellSize(base * classSizeFactor(whitewaterClass, s), life, runningKey, s);
        const int v = baseVertex + 4 * written, f = baseFace + 4 * written;
        writeTetraSolid(mesh, v, f, Point3(p.x, p.y, p.z), size, whitewaterShellMaterialId(whitewaterClass),
                        0);
        const UVVert velocity =
            velocities ? UVVert(velocities[i].x, velocities[i].y, velocities[i].z) : UVVert(0.0f, 0.0f, 0.0f);
        for (const ShellChannel& c : channels) {
            const int m = c.firstMapVertex + 4 * written;
            writeTetraMapFaces(mesh.mapFaces(c.channel), f, m);
            const UVVert value = c.channel == 0 ? UVVert(shellColour(whitewaterClass, life, palette))
                                                : shellMapValue(c.channel, life, velocity);
            std::fill(mesh.mapVerts(c.channel) + m, mesh.mapVerts(c.channel) + m + 4, value);
        }
        ++written;
    }
    // Points without a particle leave no geometry.
    mesh.setNumVerts(baseVertex + 4 * written, TRUE);
    mesh.setNumFaces(baseFace + 4 * written, TRUE);
    for (const ShellChannel& c : channels)
        mesh.setNumMapVerts(c.channel, c.firstMapVertex + 4 * written, TRUE);
    mesh.InvalidateGeomCache();
    mesh.InvalidateTopologyCache();
}
