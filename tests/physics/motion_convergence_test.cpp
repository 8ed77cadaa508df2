// Liquid in motion converges as the substeps grow and does not hang on their count: a dam break's front
// agrees across 1 to 8 substeps and CFL 0.5 to 3; a blob falls g t^2 / 2 whatever the substeps it takes, and
// keeps its shape when each substep carries it several cells into the air; a deep tank sloshes at the
// period of linear theory and keeps its swing.
#include "tests/physics/physics_scenes.h"

#include "settings/settings_record.h"
#include "solver/solver.h"

#include "platform/cuda/kfx_sim_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

class MotionTest : public ::testing::Test {
protected:
    void SetUp() override { kfxsim::setCpuThreads(1); }
    void TearDown() override { releaseSolver(); }
};

// A square column 24 cells on a side collapsing in a tank four times as long: the front at T = t sqrt(2 g /
// a) of 1, 2 and 3 within 3 % of the default settings' (2 substeps at least, CFL 1.5) at every substep count
// and CFL number.
TEST_F(MotionTest, ADamBreaksFrontAgreesAcrossSubstepsAndCfl) {
    const std::vector<double> times{1.0, 2.0, 3.0};
    const auto front = [&](const std::function<void(SimSettings&)>& tweak) {
        tweak(physics::defaultSettings());
        return physics::runDamBreak(physics::damBreakTank(1.0f, 96, 24, 4), 24, times).front;
    };
    const std::vector<double> reference = front([](SimSettings&) {});
    ASSERT_EQ(reference.size(), times.size());
    struct Variant {
        const char* name;
        std::function<void(SimSettings&)> tweak;
    };
    const Variant variants[] = {
        {"1 substep", [](SimSettings& s) { s.substeps = 1; }},
        {"4 substeps", [](SimSettings& s) { s.substeps = 4; }},
        {"8 substeps", [](SimSettings& s) { s.substeps = 8; }},
        {"CFL 0.5", [](SimSettings& s) { s.cfl = 0.5f; }},
        {"CFL 3", [](SimSettings& s) { s.cfl = 3.0f; }},
    };
    for (const Variant& v : variants) {
        const std::vector<double> z = front(v.tweak);
        ASSERT_EQ(z.size(), times.size()) << v.name;
        for (std::size_t i = 0; i < times.size(); ++i)
            EXPECT_NEAR(z[i] / reference[i], 1.0, 0.03) << v.name << " at T = " << times[i];
    }
}

// A blob falling freely for 0.4 s without damping, at CFL 0.5 from one substep a frame, so that its count
// grows frame after frame as the blob speeds up: its particles' mean falls g t^2 / 2 within a thousandth. A
// particle's velocity is its move's, half a substep ahead of its position, and the body accelerations' kick
// that follows a change of substep length is the mean of the two lengths; a whole substep's kick set it a
// growing half step's speed ahead. At quarter-unit cells a frame is two cell times, and the fall starts
// under the settle ramp that follows a fill: its limit rises through each frame, and one held at the
// frame's start for the whole first frame cut the fall short by 2.5 %.
TEST_F(MotionTest, AFreeFallIsGravitysWhateverTheSubsteps) {
    for (const float cell : {1.0f, 0.25f}) {
        SimSettings& s = physics::defaultSettings();
        s.damping = 0.0f;
        s.substeps = 1;
        s.maxSubsteps = 64;
        s.cfl = 0.5f;
        const physics::FallFigures f = physics::runFallingBlob(physics::fallingBlobTank(cell, 12, 0.4), 0.4);
        EXPECT_NEAR(f.fallOverTheory, 1.0, 0.001) << "cells of " << cell;
    }
}

// The same blob at CFL 3, each substep carrying it some three cells: the move samples the grid half a substep
// ahead (RK2), out in the air below the blob, where only the velocity carried out of the liquid holds it.
// It keeps its height (1st to 99th percentile of z) within 3 %; carried a single face layer, its lower
// particles read still air there and it stretched.
TEST_F(MotionTest, ABlobFastThroughTheAirKeepsItsShape) {
    SimSettings& s = physics::defaultSettings();
    s.damping = 0.0f;
    s.substeps = 1;
    s.maxSubsteps = 64;
    s.cfl = 3.0f;
    const physics::FallFigures f = physics::runFallingBlob(physics::fallingBlobTank(1.0f, 12, 0.4), 0.4);
    EXPECT_NEAR(f.heightKept, 1.0, 0.03);
    EXPECT_NEAR(f.fallOverTheory, 1.0, 0.01);
}

// A tank 50 cells long and 40 deep (k d = 2.5) tilted 2 cells at its ends, under the defaults: its first
// mode's period within 3 % of linear theory and at least 85 % of its swing kept per period, over 8 periods.
TEST_F(MotionTest, ADeepTankSloshesAtTheLinearPeriodAndKeepsItsSwing) {
    physics::defaultSettings();
    const physics::SloshFigures f = physics::runSlosh(physics::sloshTank(1.0f, 50, 40, 4, 2.0f), 40, 8);
    EXPECT_NEAR(f.periodOverTheory, 1.0, 0.03);
    EXPECT_GT(f.keptPerPeriod, 0.85);
}

} // namespace
