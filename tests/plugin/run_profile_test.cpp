// kfx simulate --profile: the solver's pass groups timed through the plug-in's profile entry points, with
// the mesher's and the output's time per frame, printed after the run; without it kfx prints no table.
#include "plugin_test_support.h"

#include "commands.h"
#include "command_line.h"
#include "simulation_profile.h"

#include <fstream>

namespace {

// A small meshed domain over three stepped frames, with its meshes written.
constexpr const char* kMeshedScene = R"({
    "start": 0, "end": 3,
    "nodes": [{"name": "Domain", "object": {"class": "KestrineFluid"}}],
    "actions": [
        {"frame": 0, "call": "KestrineFluidEngine.setValue", "args": ["resolution", 16]},
        {"frame": 0, "call": "KestrineFluidEngine.setValue", "args": ["maxParticles", 20000]},
        {"frame": 0, "call": "KestrineFluidEngine.setValue", "args": ["wwEnable", 0]},
        {"frame": 0, "call": "KestrineFluidEngine.setValue", "args": ["surfaceMesh", 1]}
    ]
})";

// Fixture whose simulate runs the meshed scene with an out folder, so each frame's meshes are
// written and the output time is nonzero.
class RunProfileTest : public FluidPluginTest {
protected:
    // With profile set, kfx times the run and prints the table; a non-null figures pointer also
    // receives the measured numbers, and nullptr receives nothing. It returns runSimulate's exit
    // code.
    int simulate(bool profile, kfx::host::SimulationProfile* figures, std::ostringstream& out,
                 std::ostringstream& err) {
        unload(); // kfx simulate loads the library itself
        const std::filesystem::path scene = root / "meshed.json";
        std::ofstream(scene) << kMeshedScene;
        kfx::host::CommandOptions options;
        options.pluginFolder = (root / "plugins").string();
        options.outFolder = (root / "out").string();
        options.profile = profile;
        options.profileOut = figures;
        return kfx::host::runSimulate(scene.string(), options, out, err);
    }
};

// The scene runs frames 0 to 3 inclusive, which is why the run count, the solver steps and the
// meshed frames are all expected to be 4.
TEST_F(RunProfileTest, ProfileTimesEveryPassGroupTheMesherAndTheOutput) {
    kfx::host::SimulationProfile figures;
    std::ostringstream out, err;
    ASSERT_EQ(simulate(true, &figures, out, err), 0) << err.str();
    EXPECT_EQ(err.str(), "");
    const SolverPassProfile& solver = figures.plugin.solver;
    EXPECT_EQ(figures.frames, 4);
    EXPECT_EQ(solver.frames, 4) << "every evaluated frame steps the live solver";
    EXPECT_GE(solver.substeps, solver.frames);
    // Particles are counted once per substep, so this asks for more than 100 live particles per
    // substep on average; maxParticles 20000 leaves room for that.
    EXPECT_GT(solver.particleSubsteps, 100 * solver.substeps);
    // The benchmark prices the pressure solve by the cells it lists and sweeps, not by the grid.
    EXPECT_GT(solver.liquidCellSubsteps, 0);
    // Each projection sweeps each listed cell at least once, so the swept total can only meet or
    // exceed the liquid cells summed over substeps.
    EXPECT_GE(solver.sweptCells, solver.liquidCellSubsteps) << "every projection solves at least once";
    // Every pass time must be non-negative, and their sum is later bounded by the evaluation time.
    double total = 0.0;
    for (double ms : solver.passMs) {
        EXPECT_GE(ms, 0.0);
        total += ms;
    }
    EXPECT_GT(solver.passMs[static_cast<int>(ProfiledPass::ParticleToGrid)], 0.0);
    EXPECT_GT(solver.passMs[static_cast<int>(ProfiledPass::Pressure)], 0.0);
    EXPECT_GT(solver.passMs[static_cast<int>(ProfiledPass::GridToParticle)], 0.0);
    EXPECT_LE(total, figures.evaluationMs) << "the solver runs inside the frames' evaluation";
    EXPECT_EQ(figures.plugin.meshedFrames, 4);
    EXPECT_GT(figures.plugin.mesherMs, 0.0);
    EXPECT_GT(figures.outputMs, 0.0) << "the meshes were written";

    const std::string text = out.str();
    // Each later search starts at the "profile:" heading, so a name that also appears in the
    // progress lines cannot satisfy it.
    const std::size_t table = text.find("profile:");
    ASSERT_NE(table, std::string::npos) << text;
    EXPECT_LT(text.find("simulated 4 frame(s)"), table) << "the table follows the run's summary";
    for (const char* name : kProfiledPassNames)
        EXPECT_NE(text.find(name, table), std::string::npos) << name;
    EXPECT_NE(text.find("solver total", table), std::string::npos);
    // The table prints at least one share of 100.0%.
    EXPECT_NE(text.find("100.0%", table), std::string::npos);
    EXPECT_NE(text.find("4 solver step(s)", table), std::string::npos) << text.substr(table);
    EXPECT_NE(text.find("mesher", table), std::string::npos);
    EXPECT_NE(text.find("4 frame(s) meshed", table), std::string::npos) << text.substr(table);
}

// Without the option, and with no figures pointer, the run still succeeds but prints no table
// heading.
TEST_F(RunProfileTest, WithoutTheOptionNoTable) {
    std::ostringstream out, err;
    ASSERT_EQ(simulate(false, nullptr, out, err), 0) << err.str();
    EXPECT_EQ(out.str().find("profile:"), std::string::npos);
}

// Exit code 2 marks a refused command line. One message names both options, and the render test's
// shorter text is a substring of it.
TEST(ProfileOption, BelongsToSimulate) {
    std::ostringstream out, err;
    EXPECT_EQ(kfx::host::runKfx({"save", "scene.json", "x.kfxscene", "--profile"}, out, err), 2);
    EXPECT_NE(err.str().find("--profile and --render belong to simulate"), std::string::npos) << err.str();
}

} // namespace
