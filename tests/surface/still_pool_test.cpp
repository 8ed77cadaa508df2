// A still pool meshed by the whole CPU surface build with the default settings: its top is flat up to the
// walls, at two resolutions, closed at the walls and open there, and it stands where it stood, top and wall
// caps, in shallow pools and in deep ones whose depths leave most particles out of the splat. The particles
// stand 0.51 cell clear of the walls as the solver keeps them, and the density grid is counted and smoothed
// as a step leaves it.
#include "surface_build_checks.h"

#include "object/surface/cpu_surface.h"
#include "surface/surface_mesher.h"

#include "settings/settings_record.h"
#include "solver/pressure/pressure.h"
#include "solver/transfer/transfer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

using namespace meshtest;
using FluidCuda::g_solver;

namespace {

// The pool's domain in world units; the cell size follows from the cells across it.
constexpr float kWidth = 2.4f;

// Where the surface stood, in cells, when these pools were first meshed; it may move by a tenth of a cell.
struct PoolCase {
    int cellsAcross;
    int layers;     // cells from the floor to the domain's top (the domain is half as long as it is wide)
    int depthCells; // the particles fill this many layers
    bool closedWalls;
    float topOverParticles; // the top's mean height over the particles' depth
    float capFromWall;      // closed: the mean distance of the wall cap below the top from its wall
};

void PrintTo(const PoolCase& c, std::ostream* out) {
    *out << c.cellsAcross << " cells across, " << c.depthCells << " of " << c.layers << " layers deep, "
         << (c.closedWalls ? "closed" : "open") << " at the walls";
}

std::string caseName(const ::testing::TestParamInfo<PoolCase>& info) {
    return std::to_string(info.param.cellsAcross) + "Cells" + std::to_string(info.param.depthCells) + "Deep" +
           (info.param.closedWalls ? "Closed" : "Open");
}

// The heights of the top's vertices: those above half the pool's depth and at least a lattice cell from
// the side walls (the closing at a wall bends the surface down within that cell).
struct TopHeights {
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -std::numeric_limits<double>::infinity();
    double middle = 0.0; // mean over the vertices at least a quarter of the width from every side wall
    int vertices = 0;
};

TopHeights measureTop(const Welded& mesh, const GridP& grid, float latticeCell, float depth) {
    TopHeights top;
    const float width = grid.nx * grid.h, length = grid.ny * grid.h;
    double middleSum = 0.0;
    int middleCount = 0;
    for (const Point& p : mesh.vertices) {
        const float fromWall = std::min({p[0], width - p[0], p[1], length - p[1]});
        if (p[2] < 0.5f * depth || fromWall < 0.999f * latticeCell) continue;
        top.lowest = std::min(top.lowest, double(p[2]));
        top.highest = std::max(top.highest, double(p[2]));
        ++top.vertices;
        if (fromWall >= 0.25f * std::min(width, length)) {
            middleSum += p[2];
            ++middleCount;
        }
    }
    top.middle = middleCount > 0 ? middleSum / middleCount : 0.0;
    return top;
}

} // namespace

class StillPoolTest : public MesherTest, public ::testing::WithParamInterface<PoolCase> {
protected:
    void SetUp() override {
        MesherTest::SetUp();
        resetSettingsToDefaults();
        const int n = GetParam().cellsAcross;
        grid = GridP{n, n / 2, GetParam().layers, kWidth / float(n), 0.0f, 0.0f, 0.0f};
        SolverConfig config{};
        config.grid = grid;
        config.maxParticles = 8 * n * (n / 2) * GetParam().layers;
        ASSERT_TRUE(setupSolver(config)) << getSolverErrorText();
    }
    void TearDown() override {
        resetSettingsToDefaults();
        MesherTest::TearDown();
    }

