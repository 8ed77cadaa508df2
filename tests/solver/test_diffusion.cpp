// kSmoothCells and kDiffuseF: the density smoothing sweep over cells, and the viscosity sweep over liquid
// faces with its yield dead zone.
#include "step_test_support.h"

#include "solver/forces/diffusion.h"
#include "solver/pressure/pressure.h"

#include <random>

using namespace steptest;
using namespace FluidCuda;

namespace {

class DiffusionTest : public SolverFixture {
protected:
    void SetUp() override {
        SolverFixture::SetUp();
        setUpSolver(5, 5, 5, 0.1f);
    }
};

TEST_F(DiffusionTest, SmoothingMovesEachCellTowardsItsNeighboursMean) {
    const GridP& g = grid();
    std::vector<float> field(cellCountOf(g), 0.0f);
    field[cellIndex(g, 2, 2, 2)] = 8.0f;
    field[cellIndex(g, 0, 0, 0)] = 6.0f; // a corner: three neighbours
    writeDevice(mac().density, field);
    smoothCells(mac().density, mac().weightU, g, 0.6f, LayerSpan{0, g.nz - 1});
    const auto out = readDevice(mac().weightU, cellCountOf(g));
    EXPECT_FLOAT_EQ(out[cellIndex(g, 2, 2, 2)], 8.0f - 0.6f * 8.0f);
    EXPECT_FLOAT_EQ(out[cellIndex(g, 2, 2, 3)], 0.6f * 8.0f / 6.0f);
    EXPECT_FLOAT_EQ(out[cellIndex(g, 0, 0, 0)], 6.0f - 0.6f * 6.0f);
    EXPECT_FLOAT_EQ(out[cellIndex(g, 1, 0, 0)], 0.6f * 6.0f / 4.0f); // an edge cell: four neighbours
    EXPECT_FLOAT_EQ(out[cellIndex(g, 4, 4, 0)], 0.0f);
}

// The density of counts in a few layers of a grid wider than a run, smoothed twice over the layers the
// counts reach, is the density the two sweeps give over every cell, bit for bit; and a sweep's runs, their
// cells side by side, give each cell the mean of its in-grid neighbours.
TEST_F(DiffusionTest, TheDensitySmoothedOverTheOccupiedLayersIsTheWholeGridsSmoothing) {
    setUpSolver(37, 9, 14, 0.1f);
    const GridP& g = grid();
    std::vector<std::int32_t> counts(cellCountOf(g), 0);
    std::mt19937 random(5);
    std::uniform_int_distribution<int> count(0, 12);
    for (int k = 5; k <= 7; ++k)
        for (int j = 0; j < g.ny; ++j)
            for (int i = 0; i < g.nx; ++i)
                counts[cellIndex(g, i, j, k)] = count(random);
    writeDevice(mac().cellCount, counts);
    // Stale values in the scratch, as the face weights leave it.
    writeDevice(mac().weightU, std::vector<float>(uFaceCountOf(g), 7.0f));
    smoothDensity(mac(), g, g_solver.words.counter);
    const std::vector<float> inLayers = readDevice(mac().density, cellCountOf(g));

    std::vector<float> field(counts.begin(), counts.end());
    for (int sweep = 0; sweep < 2; ++sweep) {
        std::vector<float> next(field.size());
        for (int k = 0; k < g.nz; ++k)
            for (int j = 0; j < g.ny; ++j)
                for (int i = 0; i < g.nx; ++i) {
                    float sum = 0.0f;
                    int neighbours = 0;
                    const int3 steps[6] = {{-1, 0, 0}, {1, 0, 0},  {0, -1, 0},
                                           {0, 1, 0},  {0, 0, -1}, {0, 0, 1}};
                    for (const int3 d : steps) {
                        const int3 n = make_int3(i + d.x, j + d.y, k + d.z);
                        if (n.x < 0 || n.y < 0 || n.z < 0 || n.x >= g.nx || n.y >= g.ny || n.z >= g.nz)
                            continue;
                        sum += field[cellIndex(g, n.x, n.y, n.z)];
                        ++neighbours;
                    }
                    const float self = field[cellIndex(g, i, j, k)];
                    next[cellIndex(g, i, j, k)] = self + 0.6f * (sum / neighbours - self);
                }
        field = next;
    }
    int spread = 0;
    for (int k = 0; k < g.nz; ++k)
        for (int j = 0; j < g.ny; ++j)
            for (int i = 0; i < g.nx; ++i) {
                const long long c = cellIndex(g, i, j, k);
                ASSERT_FLOAT_EQ(inLayers[c], field[c]) << "cell " << i << ' ' << j << ' ' << k;
                spread += (k == 3 || k == 9) && inLayers[c] > 0.0f;
            }
    EXPECT_GT(spread, g.nx * g.ny) << "most cells two layers above and below the counts take some density";
}

TEST_F(DiffusionTest, ViscositySweepHoldsDifferencesWithinTheYield) {
    const GridP& g = grid();
    const long long faces = uFaceCountOf(g), centre = uFaceIndex(g, 2, 2, 2);
    struct Case {
        const char* name;
        float neighbourMean, yield, expected; // weight 0.5, the face itself at 0
    };
    const Case cases[] = {
        {"within the yield: held", 0.05f, 0.1f, 0.0f},
        {"beyond the yield: moves by weight x (difference - yield)", 0.3f, 0.1f, 0.5f * 0.2f},
        {"beyond the yield the other way", -0.3f, 0.1f, -0.5f * 0.2f},
        {"no yield: plain diffusion", 0.3f, 0.0f, 0.5f * 0.3f},
    };
    for (bool liquid : {true, false}) {
        writeDevice(mac().cellCount, std::vector<std::int32_t>(cellCountOf(g), liquid ? 1 : 0));
        for (const Case& c : cases) {
            std::vector<float> field(faces, c.neighbourMean);
            field[centre] = 0.0f;
            writeDevice(mac().faceU, field);
            diffuseFaces(mac().faceU, mac().weightU, g, 0, mac().cellCount, 0.5f, c.yield);
            EXPECT_NEAR(readDevice(mac().weightU, faces)[centre], liquid ? c.expected : 0.0f, 1e-6f)
                << c.name << (liquid ? "" : " (no liquid: copied)");
        }
    }
}

} // namespace
