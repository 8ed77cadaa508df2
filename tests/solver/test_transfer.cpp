// The particle-to-grid transfer: a uniform velocity and (with APIC) a linear field survive the splat and
// normalisation exactly on every face a particle reaches, the normalising threshold, the clamped sampling
// at and beyond the grid's edges, the particle speed maximum, and the liquid's velocity carried into the air.
#include "step_test_support.h"

#include "solver/step/frame_step.h"
#include "solver/transfer/transfer.h"
#include "solver/transfer/velocity_extrapolation.h"
#include "solver/core/grid_layout.cuh"
#include "solver/core/occupied_layers.h"

#include <cmath>
#include <limits>
#include <random>

using namespace steptest;
using FluidCuda::clearSplat;
using FluidCuda::normalizeFaces;
using FluidCuda::splatParticles;

namespace {

// An odd-sized grid away from the origin, so no count is a multiple of 256 and no offset is zero.
class TransferTest : public SolverFixture {
protected:
    void SetUp() override {
        SolverFixture::SetUp();
        setUpSolver(7, 6, 5, 0.25f, make_float3(-1.0f, 0.5f, 2.0f));
    }

    std::vector<float4> randomPositions(int count, unsigned seed) const {
        const GridP& g = grid();
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::vector<float4> positions;
        for (int n = 0; n < count; ++n)
            positions.push_back(make_float4(g.ox + unit(rng) * g.nx * g.h, g.oy + unit(rng) * g.ny * g.h,
                                            g.oz + unit(rng) * g.nz * g.h, 0.0f));
        return positions;
    }

    void transfer() {
        clearSplat(mac(), grid());
        splatParticles(g_solver.pool, mac(), grid(), &g_solver.particleSort);
        normalizeFaces(mac(), grid());
    }