    // Eight particles per cell at the quarter points, slightly jittered, up to `depth`; 0.51 cell clear of
    // every wall as the solver keeps them.
    void fillPool(float depth) {
        std::vector<float4> positions;
        const float h = grid.h, lo = 0.51f * h;
        const float hi[3] = {grid.nx * h - lo, grid.ny * h - lo, grid.nz * h - lo};
        for (float z = 0.25f * h; z < depth; z += 0.5f * h)
            for (float y = 0.25f * h; y < grid.ny * h; y += 0.5f * h)
                for (float x = 0.25f * h; x < grid.nx * h; x += 0.5f * h) {
                    const float jitter = 0.05f * h * std::sin(37.0f * x + 91.0f * y + 53.0f * z);
                    positions.push_back(float4{std::clamp(x + jitter, lo, hi[0]),
                                               std::clamp(y - jitter, lo, hi[1]),
                                               std::clamp(z + 0.5f * jitter, lo, hi[2]), 0.0f});
                }
        uploadParticles(positions, std::vector<float4>(positions.size(), float4{0, 0, 0, 0}));
        FluidCuda::countParticles(g_solver.pool, g_solver.grid, grid);
        FluidCuda::smoothDensity(g_solver.grid, grid, g_solver.words.counter);
    }

    // The case's pool filled to its depth and meshed, closed at the walls or open there.
    Welded meshPool() {
        fillPool(depth());
        SimSettings& s = simSettings();
        s.capWave = GetParam().closedWalls ? 1 : 0;
        Mesh mesh;
        buildWaterSurface(grid, 0.0f, mesh, s);
        return asWelded(mesh);
    }

    float depth() const { return float(GetParam().depthCells) * grid.h; }

    GridP grid{};
};

// The top stands level within a tenth of a cell from one wall to the other, a cell and a half or so over
// the particles as everywhere else; closed at the walls the mesh is one closed skin.
TEST_P(StillPoolTest, TopIsFlatUpToTheWalls) {
    const float depth = this->depth();
    const Welded welded = meshPool();
    ASSERT_FALSE(welded.faces.empty());

    const TopHeights top = measureTop(welded, grid, meshCellSize(), depth);
    ASSERT_GT(top.vertices, 0);
    EXPECT_LE(top.highest - top.lowest, 0.1 * grid.h)
        << "top from " << top.lowest << " to " << top.highest << " (" << (top.highest - top.lowest) / grid.h
        << " cells), middle " << top.middle << ", particles to " << depth;
    EXPECT_GT(top.middle, depth);
    EXPECT_LT(top.middle, depth + 2.0 * grid.h);

    const EdgeReport edges = checkEdges(welded);
    if (GetParam().closedWalls) {
        EXPECT_TRUE(isClosedAndOriented(edges))
            << "boundary " << edges.boundaryEdges << ", overused " << edges.overusedEdges;
    } else {
        EXPECT_EQ(edges.overusedEdges, 0);
        EXPECT_EQ(edges.misorientedEdges, 0);
    }
}

// The wall cap of a closed pool: the mean distance from the x = 0 wall of the vertices within a lattice cell
// of it, below half the depth and a quarter of the length from the other walls.
double capFromWall(const Welded& mesh, const GridP& grid, float latticeCell, float depth) {
    const float length = grid.ny * grid.h;
    double sum = 0.0;
    int count = 0;
    for (const Point& p : mesh.vertices) {
        if (p[0] > latticeCell || p[2] > 0.5f * depth || p[2] < 0.25f * depth ||
            std::min(p[1], length - p[1]) < 0.25f * length)
            continue;
        sum += p[0];
        ++count;
    }
    return count > 0 ? sum / count : -1.0;
}

TEST_P(StillPoolTest, StandsWhereItStood) {
    const float depth = this->depth();
    const Welded welded = meshPool();
    ASSERT_FALSE(welded.faces.empty());
    const TopHeights top = measureTop(welded, grid, meshCellSize(), depth);
    ASSERT_GT(top.vertices, 0);
    EXPECT_NEAR((top.middle - depth) / grid.h, GetParam().topOverParticles, 0.1);
    if (GetParam().closedWalls) {
        EXPECT_NEAR(capFromWall(welded, grid, meshCellSize(), depth) / grid.h, GetParam().capFromWall, 0.1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Resolutions, StillPoolTest,
    ::testing::Values(PoolCase{16, 8, 3, true, 1.091f, 0.385f}, PoolCase{16, 8, 3, false, 1.091f, 0.0f},
                      PoolCase{32, 16, 6, true, 0.777f, 0.369f}, PoolCase{32, 16, 6, false, 0.777f, 0.0f},
                      PoolCase{48, 36, 30, true, 0.777f, 0.355f}, PoolCase{48, 36, 30, false, 0.777f, 0.0f}),
    caseName);
