// The particle mesh: the render guards, the dot mesh, and the solids of the liquid, the whitewater classes,
// the sand grains and the snow points, sized once from the counts and cut to what was appended.
#include "object/output/particle_mesh.h"

#include "surface/looks/colour_statistics.h"
#include "surface/looks/particle_colours.h"
#include "surface/looks/particle_solid_size.h"
#include "object/output/render_view.h"
#include "object/scene/fluid_object.h"
#include "settings/settings_record.h"
#include "platform/os/format_text.h"
#include "platform/os/text.h"
#include "solver/core/event_log.h"

#include <mesh.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>

namespace {

// Bytes in one GB, for the guard's messages.
constexpr double kGB = 1073741824.0;
constexpr int kWhitewaterClasses = 6;
// Bit set in displayPathFlags when the mesh takes colour from speed, temperature or a debug
// channel.
constexpr int kColourPathFlag = 32;

unsigned long long availablePhysicalMemory() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    // A failed query reports 0, which guardRenderMesh takes as no limit.
    return GlobalMemoryStatusEx(&status) ? status.ullAvailPhys : 0;
}

// Whitewater as view-facing quads in render meshes, asked for through the environment.
bool pointSpritesAsked() {
    const char* value = std::getenv("KFX_WW_POINTS");
    // Only a value starting with '1' turns sprites on.
    return value && value[0] == '1';
}

const char* particleSlider(bool rendering) {
    return rendering ? "Render" : "Viewport";
}

// A mesh that must not be built: nothing in its place, and the reason (already in renderMeshText) logged.
void refuseMesh(Mesh& mesh, const SimSettings& s) {
    // Freeing the mesh leaves an empty mesh for this frame instead of a partial one.
    mesh.FreeAll();
    logEventFolded(kEventWarn, "mesh", "%s", kfx::os::utf16ToUtf8(s.renderMeshText).c_str());
}

// The whitewater solids by class (0 foam, 1 spray, 2 bubbles, 3 embers, 4 smoke, 5 mist), their size
// factors, and the largest vertex and face counts among them.
struct WhitewaterSolids {
    std::array<ParticleShape, kWhitewaterClasses> shapes;
    std::array<float, kWhitewaterClasses> sizeFactors;
    int maxVertices = 0;
    int maxFaces = 0;
};

// A sprite replaces every class's shape. Size factors are floored at 0.01. The largest vertex and
// face counts are used to reserve room for every alive point.
WhitewaterSolids whitewaterSolids(const SimSettings& s, const ParticleShape* sprite) {
    WhitewaterSolids solids;
    solids.shapes = {shapeForClass(s, s.psFoamShape),   shapeForClass(s, s.psSprayShape),
                     shapeForClass(s, s.psBubbleShape), particleShape(s.wwDotShape),
                     particleShape(s.wwDotShape),       shapeForClass(s, s.psMistShape)};
    solids.sizeFactors = {s.psFoamSize, s.psSpraySize, s.psBubbleSize, 1.0f, 1.0f, s.psMistSize};
    for (int k = 0; k < kWhitewaterClasses; ++k) {
        if (sprite) solids.shapes[std::size_t(k)] = *sprite;
        float& factor = solids.sizeFactors[std::size_t(k)];
        factor = std::max(factor, 0.01f);
        solids.maxVertices = std::max(solids.maxVertices, solids.shapes[std::size_t(k)].vertexCount());
        solids.maxFaces = std::max(solids.maxFaces, solids.shapes[std::size_t(k)].faceCount());
    }
    return solids;
}

// The colour of a whitewater point of class code c (its record's integer part) with remaining life f.
Color whitewaterColour(int c, float f, int palette) {
    // Glow runs from 0.35 at no remaining life to 1.0 at full. Classes 3 and 4 use fixed tints.
    const float glow = 0.35f + 0.65f * f;
    if (c == 3) return Color(1.0f * glow, 0.55f * glow, 0.12f * glow);
    if (c == 4) return Color(0.45f * glow, 0.45f * glow, 0.48f * glow);
    const bool heat = palette == kPaletteHeat;
    float k = 1.0f;
    if (c == 0) k = heat ? 0.55f : 0.86f;
    if (c == 2) k = heat ? 0.88f : 0.58f;
    if (c == 5) k = heat ? 0.7f : 0.94f;
    // The palette position is (0.55 + 0.45 f) x k. k is 1 for class 1 and any unnamed code, and
    // differs for classes 0, 2 and 5 under the heat palette.
    return paletteColor((0.55f + 0.45f * f) * k, palette);
}

