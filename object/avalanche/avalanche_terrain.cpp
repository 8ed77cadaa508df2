// The avalanche terrain: the collider meshes rasterised into a height field over the domain's footprint,
// the pack and weak layer laid on it, and the optional seeding of the pool with the pack's grains.
#include "object/avalanche/avalanche_host.h"

#include "object/scene/fluid_object.h"
#include "object/scene/scene_node_lists.h"
#include "settings/settings_record.h"
#include "particles/avalanche.h"
#include "object/voxelise/node_mesh.h"

#include <maxapi.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMinResolution = 32;
constexpr int kMaxResolution = 2048;
constexpr int kMinCells = 8;
constexpr float kMaxLatticeSteps = 512.0f;

bool finitePoint(const Point3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The column index of coordinate `at` along an axis of n cells, or -1 outside. Tested in float, so a
// coordinate that is huge or not a number never reaches the integer conversion.
int columnOf(float at, float origin, float cellSize, int n) {
    const float cell = std::floor((at - origin) / cellSize);
    return cell >= 0.0f && cell < static_cast<float>(n) ? static_cast<int>(cell) : -1;
}

void disarm(AvalancheHost& host) {
    host.armed = false;
}

// Pack, cohesion and friction from the settings; columns without terrain stay bare with snowOnlyOnTerrain.
void layPackGrids(AvalancheHost& host, const SimSettings& s) {
    const std::size_t cells = host.terrain.size();
    host.pack.assign(cells, s.snowDepth);
    host.cohesion.assign(cells, s.weakLayerCohesion);
    host.friction.assign(cells, s.weakLayerFriction);
    host.bareColumns = 0;
    if (!s.snowOnlyOnTerrain) return;
    for (std::size_t i = 0; i < cells; ++i)
        if (!host.terrainPresent[i]) {
            host.pack[i] = 0.0f;
            ++host.bareColumns;
        }
}

// Uploads the grids, clears the flow and forgets the last read-backs and steps.
bool startFromPack(AvalancheHost& host, SimSettings& s) {
    if (!uploadAvalancheFields(host.pack.data(), host.cohesion.data(), host.friction.data())) return false;
    clearAvalancheFlow();
    const std::size_t cells = host.terrain.size();
    host.flowDepth.assign(cells, 0.0f);
    host.packDepth.assign(cells, 0.0f);
    host.powder.assign(cells, 0.0f);
    host.stepCount = 0;
    host.lastSteppedFrame = kNoAvalancheFrame;
    host.builtFrom = {s.terrainResolution, s.domX, s.domY, s.snowDepth, s.weakLayerCohesion,
                      s.weakLayerFriction};
    return true;
}

// Every collider's triangles in the fluid object's space at t.
void rasteriseColliders(TerrainRaster& raster, const KestrineFluidObject& object, TimeValue t) {
    for (int i = 0; i < colliderCount(); ++i) {
        INode* node = GetCOREInterface()->GetINodeByHandle(colliderHandle(i));
        NodeMesh mesh;
        if (!node || readNodeMesh(node, t, mesh) != NodeMeshRead::Read) continue;
        const Matrix3 toDomain = node->GetObjectTM(t) * object.domainInverseTM;
        for (Point3& v : mesh.verts)
            v = v * toDomain;
        for (const auto& f : mesh.faces)
            rasteriseTriangle(raster, mesh.verts[std::size_t(f[0])], mesh.verts[std::size_t(f[1])],
                              mesh.verts[std::size_t(f[2])]);
    }
}

} // namespace

TerrainGeometry terrainGeometry(int resolution, float domX, float domY) {
    const int r = std::clamp(resolution, kMinResolution, kMaxResolution);
    const float across = domX >= domY ? domY / domX : domX / domY;
    // In float first: a zero or non-finite domain makes the shorter side 0, then the floor of 8.
    const float shorter = std::fmin(std::fmax(static_cast<float>(r) * across, 0.0f), static_cast<float>(r));
    const int other = std::max(kMinCells, static_cast<int>(shorter));
    TerrainGeometry g;
    g.nx = std::max(kMinCells, domX >= domY ? r : other);
    g.ny = std::max(kMinCells, domX >= domY ? other : r);
    g.cellSize = domX / static_cast<float>(g.nx);
    g.ox = -0.5f * domX;
    g.oy = -0.5f * domY;
    return g;
}

void rasteriseTriangle(TerrainRaster& raster, const Point3& a, const Point3& b, const Point3& c) {
    if (!finitePoint(a) || !finitePoint(b) || !finitePoint(c)) return;
    const TerrainGeometry& g = raster.geometry;
    const float reach = 2.0f * std::max((b - a).Length(), (c - a).Length()) / g.cellSize;
    if (!(reach >= 0.0f)) return; // an overflowed edge or a cell size that is not a number
    const int k =
        reach >= kMaxLatticeSteps - 1.0f ? static_cast<int>(kMaxLatticeSteps) : 1 + static_cast<int>(reach);
    const Point3 ab = (b - a) / static_cast<float>(k), ac = (c - a) / static_cast<float>(k);
    for (int i = 0; i <= k; ++i)
        for (int j = 0; j <= k - i; ++j) {
            const Point3 p = a + ab * static_cast<float>(i) + ac * static_cast<float>(j);
            const int x = columnOf(p.x, g.ox, g.cellSize, g.nx), y = columnOf(p.y, g.oy, g.cellSize, g.ny);
            if (x < 0 || y < 0) continue;
            float& height = raster.heights[std::size_t(y) * std::size_t(g.nx) + std::size_t(x)];
            height = std::max(height, p.z);
        }
}

void buildAvalancheTerrain(KestrineFluidObject& object, TimeValue t, SimSettings& s) {
    AvalancheHost& host = object.avalanche;
    disarm(host);
    if (colliderCount() == 0 || !(s.domX >= 0.001f) || !(s.domY >= 0.001f)) return;
    TerrainRaster raster{terrainGeometry(s.terrainResolution, s.domX, s.domY), {}};
    const TerrainGeometry& g = raster.geometry;
    raster.heights.assign(std::size_t(g.nx) * std::size_t(g.ny), kNoTerrain);
    rasteriseColliders(raster, object, t);

    const std::size_t cells = raster.heights.size();
    host.terrainPresent.assign(cells, 0);
    float lowest = 0.0f;
    bool marked = false;
    for (std::size_t i = 0; i < cells; ++i)
        if (raster.heights[i] > -1e29f) {
            host.terrainPresent[i] = 1;
            lowest = marked ? std::min(lowest, raster.heights[i]) : raster.heights[i];
            marked = true;
        }
    if (!marked) return;
    for (std::size_t i = 0; i < cells; ++i)
        if (!host.terrainPresent[i]) raster.heights[i] = lowest;
    host.geometry = g;
    host.terrain = std::move(raster.heights);
    if (!allocAvalanche(g.nx, g.ny, g.cellSize, g.ox, g.oy) || !uploadAvalancheTerrain(host.terrain.data()))
        return;
    layPackGrids(host, s);
    if (!startFromPack(host, s)) return;
    host.particlesAreSnow = false;
    s.snowGrains = 0;
    if (s.domainParticlesAsSnow) {
        const int seeded = seedAvalancheParticles(std::max(s.maxParticles, 0), s.snowDepth);
        host.particlesAreSnow = seeded > 0;
        s.snowGrains = seeded;
    }
    host.armed = true;
}

void resetAvalanche(AvalancheHost& host, SimSettings& s) {
    if (!host.armed || host.terrain.empty()) return;
    layPackGrids(host, s);
    if (!startFromPack(host, s)) disarm(host);
}
