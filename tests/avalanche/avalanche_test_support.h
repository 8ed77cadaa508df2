// Fixture of the avalanche suites: the simulated device with one worker, an avalanche grid over a terrain
// given as a height function, uniform pack fields, and host copies of the fields after a step.
#pragma once

#include "particles/avalanche.h"
#include "particles/avalanche_state.h"

#include "platform/cuda/kfx_sim_device.h"
#include "tests/solver/step_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>
#include <vector>

namespace avtest {

using FluidCuda::g_avalanche;
using steptest::readDevice;

// Earth's gravity in scene units of metres, and a frame at 30 fps.
constexpr float kGravity = 9.81f;
constexpr float kFrame = 1.0f / 30.0f;

// A step that only flows: no release, no erosion, no powder, no turbulent friction.
inline AvalancheStepParams plainFlow() {
    AvalancheStepParams p{};
    p.dt = kFrame;
    p.g = kGravity;
    p.rho = 250.0f;
    p.fractureReach = 1;
    p.cfl = 0.4f;
    p.minDepth = 1e-4f;
    p.depthScale = 1.0f;
    p.speedScale = 0.5f * kGravity;
    return p;
}

struct Fields {
    std::vector<float> flow, pack, powder;
};

class AvalancheFixture : public steptest::SolverFixture {
protected:
    void TearDown() override {
        freeAvalanche();
        steptest::SolverFixture::TearDown();
    }

    // a x b cells of size c from the origin, terrain height(x, y) at cell centres, a uniform pack, weak
    // layer cohesion and friction.
    void buildSlope(int a, int b, float c, const std::function<float(float, float)>& height, float pack,
                    float cohesion = 0.0f, float friction = 0.0f) {
        ASSERT_TRUE(allocAvalanche(a, b, c, 0.0f, 0.0f));
        std::vector<float> heights(static_cast<std::size_t>(a) * b);
        for (int y = 0; y < b; ++y)
            for (int x = 0; x < a; ++x)
                heights[static_cast<std::size_t>(y) * a + x] = height((x + 0.5f) * c, (y + 0.5f) * c);
        ASSERT_TRUE(uploadAvalancheTerrain(heights.data()));
        const std::vector<float> packs(heights.size(), pack), cohesions(heights.size(), cohesion),
            frictions(heights.size(), friction);
        ASSERT_TRUE(uploadAvalancheFields(packs.data(), cohesions.data(), frictions.data()));
        clearAvalancheFlow();
    }

    static Fields fields() {
        const std::size_t cells = static_cast<std::size_t>(g_avalanche.cells());
        Fields f{std::vector<float>(cells), std::vector<float>(cells), std::vector<float>(cells)};
        EXPECT_TRUE(readAvalancheFields(f.flow.data(), f.pack.data(), f.powder.data(), (long long)cells));
        return f;
    }

    static double total(const std::vector<float>& values) {
        double sum = 0.0;
        for (float v : values)
            sum += std::fmax(v, 0.0f);
        return sum;
    }
    static double snow(const Fields& f) { return total(f.flow) + total(f.pack); }

    // Puts flow of depth h moving at (u, v) into every cell.
    static void setFlow(float h, float u, float v) {
        const long long cells = g_avalanche.cells();
        steptest::fillDevice(g_avalanche.h, cells, h);
        steptest::fillDevice(g_avalanche.hu, cells, h * u);
        steptest::fillDevice(g_avalanche.hv, cells, h * v);
    }
};

} // namespace avtest