// 1 + amount x (2r - 1), with r in [0, 1) hashed from the record's index alone.
float sizeVariation(int index, float amount) {
    // Multiply and xor-shift mixing of the index. The low 24 bits give r, so a given index always
    // gets the same factor. With an amount of 0.5 the factor lies in [0.5, 1.5).
    std::uint32_t h = std::uint32_t(index) * 0x9E3779B1u;
    h ^= h >> 15;
    h *= 0x85EBCA77u;
    h ^= h >> 13;
    const float r = float(h & 0xFFFFFFu) * (1.0f / 16777216.0f);
    return 1.0f + amount * (2.0f * r - 1.0f);
}

// In dot-cloud mode the viewport shows the cloud's points as the mesh's vertices, without faces.
void buildDotMesh(KestrineFluidObject& object, SimSettings& s, int liquid, int whitewater, int alive,
                  bool colouring) {
    // buildPointCloud fills object.pointCloud. The mesh then holds only those positions as
    // vertices, with no faces.
    buildPointCloud(object, s, liquid, whitewater, alive, colouring);
    Mesh& mesh = object.mesh;
    const std::vector<Point3>& points = object.pointCloud.positions;
    mesh.FreeAll();
    try {
        mesh.setNumVerts(int(points.size()));
    } catch (const std::bad_alloc&) {
        mesh.FreeAll();
        return;
    }
    std::copy(points.begin(), points.end(), mesh.verts);
    s.cloudVerts = int(points.size());
}

// Sizes the emptied mesh for the counts, with the colour and channel-1 arrays when colouring; false (and
// the mesh empty) when the memory is not there.
bool sizeMesh(Mesh& mesh, int vertices, int faces, bool colouring) {
    mesh.FreeAll();
    try {
        mesh.setNumVerts(vertices);
        mesh.setNumFaces(faces);
        if (colouring) {
            mesh.setNumVertCol(vertices);
            mesh.setNumVCFaces(faces);
            // Two map channels with channel 1 in use. Its map vertices and faces match the
            // geometry counts.
            mesh.setNumMaps(2, TRUE);
            mesh.setMapSupport(1);
            mesh.setNumMapVerts(1, vertices);
            mesh.setNumMapFaces(1, faces);
        }
    } catch (const std::bad_alloc&) {
        mesh.FreeAll();
        return false;
    }
    return true;
}

struct LiquidColouring {
    bool on = false;
    int palette = kPaletteWater;
    float reference = 1.0f;
};

// Order of choice. Flat blue when colouring is off. The temperature ramp on the raw value. Flat
// blue when colouring came only from whitewater (no speed tick and no debug channel). Otherwise
// the palette at the mapped value plus jitter, clamped to [0, 1], and in ww2 preview tinted by the
// particle's tag when one exists.
Color liquidColour(const KestrineFluidObject& object, SimSettings& s, const LiquidColouring& colouring, int i,
                   float value, const float* velocities, long long velocityFloats) {
    Color colour(0.15f, 0.45f, 0.95f);
    if (!colouring.on) return colour;
    if (s.colorByTemperature) return temperatureRampColor(value);
    if (!s.colorBySpeed && s.activeDebugChannel < 0) return colour;
    colour = paletteColor(std::clamp(mapColorValue(value, colouring.reference, s) +
                                         colorJitter(velocities, velocityFloats, i, s.rampJitter),
                                     0.0f, 1.0f),
                          colouring.palette);
    if (s.ww2Preview && i < int(object.displayTags.size()))
        colour = towardWhite(colour, object.displayTags[i]);
    return colour;
}

} // namespace

RenderMeshEstimate estimateMeshBytes(long long vertices, long long faces) {
    // Counts get a 2.5x margin. Geometry is 12 bytes per vertex and 16 per face, and the full mesh
    // adds twice 12 per vertex plus 12 per face for colours and channel 1. With 1,000,000 vertices
    // and 2,000,000 faces: geometry 110e6 bytes, full 290e6 bytes.
    const double v = 2.5 * double(std::max(vertices, 0LL)), f = 2.5 * double(std::max(faces, 0LL));
    RenderMeshEstimate estimate;
    estimate.geometryBytes = 12.0 * v + 16.0 * f;
    estimate.fullBytes = estimate.geometryBytes + 2.0 * (12.0 * v + 12.0 * f);
    return estimate;
}

RenderMeshEstimate estimateRenderMesh(long long records, const ParticleShape& liquid) {
    // Every record is weighed as a liquid solid.
    return estimateMeshBytes(records * liquid.vertexCount(), records * liquid.faceCount());
}

