// What kfx tells about a run: quiet when nothing went wrong; every warning and error the plug-in logs on
// standard error as it happens, counted in the summary, and a failed exit when an error was logged; the
// summary's times are the parts of the run's time; a value a scene's action sets and the engine refuses
// stops the run; a scrub back after the run is served from the RAM frame cache.
#include "plugin_test_support.h"

#include "commands.h"

#include <fstream>
#include <regex>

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
    EXPECT_EQ(out.str().find("time slider"), std::string::npos) << "no action moved it: " << out.str();
}

// The summary says what the actions did besides the run's frames: the bake of frames 0 to 3 moved the time
// slider through them (the run alone reads as one of two frames simulated).
TEST_F(RunReportsTest, TheSummaryTimesThePartsOfEveryFrameAndTheyMakeUpTheRun) {
    // A bake among the first frame's actions takes far longer than an evaluation.
    const std::string bake = (root / "Tank.kes").string();
    ASSERT_EQ(simulate(R"(, {"frame": 0, "call": "KestrineFluidEngine.exportSequence", "args": [")" + bake +
                       R"(", 0, 3, 1]})"),
              0)
        << err.str();
    const std::string text = out.str();
    std::smatch summary;
    ASSERT_TRUE(std::regex_search(
        text, summary,
        std::regex("simulated 2 frame\\(s\\) \\(0-1\\) in ([0-9.]+) s, and its actions moved "
                   "the time slider through 4 frame\\(s\\) more \\(0-3\\), as a bake does; "
                   "per frame on "
                   "average: evaluation ([0-9.]+) ms \\(slowest ([0-9.]+) ms at frame "
                   "[01]\\), output ([0-9.]+) ms, actions ([0-9.]+) ms;")))
        << text;
    const double runMs = 1000.0 * std::stod(summary[1]), evaluation = std::stod(summary[2]),
                 slowest = std::stod(summary[3]), output = std::stod(summary[4]),
                 actions = std::stod(summary[5]);
    EXPECT_LE(evaluation, slowest + 0.01);
    EXPECT_NEAR(2.0 * (evaluation + output + actions), runMs, 1.0) << text;
    // The progress lines give the same parts frame by frame: the bake in frame 0's actions. Frame 1 has no
    // actions to print, but its time set is still timed with them (the summary's average holds it): on a
    // busy machine that can take milliseconds, so it is added to the lines from the summary.
    double lines = 0.0, frame0Actions = 0.0;
    for (int frame = 0; frame <= 1; ++frame) {
        std::smatch line;
        ASSERT_TRUE(std::regex_search(text, line,
                                      std::regex("\\nframe " + std::to_string(frame) +
                                                 "  \\[.*evaluated in ([0-9.]+) ms, output ([0-9.]+) ms(, "
                                                 "actions ([0-9.]+) ms)?")))
            << text;
        EXPECT_EQ(line[3].matched, frame == 0) << "only frame 0 has actions";
        lines += std::stod(line[1]) + std::stod(line[2]) + (line[3].matched ? std::stod(line[4]) : 0.0);
        if (frame == 0) {
            frame0Actions = std::stod(line[4]);
            EXPECT_GT(frame0Actions, slowest) << "the bake is timed with the actions";
        }
    }
    const double frame1TimeSet = 2.0 * actions - frame0Actions;
    EXPECT_GE(frame1TimeSet, -0.02) << text;
    EXPECT_NEAR(lines + frame1TimeSet, runMs, 1.0) << text;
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

TEST_F(RunReportsTest, AWarningIsStampedWithTheFrameItConcerns) {
    // A cache of frame 0 alone: frame 1 finds no cache frame, which the log says at frame 1.
    const std::string stem = (root / "Short").string();
    ASSERT_EQ(
        simulate(R"(, {"frame": 0, "call": "KestrineFluidEngine.exportSequence", "args": [")" + stem +
                 R"(.kes", 0, 0, 1]}, {"frame": 0, "call": "KestrineFluidEngine.loadCache", "args": [")" +
                 stem + R"("]})"),
        0)
        << err.str();
    const std::string printed = err.str();
    EXPECT_NE(printed.find("| f1     ] WARN  cache        frame 1 is not in the cache"), std::string::npos)
        << printed;
}

TEST_F(RunReportsTest, AValueTheEngineRefusesStopsTheRunWithTheActionsLine) {
    // ramCache is a setting of the panel, not one of the script's named values.
    EXPECT_EQ(simulate(R"(,
        {"frame": 0, "call": "KestrineFluidEngine.setValue", "args": ["ramCache", 1]})"),
              1);
    EXPECT_NE(err.str().find("run.json:4: KestrineFluidEngine.setValue refused ramCache 1"),
              std::string::npos)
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
    EXPECT_NE(cached.find("4 solver step(s)"), std::string::npos) << "only the four frames played\n"
                                                                  << cached;
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(scrub(false).find("4 solver step(s)"), std::string::npos)
        << "without the cache a rewind restarts";
}

// A bake makes the folder it writes into; one that cannot be made, or a bake that writes nothing of what it
// was asked for, is one error and a failed run.
TEST_F(RunReportsTest, ABakeMakesItsFolderAndABakeThatWroteNothingFailsTheRun) {
    std::ofstream(root / "blocked") << "a file where the bake's folder should be";
    options.frames = std::make_pair(0, 0); // the bake's own frames only
    struct Case {
        const char* name;
        std::string stem;
        std::string settings; // actions before the bake
        int exit;
        const char* said; // on standard error; empty: nothing
        bool written;
    };
    const auto setValue = [](const char* name, int value) {
        return std::string(R"(, {"frame": 0, "call": "KestrineFluidEngine.setValue", "args": [")") + name +
               "\", " + std::to_string(value) + "]}";
    };
    const Case cases[] = {
        {"a folder that does not exist yet", (root / "new" / "shot" / "Tank").string(), "", 0, "", true},
        {"a folder that cannot be made", (root / "blocked" / "shot" / "Tank").string(), "", 1,
         "cannot make the folder", false},
        {"nothing to write", (root / "empty" / "Tank").string(), setValue("emitterOnly", 1), 1,
         "frames 0 to 1: nothing written to", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        out.str("");
        err.str("");
        EXPECT_EQ(simulate(c.settings +
                           R"(, {"frame": 0, "call": "KestrineFluidEngine.exportSequence", "args": [")" +
                           c.stem + R"(.kes", 0, 1, 1]})"),
                  c.exit);
        const std::string printed = err.str();
        if (*c.said) {
            ASSERT_NE(printed.find(c.said), std::string::npos) << printed;
            EXPECT_NE(printed.find("kfx: the plug-ins logged 1 error(s)"), std::string::npos) << printed;
        } else {
            EXPECT_EQ(printed, "");
        }
        EXPECT_EQ(fs::exists(c.stem + "_0000.kes") && fs::exists(c.stem + "_0001.kes"), c.written);
    }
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
