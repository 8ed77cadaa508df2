// Solver bring-up through ensureSolverGrid on the simulated device: set up once, kept while nothing
// changed, rebuilt with a reset on a change, the running solver kept when the budget refuses, and the
// heavy-grid question with scripted answers, asked only outside quiet mode.
#include "object/live/solver_bringup.h"

#include "event_capture.h"
#include "object/scene/fluid_object.h"
#include "object/live/grid_sizing.h"
#include "settings/settings_record.h"
#include "solver/solver.h"

#include "platform/cuda/kfx_sim_device.h"
#include "platform/win32/kfx_win32_driver.h"

#include <gtest/gtest.h>
#include <maxapi.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kGiB = std::size_t(1) << 30;

struct DeleteThis {
    void operator()(KestrineFluidObject* object) const { object->DeleteThis(); }
};

// A 20 x 20 x 15 domain at resolution 16: a 16 x 16 x 12 grid of 1.25-unit cells, no whitewater.
class SolverBringUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        releaseSolver();
        kfxsim::resetDevice();
        kfxsim::setDeviceMemory(8 * kGiB, 8 * kGiB);
        kfx::win32::setMemoryFigures(64 * kGiB, 60 * kGiB);
        kfx::win32::resetSession();
        GetCOREInterface()->SetQuietMode(FALSE);
        resetSettingsToDefaults();
        SimSettings& s = simSettings();
        s.domX = 20.0f;
        s.domY = 20.0f;
        s.domZ = 15.0f;
        s.resolution = 16;
        s.maxParticles = 20'000;
        s.wwEnable = 0;
        s.resetRequest = 0;
        object_.reset(new KestrineFluidObject);
    }
    void TearDown() override {
        object_.reset();
        releaseSolver();
        GetCOREInterface()->SetQuietMode(FALSE);
        kfx::win32::resetSession();
        kfx::win32::useSystemMemoryFigures();
        kfxsim::resetDevice();
        resetSettingsToDefaults();
    }

    // A rebuild leaves its marks: a reset request and no simulated frame.
    bool rebuilt() {
        const bool marked = simSettings().resetRequest == 1 && object_->lastFrame == -1;
        simSettings().resetRequest = 0;
        object_->lastFrame = 7;
        return marked;
    }

    KestrineFluidObject& object() { return *object_; }
    std::unique_ptr<KestrineFluidObject, DeleteThis> object_;
};

