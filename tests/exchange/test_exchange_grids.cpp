// Grid read-backs on a small run: the slice image and the column tops match the particle counts of the
// last transfer, the statistics match what the host knows of the run; cell-centred velocities, dominant
// materials and the vent probe on hand-made grids.
#include "exchange_fixture.h"

#include "solver/core/step_params.h"
#include "particles/staging.h"
#include "solver/exchange/exchange_vent.h"
#include "tests/process_buffers.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace exchange_test {
namespace {

// Particles per cell: count c gets c particles spread inside it, away from its faces.
std::vector<float4> particlesPerCell(const GridP& g, const std::vector<int>& perCell) {
    // Each cell's particles use f from 0.2 up to about 0.77 (n = 16 gives 0.2 + 0.6 × 16/17), x at
    // i + f, y at j + 1 − f and z at the centre, so none sits on a face; beyond 17 particles the
    // positions repeat.
    std::vector<float4> positions;
    for (int k = 0; k < g.nz; ++k)
        for (int j = 0; j < g.ny; ++j)
            for (int i = 0; i < g.nx; ++i)
                for (int n = 0, count = perCell[cellIndex(g, i, j, k)]; n < count; ++n) {
                    const float f = 0.2f + 0.6f * static_cast<float>(n % 17) / 17.0f;
                    positions.push_back(make_float4(g.ox + (i + f) * g.h, g.oy + (j + 1.0f - f) * g.h,
                                                    g.oz + (k + 0.5f) * g.h, 0.0f));
                }
    return positions;
}

// Maps a slice image position to its cell: axis 0 puts the slice on x, columns on y and rows on z;
// axis 1 puts columns on x and rows on z; axis 2 puts columns on x and rows on y.
int3 sliceCell(int axis, int slice, int row, int column) {
    return axis == 0 ? make_int3(slice, column, row)
                     : (axis == 1 ? make_int3(column, slice, row) : make_int3(column, row, slice));
}

// The process buffers are released first, because the base TearDown resets the simulated device
// under them.
class GridReadBackTest : public ExchangeTest {
protected:
    void TearDown() override {
        releaseProcessBuffers(); // the device is reset under them
        ExchangeTest::TearDown();
    }
};

TEST_F(GridReadBackTest, ReadBacksMatchHostCountsOfASmallRun) {
    // Room for 8192 particles, no whitewater capacity and keepIds off; the whitewater census below
    // depends on the zero capacity.
    startSolver(smallConfig(8192, 0, false));
    const GridP& g = grid_;
    std::vector<int> perCell(cells());
    for (long long c = 0; c < cells(); ++c)
        perCell[c] = static_cast<int>((c * 7) % 11 == 3 ? 0 : (c * 7) % 11);
    perCell[cellIndex(g, 1, 2, 1)] = 300; // reads 255
    // Every layer of column (5, 4) is emptied, so its top must read the -1e18 no-liquid value.
    perCell[cellIndex(g, 5, 4, 3)] = 0;   // an empty column top
    perCell[cellIndex(g, 5, 4, 2)] = 0;
    perCell[cellIndex(g, 5, 4, 1)] = 0;
    perCell[cellIndex(g, 5, 4, 0)] = 0;
    std::vector<std::uint8_t> solid(cells(), 0);
    // A solid cell reads 200 in the slice even though it is given 4 particles.
    solid[cellIndex(g, 3, 3, 3)] = 1; // reads 200 whatever it holds
    perCell[cellIndex(g, 3, 3, 3)] = 4;
    const std::vector<float4> positions = particlesPerCell(g, perCell);
    const int live = static_cast<int>(positions.size());
    std::vector<float4> velocities(live, make_float4(0.0f, 0.0f, 0.0f, 0.5f));
    ASSERT_TRUE(uploadSolidMask(solid.data()));
    ASSERT_TRUE(uploadParticles(positions.data(), velocities.data(), live, nullptr));
    std::vector<std::uint32_t> flags(live);
    for (int i = 0; i < live; ++i)
        flags[i] = makeParticleFlags(0, (i / 3) % 4, 0, 0);
    upload(g_solver.pool.flags, flags);
    setMaterial(3, 1.5f, 0.0f, 0.0f, 0.0f, 0, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);

    StepParams params{};
    params.dt = 1.0f / 30.0f;
    params.minSubsteps = 1;
    params.maxSubsteps = 4;
    params.gravityVector[2] = -9.8f;
    params.flipRatio = 0.95f;
    params.pressureIters = 20;
    params.carryDeformation = 1;
    ASSERT_TRUE(stepFrame(&params));

    // One substep: the counts are those of the uploaded positions.
    EXPECT_EQ(getSubstepCount(), 1);
    // Slices -1 and depth lie outside the grid; they still report width × height bytes, all
    // expected to be 0.
    for (int axis = 0; axis < 3; ++axis) {
        const int depth = axis == 0 ? g.nx : (axis == 1 ? g.ny : g.nz);
        for (int slice = -1; slice <= depth; ++slice) {
            SCOPED_TRACE(testing::Message() << "axis " << axis << " slice " << slice);
            // The 64-byte buffer is filled with 0xEE; the largest slice is 6 × 5 = 30 bytes, so
            // the byte at the written count checks that nothing past the image was touched.
            std::vector<std::uint8_t> image(64, 0xEE);
            int width = 0, height = 0;
            const long long written = readGridSlice(axis, slice, image.data(), image.size(), width, height);
            ASSERT_EQ(written, static_cast<long long>(width) * height);
            EXPECT_EQ(width, axis == 0 ? g.ny : g.nx);
            EXPECT_EQ(height, axis == 2 ? g.ny : g.nz);
            for (int r = 0; r < height; ++r)
                for (int c = 0; c < width; ++c) {
                    std::uint8_t expected = 0;
                    if (slice >= 0 && slice < depth) {
                        const int3 cell = sliceCell(axis, slice, r, c);
                        const long long index = cellIndex(g, cell.x, cell.y, cell.z);
                        expected =
                            solid[index] ? 200 : static_cast<std::uint8_t>(std::min(perCell[index], 255));
                    }
                    ASSERT_EQ(image[r * width + c], expected) << "row " << r << " column " << c;
                }
            EXPECT_EQ(image[written], 0xEE);
        }
    }

    std::vector<float> tops(g.nx * g.ny);
    int nx = 0, ny = 0;
    ASSERT_TRUE(readTopSurface(tops.data(), tops.size(), nx, ny));
    ASSERT_EQ(nx, g.nx);
    ASSERT_EQ(ny, g.ny);
    for (int j = 0; j < g.ny; ++j)
        for (int i = 0; i < g.nx; ++i) {
            // Scans each column from the top layer down and stops at the first cell with
            // particles, taking that cell's upper face oz + h(k + 1); for example k = 3 gives oz +
            // 4h, and a column with none keeps -1e18.
            float expected = -1e18f;
            for (int k = g.nz - 1; k >= 0 && expected < -1e17f; --k)
                if (perCell[cellIndex(g, i, j, k)] > 0) expected = g.oz + g.h * static_cast<float>(k + 1);
            EXPECT_EQ(tops[j * g.nx + i], expected) << i << ", " << j;
        }

    // Statistics against what the host knows: nothing was added or removed, every particle carries F.
    std::vector<float4> after(live), afterVelocities(live);
    ASSERT_EQ(readParticles(after.data(), afterVelocities.data(), live), live);
    EXPECT_EQ(getParticleCount(), live);
    // The ledger starts at 9 so the test sees it overwritten; all four entries summing to 0 means
    // no particle was added or removed.
    unsigned long long ledger[4] = {9, 9, 9, 9};
    ASSERT_TRUE(getParticleLedger(ledger[0], ledger[1], ledger[2], ledger[3]));
    EXPECT_EQ(ledger[0] + ledger[1] + ledger[2] + ledger[3], 0u);
    int iterations = 0;
    float residual = -1.0f;
    // The solver's iteration count must lie between 1 and the 20 given in pressureIters.
    ASSERT_TRUE(getPressureStats(iterations, residual));
    EXPECT_GE(iterations, 1);
    EXPECT_LE(iterations, 20);
    EXPECT_GE(residual, 0.0f);
    // nonFinite starts at -1 so a call that left it untouched would fail the check for 0.
    int count = 0, nonFinite = -1;
    float mean = 0, low = 0, high = 0;
    ASSERT_TRUE(getDeformationStats(count, nonFinite, mean, low, high));
    EXPECT_EQ(count, live);
    EXPECT_EQ(nonFinite, 0);
    EXPECT_LE(low, mean);
    EXPECT_LE(mean, high);
    EXPECT_GE(getStepMs(), 0.0f);
    int capacity = -1, alive = -1, second = -1;
    // The census returns 1 and all-zero figures because the config gave whitewater no capacity.
    EXPECT_EQ(getWhitewaterCensus(capacity, alive, second), 1) << "no whitewater ran";
    EXPECT_EQ(capacity + alive + second, 0);

    // The dominant material of each cell from where the particles are now.
    std::vector<std::array<int, 16>> counts(cells());
    for (int i = 0; i < live; ++i) {
        const float x = (after[i].x - g.ox) / g.h, y = (after[i].y - g.oy) / g.h,
                    z = (after[i].z - g.oz) / g.h;
        if (x < 0 || y < 0 || z < 0 || x >= g.nx || y >= g.ny || z >= g.nz) continue;
        ++counts[cellIndex(g, int(x), int(y), int(z))][flagsMaterial(flags[i])];
    }
    std::vector<std::uint8_t> dominant(cells());
    ASSERT_TRUE(readCellMaterials(dominant.data(), cells()));
    for (long long c = 0; c < cells(); ++c)
        EXPECT_EQ(dominant[c], std::max_element(counts[c].begin(), counts[c].end()) - counts[c].begin()) << c;
}

// Cell (1, 1, 1) holds materials 2, 5, 2, so 2 wins; cell (2, 0, 3) holds one each of 7 and 3, a
// tie that must give 3; the sixth particle lies 0.2h below the x minimum and is ignored.
TEST_F(GridReadBackTest, DominantMaterialBreaksTiesLowAndIgnoresParticlesOutside) {
    startSolver();
    const GridP& g = grid_;
    const auto at = [&](int i, int j, int k) {
        return make_float4(g.ox + (i + 0.5f) * g.h, g.oy + (j + 0.5f) * g.h, g.oz + (k + 0.5f) * g.h, 0.0f);
    };
    const std::vector<float4> positions = {
        at(1, 1, 1), at(1, 1, 1), at(1, 1, 1),
        at(2, 0, 3), at(2, 0, 3), make_float4(g.ox - 0.2f * g.h, g.oy + 0.1f, g.oz + 0.1f, 0.0f)};
    const std::vector<std::uint32_t> flags = {makeParticleFlags(0, 2, 0, 0), makeParticleFlags(0, 5, 0, 0),
                                              makeParticleFlags(0, 2, 0, 0), makeParticleFlags(0, 7, 0, 0),
                                              makeParticleFlags(0, 3, 0, 0), makeParticleFlags(0, 9, 0, 0)};
    ASSERT_TRUE(uploadParticles(positions.data(), std::vector<float4>(6, make_float4(0, 0, 0, 0.5f)).data(),
                                6, nullptr));
    upload(g_solver.pool.flags, flags);
    std::vector<std::uint8_t> dominant(cells(), 0xEE);
    // The read depends on the materials recorded as in use, not on the uploaded flags; with one
    // recorded it is refused and the buffer is left for the next call.
    EXPECT_FALSE(readCellMaterials(dominant.data(), cells())) << "one material in use";
    noteMaterialInUse(9);
    ASSERT_TRUE(readCellMaterials(dominant.data(), cells()));
    EXPECT_EQ(dominant[cellIndex(g, 1, 1, 1)], 2);
    EXPECT_EQ(dominant[cellIndex(g, 2, 0, 3)], 3) << "a tie goes to the lower index";
    EXPECT_EQ(dominant[0], 0) << "just outside the minimum corner is outside the grid";
    // Only the two cells holding particles may read non-zero.
    EXPECT_EQ(std::count(dominant.begin(), dominant.end(), 0), cells() - 2);
}

TEST_F(GridReadBackTest, CellVelocitiesAreTheMeansOfOpposingFaces) {
    startSolver();
    const GridP& g = grid_;
    std::vector<float> faces[3] = {std::vector<float>(uFaceCountOf(g)), std::vector<float>(vFaceCountOf(g)),
                                   std::vector<float>(wFaceCountOf(g))};
    for (int a = 0; a < 3; ++a)
        for (std::size_t f = 0; f < faces[a].size(); ++f)
            faces[a][f] = std::sin(0.37f * f + a) * 4.0f;
    upload(g_solver.grid.faceU, faces[0]);
    upload(g_solver.grid.faceV, faces[1]);
    upload(g_solver.grid.faceW, faces[2]);

    GridP record{};
    // Null arrays with count 0 still return the grid record, which must match the solver's grid
    // byte for byte.
    ASSERT_TRUE(readCellVelocities(record, nullptr, nullptr, nullptr, 0)) << "the record alone";
    EXPECT_TRUE(sameBytes(&record, &g, sizeof record));
    std::vector<float> u(cells()), w(cells());
    // The v array is null and is skipped; u is the mean of faces i and i + 1, w of faces k and k +
    // 1.
    ASSERT_TRUE(readCellVelocities(record, u.data(), nullptr, w.data(), cells()));
    for (int k = 0; k < g.nz; ++k)
        for (int j = 0; j < g.ny; ++j)
            for (int i = 0; i < g.nx; ++i) {
                const long long c = cellIndex(g, i, j, k);
                EXPECT_EQ(u[c],
                          0.5f * (faces[0][uFaceIndex(g, i, j, k)] + faces[0][uFaceIndex(g, i + 1, j, k)]));
                EXPECT_EQ(w[c],
                          0.5f * (faces[2][wFaceIndex(g, i, j, k)] + faces[2][wFaceIndex(g, i, j, k + 1)]));
            }

    // A failed allocation of the grids clears the error and reports false; the next call succeeds.
    startSolver(smallConfig());
    kfxsim::failAllocation(1);
    // After a failed allocation the call returns false with no pending CUDA error, and the next
    // call succeeds, so the failure does not persist.
    EXPECT_FALSE(readCellVelocities(record, u.data(), nullptr, nullptr, cells()));
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);
    EXPECT_TRUE(readCellVelocities(record, u.data(), nullptr, nullptr, cells()));
}

