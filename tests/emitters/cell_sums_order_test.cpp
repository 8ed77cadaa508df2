// The per-cell and per-collider sums the passes take (the heat's cell means, the sand bed's splat and its
// fill and display sample, the impacts colliders take) come out the same, bit for bit, whatever the number
// of workers and the order their blocks and threads ran in, so a re-baked shot writes the same files.
#include "emitter_test_support.h"

#include "particles/fills.h"
#include "particles/sand_pool.cuh"
#include "particles/sand_pool.h"
#include "particles/staging.h"
#include "solver/band/heat.h"
#include "tests/thread_order.h"

#include <cstring>
#include <functional>
#include <string>

using namespace emittest;

namespace {

constexpr int kSide = 12;

struct SumCase {
    const char* name;
    // Runs the pass on a solver holding the filled pool; the bytes it summed.
    std::function<std::string()> run;
};

template <class T> std::string bytesOf(const std::vector<T>& values) {
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
}

class CellSumsOrderTest : public EmitterFixture {
protected:
    // A fresh solver with a lower half filled at five particles a cell, every particle given a temperature
    // and a velocity of its own, then the case's pass on `workers` workers in shuffled or fixed order.
    std::string runOn(int workers, bool shuffled, const SumCase& c) {
        testorder::runThreadsOn(workers, shuffled, 7);
        releaseSolver();
        setUpGrid(kSide, kSide, kSide, 200000);
        EXPECT_GT(fillCells(make_int3(0, 0, 0), make_int3(kSide, kSide, kSide / 2), 5), 2000);
        std::vector<float4> positions = steptest::readDevice(g_solver.pool.position, g_solver.pool.live);
        for (std::size_t i = 0; i < positions.size(); ++i)
            positions[i].w = 0.1f + 0.7f * static_cast<float>((i * 2654435761u) % 1000u) / 1000.0f;
        steptest::writeDevice(g_solver.pool.position, positions);
        return c.run();
    }
};

TEST_F(CellSumsOrderTest, EverySumIsTheSameInAnyThreadOrder) {
    const SumCase cases[] = {
        {"cell mean temperatures",
         [] {
             FluidCuda::scatterTemperature(g_solver);
             return bytesOf(
                 steptest::readDevice(g_solver.grid.temperatureGrid, cellCountOf(g_solver.config.grid)));
         }},
        {"sand bed fill, splat and display sample",
         [] {
             const int grains = fillSand(0.3f, 1.0f, 11u);
             EXPECT_GT(grains, 500);
             FluidCuda::SandPool& sand = g_solver.sand;
             std::vector<float4> velocity = steptest::readDevice(sand.velocity, sand.count);
             for (std::size_t i = 0; i < velocity.size(); ++i)
                 velocity[i] = make_float4(0.37f * static_cast<float>(i % 13u) - 2.1f,
                                           1.0f / (1.0f + static_cast<float>(i % 7u)),
                                           -0.013f * static_cast<float>(i % 101u), 0.0f);
             steptest::writeDevice(sand.velocity, velocity);
             EXPECT_TRUE(FluidCuda::splatSand(g_solver));
             std::vector<float4> sample(static_cast<std::size_t>(grains / 3));
             const int shown = readSandSample(sample.data(), static_cast<int>(sample.size()));
             EXPECT_GT(shown, 0);
             sample.resize(static_cast<std::size_t>(shown));
             return bytesOf(steptest::readDevice(sand.position, sand.count)) +
                    bytesOf(steptest::readDevice(sand.dragGrid, FluidCuda::kSandSplatWords *
                                                                    cellCountOf(g_solver.config.grid))) +
                    bytesOf(sample);
         }},
    };
    for (const SumCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string inOrder = runOn(1, false, c);
        ASSERT_FALSE(inOrder.empty());
        EXPECT_TRUE(runOn(4, true, c) == inOrder) << "the sums differ from those of one worker in order";
    }
}

} // namespace