RenderMeshFit guardRenderMesh(SimSettings& s, const RenderMeshEstimate& estimate,
                              unsigned long long availableBytes) {
    // The GB read-out and the message are reset on every call. With 0 bytes known there is no
    // limit. Otherwise the threshold is 85% of free memory, for example 6.8 GB of 8.
    s.renderMeshGB = float(estimate.fullBytes / kGB);
    s.renderMeshText[0] = u'\0';
    if (availableBytes == 0) return RenderMeshFit::Whole;
    const double available = double(availableBytes), threshold = 0.85 * available;
    // Geometry alone over the threshold refuses the mesh. If only the full mesh is over, the
    // channels are dropped.
    if (estimate.geometryBytes > threshold) {
        // Building it anyway would take the host down in the middle of its render.
        kfx::os::copyCut(s.renderMeshText,
                         kfx::os::formatText("RENDER: %.1f GB needed but only %.1f GB free EVEN WITHOUT "
                                             "channels. Lower Render particles, or use the tetra dot.",
                                             estimate.geometryBytes / kGB, available / kGB));
        return RenderMeshFit::TooLarge;
    }
    if (estimate.fullBytes > threshold) {
        kfx::os::copyCut(s.renderMeshText,
                         kfx::os::formatText("RENDER: dropped vertex color + velocity channel - they needed "
                                             "%.1f GB of %.1f GB free. Geometry alone: %.1f GB.",
                                             estimate.fullBytes / kGB, available / kGB,
                                             estimate.geometryBytes / kGB));
        return RenderMeshFit::WithoutChannels;
    }
    return RenderMeshFit::Whole;
}

bool fitsHostMesh(SimSettings& s, long long vertices, long long faces, bool rendering) {
    // Mesh counts are int, so a total past INT_MAX is refused with a message naming the matching
    // particle slider.
    if (vertices <= INT_MAX && faces <= INT_MAX) return true;
    kfx::os::copyCut(s.renderMeshText,
                     kfx::os::formatText("MESH: %lld vertices and %lld faces are more than a mesh holds "
                                         "(2147483647). Lower %s particles, or use the tetra dot.",
                                         vertices, faces, particleSlider(rendering)));
    return false;
}