TEST_F(GridReadBackTest, VentProbeFindsTheStrongestUpwardFlow) {
    startSolver();
    const GridP& g = grid_;
    const long long layer = static_cast<long long>(g.nx) * g.ny;
    std::vector<float> density(cells()), pressure(cells());
    for (long long c = 0; c < cells(); ++c) {
        // Density 0.5c and pressure -0.25c differ in every cell, so the probe's values show
        // exactly which cells it read.
        density[c] = 0.5f * c;
        pressure[c] = -0.25f * c;
    }
    upload(g_solver.grid.density, density);
    upload(g_solver.grid.pressure, pressure);
    // The second word reads back as 3.0, so it holds 3 × 65536 in units of 1/65536; both words are
    // set once and read the same in every case.
    const std::int32_t correction[2] = {7, 3 * 65536};
    ASSERT_EQ(
        cudaMemcpy(g_solver.words.volumeCorrection, correction, sizeof correction, cudaMemcpyHostToDevice),
        cudaSuccess);

    struct Liquid {
        int3 cell;
        float topW; // velocity of the cell's top face
    };
    const struct {
        const char* name;
        std::vector<Liquid> liquid;
        std::vector<int3> solids;
        int3 vent;
        float speed;
        // lateral counts solid neighbours in x and y, all counts solid neighbours on all six
        // sides, and squashed is 1 when the cell below is solid or the vent sits on layer 0.
        float lateral, all, squashed;
    } cases[] = {
        {"no upward flow probes cell 0",
         {{make_int3(2, 2, 2), -1.0f}},
         {},
         make_int3(0, 0, 0),
         0.0f,
         0,
         0,
         1},
        {"strongest wins",
         {{make_int3(1, 1, 1), 1.5f}, {make_int3(4, 3, 2), 2.0f}, {make_int3(0, 4, 3), 0.5f}},
         {},
         make_int3(4, 3, 2),
         2.0f,
         0,
         0,
         0},
        {"a tie goes to the higher cell",
         {{make_int3(1, 1, 0), 1.25f}, {make_int3(3, 0, 1), 1.25f}},
         {},
         make_int3(3, 0, 1),
         1.25f,
         0,
         0,
         0},
        {"an empty cell is no vent",
         {{make_int3(1, 1, 1), 0.75f}, {make_int3(2, 1, 1), 0.0f}},
         {},
         make_int3(1, 1, 1),
         0.75f,
         0,
         0,
         0},
        {"solid neighbours and a solid floor",
         {{make_int3(2, 2, 2), 3.0f}},
         {make_int3(1, 2, 2), make_int3(2, 3, 2), make_int3(2, 2, 1), make_int3(2, 2, 3)},
         make_int3(2, 2, 2),
         3.0f,
         2,
         4,
         1},
        {"the floor squashes",
         {{make_int3(5, 0, 0), 0.5f}},
         {make_int3(5, 1, 0)},
         make_int3(5, 0, 0),
         0.5f,
         1,
         1,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::int32_t> counts(cells(), 0);
        std::vector<float> w(wFaceCountOf(g), 0.0f);
        std::vector<std::uint8_t> solid(cells(), 0);
        for (const Liquid& l : c.liquid) {
            const long long cell = cellIndex(g, l.cell.x, l.cell.y, l.cell.z);
            // A liquid cell gets 3 particles; a zero top velocity marks the case's empty cell,
            // which gets no particles.
            counts[cell] = l.topW == 0.0f ? 0 : 3;
            w[wFaceIndex(g, l.cell.x, l.cell.y, l.cell.z + 1)] = l.topW;
        }
        // In the empty-cell case its top face moves at 9.0, faster than the 0.75 winner, so the
        // result shows that cells without particles are passed over.
        if (c.liquid.size() > 1 && c.liquid[1].topW == 0.0f) // a moving face over an empty cell
            w[wFaceIndex(g, c.liquid[1].cell.x, c.liquid[1].cell.y, c.liquid[1].cell.z + 1)] = 9.0f;
        for (const int3& s : c.solids)
            solid[cellIndex(g, s.x, s.y, s.z)] = 1;
        upload(g_solver.grid.cellCount, counts);
        upload(g_solver.grid.faceW, w);
        ASSERT_TRUE(uploadSolidMask(solid.data()));
        // The vent word is zeroed before each probe so each case starts from zero rather than from
        // the last case's result.
        ASSERT_EQ(cudaMemset(g_solver.words.ventWord, 0, sizeof(unsigned long long)), cudaSuccess);
        FluidCuda::runVentProbe(g_solver);

        int corrected = 0;
        float excess = 0.0f, speed = -1.0f;
        VentProbe probe{};
        ASSERT_TRUE(readVentProbe(corrected, excess, probe, speed));
        EXPECT_EQ(corrected, 7);
        EXPECT_EQ(excess, 3.0f);
        EXPECT_EQ(speed, c.speed);
        EXPECT_EQ(probe.cell[0], c.vent.x);
        EXPECT_EQ(probe.cell[1], c.vent.y);
        EXPECT_EQ(probe.cell[2], c.vent.z);
        const long long vent = cellIndex(g, c.vent.x, c.vent.y, c.vent.z);
        // The second sample is one layer down (index minus nx × ny); on layer 0 both samples come
        // from the vent cell itself.
        const long long below = c.vent.z > 0 ? vent - layer : vent;
        EXPECT_EQ(probe.density[0], density[vent]);
        EXPECT_EQ(probe.density[1], density[below]);
        EXPECT_EQ(probe.pressure[0], pressure[vent]);
        EXPECT_EQ(probe.pressure[1], pressure[below]);
        EXPECT_EQ(probe.wallSquashed, c.squashed);
        EXPECT_EQ(probe.lateralSolids, c.lateral);
        EXPECT_EQ(probe.solidNeighbours, c.all);
    }
}

} // namespace
} // namespace exchange_test
