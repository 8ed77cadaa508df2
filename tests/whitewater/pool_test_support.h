// Fixture of the whitewater suites: a set-up solver with a whitewater pool, and direct access to the
// pool's slots (written and read on the host) and to its window upkeep.
#pragma once

#include "tests/solver/step_test_support.h"
#include "whitewater/whitewater_passes.h"

#include <vector>

namespace wwtest {

using FluidCuda::g_solver;

class PoolFixture : public steptest::SolverFixture {
protected:
    void setUpPool(int nx, int ny, int nz, int capacity, float h = 0.1f) {
        SolverConfig config{};
        config.grid = GridP{nx, ny, nz, h, 0.0f, 0.0f, 0.0f};
        config.maxParticles = 200000;
        config.whitewaterCapacity = capacity;
        ASSERT_TRUE(setupSolver(config)) << getSolverErrorText();
    }

    static FluidCuda::WhitewaterPool& pool() { return g_solver.whitewater; }

    // Liquid (8 particles) in every cell and every face at rest, as the splat leaves a full, still grid.
    void fillGridAtRest() {
        steptest::fillDevice(mac().cellCount, cellCountOf(grid()), 8);
        steptest::fillDevice(mac().faceU, uFaceCountOf(grid()), 0.0f);
        steptest::fillDevice(mac().faceV, vFaceCountOf(grid()), 0.0f);
        steptest::fillDevice(mac().faceW, wFaceCountOf(grid()), 0.0f);
    }

    static std::vector<float4> slotPositions() {
        return steptest::readDevice(pool().position, pool().capacity);
    }
    static std::vector<float4> slotVelocities() {
        return steptest::readDevice(pool().velocity, pool().capacity);
    }

    // Makes the given slots live (age 0, class foam, at the grid's middle) and every other slot free.
    void setLiveSlots(const std::vector<int>& slots) {
        std::vector<float4> positions(static_cast<std::size_t>(pool().capacity), make_float4(0, 0, 0, -1.0f));
        std::vector<float4> velocities(positions.size(), make_float4(0, 0, 0, 0));
        const GridP& g = grid();
        for (int slot : slots)
            positions[static_cast<std::size_t>(slot)] =
                make_float4(0.5f * g.nx * g.h, 0.5f * g.ny * g.h, 0.5f * g.nz * g.h, 0.0f);
        steptest::writeDevice(pool().position, positions);
        steptest::writeDevice(pool().velocity, velocities);
    }

    static int liveSlotCount() {
        int live = 0;
        for (const float4& p : slotPositions())
            live += p.w >= 0.0f;
        return live;
    }
    // The largest live slot index, -1 when none is live.
    static int highestLiveSlot() {
        const std::vector<float4> positions = slotPositions();
        for (int i = static_cast<int>(positions.size()) - 1; i >= 0; --i)
            if (positions[static_cast<std::size_t>(i)].w >= 0.0f) return i;
        return -1;
    }
};

} // namespace wwtest