TEST_F(SolverBringUpTest, SetsUpOnceThenKeepsTheSolver) {
    object().lastFrame = 7;
    ASSERT_TRUE(ensureSolverGrid(object()));
    ASSERT_TRUE(isSolverReady());
    const GridP& g = object().builtGrid.grid;
    EXPECT_EQ(g.nx, 16);
    EXPECT_EQ(g.ny, 16);
    EXPECT_EQ(g.nz, 12);
    EXPECT_EQ(g.h, 1.25f);
    EXPECT_EQ(g.ox, -10.0f);
    EXPECT_EQ(object().builtGrid.maxParticles, 20'000);
    const SimSettings& s = simSettings();
    EXPECT_EQ(s.gridX, 16);
    EXPECT_EQ(s.gridY, 16);
    EXPECT_EQ(s.gridZ, 12);
    EXPECT_EQ(s.cellSizeCells, 16);
    // The new solver is empty: the reset refills it; the fill from shapes stays the editor's command.
    EXPECT_TRUE(rebuilt());
    EXPECT_EQ(s.fillRequest, 0);

    object().colliderGridUploaded = 1;
    object().colliderChangeKey = 42;
    EXPECT_TRUE(ensureSolverGrid(object()));
    EXPECT_FALSE(rebuilt());
    EXPECT_EQ(object().colliderGridUploaded, 1);
    EXPECT_EQ(object().colliderChangeKey, 42u);

    simSettings().domX = 24.0f;
    EXPECT_TRUE(ensureSolverGrid(object()));
    EXPECT_TRUE(rebuilt());
    EXPECT_EQ(object().colliderGridUploaded, 0);
    EXPECT_EQ(object().colliderChangeKey, 0u);
    // 24 units is now the longest side: cells of 1.5, of which 20 units hold the nearest whole number, 13.
    EXPECT_EQ(object().builtGrid.grid.nx, 16);
    EXPECT_EQ(object().builtGrid.grid.ny, 13);
}

struct ChangeCase {
    const char* name;
    std::function<void(SimSettings&)> change;
    bool rebuilds;
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}

class SolverRebuildTrigger : public SolverBringUpTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(SolverRebuildTrigger, RebuildsExactlyWhenABuildSettingChanges) {
    ASSERT_TRUE(ensureSolverGrid(object()));
    ASSERT_TRUE(rebuilt());
    GetParam().change(simSettings());
    EXPECT_TRUE(ensureSolverGrid(object()));
    EXPECT_EQ(rebuilt(), GetParam().rebuilds);
    EXPECT_TRUE(ensureSolverGrid(object()));
    EXPECT_FALSE(rebuilt()) << "a second call with the same settings rebuilds nothing";
}

const ChangeCase changeCases[] = {
    {"DomainX", [](SimSettings& s) { s.domX = 18.0f; }, true},
    {"DomainY", [](SimSettings& s) { s.domY = 18.0f; }, true},
    {"DomainZ", [](SimSettings& s) { s.domZ = 10.0f; }, true},
    {"Resolution", [](SimSettings& s) { s.resolution = 20; }, true},
    {"MaxParticles", [](SimSettings& s) { s.maxParticles = 30'000; }, true},
    {"WhitewaterMax", [](SimSettings& s) { s.wwMax = 700'000; }, true},
    {"GridByCell", [](SimSettings& s) { s.gridByCell = 1; }, true},
    {"CellSize", [](SimSettings& s) { s.cellSize = 2.0f; }, true},
    {"ParticlesPerVoxel", [](SimSettings& s) { s.particlesPerVoxel = 12; }, false},
    {"FillHeight", [](SimSettings& s) { s.fillHeight = 0.5f; }, false},
};

INSTANTIATE_TEST_SUITE_P(Settings, SolverRebuildTrigger, ::testing::ValuesIn(changeCases),
                         [](const auto& info) { return info.param.name; });

// The balancing adjusts the settings the solver is built from; the record of the build must hold the
// adjusted values, or every evaluation would rebuild.
TEST_F(SolverBringUpTest, BalancedBuildIsNotRebuiltNextTime) {
    EventCapture events;
    SimSettings& s = simSettings();
    s.maxParticles = 1000; // the fill needs 16 x 16 x 4 x 8 = 8,192 (layers whose centres lie below 5.25)
    s.wwEnable = 1;
    s.wwMax = 5'000'000; // far beyond what 10,240 water particles feed
    ASSERT_TRUE(ensureSolverGrid(object()));
    EXPECT_TRUE(rebuilt());
    EXPECT_EQ(s.maxParticles, 9'000);
    EXPECT_EQ(s.wwMax, 1'000'000);
    EXPECT_EQ(object().builtFrom.maxParticles, 9'000);
    EXPECT_EQ(object().builtFrom.wwMax, 1'000'000);
    EXPECT_TRUE(ensureSolverGrid(object()));
    EXPECT_FALSE(rebuilt());
}

// A figure the grid or the pool cannot take is built with the one it can, and the user is told both: a
// refusal or read-out after it names the figure used, not the one asked for.
TEST_F(SolverBringUpTest, FiguresBeyondTheGridOrThePoolAreSaidWithTheFigureUsed) {
    struct Case {
        const char* name;
        int resolution, maxParticles;
        const char* said; // empty: nothing
    };
    const Case cases[] = {
        {"within", 16, 20'000, ""},
        {"too few cells", 8, 20'000,
         "Resolution 8 lies outside the 16 to 1024 cells a grid takes along its "
         "longest side: built with 16"},
        {"too few particles", 16, 500,
         "Max particles 500 lies outside the 1000 to 100000000 a particle pool "
         "holds: built for 1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventCapture events;
        SimSettings& s = simSettings();
        s.resolution = c.resolution;
        s.maxParticles = c.maxParticles;
        s.fillFollowRes = 0;
        ASSERT_TRUE(ensureSolverGrid(object()));
        ASSERT_TRUE(ensureSolverGrid(object())) << "kept: said once";
        std::vector<std::string> said;
        for (const EventEntry& e : events.logged())
            if (std::string(e.tag) == "solver") said.push_back(e.message);
        EXPECT_EQ(said, *c.said ? std::vector<std::string>{c.said} : std::vector<std::string>{});
    }
    // A billion particles are held at the pool's most before the budget refuses them: the refusal's
    // figure is the one said.
    EventCapture events;
    kfxsim::setDeviceMemory(2 * kGiB, 2 * kGiB);
    simSettings().maxParticles = 1'000'000'000;
    EXPECT_FALSE(ensureSolverGrid(object()));
    std::vector<std::string> said;
    for (const EventEntry& e : events.logged())
        if (std::string(e.tag) == "solver") said.push_back(e.message);
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0], "Max particles 1000000000 lies outside the 1000 to 100000000 a particle pool holds: "
                       "built for 100000000");
    EXPECT_EQ(said[1].rfind("solver not built: ", 0), 0u) << said[1];
}

TEST_F(SolverBringUpTest, RefusedBudgetKeepsTheRunningSolver) {
    ASSERT_TRUE(ensureSolverGrid(object()));
    ASSERT_TRUE(rebuilt());
    const SolverConfig running = object().builtGrid;
    kfxsim::setDeviceMemory(2 * kGiB, kGiB / 2);
    simSettings().maxParticles = 30'000'000; // 2 GB of particle slots

    EXPECT_FALSE(ensureSolverGrid(object()));
    EXPECT_TRUE(isSolverReady());
    EXPECT_NE(std::string(getSolverErrorText()).find("The running simulation was kept."), std::string::npos)
        << getSolverErrorText();
    SolverConfig current{};
    ASSERT_TRUE(getSolverConfig(current));
    EXPECT_EQ(current.maxParticles, running.maxParticles);
    EXPECT_EQ(object().builtGrid.maxParticles, running.maxParticles);
    EXPECT_EQ(object().builtFrom.maxParticles, 20'000);
    EXPECT_FALSE(rebuilt());

    EXPECT_FALSE(ensureSolverGrid(object())) << "the next evaluation tries again";
    simSettings().maxParticles = 40'000;
    EXPECT_TRUE(ensureSolverGrid(object()));
    EXPECT_TRUE(rebuilt());
    EXPECT_EQ(object().builtGrid.maxParticles, 40'000);
}

// A domain 1 unit thick and `length` long at one cell per unit: heavy for its length alone (over 640
// cells along x), yet a few thousand cells in all. Each case uses a resolution of its own, because the
// answer is remembered per resolution for the rest of the process.
class HeavyGridQuestion : public SolverBringUpTest {
protected:
    void longThinDomain(int length) {
        SimSettings& s = simSettings();
        s.domX = static_cast<float>(length);
        s.domY = 1.0f;
        s.domZ = 1.0f;
        s.resolution = length;
    }
    static std::string questionFor(int length) {
        return "Resolution " + std::to_string(length) + " needs a " + std::to_string(length) +
               " x 1 x 1 grid (~0.0 GB, may take seconds per frame).\n\nYES  = keep FULL quality (heavy)\nNO "
               "  "
               "= auto-coarsen to fit (same coverage, less detail)";
    }
};

TEST_F(HeavyGridQuestion, YesKeepsTheFullGridAndIsRemembered) {
    longThinDomain(1000);
    kfx::win32::queueMessageBoxAnswer(IDYES);
    ASSERT_TRUE(ensureSolverGrid(object()));
    const auto& calls = kfx::win32::messageBoxCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].caption, "KestrineFluid - heavy grid");
    EXPECT_EQ(calls[0].text, questionFor(1000));
    EXPECT_EQ(calls[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(object().builtGrid.grid.nx, 1000);
    EXPECT_EQ(object().builtGrid.grid.ny, 8);

    simSettings().maxParticles = 30'000; // a rebuild at the same resolution
    ASSERT_TRUE(ensureSolverGrid(object()));
    EXPECT_TRUE(rebuilt());
    EXPECT_EQ(calls.size(), 1u) << "asked once per resolution";
    EXPECT_EQ(object().builtGrid.grid.nx, 1000);
}

TEST_F(HeavyGridQuestion, NoCoarsensToTheCaps) {
    longThinDomain(900);
    kfx::win32::queueMessageBoxAnswer(IDNO);
    ASSERT_TRUE(ensureSolverGrid(object()));
    EXPECT_EQ(kfx::win32::messageBoxCalls().size(), 1u);
    const GridP& g = object().builtGrid.grid;
    EXPECT_LE(g.nx, kGridCaps.cellsPerAxis);
    EXPECT_GT(g.nx, 600) << "coarsened in 6 % steps, no further than needed";
    EXPECT_GT(g.h, 1.0f);
}

TEST_F(HeavyGridQuestion, QuietModeGoesAheadWithoutAsking) {
    EventCapture events;
    longThinDomain(800);
    GetCOREInterface()->SetQuietMode(TRUE);
    ASSERT_TRUE(ensureSolverGrid(object()));
    EXPECT_TRUE(kfx::win32::messageBoxCalls().empty());
    EXPECT_LE(object().builtGrid.grid.nx, kGridCaps.cellsPerAxis);
    bool warned = false;
    for (const EventEntry& entry : events.logged())
        warned |= entry.level == kEventWarn && std::string(entry.tag) == "grid" &&
                  std::string(entry.message).find("quiet mode") != std::string::npos;
    EXPECT_TRUE(warned);

    // Not asked means not answered: the user is asked at the next rebuild outside quiet mode.
    GetCOREInterface()->SetQuietMode(FALSE);
    simSettings().maxParticles = 30'000;
    kfx::win32::queueMessageBoxAnswer(IDYES);
    ASSERT_TRUE(ensureSolverGrid(object()));
    EXPECT_EQ(kfx::win32::messageBoxCalls().size(), 1u);
    EXPECT_EQ(object().builtGrid.grid.nx, 800);
}

} // namespace