    struct Component {
        const float* face;
        const float* weight;
        const float* saved;
        long long count;
    };
    Component component(int c) {
        auto& m = mac();
        const GridP& g = grid();
        if (c == 0) return {m.faceU, m.weightU, m.savedU, uFaceCountOf(g)};
        if (c == 1) return {m.faceV, m.weightV, m.savedV, vFaceCountOf(g)};
        return {m.faceW, m.weightW, m.savedW, wFaceCountOf(g)};
    }
};

TEST_F(TransferTest, UniformVelocityIsReproducedOnEveryReachedFaceAndCountsStartAfresh) {
    const float3 velocity = make_float3(1.5f, -2.0f, 0.5f);
    const std::vector<float4> positions = randomPositions(300, 7);
    placeParticles(positions, velocity);
    transfer();
    const float expected[3] = {velocity.x, velocity.y, velocity.z};
    for (int c = 0; c < 3; ++c) {
        const Component comp = component(c);
        const auto face = readDevice(comp.face, comp.count);
        const auto weight = readDevice(comp.weight, comp.count);
        const auto saved = readDevice(comp.saved, comp.count);
        int reached = 0;
        for (long long f = 0; f < comp.count; ++f) {
            const float want = weight[f] > 1e-8f ? expected[c] : 0.0f;
            reached += weight[f] > 1e-8f;
            ASSERT_NEAR(face[f], want, 1e-5f) << "component " << c << " face " << f;
            ASSERT_EQ(saved[f], face[f]);
        }
        EXPECT_GT(reached, comp.count / 2) << "the particles cover most faces";
    }
    long long counted = 0;
    for (int n : readDevice(mac().cellCount, cellCountOf(grid())))
        counted += n;
    EXPECT_EQ(counted, 300);

    // The pool emptied: the next transfer counts no particle and reaches no face.
    g_solver.pool.live = 0;
    transfer();
    for (int n : readDevice(mac().cellCount, cellCountOf(grid())))
        ASSERT_EQ(n, 0);
    for (float w : readDevice(mac().weightU, uFaceCountOf(grid())))
        ASSERT_EQ(w, 0.0f);
}

TEST_F(TransferTest, AffineTransferReproducesALinearField) {
    // v(x) = A x + c: each particle carries v at its position and A as its APIC matrix.
    const float A[3][3] = {{0.5f, -1.0f, 0.25f}, {2.0f, 0.0f, -0.5f}, {-0.75f, 1.5f, 1.0f}};
    const float c[3] = {0.1f, -0.2f, 0.3f};
    auto field = [&](int row, float3 p) {
        return A[row][0] * p.x + A[row][1] * p.y + A[row][2] * p.z + c[row];
    };
    const std::vector<float4> positions = randomPositions(400, 11);
    std::vector<float4> velocities;
    std::vector<float> matrices;
    for (const float4& q : positions) {
        const float3 p = make_float3(q.x, q.y, q.z);
        velocities.push_back(make_float4(field(0, p), field(1, p), field(2, p), 0.5f));
        for (const auto& row : A)
            matrices.insert(matrices.end(), row, row + 3);
    }
    ASSERT_TRUE(
        uploadParticles(positions.data(), velocities.data(), static_cast<int>(positions.size()), nullptr));
    FluidCuda::keepOptionalParticleArrays(g_solver, false, true);
    ASSERT_TRUE(g_solver.pool.apicValid);
    writeDevice(g_solver.pool.apic, matrices);
    transfer();

    const GridP& g = grid();
    for (int comp = 0; comp < 3; ++comp) {
        const Component cp = component(comp);
        const auto face = readDevice(cp.face, cp.count);
        const auto weight = readDevice(cp.weight, cp.count);
        const int nx = g.nx + (comp == 0), ny = g.ny + (comp == 1);
        for (long long f = 0; f < cp.count; ++f) {
            if (weight[f] <= 1e-8f) continue;
            const int i = static_cast<int>(f % nx), j = static_cast<int>(f / nx % ny),
                      k = static_cast<int>(f / nx / ny);
            const float3 at = make_float3(g.ox + (i + (comp == 0 ? 0.0f : 0.5f)) * g.h,
                                          g.oy + (j + (comp == 1 ? 0.0f : 0.5f)) * g.h,
                                          g.oz + (k + (comp == 2 ? 0.0f : 0.5f)) * g.h);
            ASSERT_NEAR(face[f], field(comp, at), 2e-4f) << "component " << comp << " face " << f;
        }
    }
}

TEST_F(TransferTest, NormalisingKeepsOnlyFacesAboveTheWeightThreshold) {
    struct Case {
        const char* name;
        float sum, weight, velocity;
    };
    const Case cases[] = {
        {"weight exactly 1e-8 is empty", 5.0f, 1e-8f, 0.0f},
        {"no weight", 0.0f, 0.0f, 0.0f},
        {"just above the threshold", 4e-8f, 2e-8f, 2.0f},
        {"an ordinary face", 3.0f, 1.5f, 2.0f},
    };
    const long long count = uFaceCountOf(grid());
    std::vector<float> sums(count, 0.0f), weights(count, 0.0f);
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        sums[n] = cases[n].sum;
        weights[n] = cases[n].weight;
    }
    writeDevice(mac().faceU, sums);
    writeDevice(mac().weightU, weights);
    fillDevice(mac().weightV, vFaceCountOf(grid()), 0.0f);
    fillDevice(mac().weightW, wFaceCountOf(grid()), 0.0f);
    normalizeFaces(mac(), grid());
    const auto face = readDevice(mac().faceU, count);
    const auto saved = readDevice(mac().savedU, count);
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        EXPECT_FLOAT_EQ(face[n], cases[n].velocity) << cases[n].name;
        EXPECT_FLOAT_EQ(saved[n], cases[n].velocity) << cases[n].name;
    }
}

