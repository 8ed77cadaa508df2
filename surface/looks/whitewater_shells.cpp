// Whitewater shells: class size factors, the life curve and size jitter, class colours, and the Mesh grown
// with its velocity channel and vertex colours kept in step.
#include "surface/looks/whitewater_shells.h"

#include "surface/looks/tetra_solid.h"

#include "surface/looks/particle_colours.h"
#include "settings/settings_record.h"

#include <mesh.h>

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kVelocityChannel = 1;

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

} // namespace

void appendWhitewaterShells(const float4* points, int count, bool rendering, Mesh& mesh,
                            const SimSettings& s) {
    if (!points || count < 1) return;
    float base = std::max(0.05f, s.wwSize);
    if (rendering) base *= std::max(0.01f, s.psRenderMult);

    const int baseVertex = mesh.numVerts, baseFace = mesh.numFaces;
    const bool velocities = mesh.mapSupport(kVelocityChannel) != 0;
    const bool colours = mesh.mapSupport(0) && mesh.numCVerts >= 1;
    const int baseMapVertex = velocities ? mesh.getNumMapVerts(kVelocityChannel) : 0;
    const int baseColour = colours ? mesh.numCVerts : 0;
    mesh.setNumVerts(baseVertex + 4 * count, TRUE);
    // Growing the faces grows every used channel's faces with them.
    mesh.setNumFaces(baseFace + 4 * count, TRUE);
    if (velocities) mesh.setNumMapVerts(kVelocityChannel, baseMapVertex + 4 * count, TRUE);
    if (colours) mesh.setNumVertCol(baseColour + 4 * count, TRUE);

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
        writeTetraSolid(mesh, v, f, Point3(p.x, p.y, p.z), size, kWhitewaterShellMaterialId, 0);
        if (velocities) writeTetraMapFaces(mesh.mapFaces(kVelocityChannel), f, baseMapVertex + 4 * written);
        if (colours) {
            const int c = baseColour + 4 * written;
            writeTetraMapFaces(mesh.vcFace, f, c);
            std::fill(mesh.vertCol + c, mesh.vertCol + c + 4,
                      VertColor(shellColour(whitewaterClass, life, palette)));
        }
        ++written;
    }
    // Points without a particle leave no geometry.
    mesh.setNumVerts(baseVertex + 4 * written, TRUE);
    mesh.setNumFaces(baseFace + 4 * written, TRUE);
    if (velocities) mesh.setNumMapVerts(kVelocityChannel, baseMapVertex + 4 * written, TRUE);
    if (colours) mesh.setNumVertCol(baseColour + 4 * written, TRUE);
    mesh.InvalidateGeomCache();
    mesh.InvalidateTopologyCache();
}
