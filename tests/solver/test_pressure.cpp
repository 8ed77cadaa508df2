// The pressure projection: a random field loses its divergence over the liquid (with solids, air and open
// sides), the sweeps over the liquid-cell list match sweeps over the whole grid, the conjugate gradient and
// Jacobi agree, repeated warm-started solves never amplify what the last one left, the solver's stop rules
// and degenerate cells, an open floor lets a column drain, and the volume correction's factor, reach, cap and
// exclusions.
#include "step_test_support.h"

#include "solver/core/liquid_scales.h"
#include "solver/forces/boundaries.h"
#include "solver/pressure/liquid_cells.h"
#include "solver/pressure/pressure.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <tuple>

using namespace steptest;
using namespace FluidCuda;

namespace {

// No volume correction: the divergence alone.
constexpr VolumeCorrectionStrength kNoCorrection{0.0f, 0.0f, 1.0f, 1.0f / 60.0f};

class PressureTest : public SolverFixture {
protected:
    void setLiquid(const std::vector<std::int32_t>& counts, const std::vector<std::uint8_t>& solid) {
        writeDevice(mac().cellCount, counts);
        writeDevice(mac().solidMask, solid);
    }
    // Every face at rest, so that a divergence is the volume correction alone.
    void restFaces() {
        const GridP& g = grid();
        for (auto [face, count] :
             {std::pair{mac().faceU, uFaceCountOf(g)}, std::pair{mac().faceV, vFaceCountOf(g)},
              std::pair{mac().faceW, wFaceCountOf(g)}})
            fillDevice(face, count, 0.0f);
    }
    void randomFaces(unsigned seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        for (auto [face, count] :
             {std::pair{mac().faceU, uFaceCountOf(grid())}, std::pair{mac().faceV, vFaceCountOf(grid())},
              std::pair{mac().faceW, wFaceCountOf(grid())}}) {
            std::vector<float> values(count);
            for (float& v : values)
                v = value(rng);
            writeDevice(face, values);
        }
    }
    // The divergence of every liquid cell, computed on the host from the faces.
    std::vector<double> liquidDivergence(const std::vector<std::int32_t>& counts,
                                         const std::vector<std::uint8_t>& solid) {
        const GridP& g = grid();
        const auto u = readDevice(mac().faceU, uFaceCountOf(g));
        const auto v = readDevice(mac().faceV, vFaceCountOf(g));
        const auto w = readDevice(mac().faceW, wFaceCountOf(g));
        std::vector<double> out;
        for (int k = 0; k < g.nz; ++k)
            for (int j = 0; j < g.ny; ++j)
                for (int i = 0; i < g.nx; ++i) {
                    const long long c = cellIndex(g, i, j, k);
                    if (counts[c] <= 0 || solid[c]) continue;
                    out.push_back((double(u[uFaceIndex(g, i + 1, j, k)]) - u[uFaceIndex(g, i, j, k)] +
                                   v[vFaceIndex(g, i, j + 1, k)] - v[vFaceIndex(g, i, j, k)] +
                                   w[wFaceIndex(g, i, j, k + 1)] - w[wFaceIndex(g, i, j, k)]) /
                                  g.h);
                }
        return out;
    }
    static double norm(const std::vector<double>& values) {
        double sum = 0.0;
        for (double v : values)
            sum += v * v;
        return std::sqrt(sum);
    }
    LiquidCellList liquidCells() { return listLiquidCells(g_solver.pressureWork, mac(), grid()); }
    // Divergence without volume correction, a cold start, the solve, and both gradient subtractions, over
    // the liquid-cell list or the given sweep.
    int project(int solverKind, int iterations, int openSides) {
        return project(solverKind, iterations, openSides, liquidCells());
    }
    int project(int solverKind, int iterations, int openSides, const LiquidCellList& liquid) {
        computeDivergence(mac(), grid(), liquid, g_solver.words.volumeCorrection, 0.125f, kNoCorrection, 0,
                          false);
        fillDevice(mac().pressure, cellCountOf(grid()), 0.0f);
        const int used =
            solvePressure(mac(), g_solver.pressureWork, grid(), liquid, openSides, solverKind, iterations);
        subtractPressureGradient(mac(), grid(), liquid);
        subtractOpenSideGradient(mac(), grid(), openSides);
        return used;
    }
};

// 13 x 11 x 9 cells (no count a multiple of 256): liquid below the top two layers, scattered solid cells.
TEST_F(PressureTest, ProjectionLeavesNoDivergenceInTheLiquid) {
    struct Case {
        const char* name;
        int solverKind, iterations, openSides;
    };
    const Case cases[] = {
        {"conjugate gradient, closed box", 1, 500, 0},
        {"conjugate gradient, open +x side and floor", 1, 500, 0x12},
        {"Jacobi sweeps, open -y side", 0, 4000, 0x04},
    };
    for (const Case& c : cases) {
        SolverFixture::TearDown();
        SolverFixture::SetUp();
        setUpSolver(13, 11, 9, 0.2f);
        kfxsim::setCpuThreads(0); // compared within tolerances, so the blocks may run on every worker
        const GridP& g = grid();
        std::vector<std::int32_t> counts(cellCountOf(g), 0);
        std::vector<std::uint8_t> solid(cellCountOf(g), 0);
        for (int k = 0; k < g.nz; ++k)
            for (int j = 0; j < g.ny; ++j)
                for (int i = 0; i < g.nx; ++i) {
                    const long long cell = cellIndex(g, i, j, k);
                    counts[cell] = k < g.nz - 2 ? 8 : 0;
                    solid[cell] = (i * 7 + j * 3 + k * 5) % 23 == 5;
                }
        setLiquid(counts, solid);
        randomFaces(42);
        const double before = norm(liquidDivergence(counts, solid));
        project(c.solverKind, c.iterations, c.openSides);
        const double after = norm(liquidDivergence(counts, solid));
        EXPECT_LT(after, 5e-4 * before) << c.name << ": divergence norm " << before << " -> " << after;
    }
}

// The list holds exactly the cells with particles that are not solid, in index order, across several scan
// groups (8,192 cells each) and segments cut by the grid's end; without memory it covers the whole grid.
TEST_F(PressureTest, LiquidCellListHoldsTheLiquidCellsInIndexOrder) {
    struct Case {
        const char* name;
        int liquidPercent, solidPercent;
        bool noMemory;
    };
    const Case cases[] = {{"scattered liquid and solids", 60, 10, false},
                          {"no liquid", 0, 0, false},
                          {"every cell liquid", 100, 0, false},
                          {"no memory for the list", 60, 10, true}};
    setUpSolver(37, 23, 19); // 16,169 cells
    const long long cells = cellCountOf(grid());
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> percent(0, 99);
    for (const Case& c : cases) {
        std::vector<std::int32_t> counts(cells);
        std::vector<std::uint8_t> solid(cells);
        std::vector<long long> expected;
        for (long long cell = 0; cell < cells; ++cell) {
            counts[cell] = percent(rng) < c.liquidPercent ? 8 : 0;
            solid[cell] = percent(rng) < c.solidPercent;
            if (counts[cell] > 0 && !solid[cell]) expected.push_back(cell);
        }
        setLiquid(counts, solid);
        if (c.noMemory) {
            freeLiquidCellList(g_solver.pressureWork);
            kfxsim::failAllocation(1);
        }
        const LiquidCellList list = liquidCells();
        kfxsim::failAllocation(0);
        EXPECT_EQ(cudaGetLastError(), cudaSuccess) << c.name;
        if (c.noMemory) {
            EXPECT_EQ(list.cells, nullptr) << c.name;
            EXPECT_EQ(list.count, cells) << c.name;
            continue;
        }
        ASSERT_EQ(list.count, static_cast<long long>(expected.size())) << c.name;
        if (list.count > 0) {
            EXPECT_EQ(readDevice(list.cells, list.count), expected) << c.name;
        }
    }
}

// The projection over the liquid-cell list against the same projection sweeping every cell of the grid
// (the element order of a list-less sweep), by conjugate gradient and by Jacobi sweeps: pressure, faces and
// residual agree within float rounding. The second pressure array starts with stale values, as a kept
// pressure leaves it, and no cell without liquid may keep one. The liquid's rows are long enough that the
// list holds runs of neighbouring cells, which the sweeps take side by side, and short ones beside solids.
TEST_F(PressureTest, ListedSweepsMatchTheWholeGridSweep) {
    setUpSolver(41, 13, 11, 0.2f);
    kfxsim::setCpuThreads(0);
    const GridP& g = grid();
    const long long cells = cellCountOf(g);
    std::vector<std::int32_t> counts(cells, 0);
    std::vector<std::uint8_t> solid(cells, 0);
    for (int k = 0; k < g.nz; ++k)
        for (int j = 0; j < g.ny; ++j)
            for (int i = 0; i < g.nx; ++i) {
                const long long cell = cellIndex(g, i, j, k);
                counts[cell] = i < 30 && k < 6 ? 8 : 0; // a dam: liquid beside air above and to one side
                solid[cell] = (i * 7 + j * 3 + k * 5) % 23 == 5;
            }
    setLiquid(counts, solid);
    struct Outcome {
        std::vector<float> pressure, u, v, w;
        float residual;
    };
    const LiquidCellList listed = liquidCells();
    ASSERT_NE(listed.cells, nullptr);
    ASSERT_LT(listed.count, cells / 2);
    for (auto [solverKind, iterations, name] : {std::tuple{1, 500, "conjugate gradient"},
                                                std::tuple{0, 41, "Jacobi sweeps"}}) {
        auto projectOver = [&](const LiquidCellList& liquid) {
            randomFaces(11);
            fillDevice(mac().pressureAlt, cells, 5.0f);
            project(solverKind, iterations, 0x12, liquid);
            return Outcome{readDevice(mac().pressure, cells), readDevice(mac().faceU, uFaceCountOf(g)),
                           readDevice(mac().faceV, vFaceCountOf(g)), readDevice(mac().faceW, wFaceCountOf(g)),
                           measureMaxResidual(mac(), g_solver.pressureWork, g, liquid, 0x12)};
        };
        const Outcome fromList = projectOver(listed);
        const Outcome fromGrid = projectOver(LiquidCellList{nullptr, cells, nullptr});
        float largest = 0.0f;
        for (float p : fromGrid.pressure)
            largest = std::max(largest, std::fabs(p));
        ASSERT_GT(largest, 0.0f) << name;
        for (long long c = 0; c < cells; ++c) {
            ASSERT_NEAR(fromList.pressure[c], fromGrid.pressure[c], 1e-5f * largest) << name << ", cell " << c;
            if (counts[c] == 0 || solid[c]) {
                ASSERT_EQ(fromList.pressure[c], 0.0f) << name << ", cell " << c;
            }
        }
        for (auto [list, whole, component] :
             {std::tuple{&fromList.u, &fromGrid.u, "u"}, std::tuple{&fromList.v, &fromGrid.v, "v"},
              std::tuple{&fromList.w, &fromGrid.w, "w"}})
            for (std::size_t f = 0; f < whole->size(); ++f)
                ASSERT_NEAR((*list)[f], (*whole)[f], 1e-5f) << name << ", " << component << " face " << f;
        EXPECT_NEAR(fromList.residual, fromGrid.residual, 1e-3f * (fromGrid.residual + 1e-3f)) << name;
    }
}

TEST_F(PressureTest, ConjugateGradientAndJacobiAgreeOnAClosedBox) {
    setUpSolver(8, 8, 8, 0.1f);
    const GridP& g = grid();
    std::vector<std::int32_t> counts(cellCountOf(g), 0);
    for (long long c = 0; c < cellCountOf(g) / 2; ++c)
        counts[c] = 8; // the lower half
    setLiquid(counts, std::vector<std::uint8_t>(cellCountOf(g), 0));
    std::vector<std::vector<float>> pressures;
    for (int solverKind : {1, 0}) {
        fillDevice(mac().faceU, uFaceCountOf(g), 0.0f);
        fillDevice(mac().faceV, vFaceCountOf(g), 0.0f);
        fillDevice(mac().faceW, wFaceCountOf(g), -0.3f);
        enforceWalls(mac(), g, 0);
        project(solverKind, solverKind == 1 ? 200 : 3000, 0);
        EXPECT_LT(measureMaxResidual(mac(), g_solver.pressureWork, g, liquidCells(), 0), 1e-3f * 0.3f / g.h)
            << (solverKind == 1 ? "conjugate gradient" : "Jacobi");
        pressures.push_back(readDevice(mac().pressure, cellCountOf(g)));
    }
    float largest = 0.0f;
    for (float p : pressures[0])
        largest = std::max(largest, std::fabs(p));
    ASSERT_GT(largest, 0.0f);
    for (long long c = 0; c < cellCountOf(g); ++c)
        ASSERT_NEAR(pressures[1][c], pressures[0][c], 1e-3f * largest) << "cell " << c;
}

// A resting layer as the frame step sees it: every substep gravity pulls each face of the layer down, the
// solve starts from the last substep's pressure, and the velocity keeps whatever divergence the solve left
// (a FLIP particle carries it into the next splat). What one solve leaves is then part of the next one's
// error, so a solve that amplifies any mode of it makes the layer erupt: weights that turn a mode's error
// over by more than a third grow it substep after substep, as sixty sweeps Chebyshev-weighted for the depth
// of a layer 40 cells deep or more did. Sweeps too few for a deep layer leave its slowest modes to drift and
// swing, but nothing may grow: over 400 substeps from a cold start, the divergence left in the second 200
// stays within what the first 200 left, for every depth and sweep count.
TEST_F(PressureTest, RepeatedSolvesNeverAmplifyWhatTheLastOneLeft) {
    struct Case {
        const char* name;
        int depth, solverKind, iterations;
    };
    const Case cases[] = {
        {"20 deep, 60 sweeps", 20, 0, 60},     {"40 deep, 60 sweeps", 40, 0, 60},
        {"160 deep, 60 sweeps", 160, 0, 60},   {"160 deep, 61 sweeps", 160, 0, 61},
        {"80 deep, 7 sweeps", 80, 0, 7},       {"80 deep, 1 sweep", 80, 0, 1},
        {"160 deep, 200 sweeps", 160, 0, 200}, {"160 deep, conjugate gradient", 160, 1, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SolverFixture::TearDown();
        SolverFixture::SetUp();
        setUpSolver(3, 3, c.depth + 4, 0.1f);
        const GridP& g = grid();
        const std::vector<std::uint8_t> solid(cellCountOf(g), 0);
        std::vector<std::int32_t> counts(cellCountOf(g), 0);
        for (long long cell = 0; cell < static_cast<long long>(g.nx) * g.ny * c.depth; ++cell)
            counts[cell] = 8;
        setLiquid(counts, solid);
        fillDevice(mac().faceU, uFaceCountOf(g), 0.0f);
        fillDevice(mac().faceV, vFaceCountOf(g), 0.0f);
        fillDevice(mac().faceW, wFaceCountOf(g), 0.0f);
        fillDevice(mac().pressure, cellCountOf(g), 0.0f);
        const LiquidCellList liquid = liquidCells();
        double early = 0.0, late = 0.0;
        for (int substep = 0; substep < 400; ++substep) {
            std::vector<float> w = readDevice(mac().faceW, wFaceCountOf(g));
            for (float& value : w)
                value -= 9.81f / 60.0f;
            writeDevice(mac().faceW, w);
            enforceWalls(mac(), g, 0);
            computeDivergence(mac(), g, liquid, g_solver.words.volumeCorrection, 0.125f, kNoCorrection, 0,
                              false);
            solvePressure(mac(), g_solver.pressureWork, g, liquid, 0, c.solverKind, c.iterations);
            subtractPressureGradient(mac(), g, liquid);
            const double left = norm(liquidDivergence(counts, solid));
            ASSERT_TRUE(std::isfinite(left)) << "substep " << substep;
            (substep < 200 ? early : late) = std::max(substep < 200 ? early : late, left);
        }
        EXPECT_LE(late, 1.5 * early) << "the first 200 substeps left at most " << early << ", the next "
                                     << late;
    }
}

TEST_F(PressureTest, SolverStopRulesAndEnclosedCells) {
    setUpSolver(6, 5, 4, 0.1f);
    const GridP& g = grid();
    const long long cells = cellCountOf(g);
    const std::vector<std::uint8_t> open(cells, 0);
    const std::vector<std::int32_t> full(cells, 8), empty(cells, 0);
    fillDevice(mac().faceU, uFaceCountOf(g), 0.0f);
    fillDevice(mac().faceV, vFaceCountOf(g), 0.0f);
    fillDevice(mac().faceW, wFaceCountOf(g), -0.5f);
    enforceWalls(mac(), g, 0); // the floor stops the fall: divergence in the bottom layer

    setLiquid(empty, open);
    EXPECT_EQ(project(1, 50, 0), 0) << "no liquid cell: no conjugate-gradient iteration";
    setLiquid(full, open);
    EXPECT_EQ(project(1, 0, 0x20), 1) << "pressureIters 0 still runs one iteration";
    EXPECT_EQ(project(0, 0, 0x20), 1) << "pressureIters 0 still runs one sweep";

    // One liquid cell walled in by solids on all six sides: nothing to exchange with, its pressure stays 0.
    std::vector<std::uint8_t> solid(cells, 1);
    std::vector<std::int32_t> counts(cells, 0);
    const long long lone = cellIndex(g, 2, 2, 2);
    solid[lone] = 0;
    counts[lone] = 8;
    setLiquid(counts, solid);
    for (int solverKind : {1, 0}) {
        fillDevice(mac().faceU, uFaceCountOf(g), 0.0f);
        fillDevice(mac().faceV, vFaceCountOf(g), 0.0f);
        std::vector<float> w(wFaceCountOf(g), 0.0f);
        w[wFaceIndex(g, 2, 2, 3)] = 1.0f; // divergence in the lone cell
        writeDevice(mac().faceW, w);
        const int used = project(solverKind, 20, 0);
        EXPECT_EQ(readDevice(mac().pressure, cells)[lone], 0.0f) << "solver " << solverKind;
        if (solverKind == 1) {
            EXPECT_EQ(used, 0) << "r.z is 0 from the start";
        }
    }
}

// A column under gravity in a 4 x 4 x 8 box: a closed floor holds it, an open floor lets it fall freely with
// air above, and with no air to take its place (the box full) the open floor holds it by suction.
TEST_F(PressureTest, OpenFloorDrainsAColumnUnlessNothingCanTakeItsPlace) {
    setUpSolver(4, 4, 8, 0.1f);
    const GridP& g = grid();
    const float fall = -9.8f / 60.0f;
    struct Case {
        const char* name;
        int mask;
        int liquidLayers;
        float floorFace; // w on the floor faces after the projection
    };
    const Case cases[] = {{"closed floor, air above: held", 0, 4, 0.0f},
                          {"open floor, air above: drains", 0x10, 4, fall},
                          {"open floor, box full: held by suction", 0x10, 8, 0.0f}};
    for (const Case& c : cases) {
        std::vector<std::int32_t> counts(cellCountOf(g), 0);
        for (long long cell = 0; cell < static_cast<long long>(g.nx) * g.ny * c.liquidLayers; ++cell)
            counts[cell] = 8;
        setLiquid(counts, std::vector<std::uint8_t>(cellCountOf(g), 0));
        fillDevice(mac().faceU, uFaceCountOf(g), 0.0f);
        fillDevice(mac().faceV, vFaceCountOf(g), 0.0f);
        fillDevice(mac().faceW, wFaceCountOf(g), fall);
        enforceWalls(mac(), g, c.mask);
        project(1, 200, c.mask);
        enforceWalls(mac(), g, c.mask);
        const auto w = readDevice(mac().faceW, wFaceCountOf(g));
        for (int k = 0; k <= c.liquidLayers; ++k)
            for (int j = 0; j < g.ny; ++j)
                for (int i = 0; i < g.nx; ++i) {
                    // A held column is still everywhere; a falling one falls as a whole.
                    const float expected = c.floorFace;
                    ASSERT_NEAR(w[wFaceIndex(g, i, j, k)], expected, 1e-3f * std::fabs(fall))
                        << c.name << ", face k " << k;
                }
    }
}

TEST(VolumeCorrectionFactor, FadesOutForOverfullFills) {
    const std::pair<float, float> table[] = {
        {0.8f, 1.0f}, {1.02f, 1.0f}, {1.07f, 0.5f}, {1.12f, 0.0f}, {2.0f, 0.0f}};
    for (auto [ratio, factor] : table)
        EXPECT_NEAR(correctionFactorForFillRatio(ratio), factor, 1e-5f) << "fill ratio " << ratio;
}

TEST_F(PressureTest, FillRatioIsMeasuredOnceAfterAFill) {
    setUpSolver(6, 6, 6, 0.1f);
    placeParticles(latticeParticles(grid(), make_int3(0, 0, 0), make_int3(6, 6, 3)));
    fillDevice(mac().cellCount, cellCountOf(grid()), 0);
    std::vector<std::int32_t> counts(cellCountOf(grid()), 0);
    for (long long c = 0; c < cellCountOf(grid()) / 2; ++c)
        counts[c] = 8;
    writeDevice(mac().cellCount, counts);
    g_solver.stats.fillRatio = -1.0f;
    EXPECT_EQ(measureVolumeCorrectionFactor(g_solver, true), 0.0f) << "switched off";
    EXPECT_EQ(measureVolumeCorrectionFactor(g_solver, false), 1.0f);
    EXPECT_FLOAT_EQ(g_solver.stats.fillRatio, 1.0f) << "8 particles per liquid cell at 8 per cell";
    g_solver.stats.fillRatio = 1.07f;
    EXPECT_NEAR(measureVolumeCorrectionFactor(g_solver, false), 0.5f, 1e-5f) << "kept until the next fill";
}

// Every cell liquid and far too dense, faces at rest: the divergence is the correction alone.
TEST_F(PressureTest, VolumeCorrectionPushesDenseCellsUpToTheSidesIsCappedAndSkipsCellsBesideSolids) {
    setUpSolver(11, 11, 11, 0.1f);
    const GridP& g = grid();
    const long long cells = cellCountOf(g);
    std::vector<std::int32_t> counts(cells, 8);
    std::vector<std::uint8_t> solid(cells, 0);
    const long long block = cellIndex(g, 5, 5, 3);
    solid[block] = 1;
    counts[cellIndex(g, 8, 8, 6)] = 0; // an empty cell: the cell below it has nothing above
    setLiquid(counts, solid);
    fillDevice(mac().density, cells, 100.0f);
    restFaces();
    struct Case {
        const char* name;
        float stiffness, subDt;
        float expected; // per second: the excess (held to 1) at its rate, or the cap
    };
    const float cellTime = 0.05f;
    for (const Case& c :
         {Case{"below the cap", 0.01f, 1.0f / 60.0f, 0.01f * kVolumeCorrectionShare / cellTime},
          Case{"capped per cell time", 10.0f, 1.0f / 60.0f, kVolumeCorrectionCap / cellTime},
          Case{"never past the excess in one substep", 10.0f, 20.0f, 1.0f / 20.0f}}) {
        fillDevice(g_solver.words.volumeCorrection, 2, 0);
        computeDivergence(mac(), g, liquidCells(), g_solver.words.volumeCorrection, 0.125f,
                          VolumeCorrectionStrength{c.stiffness, 1.0f, cellTime, c.subDt}, 0, false);
        const auto divergence = readDevice(mac().divergence, cells);
        int corrected = 0;
        for (int k = 0; k < g.nz; ++k)
            for (int j = 0; j < g.ny; ++j)
                for (int i = 0; i < g.nx; ++i) {
                    const long long cell = cellIndex(g, i, j, k);
                    const bool besideSolid = std::abs(i - 5) + std::abs(j - 5) + std::abs(k - 3) <= 1;
                    const bool nothingAbove = i == 8 && j == 8 && (k == 5 || k == 6);
                    float expected = 0.0f;
                    if (k < g.nz - 1 && !besideSolid && !nothingAbove) {
                        expected = -c.expected;
                        ++corrected;
                    }
                    ASSERT_NEAR(divergence[cell], expected, 1e-4f)
                        << c.name << " at " << i << "," << j << "," << k;
                }
        const auto counters = readDevice(g_solver.words.volumeCorrection, 2);
        EXPECT_EQ(counters[0], corrected) << c.name;
        EXPECT_EQ(counters[1], 65536) << c.name << ": the worst excess, capped at 1";
    }
}

// Every cell liquid and too sparse or slightly too dense, faces at rest: a sparse cell is pulled together only
// where no air lies within the density smoothing's reach of two cells and the narrow band is off; a small
// excess is answered in proportion to its square.
TEST_F(PressureTest, VolumeCorrectionPullsEnclosedSparseCellsAndAnswersSmallExcessesSoftly) {
    setUpSolver(11, 11, 11, 0.1f);
    const GridP& g = grid();
    const long long cells = cellCountOf(g);
    std::vector<std::int32_t> counts(cells, 8);
    std::vector<std::uint8_t> solid(cells, 0);
    for (int i = 0; i < g.nx; ++i)
        for (int j = 0; j < g.ny; ++j)
            counts[cellIndex(g, i, j, g.nz - 1)] = 0; // air above the top layer of liquid
    setLiquid(counts, solid);
    restFaces();
    const float stiffness = 0.01f, cellTime = 0.05f;
    const float rate = stiffness * kVolumeCorrectionShare / cellTime; // per unit of excess, per second
    // The share of its rate an excess gets: its size over the soft span, at most all of it.
    const auto soft = [](float excess) { return std::min(excess / kVolumeCorrectionSoftSpan, 1.0f); };
    struct Case {
        const char* name;
        float density; // particles per cell, against 8 at rest
        bool narrowBand;
        float correction; // of a cell it applies to; negative pulls
        int reach; // the layers under the air it leaves alone: the top one has nothing above it
    };
    for (const Case& c : {Case{"half as dense", 4.0f, false, -0.5f * rate, 2},
                          Case{"the narrow band pulls nothing", 4.0f, true, 0.0f, 0},
                          Case{"the narrow band pushes only past its margin", 9.2f, true, 0.0f, 0},
                          Case{"the narrow band past its margin", 10.4f, true, soft(0.12f) * 0.12f * rate, 1},
                          Case{"a twentieth too dense", 8.4f, false, soft(0.05f) * 0.05f * rate, 1},
                          Case{"a fifth too dense", 9.6f, false, soft(0.2f) * 0.2f * rate, 1}}) {
        fillDevice(mac().density, cells, c.density);
        computeDivergence(mac(), g, liquidCells(), g_solver.words.volumeCorrection, 0.125f,
                          VolumeCorrectionStrength{stiffness, 1.0f, cellTime, 1.0f / 60.0f}, 0, c.narrowBand);
        const auto divergence = readDevice(mac().divergence, cells);
        for (int k = 0; k < g.nz - 1; ++k) {
            const int fromAir = g.nz - 1 - k; // 1 for the top layer of liquid
            const float expected = fromAir > c.reach ? -c.correction : 0.0f;
            for (int j = 0; j < g.ny; ++j)
                for (int i = 0; i < g.nx; ++i)
                    ASSERT_NEAR(divergence[cellIndex(g, i, j, k)], expected, 1e-5f)
                        << c.name << " at " << i << "," << j << "," << k;
        }
    }
}

} // namespace