// A particle on or beyond the grid's edge splats onto the last faces and the edge cell, never past them.
TEST_F(TransferTest, PointsAtAndBeyondTheEdgesSampleTheLastFaces) {
    const GridP& g = grid();
    const float yMid = g.oy + 2.5f * g.h, zMid = g.oz + 2.5f * g.h;
    struct Case {
        const char* name;
        float x;
        int face; // the u face that takes all of the weight
        int cell; // the cell counted
    };
    const Case cases[] = {
        {"exactly on the maximum face", g.ox + g.nx * g.h, g.nx, g.nx - 1},
        {"beyond the maximum face", g.ox + (g.nx + 3) * g.h, g.nx, g.nx - 1},
        {"below the minimum face", g.ox - 2.0f * g.h, 0, 0},
    };
    for (const Case& c : cases) {
        const std::vector<float4> one = {make_float4(c.x, yMid, zMid, 0.0f)};
        placeParticles(one, make_float3(3.0f, 0.0f, 0.0f));
        transfer();
        const auto weight = readDevice(mac().weightU, uFaceCountOf(g));
        const auto face = readDevice(mac().faceU, uFaceCountOf(g));
        float onFace = 0.0f, total = 0.0f;
        for (long long f = 0; f < uFaceCountOf(g); ++f) {
            total += weight[f];
            if (f % (g.nx + 1) == c.face) onFace += weight[f];
            if (weight[f] > 1e-8f) {
                EXPECT_FLOAT_EQ(face[f], 3.0f) << c.name;
            }
        }
        EXPECT_NEAR(total, 1.0f, 1e-6f) << c.name;
        EXPECT_NEAR(onFace, 1.0f, 1e-6f) << c.name;
        const auto counts = readDevice(mac().cellCount, cellCountOf(g));
        EXPECT_EQ(counts[cellIndex(g, c.cell, 2, 2)], 1) << c.name;
    }
}

TEST_F(TransferTest, MaximumSpeedIsTheFastestParticleAndNaNCountsAsNone) {
    std::vector<float4> positions = randomPositions(300, 3);
    std::vector<float4> velocities(positions.size(), make_float4(1.0f, 0.0f, 0.0f, 0.5f));
    velocities.back() = make_float4(3.0f, 4.0f, 0.0f, 0.5f); // in the last, partial block
    ASSERT_TRUE(uploadParticles(positions.data(), velocities.data(), 300, nullptr));
    EXPECT_FLOAT_EQ(FluidCuda::measureMaxSpeed(g_solver.pool, g_solver.words.maxSpeed), 5.0f);

    velocities[10].y = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE(uploadParticles(positions.data(), velocities.data(), 300, nullptr));
    EXPECT_EQ(FluidCuda::sanitizedSpeed(FluidCuda::measureMaxSpeed(g_solver.pool, g_solver.words.maxSpeed)),
              0.0f);
}

} // namespace

