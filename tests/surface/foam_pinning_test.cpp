// Foam pinning: with pinFoam the whitewater pool's foam is moved onto the surface a pass marches, on the
// dense lattice and in sparse bricks, for the implicit and the density field, within a slab pass's band
// only, and pinOffset fine cells outwards; spray, bubbles and free slots keep their places.
#include "mesh_checks.h"
#include "mesher_test_support.h"

#include "surface/surface_mesher.h"

#include "solver/pool/particle_flags.h"

#include <cmath>
#include <cstring>
#include <string>

using namespace meshtest;
using FluidCuda::g_solver;

namespace {

constexpr float kH = 0.1f;
constexpr int kSlots = 256;
constexpr float kTwoPi = 6.2831853f;

template <class T> void upload(T* device, const std::vector<T>& values) {
    ASSERT_EQ(cudaMemcpy(device, values.data(), values.size() * sizeof(T), cudaMemcpyHostToDevice),
              cudaSuccess);
}

template <class T> std::vector<T> download(const T* device, std::size_t count) {
    std::vector<T> values(count);
    EXPECT_EQ(cudaMemcpy(values.data(), device, count * sizeof(T), cudaMemcpyDeviceToHost), cudaSuccess);
    return values;
}

// The liquid's top: a long gentle wave across x, about 7.5 cells up.
float liquidTop(float x) {
    return 0.75f + 0.08f * std::sin(kTwoPi * x / 1.6f);
}

struct PinCase {
    const char* name;
    bool sparse;
    int method;
    float offset;           // pinOffset, fine cells
    int slabStart, slabEnd; // simulation layers of a slab pass (slabEnd 0: the whole height)
};

class FoamPinningTest : public MesherTest, public ::testing::WithParamInterface<PinCase> {
protected:
    void SetUp() override {
        MesherTest::SetUp();
        SolverConfig config{};
        config.grid = GridP{16, 16, 16, kH, 0.0f, 0.0f, 0.0f};
        config.maxParticles = 40000;
        config.whitewaterCapacity = kSlots;
        ASSERT_TRUE(setupSolver(config)) << getSolverErrorText();
        FluidCuda::deviceZero(g_solver.grid.density, cellCountOf(config.grid));
        std::vector<float4> liquid;
        for (float z = 0.025f; z < 1.6f; z += 0.05f)
            for (float y = 0.025f; y < 1.6f; y += 0.05f)
                for (float x = 0.025f; x < 1.6f; x += 0.05f)
                    if (z < liquidTop(x)) liquid.push_back(float4{x, y, z, 0.0f});
        ASSERT_LE(liquid.size(), std::size_t(g_solver.pool.capacity));
        upload(g_solver.pool.position, liquid);
        upload(g_solver.pool.velocity, std::vector<float4>(liquid.size(), float4{0, 0, 0, 0.5f}));
        upload(g_solver.pool.flags, std::vector<ParticleFlags>(liquid.size(), makeParticleFlags(0, 0, 0, 0)));
        g_solver.pool.live = static_cast<int>(liquid.size());

        // Foam from two cells under the liquid's top to two over it, young and old; then one spray droplet,
        // one bubble and a free slot, each where foam would be pinned.
        positions_.assign(kSlots, float4{0, 0, 0, -1.0f});
        velocities_.assign(kSlots, float4{0, 0, 0, 0});
        const float heights[] = {-0.2f, -0.1f, 0.0f, 0.1f, 0.2f};
        int slot = 0;
        for (int j = 0; j < 6; ++j)
            for (int i = 0; i < 6; ++i)
                for (const float dz : heights) {
                    const float x = 0.35f + 0.18f * i, y = 0.33f + 0.19f * j;
                    positions_[slot] = float4{x, y, liquidTop(x) + dz, slot % 2 ? 3.5f : 0.2f};
                    velocities_[slot++] = float4{0.1f, 0, 0, 0.6f};
                }
        foamSlots_ = slot;
        for (const float velocityW : {1.5f, 2.5f, -1.0f}) {
            positions_[slot] = float4{0.8f, 0.8f, liquidTop(0.8f) + 0.1f, velocityW < 0.0f ? -1.0f : 0.3f};
            velocities_[slot++].w = velocityW;
        }
        upload(g_solver.whitewater.position, positions_);
        upload(g_solver.whitewater.velocity, velocities_);
    }

