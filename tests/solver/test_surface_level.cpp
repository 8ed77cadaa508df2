// The surface level the pressure solve reads: solid cells bound the liquid as the grid's sides do, both in
// the fill's splat (a solid corner's weight goes to the open cell) and in its smoothing (a solid neighbour
// stands in as the cell itself).
#include "step_test_support.h"

#include "solver/pressure/surface_level.h"
#include "solver/transfer/transfer.h"

using namespace steptest;

namespace {

class SurfaceLevelTest : public SolverFixture {
protected:
    // The level of a layer of uneven depth (eight particles a cell on a lattice) in the open cells of a grid
    // of nx x ny x nz cells, of which those outside open (from its low corner, on the lowest layers) are
    // solid. The fill splats the pool in windows or, sorted by cell, in block colours.
    std::vector<float> levelOfLayer(int nx, int ny, int nz, int3 openFrom, int3 openCells, bool sorted) {
        SolverConfig config{};
        config.grid = GridP{nx, ny, nz, 1.0f, 0.0f, 0.0f, 0.0f};
        config.maxParticles = 100000;
        EXPECT_TRUE(setupSolver(config)) << getSolverErrorText();
        const GridP& g = grid();
        std::vector<std::uint8_t> solid(static_cast<std::size_t>(cellCountOf(g)), 1);
        std::vector<float4> positions;
        for (int j = 0; j < openCells.y; ++j)
            for (int i = 0; i < openCells.x; ++i) {
                const int3 cell = make_int3(openFrom.x + i, openFrom.y + j, openFrom.z);
                for (int k = 0; k < openCells.z; ++k)
                    solid[static_cast<std::size_t>(cellIndex(g, cell.x, cell.y, cell.z + k))] = 0;
                const int depth = 2 + (7 * i + 3 * j) % 5;
                for (const float4 p :
                     latticeParticles(g, cell, make_int3(cell.x + 1, cell.y + 1, cell.z + depth)))
                    positions.push_back(p);
            }
        writeDevice(mac().solidMask, solid);
        const std::vector<float4> still(positions.size(), make_float4(0.0f, 0.0f, 0.0f, 0.0f));
        EXPECT_TRUE(
            uploadParticles(positions.data(), still.data(), static_cast<int>(positions.size()), nullptr));
        FluidCuda::SortedPool pool{};
        if (sorted) {
            FluidCuda::clearSplat(mac(), g);
            pool = FluidCuda::splatParticles(g_solver.pool, mac(), g, &g_solver.particleSort);
            EXPECT_NE(pool.cellStart, nullptr);
        } else {
            FluidCuda::countParticles(g_solver.pool, mac(), g);
        }
        FluidCuda::measureSurfaceLevel(g_solver, false, pool);
        return readDevice(mac().surfaceLevel, cellCountOf(g));
    }
};

// The same uneven layer in a grid of its own and inside a larger one, walled in by solid cells on both sides
// of x, of y or of both: each cell's level is the same to the bit. A splat or smoothing that missed a solid
// cell on one side, or took a run beside one for open, shows, and so does weight a corner of walls loses.
TEST_F(SurfaceLevelTest, SolidCellsBoundTheLiquidAsTheGridsSidesDo) {
    const int3 open = make_int3(21, 9, 10);
    struct Case {
        const char* name;
        int3 grid, from; // the larger grid, and where the layer's cells start in it
    };
    const Case cases[] = {
        {"walls across x", make_int3(40, open.y, open.z), make_int3(3, 0, 0)},
        {"walls across y", make_int3(open.x, 16, open.z), make_int3(0, 2, 0)},
        {"walls across x and y, meeting in corners", make_int3(40, 16, open.z), make_int3(3, 2, 0)},
    };
    for (const Case& c : cases)
        for (const bool sorted : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (sorted ? ", sorted splat" : ", windowed splat"));
            const std::vector<float> alone =
                levelOfLayer(open.x, open.y, open.z, make_int3(0, 0, 0), open, sorted);
            const GridP small = grid();
            const std::vector<float> walled =
                levelOfLayer(c.grid.x, c.grid.y, c.grid.z, c.from, open, sorted);
            const GridP large = grid();
            int partlyFilled = 0;
            for (int k = 0; k < open.z; ++k)
                for (int j = 0; j < open.y; ++j)
                    for (int i = 0; i < open.x; ++i) {
                        const float a = alone[static_cast<std::size_t>(cellIndex(small, i, j, k))];
                        const float w = walled[static_cast<std::size_t>(
                            cellIndex(large, c.from.x + i, c.from.y + j, c.from.z + k))];
                        ASSERT_EQ(a, w) << "cell " << i << ' ' << j << ' ' << k;
                        partlyFilled += std::fabs(a) < 0.99f;
                    }
            EXPECT_GT(partlyFilled, open.x * open.y) << "the surface crosses cells all over the layer";
        }
}

} // namespace
