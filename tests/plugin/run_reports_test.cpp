// What kfx tells about a run: quiet when nothing went wrong; every warning and error the plug-in logs on
// standard error as it happens, counted in the summary, and a failed exit when an error was logged; a value
// a scene's action sets and the engine refuses stops the run; a scrub back after the run is served from
// the RAM frame cache.
#include "plugin_test_support.h"

#include "commands.h"

#include <fstream>

namespace {

namespace fs = std::filesystem;

class RunReportsTest : public FluidPluginTest {
protected:
    void SetUp() override {
        FluidPluginTest::SetUp();
        unload(); // the command loads the plug-in in a session of its own
        options.pluginFolder = (root / "plugins").string();
        options.frames = std::make_pair(0, 1);
    }
    int simulate(const std::string& actions) {
        const fs::path scene = root / "run.json";
        std::ofstream(scene) << R"({"start": 0, "end": 1,
            "nodes": [{"name": "Tank", "object": {"class": "KestrineFluid", "values": {"maxParticles": 1000}}}],
            "actions": [{"frame": 0, "call": "KestrineFluidEngine.setValue", "args": ["resolution", 16]})"
                             << actions << "]}";
        return kfx::host::runSimulate(scene.string(), options, out, err);
    }
    kfx::host::CommandOptions options;
    std::ostringstream out, err;
};

TEST_F(RunReportsTest, AQuietRunPrintsNothingOnStandardError) {
    ASSERT_EQ(simulate(""), 0) << err.str();
    EXPECT_EQ(err.str(), "");
    EXPECT_NE(out.str().find("0 warning(s), 0 error(s)"), std::string::npos) << out.str();
}

TEST_F(RunReportsTest, ARefusedCacheFrameIsAnErrorAndTheLiveFallbackAWarning) {
    std::ofstream(root / "bad_0000.kes", std::ios::binary) << "KESF but nothing after";
    const std::string stem = (root / "bad").string();
    EXPECT_EQ(
        simulate(R"(, {"frame": 0, "call": "KestrineFluidEngine.loadCache", "args": [")" + stem + R"("]})"),
        1);
    const std::string printed = err.str();
    EXPECT_NE(printed.find("ERROR cache        bad_0000.kes"), std::string::npos) << printed;
    EXPECT_NE(
        printed.find("WARN  cache        frame 0 is not in the cache - the live simulation runs instead"),
        std::string::npos)
        << printed;
    EXPECT_NE(printed.find("kfx: the plug-ins logged 1 error(s) during the run"), std::string::npos)
        << printed;
    EXPECT_NE(out.str().find("2 warning(s), 1 error(s)"), std::string::npos) << out.str();
}

TEST_F(RunReportsTest, AValueTheEngineRefusesStopsTheRunWithTheActionsLine) {
    // ramCache is a setting of the panel, not one of the script's named values.
    EXPECT_EQ(simulate(R"(,
        {"frame": 0, "call": "KestrineFluidEngine.setValue", "args": ["ramCache", 1]})"),
              1);
    EXPECT_NE(err.str().find("run.json:4: KestrineFluidEngine.setValue refused ramCache 1"), std::string::npos)
        << err.str();
    EXPECT_EQ(out.str().find("frame 0  [1/2]"), std::string::npos) << "no frame ran after the refusal";
}

TEST_F(RunReportsTest, AScrubBackIsServedFromTheRamCacheWithoutAStep) {
    const auto scrub = [this](bool ramCache) {
        const fs::path scene = root / "scrub.json";
        std::ofstream(scene) << R"({"start": 0, "end": 3, "scrubBack": true,
            "nodes": [{"name": "Tank", "object": {"class": "KestrineFluid", "values": {"maxParticles": 1000}}}],
            "settings": {"ramCache": )"
                             << (ramCache ? "true" : "false") << R"(},
            "actions": [{"frame": 0, "call": "KestrineFluidEngine.setValue", "args": ["resolution", 16]}]})";
        options.frames.reset();
        options.profile = true;
        out.str("");
        err.str("");
        EXPECT_EQ(kfx::host::runSimulate(scene.string(), options, out, err), 0) << err.str();
        return out.str();
    };
    const std::string cached = scrub(true);
    for (const char* line : {"scrub back to frame 2  [1/3]", "scrub back to frame 0  [3/3]"})
        EXPECT_NE(cached.find(line), std::string::npos) << cached;
    EXPECT_NE(cached.find("4 solver step(s)"), std::string::npos) << "only the four frames played\n" << cached;
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(scrub(false).find("4 solver step(s)"), std::string::npos) << "without the cache a rewind restarts";
}

TEST_F(RunReportsTest, AnAudioFileThatCannotBeLoadedIsSaidWithoutAPanel) {
    std::ofstream(root / "notes.wav") << "plain text, not audio";
    const fs::path scene = root / "audio.json";
    std::ofstream(scene) << R"({"start": 0, "end": 1, "audio": {"wav": "notes.wav"},
        "nodes": [{"name": "Tank", "object": {"class": "KestrineFluid", "values": {"maxParticles": 1000}}}],
        "actions": [{"frame": 0, "call": "KestrineFluidEngine.setValue", "args": ["resolution", 16]}]})";
    EXPECT_EQ(kfx::host::runSimulate(scene.string(), options, out, err), 0) << err.str();
    EXPECT_NE(err.str().find("WARN  audio        WAV not loaded: not a RIFF file"), std::string::npos)
        << err.str();
}

TEST_F(RunReportsTest, AnEventLogThatCannotBeWrittenIsSaidOnce) {
    const fs::path blocked = root / "blocked";
    std::ofstream(blocked) << "a file where the log's folder should be";
    ::setenv("LOCALAPPDATA", blocked.string().c_str(), 1);
    ASSERT_EQ(simulate(""), 0) << err.str();
    const std::string printed = err.str();
    const std::string said = "the event log cannot be written in";
    ASSERT_NE(printed.find(said), std::string::npos) << printed;
    EXPECT_EQ(printed.find(said, printed.find(said) + 1), std::string::npos) << "once";
}

} // namespace
