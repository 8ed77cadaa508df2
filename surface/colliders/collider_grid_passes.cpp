// Cell passes of the collider build, each reading a copy where the pass must not see its own
// writes (proxy, seams, owners, dilation) and in place where it must (velocity extension).
#include "surface/colliders/collider_grid_passes.h"

#include <algorithm>
#include <array>

namespace {

// An owner spreads at most four cells from a cell that already has one, and adoption stops sooner
// when a round adopts nothing.
constexpr int kOwnerRounds = 4;
constexpr int kMaxDilation = 3;
constexpr int kVelocityRounds = 3;

// -x, +x, -y, +y, -z, +z
constexpr std::array<std::array<int, 3>, 6> kFaceSteps = {
    {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}}};

// Index order matches ColliderGrid's cell order, e.g. nx 4, ny 3: (1, 2, 1) gives (1·3 + 2)·4 + 1
// = 21; long long keeps the product from overflowing int on large grids.
struct Cells {
    const GridP& g;
    long long index(int i, int j, int k) const { return (static_cast<long long>(k) * g.ny + j) * g.nx + i; }
    bool inside(int i, int j, int k) const {
        return i >= 0 && j >= 0 && k >= 0 && i < g.nx && j < g.ny && k < g.nz;
    }
    // Visits cells in storage order with i fastest, so c rises by one on each call.
    template <class F> void forEach(F&& visit) const {
        for (int k = 0; k < g.nz; ++k)
            for (int j = 0; j < g.ny; ++j)
                for (int i = 0; i < g.nx; ++i)
                    visit(i, j, k, index(i, j, k));
    }
};

// Fills every row along `axis` between its first and last solid cell of `source`.
void fillRows(const GridP& g, int axis, const std::vector<std::uint8_t>& source,
              std::vector<std::uint8_t>& solid) {
    const Cells cells{g};
    const int n[3] = {g.nx, g.ny, g.nz};
    // a and b are the two other axes, e.g. axis 0 gives a 1 and b 2, so (u, v) walks every row
    // along axis.
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;
    for (int v = 0; v < n[b]; ++v)
        for (int u = 0; u < n[a]; ++u) {
            // In a row with no solid cell first stays -1, and the fill loop below does nothing.
            int first = -1, last = -1;
            int at[3];
            at[a] = u, at[b] = v;
            for (int w = 0; w < n[axis]; ++w) {
                at[axis] = w;
                // Reading source rather than solid means each axis fills from the same input:
                // applyColliderProxy passes its copy, so the result is the union of three
                // independent row fills.
                if (!source[static_cast<std::size_t>(cells.index(at[0], at[1], at[2]))]) continue;
                if (first < 0) first = w;
                last = w;
            }
            for (int w = first; first >= 0 && w <= last; ++w) {
                at[axis] = w;
                solid[static_cast<std::size_t>(cells.index(at[0], at[1], at[2]))] = 1;
            }
        }
}

} // namespace

void applyColliderProxy(const GridP& g, int proxy, ColliderGrid& grid) {
    if (proxy <= 0) return;
    // The copy holds the sampled solid cells, so neither the row fills nor the bounding box grow
    // from cells this pass has just set.
    const std::vector<std::uint8_t> copy = grid.solid;
    if (proxy == 1) {
        for (int axis = 0; axis < 3; ++axis)
            fillRows(g, axis, copy, grid.solid);
        return;
    }
    // lo starts past the grid and hi at -1, so with no solid cell hi < lo on every axis and the
    // box loops below never run.
    int lo[3] = {g.nx, g.ny, g.nz}, hi[3] = {-1, -1, -1};
    const Cells cells{g};
    cells.forEach([&](int i, int j, int k, long long c) {
        if (!copy[static_cast<std::size_t>(c)]) return;
        const int at[3] = {i, j, k};
        for (int a = 0; a < 3; ++a)
            lo[a] = std::min(lo[a], at[a]), hi[a] = std::max(hi[a], at[a]);
    });
    for (int k = lo[2]; k <= hi[2]; ++k)
        for (int j = lo[1]; j <= hi[1]; ++j)
            for (int i = lo[0]; i <= hi[0]; ++i)
                grid.solid[static_cast<std::size_t>(cells.index(i, j, k))] = 1;
}

int plugDiagonalSeams(const GridP& g, ColliderGrid& grid) {
    constexpr std::array<std::array<int, 3>, 12> kDiagonals = {{{1, 1, 0},
                                                                {1, -1, 0},
                                                                {-1, 1, 0},
                                                                {-1, -1, 0},
                                                                {1, 0, 1},
                                                                {1, 0, -1},
                                                                {-1, 0, 1},
                                                                {-1, 0, -1},
                                                                {0, 1, 1},
                                                                {0, 1, -1},
                                                                {0, -1, 1},
                                                                {0, -1, -1}}};
    const Cells cells{g};
    // Plugs go into a separate mask so they don't create new diagonal pairs during this pass; the
    // mask also stops a second plug for the same edge.
    std::vector<std::uint8_t> plugged(grid.solid.size(), 0);
    int plugs = 0;
    cells.forEach([&](int i, int j, int k, long long c) {
        if (!grid.solid[static_cast<std::size_t>(c)]) return;
        for (const auto& d : kDiagonals) {
            if (!cells.inside(i + d[0], j + d[1], k + d[2]) ||
                !grid.solid[static_cast<std::size_t>(cells.index(i + d[0], j + d[1], k + d[2]))])
                continue;
            // The two cells beside the shared edge: one step along each of the diagonal's two axes.
            const int first = d[0] != 0 ? 0 : 1;
            const int second = d[2] != 0 ? 2 : 1;
            int p[3] = {i, j, k}, q[3] = {i, j, k};
            p[first] += d[first];
            q[second] += d[second];
            // p and q are in range because both ends of the diagonal are inside and each of p and
            // q takes one coordinate from each end.
            const std::size_t pc = static_cast<std::size_t>(cells.index(p[0], p[1], p[2]));
            const std::size_t qc = static_cast<std::size_t>(cells.index(q[0], q[1], q[2]));
            const auto open = [&](std::size_t x) { return !grid.solid[x] && !plugged[x]; };
            if (open(pc) && open(qc)) {
                plugged[pc] = 1;
                ++plugs;
            }
        }
    });
    for (std::size_t c = 0; c < plugged.size(); ++c)
        grid.solid[c] |= plugged[c];
    return plugs;
}

