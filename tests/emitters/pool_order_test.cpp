// Every pass that adds particles to the main pool or compacts it leaves the same pool, slot by slot and id by
// id, whatever the number of workers and the order their blocks and threads ran in: the sums taken later in
// slot order and whitewater's births in particle order then come out the same on every re-run.
#include "emitter_test_support.h"

#include "particles/compaction.h"
#include "tests/thread_order.h"

#include <cstring>
#include <functional>

using namespace emittest;

namespace {

constexpr int kSide = 12;

class PoolOrderTest : public EmitterFixture {
protected:
    // Solid cells below z = layers, on both the solid and the exclusion mask.
    void solidBelow(int layers) {
        const GridP& g = grid();
        std::vector<std::uint8_t> solid(static_cast<std::size_t>(cellCountOf(g)), 0);
        for (int k = 0; k < layers; ++k)
            for (int j = 0; j < g.ny; ++j)
                for (int i = 0; i < g.nx; ++i)
                    solid[static_cast<std::size_t>(cellIndex(g, i, j, k))] = 1;
        ASSERT_TRUE(uploadSolidMask(solid.data()));
        ASSERT_TRUE(uploadExclusionMask(solid.data()));
    }

    // A fresh solver with a lower half filled at five particles a cell (ids kept), then `pass`, run on
    // `workers` workers in shuffled or fixed order; the pool afterwards.
    template <class Pass> PoolCopy runOn(int workers, bool shuffled, const Pass& pass) {
        testorder::runThreadsOn(workers, shuffled, 7);
        releaseSolver();
        setUpGrid(kSide, kSide, kSide, 200000, true);
        EXPECT_GT(fillCells(make_int3(0, 0, 0), make_int3(kSide, kSide, kSide / 2), 5), 2000);
        pass();
        return readPool();
    }
};

struct PassCase {
    const char* name;
    std::function<void()> run;
};

TEST_F(PoolOrderTest, EveryAppendAndCompactionLeavesTheSamePoolInAnyThreadOrder) {
    const PassCase cases[] = {
        {"box fill", [] {}},
        {"shape emitter",
         [] {
             EXPECT_GT(emitFromShape(0.5f, 0.5f, 3.5f, 5.5f, 5.5f, 5.5f, nullptr, 0, 0, -1, 2.0f, 3000, 7u,
                                     kEmitBox, 0.5f),
                       4000);
         }},
        {"material emitter",
         [this] {
             const GridP& g = grid();
             std::vector<std::uint8_t> mask(static_cast<std::size_t>(cellCountOf(g)), 0);
             for (long long c = cellCountOf(g) / 2; c < cellCountOf(g); c += 3)
                 mask[static_cast<std::size_t>(c)] = 1;
             int overflow = 0;
             EXPECT_GT(emitMaterialFromMask(mask.data(), 2, 8, 0.0f, 0.0f, -1.0f, 5u, overflow), 1000);
         }},
        {"open-side removal",
         [this] {
             const GridP& g = grid();
             std::vector<float4> positions = steptest::readDevice(g_solver.pool.position, g_solver.pool.live);
             for (std::size_t i = 0; i < positions.size(); i += 3)
                 positions[i].x = g.ox - 3.0f * g.h;
             steptest::writeDevice(g_solver.pool.position, positions);
             FluidCuda::removeParticlesGone(g_solver);
         }},
        {"solid purge",
         [this] {
             solidBelow(2);
             EXPECT_LT(compactDeadParticles(), kSide * kSide * (kSide / 2) * 5);
         }},
    };
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PoolCopy fixed = runOn(1, false, c.run);
        const int nextId = getNextParticleId();
        const PoolCopy shuffled = runOn(3, true, c.run);
        ASSERT_EQ(shuffled.position.size(), fixed.position.size());
        EXPECT_EQ(std::memcmp(shuffled.position.data(), fixed.position.data(),
                              fixed.position.size() * sizeof(float4)),
                  0)
            << "a slot holds another particle";
        EXPECT_EQ(shuffled.id, fixed.id);
        EXPECT_EQ(getNextParticleId(), nextId);
    }
}

} // namespace
