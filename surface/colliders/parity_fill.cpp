// Ray parity: triangles are listed per column under their xy bounds, then each band of rows walks its
// columns. Edge tests run in double on float coordinates, where they are exact in sign, so two triangles
// that share an edge always agree on which side a column centre lies; a half-open (top-left) rule then
// gives a centre on the shared edge or vertex to one triangle only.
#include "surface/colliders/parity_fill.h"

#include "solver/core/clamp.cuh"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

namespace {

constexpr double kMinProjectedArea = 1e-12;
constexpr int kMaxThreads = 32;

// Twice the signed area of (a, b, p): positive when p lies left of a -> b.
double edgeSide(double ax, double ay, double bx, double by, double px, double py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// For a counter-clockwise triangle: the left edges (going down) and the top edges (horizontal, going
// towards -x) own the points on them.
bool ownsBoundary(double ax, double ay, double bx, double by) {
    return by < ay || (by == ay && bx < ax);
}

} // namespace

bool columnCrossing(const ParityTriangle& t, float px, float py, double& z) {
    int order[3] = {0, 1, 2};
    double area = edgeSide(t.x[0], t.y[0], t.x[1], t.y[1], t.x[2], t.y[2]);
    if (!(std::fabs(area) >= kMinProjectedArea)) return false; // too small, or no number
    if (area < 0) {
        std::swap(order[1], order[2]);
        area = -area;
    }
    double w[3];
    for (int e = 0; e < 3; ++e) {
        const int a = order[e], b = order[(e + 1) % 3];
        const double side = edgeSide(t.x[a], t.y[a], t.x[b], t.y[b], px, py);
        if (side < 0 || (side == 0 && !ownsBoundary(t.x[a], t.y[a], t.x[b], t.y[b]))) return false;
        w[order[(e + 2) % 3]] = side; // the weight of the vertex opposite the edge
    }
    z = (w[0] * t.z[0] + w[1] * t.z[1] + w[2] * t.z[2]) / area;
    return std::isfinite(z); // a height that is no number would break the sort of the crossings
}

namespace {

// The triangles of each column, as ranges of one index array.
struct ColumnLists {
    std::vector<long long> start; // nx ny + 1 offsets
    std::vector<int> triangles;
};

void cellRange(double lo, double hi, double origin, double h, int n, int& first, int& last) {
    first = FluidCuda::clampToInt(std::floor((lo - origin) / h), 0, n - 1);
    last = FluidCuda::clampToInt(std::floor((hi - origin) / h), 0, n - 1);
}

ColumnLists listColumns(const GridP& g, std::span<const ParityTriangle> triangles) {
    ColumnLists lists;
    const std::size_t columns = static_cast<std::size_t>(g.nx) * g.ny;
    lists.start.assign(columns + 1, 0);
    const auto forEachColumn = [&](const ParityTriangle& t, auto&& visit) {
        int i0, i1, j0, j1;
        cellRange(std::min({t.x[0], t.x[1], t.x[2]}), std::max({t.x[0], t.x[1], t.x[2]}), g.ox, g.h, g.nx, i0,
                  i1);
        cellRange(std::min({t.y[0], t.y[1], t.y[2]}), std::max({t.y[0], t.y[1], t.y[2]}), g.oy, g.h, g.ny, j0,
                  j1);
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i)
                visit(static_cast<std::size_t>(j) * g.nx + i);
    };
    for (const ParityTriangle& t : triangles)
        forEachColumn(t, [&](std::size_t c) { ++lists.start[c + 1]; });
    for (std::size_t c = 0; c < columns; ++c)
        lists.start[c + 1] += lists.start[c];
    lists.triangles.resize(static_cast<std::size_t>(lists.start[columns]));
    std::vector<long long> next(lists.start.begin(), lists.start.end() - 1);
    for (std::size_t t = 0; t < triangles.size(); ++t)
        forEachColumn(triangles[t], [&](std::size_t c) {
            lists.triangles[static_cast<std::size_t>(next[c]++)] = static_cast<int>(t);
        });
    return lists;
}

struct Band {
    const GridP* g;
    std::span<const ParityTriangle> triangles;
    const ColumnLists* lists;
    bool terrainCap;
    std::uint8_t* solid;
    int rowBegin, rowEnd;
    ParityCounts counts;
};

void fillBand(Band& band) {
    const GridP& g = *band.g;
    std::vector<double> hits;
    for (int j = band.rowBegin; j < band.rowEnd; ++j)
        for (int i = 0; i < g.nx; ++i) {
            const std::size_t column = static_cast<std::size_t>(j) * g.nx + i;
            const long long begin = band.lists->start[column], end = band.lists->start[column + 1];
            if (begin == end) continue;
            const float px = static_cast<float>((i + 0.5) * g.h + g.ox);
            const float py = static_cast<float>((j + 0.5) * g.h + g.oy);
            hits.clear();
            for (long long e = begin; e < end; ++e) {
                double z;
                if (columnCrossing(band.triangles[static_cast<std::size_t>(
                                       band.lists->triangles[static_cast<std::size_t>(e)])],
                                   px, py, z))
                    hits.push_back(z);
            }
            if (band.terrainCap && hits.size() % 2 == 1) {
                hits.push_back(g.oz - 0.5 * g.h);
                ++band.counts.cappedColumns;
            }
            if (hits.empty()) continue;
            if (hits.size() % 2 == 1) {
                ++band.counts.oddColumns;
                continue;
            }
            std::sort(hits.begin(), hits.end());
            for (std::size_t p = 0; p < hits.size(); p += 2) {
                const int k0 = FluidCuda::clampToInt(std::ceil((hits[p] - g.oz) / g.h - 0.5), 0, g.nz);
                const int k1 =
                    FluidCuda::clampToInt(std::floor((hits[p + 1] - g.oz) / g.h - 0.5), -1, g.nz - 1);
                for (int k = k0; k <= k1; ++k) {
                    std::uint8_t& cell = band.solid[(static_cast<std::size_t>(k) * g.ny + j) * g.nx + i];
                    band.counts.filledCells += cell == 0;
                    cell = 1;
                }
            }
        }
}

} // namespace

ParityCounts parityFill(const GridP& g, std::span<const ParityTriangle> triangles, bool terrainCap,
                        int threads, std::vector<std::uint8_t>& solid) {
    ParityCounts total;
    if (triangles.empty() || g.nx <= 0 || g.ny <= 0 || g.nz <= 0) return total;
    const ColumnLists lists = listColumns(g, triangles);
    threads = std::clamp(threads, 1, kMaxThreads);
    const int rowsPerBand = (g.ny + threads - 1) / threads;
    std::vector<Band> bands;
    for (int row = 0; row < g.ny; row += rowsPerBand)
        bands.push_back(
            {&g, triangles, &lists, terrainCap, solid.data(), row, std::min(g.ny, row + rowsPerBand), {}});
    // Every band but the first runs on a worker; a worker that cannot be started runs its band here.
    std::vector<std::thread> workers;
    workers.reserve(bands.size());
    for (std::size_t b = 1; b < bands.size(); ++b) {
        try {
            workers.emplace_back(fillBand, std::ref(bands[b]));
        } catch (const std::system_error&) {
            fillBand(bands[b]);
        }
    }
    fillBand(bands[0]);
    for (std::thread& worker : workers)
        worker.join();
    for (const Band& band : bands) {
        total.filledCells += band.counts.filledCells;
        total.oddColumns += band.counts.oddColumns;
        total.cappedColumns += band.counts.cappedColumns;
    }
    return total;
}
