// The step-parameter record filled from the settings: the values that matter for the defaults and for
// switched settings, the fields left to the caller, the settings it writes back and its solver switches.
#include "solver/core/step_params.h"
#include "object/settings/step_params_fill.h"

#include "settings/settings_record.h"
#include "solver/solver.h"
#include "solver/core/solver_state.h"

#include "platform/cuda/kfx_sim_device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <vector>

namespace {

// Fill byte written over the whole record before each build; the tests count the bytes still
// holding it to find what buildStepParams left alone.
constexpr unsigned char kUntouched = 0xA5;

// A record whose every byte is kUntouched before the build.
StepParams buildFromSettings() {
    // Built from the global settings record, so a build can also write values back into
    // simSettings() and into solver state, as the later tests check; some tests call this for
    // those effects alone and drop the returned copy.
    StepParams params;
    // Filling every byte, padding included, is what lets LeavesTheCallersFieldsAlone tell written
    // bytes from unwritten ones.
    std::memset(&params, kUntouched, sizeof params);
    buildStepParams(params, simSettings());
    return params;
}

bool untouched(const void* field, std::size_t size) {
    // True only when each of the size bytes still holds the fill; a size of 0 gives true.
    const auto* bytes = static_cast<const unsigned char*>(field);
    for (std::size_t i = 0; i < size; ++i)
        if (bytes[i] != kUntouched) return false;
    return true;
}

// Settings are reset before and after each test, so a case's changes never reach the next one.
class StepParamsTest : public ::testing::Test {
protected:
    void SetUp() override { resetSettingsToDefaults(); }
    void TearDown() override { resetSettingsToDefaults(); }
};

TEST_F(StepParamsTest, DefaultsGiveTheUnscaledValues) {
    const StepParams p = buildFromSettings();
    const SimSettings& s = simSettings();
    EXPECT_FLOAT_EQ(s.sceneScale, 1.0f);
    EXPECT_FLOAT_EQ(s.domainSizeMetres, 2.0f); // 200 units of 1 cm
    // Centimetre settings at scene scale 1 stay as they are: gravity is -981, that is 9.81 metres
    // per second squared in centimetres.
    EXPECT_FLOAT_EQ(p.gravity, -981.0f);
    EXPECT_FLOAT_EQ(p.buoyancy, 350.0f);
    EXPECT_FLOAT_EQ(p.granularYield, 8.0f);
    EXPECT_EQ(p.minSubsteps, 2);
    EXPECT_EQ(p.maxSubsteps, 8);
    EXPECT_FLOAT_EQ(p.cfl, 1.5f);
    EXPECT_FLOAT_EQ(p.flipRatio, 0.95f);
    EXPECT_EQ(p.pressureIters, 60);
    EXPECT_EQ(p.splashSpawn, 8);
    EXPECT_EQ(p.foamGrip, 1);
    EXPECT_EQ(p.openSides, 0);
    EXPECT_EQ(p.fireEnabled, 0);
    EXPECT_EQ(p.temperatureEnabled, 0);
    EXPECT_EQ(p.wwEnable, 1);
    // Foam, splash, bubble and mist are all on by default, so the four switches sum to 4.
    EXPECT_EQ(p.foamOn + p.splashOn + p.bubbleOn + p.mistOn, 4);
    EXPECT_EQ(p.whitewaterClasses, 1);
    // Hold at -1000 degrees: below ambient, so off; melt point 900 on the 20..1150 span.
    EXPECT_EQ(p.holdOn, 0);
    EXPECT_FLOAT_EQ(p.holdLevel, 0.0f);
    // The melt point is taken from ambient: (900 - 20) / (1150 - 20) = 880 / 1130, and the
    // 120-degree melt range over the same 1130 gives the span.
    EXPECT_FLOAT_EQ(p.meltLevel, 880.0f / 1130.0f);
    EXPECT_FLOAT_EQ(p.meltSpan, 120.0f / 1130.0f);
}

TEST_F(StepParamsTest, LeavesTheCallersFieldsAlone) {
    const StepParams p = buildFromSettings();
    struct Field {
        const char* name;
        const void* at;
        std::size_t size;
    };
// Each entry records a field's name for the failure message, its address in p and its size.
#define KFX_CALLER_FIELD(name)                                                                               \
    { #name, &p.name, sizeof p.name }
    const Field callerFields[] = {
        KFX_CALLER_FIELD(substepCallback),
        KFX_CALLER_FIELD(substepUser),
        KFX_CALLER_FIELD(dt),
        KFX_CALLER_FIELD(settleSpeed),
        KFX_CALLER_FIELD(singleSubstep),
        KFX_CALLER_FIELD(gravityVector),
        KFX_CALLER_FIELD(frameAcceleration),
        KFX_CALLER_FIELD(frameSpin),
        KFX_CALLER_FIELD(frameSpinRate),
        KFX_CALLER_FIELD(framePivot),
        KFX_CALLER_FIELD(rk2),
        KFX_CALLER_FIELD(colliderSpeed),
        KFX_CALLER_FIELD(audioPulse),
        KFX_CALLER_FIELD(waveAmp),
        KFX_CALLER_FIELD(windX),
        KFX_CALLER_FIELD(windY),
        KFX_CALLER_FIELD(vortex),
        KFX_CALLER_FIELD(turbulence),
        KFX_CALLER_FIELD(simTime),
        KFX_CALLER_FIELD(seed),
    };
#undef KFX_CALLER_FIELD
    // The padding member is counted with the caller's bytes, because the final count expects it to
    // keep the fill too.
    std::size_t callerBytes = sizeof p.pad141;
    for (const Field& field : callerFields) {
        EXPECT_TRUE(untouched(field.at, field.size)) << field.name << " belongs to the caller";
        callerBytes += field.size;
    }
    // Every other byte is the builder's: none may keep the garbage of an uninitialised stack record.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&p);
    std::size_t stillUntouched = 0;
    // Every byte still at the fill is counted; the count must equal exactly the caller's fields
    // plus padding, so each other byte was written by the builder.
    for (std::size_t i = 0; i < sizeof p; ++i)
        stillUntouched += bytes[i] == kUntouched;
    EXPECT_EQ(stillUntouched, callerBytes);
}

// The check receives the settings as well as the record, because some builds write values back
// into the settings.
struct SwitchedCase {
    const char* name;
    std::function<void(SimSettings&)> change;
    std::function<void(const StepParams&, const SimSettings&)> check;
};

void PrintTo(const SwitchedCase& c, std::ostream* os) {
    *os << c.name;
}

class StepParamsSwitched : public StepParamsTest, public ::testing::WithParamInterface<SwitchedCase> {};

TEST_P(StepParamsSwitched, ReachesTheStep) {
    // The change goes into the global settings the build reads; the fixture's TearDown resets them
    // after each case.
    GetParam().change(simSettings());
    const StepParams p = buildFromSettings();
    GetParam().check(p, simSettings());
}

const SwitchedCase switchedCases[] = {
    {"WorldScaleZeroCountsAsOne", [](SimSettings& s) { s.worldScale = 0.0f; },
     [](const StepParams& p, const SimSettings& s) {
         // A world scale of 0 leaves the scene scale at 1, so gravity and the domain size in
         // metres keep their default values.
         EXPECT_FLOAT_EQ(s.sceneScale, 1.0f);
         EXPECT_FLOAT_EQ(p.gravity, -981.0f);
         EXPECT_FLOAT_EQ(s.domainSizeMetres, 2.0f);
     }},
    {"WorldScaleBelowTheFloorCountsAsOne", [](SimSettings& s) { s.worldScale = 0.0009f; },
     [](const StepParams& p, const SimSettings& s) { EXPECT_FLOAT_EQ(s.sceneScale, 1.0f); }},
    {"WorldScaleTenScalesTheCentimetreSettings",
     [](SimSettings& s) {
         s.worldScale = 10.0f;
         s.granularOn = 1;
     },
     [](const StepParams& p, const SimSettings& s) {
         // Scale 10 gives a scene scale of 1 / 10, which multiplies the centimetre settings: -981
         // becomes -98.1, 350 becomes 35 and 8 becomes 0.8; the 2-metre domain becomes 20.
         EXPECT_FLOAT_EQ(s.sceneScale, 0.1f);
         EXPECT_FLOAT_EQ(s.domainSizeMetres, 20.0f);
         EXPECT_FLOAT_EQ(p.gravity, -98.1f);
         EXPECT_FLOAT_EQ(p.buoyancy, 35.0f);
         EXPECT_FLOAT_EQ(p.granularYield, 0.8f);
         EXPECT_EQ(p.granular, 1);
     }},
    {"SplashSpawnAtMostFifty", [](SimSettings& s) { s.splashSpawn = 80; },
     [](const StepParams& p, const SimSettings&) { EXPECT_EQ(p.splashSpawn, 50); }},
    // 300 x 150 x 100 at resolution 4 counts as resolution 8: a nominal cell of 37.5.
    {"RestSpeedsInNominalCells",
     [](SimSettings& s) {
         s.domX = 300.0f;
         s.domY = 150.0f;
         s.domZ = 100.0f;
         s.resolution = 4;
         s.sleepThreshold = 0.2f;
         s.wakeTolerance = 0.1f;
     },
     [](const StepParams& p, const SimSettings&) {
         // Nominal cell 300 / 8 = 37.5: sleep is 0.2 x 37.5 = 7.5, while the wake tolerance 0.1 x
         // 37.5 = 3.75 is raised to half a cell, 18.75.
         EXPECT_FLOAT_EQ(p.sleepSpeed, 7.5f);
         EXPECT_FLOAT_EQ(p.wakeSpeed, 18.75f); // the tolerance is at least half a cell a second
     }},
    {"FoamGripAtLeastOne", [](SimSettings& s) { s.foamGrip = -3; },
     [](const StepParams& p, const SimSettings&) { EXPECT_EQ(p.foamGrip, 1); }},
    // Kernel radius 2.8 cells and an offset of 0.35 fine cells at detail 1.5: pinned foam sits up to 3.03
    // cells above the liquid's cells.
    {"PinnedFoamIsHeldAsHighAsTheMeshedSurface",
     [](SimSettings& s) {
         s.foamOnSurface = 1;
         s.surfaceMesh = 1;
         s.meshSplatRadius = 2.8f;
         s.foamSurfaceOffset = 0.35f;
         // 2.8 + 0.35 / 1.5 = 3.03 cells, and the expected grip of 4 is the next whole cell above
         // it.
         s.meshDetail = 1.5f;
     },
     [](const StepParams& p, const SimSettings&) { EXPECT_EQ(p.foamGrip, 4); }},
    {"PinnedFoamKeepsALongerGrip",
     [](SimSettings& s) {
         s.foamOnSurface = 1;
         s.surfaceMesh = 1;
         // A grip set above what pinning needs is kept as set.
         s.foamGrip = 6;
     },
     [](const StepParams& p, const SimSettings&) { EXPECT_EQ(p.foamGrip, 6); }},
    {"UnmeshedFoamIsNotPinned",
     [](SimSettings& s) {
         s.foamOnSurface = 1;
         // Without the surface mesh the foam is not pinned, and the grip stays at its default of
         // 1.
         s.surfaceMesh = 0;
     },
     [](const StepParams& p, const SimSettings&) { EXPECT_EQ(p.foamGrip, 1); }},
    {"HoldBelowAmbientIsOff", [](SimSettings& s) { s.holdTemperature = 19.0f; },
     [](const StepParams& p, const SimSettings&) {
         // 19 degrees lies below the ambient 20, so the hold is off and its level is 0.
         EXPECT_EQ(p.holdOn, 0);
         EXPECT_FLOAT_EQ(p.holdLevel, 0.0f);
     }},
    {"HoldHalfwayToMolten", [](SimSettings& s) { s.holdTemperature = 585.0f; },
     [](const StepParams& p, const SimSettings&) {
         // (585 - 20) / (1150 - 20) = 565 / 1130 = 0.5, halfway to molten.
         EXPECT_EQ(p.holdOn, 1);
         EXPECT_FLOAT_EQ(p.holdLevel, 0.5f);
     }},
    {"MoltenAtAmbientGivesASpanOfOne",
     [](SimSettings& s) {
         s.moltenTemperature = 20.0f;
         s.meltPoint = 20.5f;
         s.meltRange = -4.0f;
         s.holdTemperature = 100.0f;
     },
     [](const StepParams& p, const SimSettings&) {
         // With molten at ambient and a negative melt range, the span comes out 0 and a hold of
         // 100, above molten, is at level 1.
         EXPECT_FLOAT_EQ(p.meltLevel, 0.5f);
         EXPECT_FLOAT_EQ(p.meltSpan, 0.0f);
         EXPECT_FLOAT_EQ(p.holdLevel, 1.0f);
     }},
    {"FireNeedsTemperature",
     [](SimSettings& s) {
         // Fire needs the temperature switch as well; fire on by itself leaves it off.
         s.fireOn = 1;
         s.temperatureOn = 0;
     },
     [](const StepParams& p, const SimSettings&) { EXPECT_EQ(p.fireEnabled, 0); }},
    {"FireWithTemperature",
     [](SimSettings& s) {
         s.fireOn = 1;
         s.temperatureOn = 1;
     },
     [](const StepParams& p, const SimSettings&) {
         EXPECT_EQ(p.fireEnabled, 1);
         EXPECT_EQ(p.temperatureEnabled, 1);
     }},
    {"OpenSidesAsBits",
     [](SimSettings& s) {
         // The expected 1 | 8 | 32 puts -X at bit 0, +Y at bit 3 and +Z at bit 5.
         s.openNegX = 1;
         s.openPosY = 7; // any nonzero byte is on
         s.openPosZ = 1;
     },
     [](const StepParams& p, const SimSettings&) { EXPECT_EQ(p.openSides, 1 | 8 | 32); }},
    {"ByteSwitchesBecomeZeroOrOne",
     [](SimSettings& s) {
         // Any nonzero switch byte becomes 1 in the record; 0 stays 0.
         s.wwEnable = 0;
         s.mistOn = 3;
         s.apic = 2;
         s.wetMapOn = 9;
     },
     [](const StepParams& p, const SimSettings&) {
         EXPECT_EQ(p.wwEnable, 0);
         EXPECT_EQ(p.mistOn, 1);
         EXPECT_EQ(p.apic, 1);
         EXPECT_EQ(p.wetMap, 1);
     }},
    {"RenamedFieldsFollowTheirSettings",
     [](SimSettings& s) {
         // Each setting lands in a record field of another name; a ww2Preview of 0 turns the
         // default whitewater classes of 1 into 0.
         s.foamSpawn = 33;
         s.mistAirTurb = 0.25f;
         s.clustering = 0.75f;
         s.yieldFlow = 1.5f;
         s.gustRoughness = 0.125f;
         s.foamPatternVariation = 0.375f;
         s.noWarmStart = 1;
         s.ww2Preview = 0;
     },
     [](const StepParams& p, const SimSettings&) {
         EXPECT_EQ(p.foamSpawnDensity, 33);
         EXPECT_FLOAT_EQ(p.mistAirTurbulence, 0.25f);
         EXPECT_FLOAT_EQ(p.coldClustering, 0.75f);
         EXPECT_FLOAT_EQ(p.yieldHold, 1.5f);
         EXPECT_FLOAT_EQ(p.gustContrast, 0.125f);
         EXPECT_FLOAT_EQ(p.patternSizeVariation, 0.375f);
         EXPECT_EQ(p.noPressureWarmStart, 1);
         EXPECT_EQ(p.whitewaterClasses, 0);
     }},
};

INSTANTIATE_TEST_SUITE_P(Settings, StepParamsSwitched, ::testing::ValuesIn(switchedCases),
                         [](const auto& info) { return info.param.name; });

TEST_F(StepParamsTest, SceneScaleWrittenByHandLastsUntilTheNextBuild) {
    // The build writes the scene scale from the world scale, 1 / 4 = 0.25, over whatever was
    // written by hand.
    simSettings().worldScale = 4.0f;
    simSettings().sceneScale = 7.0f;
    buildFromSettings();
    EXPECT_FLOAT_EQ(simSettings().sceneScale, 0.25f);
}

TEST_F(StepParamsTest, HandsTheSpraySpeedFactorToTheSolver) {
    // The factor goes into the global solver's tunables rather than the record, and a negative
    // threshold becomes 0.
    simSettings().autoFoamThreshold = 0.6f;
    buildFromSettings();
    EXPECT_FLOAT_EQ(FluidCuda::g_solver.tunables.spraySpeedFactor, 0.6f);
    simSettings().autoFoamThreshold = -1.0f;
    buildFromSettings();
    EXPECT_FLOAT_EQ(FluidCuda::g_solver.tunables.spraySpeedFactor, 0.0f);
}

// Whitewater switched off and on again between steps starts from an empty pool.
TEST_F(StepParamsTest, WhitewaterBackOnEmptiesThePool) {
    constexpr int kSlots = 1000;
    kfxsim::resetDevice();
    // A small solver with 1000 whitewater slots on the simulated device, so the pool can be read
    // back.
    SolverConfig config{};
    config.grid = GridP{8, 8, 8, 1.0f, 0.0f, 0.0f, 0.0f};
    config.maxParticles = 1000;
    config.whitewaterCapacity = kSlots;
    ASSERT_TRUE(setupSolver(config));
    FluidCuda::WhitewaterPool& ww = FluidCuda::g_solver.whitewater;
    struct Pool {
        int counter;
        int freeSlots;
    };
    // Copies the slot positions and the counter back to the host; a slot with w below 0 counts as
    // free, and the counter starts at -1, so the later check of 0 needs the copy to have written
    // it.
    const auto readPool = [&] {
        std::vector<float4> slots(kSlots);
        Pool pool{-1, 0};
        cudaMemcpy(slots.data(), ww.position, sizeof(float4) * kSlots, cudaMemcpyDeviceToHost);
        cudaMemcpy(&pool.counter, ww.counter, sizeof pool.counter, cudaMemcpyDeviceToHost);
        for (const float4& slot : slots)
            pool.freeSlots += slot.w < 0.0f;
        return pool;
    };

    // This first build records whitewater as on; the pool is then filled with 1000 live slots (w =
    // 0.5) and a counter of 1000.
    buildFromSettings(); // whitewater on, the default
    const std::vector<float4> live(kSlots, make_float4(1.0f, 2.0f, 3.0f, 0.5f));
    ASSERT_EQ(cudaMemcpy(ww.position, live.data(), sizeof(float4) * kSlots, cudaMemcpyHostToDevice),
              cudaSuccess);
    ASSERT_EQ(cudaMemcpy(ww.counter, &kSlots, sizeof kSlots, cudaMemcpyHostToDevice), cudaSuccess);
    buildFromSettings();
    EXPECT_EQ(readPool().freeSlots, 0) << "staying on keeps the pool";
    simSettings().wwEnable = 0;
    buildFromSettings();
    EXPECT_EQ(readPool().freeSlots, 0) << "switching off keeps the pool";
    simSettings().wwEnable = 1;
    // Only the change from off to on empties the pool: every slot becomes free and the counter
    // becomes 0.
    buildFromSettings();
    const Pool pool = readPool();
    EXPECT_EQ(pool.freeSlots, kSlots);
    EXPECT_EQ(pool.counter, 0);
    // The solver and device are released, so later tests start without this pool.
    releaseSolver();
    kfxsim::resetDevice();
}

} // namespace
