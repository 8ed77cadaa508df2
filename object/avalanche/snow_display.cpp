// The snow's display points: the pack's top layer and the flowing snow, spread over the columns by amount
// with one shared generator, so a column expected to hold 0.3 points shows one about 30 % of the time and
// the same history always draws the same points.
#include "object/avalanche/avalanche_host.h"

#include "settings/settings_record.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMinDrawn = 1000;
constexpr float kMaxPointsPerColumn = 4096.0f;
constexpr float kUnit24 = 1.0f / 16777216.0f;
const Color kPackColour(0.86f, 0.89f, 0.96f);

// A 32-bit linear congruential generator shared by every draw of one sampling, in draw order.
struct SnowGenerator {
    std::uint32_t d = 0x9E3779B1u;
    static float unit(std::uint32_t bits) { return static_cast<float>(bits >> 8) * kUnit24; }
    float advance() {
        d = d * 1664525u + 1013904223u;
        return unit(d);
    }
};

// The points a column of `amount` draws at quantum q: whole quanta, capped, and for less than one a
// single point with the probability of the fraction.
int pointsFor(SnowGenerator& generator, float amount, float quantum) {
    const float share = amount / quantum;
    const int whole =
        share >= kMaxPointsPerColumn ? static_cast<int>(kMaxPointsPerColumn) : static_cast<int>(share);
    if (whole > 0) return whole;
    return generator.advance() <= share ? 1 : 0;
}

// A point's place in column (x, y): its x and y from the current generator state, then the terrain under
// it; u in [0, 1) for its height.
Point3 placeInColumn(const AvalancheHost& host, SnowGenerator& generator, int x, int y, float& u) {
    const TerrainGeometry& g = host.geometry;
    const std::uint32_t d = generator.d;
    const float px = g.ox + g.cellSize * (x + SnowGenerator::unit(d * 1664525u + 1013904223u));
    const float py = g.oy + g.cellSize * (y + SnowGenerator::unit(d * 389569705u + 1196435762u));
    const float ground = sampleTerrainHeight(host, px, py);
    generator.d = d * 0xAF490A95u + 0xD1CCF6E9u;
    u = SnowGenerator::unit(generator.d);
    return Point3(px, py, ground);
}

} // namespace

float sampleTerrainHeight(const AvalancheHost& host, float x, float y) {
    const TerrainGeometry& g = host.geometry;
    if (host.terrain.empty() || g.nx < 1 || g.ny < 1) return 0.0f;
    const float u = (x - g.ox) / g.cellSize - 0.5f, v = (y - g.oy) / g.cellSize - 0.5f;
    // Clamped in float, so any coordinate converts.
    const float fu = std::fmin(std::fmax(std::floor(u), -1.0f), static_cast<float>(g.nx));
    const float fv = std::fmin(std::fmax(std::floor(v), -1.0f), static_cast<float>(g.ny));
    const float tx = std::clamp(u - fu, 0.0f, 1.0f), ty = std::clamp(v - fv, 0.0f, 1.0f);
    const auto at = [&](int cx, int cy) {
        return host.terrain[std::size_t(std::clamp(cy, 0, g.ny - 1)) * std::size_t(g.nx) +
                            std::size_t(std::clamp(cx, 0, g.nx - 1))];
    };
    const int x0 = static_cast<int>(fu), y0 = static_cast<int>(fv);
    const float low = at(x0, y0) * (1.0f - tx) + at(x0 + 1, y0) * tx;
    const float high = at(x0, y0 + 1) * (1.0f - tx) + at(x0 + 1, y0 + 1) * tx;
    return low * (1.0f - ty) + high * ty;
}

void sampleSnowParticles(AvalancheHost& host, const SimSettings& s) {
    host.snowPoints.clear();
    host.snowColours.clear();
    const std::size_t cells = host.terrain.size();
    if (!host.armed || cells == 0 || host.flowDepth.size() != cells || host.packDepth.size() != cells ||
        host.powder.size() != cells)
        return;
    if (s.domainParticlesAsSnow && host.particlesAreSnow) return;
    const int budget = std::max(s.avalancheDrawn, kMinDrawn);
    const float share = std::clamp(s.showSnowOnMountain, 0.0f, 1.0f);
    const bool showPack = share > 1e-4f;
    double total = 0.0;
    for (std::size_t i = 0; i < cells; ++i) {
        total += std::fmax(host.flowDepth[i], 0.0f);
        if (showPack) total += std::fmax(host.packDepth[i], 0.0f) * share;
    }
    if (!(total >= 1e-9)) return;
    const float quantum = std::fmax(static_cast<float>(total / budget), 1e-12f);
    const float settled = s.settledLayerDepth;
    const int nx = host.geometry.nx, ny = host.geometry.ny;
    SnowGenerator generator;
    if (showPack)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const float pack = host.packDepth[std::size_t(y) * nx + x];
                if (!(pack > 0.0f)) continue;
                const float layer = settled > 1e-4f ? std::min(pack, settled) : pack;
                for (int n = pointsFor(generator, pack * share, quantum); n > 0; --n) {
                    float u = 0.0f;
                    Point3 p = placeInColumn(host, generator, x, y, u);
                    p.z += (pack - layer) + u * layer;
                    host.snowPoints.push_back(p);
                    host.snowColours.push_back(kPackColour);
                }
            }
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            const std::size_t i = std::size_t(y) * nx + x;
            const float flow = host.flowDepth[i];
            if (!(flow > 0.0f)) continue;
            const float pack = std::fmax(host.packDepth[i], 0.0f);
            const float powder = std::min(std::fmax(host.powder[i], 0.0f), 1.0f);
            const Color colour(1.0f - 40.0f * powder / 255.0f, 1.0f - 20.0f * powder / 255.0f, 1.0f);
            for (int n = pointsFor(generator, flow, quantum); n > 0; --n) {
                float u = 0.0f;
                Point3 p = placeInColumn(host, generator, x, y, u);
                p.z += pack + u * flow;
                host.snowPoints.push_back(p);
                host.snowColours.push_back(colour);
            }
        }
}
