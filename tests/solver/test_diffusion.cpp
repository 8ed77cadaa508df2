// kDiffuseF: the density smoothing sweep over cells, and the viscosity sweep over liquid faces with its
// yield dead zone.
#include "step_test_support.h"

#include "solver/forces/diffusion.h"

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
    smoothCells(mac().density, mac().weightU, g, 0.6f);
    const auto out = readDevice(mac().weightU, cellCountOf(g));
    EXPECT_FLOAT_EQ(out[cellIndex(g, 2, 2, 2)], 8.0f - 0.6f * 8.0f);
    EXPECT_FLOAT_EQ(out[cellIndex(g, 2, 2, 3)], 0.6f * 8.0f / 6.0f);
    EXPECT_FLOAT_EQ(out[cellIndex(g, 0, 0, 0)], 6.0f - 0.6f * 6.0f);
    EXPECT_FLOAT_EQ(out[cellIndex(g, 1, 0, 0)], 0.6f * 6.0f / 4.0f); // an edge cell: four neighbours
    EXPECT_FLOAT_EQ(out[cellIndex(g, 4, 4, 0)], 0.0f);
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