    std::vector<float4> positions_, velocities_;
    int foamSlots_ = 0;
};

Point pointOf(const float4& p) {
    return Point{p.x, p.y, p.z};
}

// Each foam particle in the pass's band ends on the marched surface (or pinOffset fine cells off it, on the
// air side) within a quarter of a fine cell, the gap between the field's trilinear iso surface and the
// tetrahedra's; foam outside the band and every other slot is left exactly as it was.
TEST_P(FoamPinningTest, FoamEndsOnTheMarchedSurface) {
    const PinCase& c = GetParam();
    MesherParams params = plainParams();
    params.method = c.method;
    params.isoLevel = c.method == 1 ? 1.0f : 0.93f;
    params.smoothPasses = 1.0f;
    params.sparse = c.sparse ? 1 : 0;
    params.pinFoam = 1;
    params.pinOffset = c.offset;
    params.slabStart = c.slabStart;
    params.slabEnd = c.slabEnd;
    params.slabMargin = 4;
    const Soup soup = readSoup(buildSurfaceMesh(params));
    ASSERT_FALSE(soup.triangles.empty());
    const float l = meshCellSize();
    const bool slab = c.slabEnd >= 1;
    const float bandLow = slab ? float(c.slabStart) * kH : -1e30f,
                bandHigh = slab ? float(c.slabEnd) * kH : 1e30f;

    const std::vector<float4> pinned = download(g_solver.whitewater.position, kSlots);
    const std::vector<float4> velocities = download(g_solver.whitewater.velocity, kSlots);
    int moved = 0;
    for (int s = 0; s < kSlots; ++s) {
        SCOPED_TRACE("slot " + std::to_string(s));
        const float4 &before = positions_[std::size_t(s)], &after = pinned[std::size_t(s)];
        EXPECT_EQ(after.w, before.w) << "the age stays";
        EXPECT_EQ(velocities[std::size_t(s)].w, velocities_[std::size_t(s)].w) << "the class and life stay";
        const bool inBand = before.z >= bandLow && before.z < bandHigh;
        if (s >= foamSlots_ || !inBand) {
            EXPECT_EQ(after.x, before.x);
            EXPECT_EQ(after.y, before.y);
            EXPECT_EQ(after.z, before.z);
            continue;
        }
        ++moved;
        const double distance = distanceToSoup(soup, pointOf(after));
        EXPECT_NEAR(distance, std::fabs(c.offset) * l, 0.25 * l);
        // Off the surface on the air side: the wave is gentle, so outwards is up.
        if (c.offset > 0.0f) {
            EXPECT_GT(after.z, liquidTop(after.x));
        }
    }
    EXPECT_GT(moved, slab ? foamSlots_ / 5 : foamSlots_ - 1);
}

INSTANTIATE_TEST_SUITE_P(Meshers, FoamPinningTest,
                         ::testing::Values(PinCase{"DenseImplicit", false, 1, 0.0f, 0, 0},
                                           PinCase{"DenseDensity", false, 0, 0.0f, 0, 0},
                                           PinCase{"SparseImplicit", true, 1, 0.0f, 0, 0},
                                           PinCase{"SparseDensity", true, 0, 0.0f, 0, 0},
                                           PinCase{"DenseOffsetOutwards", false, 1, 0.5f, 0, 0},
                                           PinCase{"SparseOffsetOutwards", true, 1, 0.5f, 0, 0},
                                           PinCase{"DenseSlabBand", false, 1, 0.0f, 0, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without pinFoam the pool is not touched.
TEST_F(FoamPinningTest, NothingMovesWithoutPinning) {
    MesherParams params = plainParams();
    params.method = 1;
    for (const int sparse : {0, 1}) {
        params.sparse = sparse;
        ASSERT_GT(buildSurfaceMesh(params), 0);
        const std::vector<float4> after = download(g_solver.whitewater.position, kSlots);
        for (int s = 0; s < kSlots; ++s)
            EXPECT_EQ(std::memcmp(&after[std::size_t(s)], &positions_[std::size_t(s)], sizeof(float4)), 0);
    }
}

} // namespace