namespace {

// The layers holding a cell with a count: none, one, both ends of the grid, every layer.
TEST_F(TransferTest, OccupiedLayersSpanTheLayersWhoseCellsHaveACount) {
    const GridP& g = grid();
    struct Case {
        const char* name;
        std::vector<int> layers; // one counted cell in each, at a different place in its layer
        FluidCuda::LayerSpan expected;
    };
    const Case cases[] = {
        {"no particles", {}, {0, -1}},
        {"one layer in the middle", {2}, {2, 2}},
        {"the first and the last layer", {0, g.nz - 1}, {0, g.nz - 1}},
        {"every layer", {0, 1, 2, 3, 4}, {0, 4}},
    };
    for (const Case& c : cases) {
        std::vector<std::int32_t> counts(cellCountOf(g), 0);
        for (int k : c.layers)
            counts[cellIndex(g, (3 * k + 1) % g.nx, (2 * k + 5) % g.ny, k)] = 1;
        writeDevice(mac().cellCount, counts);
        const FluidCuda::LayerSpan span =
            FluidCuda::occupiedLayers(mac().cellCount, g, g_solver.words.counter);
        EXPECT_EQ(span.first, c.expected.first) << c.name;
        EXPECT_EQ(span.last, c.expected.last) << c.name;
    }
}

// The faces of a block of liquid with air above and below carry its velocity; after the extrapolation every
// face within three layers of them (counted in faces of the same component) holds that velocity too, in
// the saved arrays as well when asked, and faces farther out and the liquid's own faces keep theirs.
TEST_F(TransferTest, TheLiquidsVelocityReachesThreeLayersOfFacesIntoTheAir) {
    const GridP& g = grid();
    setUpSolver(12, 11, 12, 0.25f);
    std::vector<std::int32_t> counts(cellCountOf(g), 0);
    const auto inBlock = [](int i, int j, int k) { return i < 3 && j < 2 && k >= 6 && k < 8; };
    for (int k = 0; k < g.nz; ++k)
        for (int j = 0; j < g.ny; ++j)
            for (int i = 0; i < g.nx; ++i)
                counts[cellIndex(g, i, j, k)] = inBlock(i, j, k) ? 8 : 0;
    writeDevice(mac().cellCount, counts);
    writeDevice(mac().solidMask, std::vector<std::uint8_t>(cellCountOf(g), 0));
    const float liquid[3] = {2.0f, -1.0f, -3.0f}, far = 7.0f;
    float* faces[3] = {mac().faceU, mac().faceV, mac().faceW};
    float* saved[3] = {mac().savedU, mac().savedV, mac().savedW};
    // The distance in face layers from the liquid's faces: the steps along the axes to the nearest face one
    // of whose cells lies in the block.
    const auto layersOut = [&](int component, int i, int j, int k) {
        int best = 1 << 20;
        for (int fk = 0; fk <= g.nz; ++fk)
            for (int fj = 0; fj <= g.ny; ++fj)
                for (int fi = 0; fi <= g.nx; ++fi) {
                    const int3 low =
                        make_int3(fi - (component == 0), fj - (component == 1), fk - (component == 2));
                    const bool touches = inBlock(fi, fj, fk) || (low.x >= 0 && low.y >= 0 && low.z >= 0 &&
                                                                 inBlock(low.x, low.y, low.z));
                    if (touches)
                        best = std::min(best, std::abs(fi - i) + std::abs(fj - j) + std::abs(fk - k));
                }
        return best;
    };
    for (int c = 0; c < 3; ++c) {
        const int3 dims = FluidCuda::faceDims(g, c);
        std::vector<float> values(static_cast<std::size_t>(FluidCuda::countOf(dims)));
        for (int k = 0; k < dims.z; ++k)
            for (int j = 0; j < dims.y; ++j)
                for (int i = 0; i < dims.x; ++i)
                    values[FluidCuda::indexIn(dims, i, j, k)] = layersOut(c, i, j, k) == 0 ? liquid[c] : far;
        writeDevice(faces[c], values);
        writeDevice(saved[c], values);
    }
    FluidCuda::extrapolateFaceVelocities(mac(), g, 3, true, g_solver.words.counter);
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE("component " + std::to_string(c));
        const int3 dims = FluidCuda::faceDims(g, c);
        const std::vector<float> values = readDevice(faces[c], FluidCuda::countOf(dims));
        const std::vector<float> savedValues = readDevice(saved[c], FluidCuda::countOf(dims));
        for (int k = 0; k < dims.z; ++k)
            for (int j = 0; j < dims.y; ++j)
                for (int i = 0; i < dims.x; ++i) {
                    const long long f = FluidCuda::indexIn(dims, i, j, k);
                    const float expected = layersOut(c, i, j, k) <= 3 ? liquid[c] : far;
                    ASSERT_EQ(values[f], expected) << i << ", " << j << ", " << k;
                    ASSERT_EQ(savedValues[f], expected) << i << ", " << j << ", " << k;
                }
    }
}

} // namespace