void buildParticleMesh(KestrineFluidObject& object, SimSettings& s, const GroundParticles& ground) {
    Mesh& mesh = object.mesh;
    const bool rendering = object.renderMode != 0;
    // Counts are clamped to the buffers' capacities, and negative counts go to 0.
    const int liquidCount = std::clamp(object.displayCount, 0, object.displayParticles.capacity());
    const int whitewaterCount =
        std::clamp(object.displayWhitewaterCount, 0, object.displayWhitewater.capacity());
    if (liquidCount < 1 && whitewaterCount < 1) {
        mesh.FreeAll();
        return;
    }
    const float4* whitewater = object.displayWhitewater.data();
    int alive = 0;
    for (int j = 0; j < whitewaterCount; ++j)
        alive += whitewater[j].w >= 0.0f ? 1 : 0;
    // Shown whitewater turns on the colour arrays even without liquid colouring, since its points
    // are tinted by class.
    bool colouring = s.colorBySpeed || s.colorByTemperature || s.activeDebugChannel >= 0 ||
                     (s.showWW && s.wwEnable && s.wwMax > 0);

    const ParticleShape liquid = particleShape(s.fluidDotShape);
    if (rendering) {
        // Particle-mode renders build no geometry, only the message.
        if (s.renderAsParticles) {
            mesh.FreeAll();
            s.renderMeshGB = 0.0f;
            kfx::os::copyCut(s.renderMeshText,
                             kfx::os::formatText("render: %d particles, no geometry (particle mode)",
                                                 object.displayCount));
            return;
        }
    }
    // The render multiplier applies only while rendering and is floored at 0.01. Base sizes are
    // floored at 0.05.
    const float renderScale = rendering ? std::max(0.01f, s.psRenderMult) : 1.0f;
    const float liquidSize =
        heldParticleSolidSize(s, "particleSize", std::max(0.05f, s.particleSize) * renderScale);
    const float whitewaterSize = heldParticleSolidSize(s, "wwSize", std::max(0.05f, s.wwSize) * renderScale);

    // The dot cloud is a viewport-only mesh.
    if (s.dotCloud && !rendering) {
        buildDotMesh(object, s, liquidCount, whitewaterCount, alive, colouring);
        return;
    }

    // View-facing quads for the whitewater: -R - U, R - U, R + U, -R + U.
    const RenderViewAxes& axes = renderViewAxes();
    // Sprites need a render, valid view axes and the environment switch.
    const bool sprites = rendering && axes.valid && pointSpritesAsked();
    const std::array<Point3, 4> quad = {-axes.right - axes.up, axes.right - axes.up, axes.right + axes.up,
                                        -axes.right + axes.up};
    static constexpr std::array<std::uint8_t, 6> kQuadFaces = {0, 1, 2, 0, 2, 3};
    const ParticleShape sprite{quad, kQuadFaces};
    const WhitewaterSolids classes = whitewaterSolids(s, sprites ? &sprite : nullptr);

    // Sand counts only with sandBed and grain data. Snow needs both positions and colours.
    const int sandCount = s.sandBed && ground.sand && ground.sandCount >= 1 ? ground.sandCount : 0;
    const int snowCount = ground.snow && ground.snowColours ? std::max(0, ground.snowCount) : 0;
    const long long solids = (long long)liquidCount + sandCount + snowCount;
    // Liquid, sand and snow use the liquid shape. Every alive whitewater point reserves the
    // largest class shape, and the mesh is cut to what was appended at the end.
    const long long vertices = liquid.vertexCount() * solids + (long long)classes.maxVertices * alive;
    const long long faces = liquid.faceCount() * solids + (long long)classes.maxFaces * alive;
    if (rendering) {
        // Weighed by every record as a liquid solid, or by the counts the mesh is sized for when those are
        // more (whitewater solids larger than the liquid's, sand, snow): nothing is allocated past the guard.
        RenderMeshEstimate estimate =
            estimateRenderMesh((long long)object.displayCount + object.displayWhitewaterCount, liquid);
        const RenderMeshEstimate sized = estimateMeshBytes(vertices, faces);
        // The guard uses the larger of the two estimates, so the sized mesh never exceeds what was
        // weighed.
        estimate.geometryBytes = std::max(estimate.geometryBytes, sized.geometryBytes);
        estimate.fullBytes = std::max(estimate.fullBytes, sized.fullBytes);
        switch (guardRenderMesh(s, estimate, availablePhysicalMemory())) {
        case RenderMeshFit::TooLarge:
            refuseMesh(mesh, s);
            return;
        case RenderMeshFit::WithoutChannels:
            // Dropping colouring makes sizeMesh skip the colour and channel-1 arrays.
            colouring = false;
            break;
        case RenderMeshFit::Whole:
            break;
        }
    }
    // Checked in the viewport as well as when rendering.
    if (!fitsHostMesh(s, vertices, faces, rendering)) {
        refuseMesh(mesh, s);
        return;
    }
    // The int casts are within range once fitsHostMesh has passed.
    if (!sizeMesh(mesh, int(vertices), int(faces), colouring)) {
        kfx::os::copyCut(s.renderMeshText,
                         kfx::os::formatText("MESH: no memory for %lld vertices and %lld faces. Lower %s "
                                             "particles, or use the tetra dot.",
                                             vertices, faces, particleSlider(rendering)));
        refuseMesh(mesh, s);
        return;
    }

    LiquidColouring liquidColouring;
    liquidColouring.on = colouring;
    liquidColouring.palette = paletteTypeFor(s);
    const float autoReference =
        channelAutoReference()[std::size_t(std::clamp(s.colorChannel, 0, kColourChannels - 1))];
    // Same reference rule as the legacy viewport: 0.0001 or less falls back to 1.
    liquidColouring.reference = autoReference > 0.0001f ? autoReference : 1.0f;
    if (s.colorBySpeed || s.colorByTemperature || s.activeDebugChannel >= 0)
        s.displayPathFlags |= kColourPathFlag;

    ShapeAppendContext context{mesh};
    // Map values reach channel 1 only when the colour arrays exist.
    context.mapChannel = colouring;

    const float4* records = object.displayParticles.data();
    const float* velocities = reinterpret_cast<const float*>(object.displayVelocities.data());
    const long long velocityFloats = 4LL * object.displayVelocities.capacity();
    for (int i = 0; i < liquidCount; ++i) {
        const float4& p = records[i];
        Color colour = liquidColour(object, s, liquidColouring, i, p.w, velocities, velocityFloats);
        if (colouring) {
            // A particle without a velocity entry carries none rather than its predecessor's.
            const bool known = 4LL * i + 2 < velocityFloats;
            context.mapValue = known ? Point3(velocities[4 * i], velocities[4 * i + 1], velocities[4 * i + 2])
                                     : Point3(0.0f, 0.0f, 0.0f);
        }
        int materialId = 0;
        // A nonzero material overrides the colour. Material ids become m + 9, while plain liquid
        // uses 0.
        if (i < int(object.displayMaterials.size()) && object.displayMaterials[std::size_t(i)] != 0) {
            const int m = object.displayMaterials[std::size_t(i)];
            colour = substanceColor(m, p.w, s.temperatureOn != 0);
            materialId = m + 9;
        }
        appendParticleShapes(context, liquid, p.x, p.y, p.z, liquidSize, colouring, colour, materialId);
    }

    // Whitewater velocities are used only when the buffer covers every point. Otherwise the map
    // value stays zero.
    const float4* whitewaterVelocities = object.displayWhitewaterVelocities.capacity() >= whitewaterCount
                                             ? object.displayWhitewaterVelocities.data()
                                             : nullptr;
    // Reset so whitewater without velocities does not carry the last liquid particle's value.
    context.mapValue = Point3(0.0f, 0.0f, 0.0f);
    const float sizeByAge = std::clamp(s.psSizeAge, 0.0f, 1.0f);
    for (int j = 0; j < whitewaterCount; ++j) {
        const float4& q = whitewater[j];
        if (!(q.w >= 0.0f)) continue;
        // The class code is bounded in float before the conversion: a stray huge value stays defined.
        const float whole = std::floor(q.w);
        const int c = int(std::min(whole, 1000.0f));
        const float f = q.w - whole;
        // Codes past 5 take class 5's shape and size, while the colour still uses the raw code.
        const int k = std::clamp(c, 0, kWhitewaterClasses - 1);
        // Fade ramps in over the first 0.3 of life and out over the last 0.08. f = 0.15 gives 0.5,
        // f = 0.98 gives 0.25. Below 0.05 (f < 0.015 or f > 0.996) the point is skipped.
        const float fade = std::min(std::min(1.0f, f / 0.3f), std::min(1.0f, (1.0f - f) / 0.08f));
        if (fade < 0.05f) continue;
        // sizeByAge 1 keeps the full size throughout life, and 0 scales the size by fade.
        float size =
            whitewaterSize * (fade + sizeByAge * (1.0f - fade)) * classes.sizeFactors[std::size_t(k)];
        if (s.psSizeVar > 0.001f) size *= sizeVariation(j, s.psSizeVar);
        if (size < 0.005f) continue;
        const Color colour =
            colouring ? whitewaterColour(c, f, liquidColouring.palette) : Color(1.0f, 1.0f, 1.0f);
        if (colouring && whitewaterVelocities)
            context.mapValue =
                Point3(whitewaterVelocities[j].x, whitewaterVelocities[j].y, whitewaterVelocities[j].z);
        // Whitewater material ids are 2 to 7 by class, sand 8, snow 9.
        appendParticleShapes(context, classes.shapes[std::size_t(k)], q.x, q.y, q.z, size, colouring, colour,
                             k + 2);
    }

    // Sand and snow are drawn while a liquid solid still fits; what does not fit is left out.
    const auto roomForOne = [&] {
        return (long long)context.vertexCount + liquid.vertexCount() <= mesh.numVerts &&
               (long long)context.faceCount + liquid.faceCount() <= mesh.numFaces;
    };
    // The tint is clamped to [0, 1] before sandColor.
    const float earthyTint = std::clamp(s.sandEarthyTint, 0.0f, 1.0f);
    context.mapValue = Point3(0.0f, 0.0f, 0.0f);
    for (int g = 0; g < sandCount && roomForOne(); ++g) {
        const float4& grain = ground.sand[g];
        appendParticleShapes(context, liquid, grain.x, grain.y, grain.z, liquidSize, colouring,
                             sandColor(grain.w, earthyTint), 8);
    }
    for (int z = 0; z < snowCount && roomForOne(); ++z) {
        const Point3& point = ground.snow[z];
        appendParticleShapes(context, liquid, point.x, point.y, point.z, liquidSize, colouring,
                             ground.snowColours[z], 9);
    }

    // The arrays are shrunk to what was appended. TRUE keeps the contents, and colour and map
    // vertices shrink with them.
    mesh.setNumVerts(context.vertexCount, TRUE);
    mesh.setNumFaces(context.faceCount, TRUE);
    if (colouring) {
        mesh.setNumVertCol(context.vertexCount, TRUE);
        mesh.setNumMapVerts(1, context.vertexCount, TRUE);
    }
}