long long adoptOwners(const GridP& g, ColliderGrid& grid) {
    const Cells cells{g};
    long long adopted = 0;
    for (int round = 0; round < kOwnerRounds; ++round) {
        // Reading the previous round's owners means an owner moves only one cell per round,
        // however the scan order runs.
        const std::vector<std::int16_t> previous = grid.ownerIds;
        long long thisRound = 0;
        cells.forEach([&](int i, int j, int k, long long c) {
            if (!grid.solid[static_cast<std::size_t>(c)] || previous[static_cast<std::size_t>(c)] >= 0)
                return;
            // The first owned neighbour in -x, +x, -y, +y, -z, +z order wins, so where owners meet
            // the -x side takes precedence.
            for (const auto& s : kFaceSteps) {
                if (!cells.inside(i + s[0], j + s[1], k + s[2])) continue;
                const std::int16_t owner =
                    previous[static_cast<std::size_t>(cells.index(i + s[0], j + s[1], k + s[2]))];
                if (owner < 0) continue;
                grid.ownerIds[static_cast<std::size_t>(c)] = owner;
                ++thisRound;
                break;
            }
        });
        adopted += thisRound;
        if (thisRound == 0) break;
    }
    return adopted;
}

void dilateSolid(const GridP& g, int rounds, ColliderGrid& grid) {
    const Cells cells{g};
    // Each round reads a copy, so solid grows by exactly one face step per round: a lone cell
    // becomes 7 cells after one round and 25 after two.
    for (int round = 0; round < std::clamp(rounds, 0, kMaxDilation); ++round) {
        const std::vector<std::uint8_t> copy = grid.solid;
        cells.forEach([&](int i, int j, int k, long long c) {
            if (!copy[static_cast<std::size_t>(c)]) return;
            for (const auto& s : kFaceSteps)
                if (cells.inside(i + s[0], j + s[1], k + s[2]))
                    grid.solid[static_cast<std::size_t>(cells.index(i + s[0], j + s[1], k + s[2]))] = 1;
        });
    }
}

void extendVelocities(const GridP& g, ColliderGrid& grid) {
    const Cells cells{g};
    // A cell counts as still only when all three components are exactly zero.
    const auto still = [&](long long c) {
        const float* v = &grid.velocity[static_cast<std::size_t>(c) * 3];
        return v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f;
    };
    for (int round = 0; round < kVelocityRounds; ++round)
        cells.forEach([&](int i, int j, int k, long long c) {
            // Skipping border cells keeps every face neighbour inside the grid, which is why the
            // neighbour index is taken without an inside check.
            if (!grid.solid[static_cast<std::size_t>(c)] || !still(c) || i == 0 || j == 0 || k == 0 ||
                i == g.nx - 1 || j == g.ny - 1 || k == g.nz - 1)
                return;
            for (const auto& s : kFaceSteps) {
                const long long n = cells.index(i + s[0], j + s[1], k + s[2]);
                if (!grid.solid[static_cast<std::size_t>(n)] || still(n)) continue;
                // Writes happen in place, so a cell filled earlier in the same round can feed a
                // later cell in the +x, +y or +z direction, and a velocity can travel further than
                // three cells along the scan.
                std::copy_n(&grid.velocity[static_cast<std::size_t>(n) * 3], 3,
                            &grid.velocity[static_cast<std::size_t>(c) * 3]);
                break;
            }
        });
}

int openThinCells(int fillPercent, bool solidInteriors, const std::uint8_t* reachedFromOutside,
                  ColliderGrid& grid) {
    const int d = grid.supersample;
    const int p = std::clamp(fillPercent, 0, 100);
    // Thin-cell opening does nothing without a fine mask (d < 2), with a percentage of 0 or less,
    // or when there is no coverage to measure.
    if (d < 2 || p <= 0 || grid.coverage.empty()) return 0;
    const int full = d * d * d;
    int opened = 0;
    for (std::size_t c = 0; c < grid.solid.size(); ++c) {
        const int covered = grid.coverage[c];
        // Example: d 2 gives full 8; with p 50, coverage 3 gives 300 < 400 and the cell opens,
        // while coverage 4 gives 400 and it stays. A solid cell with no fine bits covered is never
        // opened.
        if (!grid.solid[c] || covered <= 0 || covered * 100 >= p * full) continue;
        // reachedFromOutside is indexed by cell and read only when solidInteriors is on.
        if (solidInteriors && !reachedFromOutside[c]) continue;
        grid.solid[c] = 0;
        ++opened;
    }
    return opened;
}
