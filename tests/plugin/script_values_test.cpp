// Scripts setting fluid values through KestrineFluidEngine in the real KestrineFluid.dlo, as kfx runs
// them: kfx call, scene actions whose values the next evaluation builds the domain from, queries that
// read the frame they run at, and the wave-tank example with every value it sets read back by name.
#include "plugin_test_support.h"

#include "commands.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The bounds of the vertices of an OBJ file.
struct Bounds {
    int vertices = 0;
    Point3 low{1e30f, 1e30f, 1e30f};
    Point3 high{-1e30f, -1e30f, -1e30f};
};

Bounds objBounds(const fs::path& path) {
    Bounds b;
    for (const auto& v : readObj(path).vertices) {
        const float x = float(v[0]), y = float(v[1]), z = float(v[2]);
        ++b.vertices;
        b.low = Point3(std::min(b.low.x, x), std::min(b.low.y, y), std::min(b.low.z, z));
        b.high = Point3(std::max(b.high.x, x), std::max(b.high.y, y), std::max(b.high.z, z));
    }
    return b;
}

// The results kfx simulate printed for the actions of one frame, in order.
std::vector<std::string> actionResults(const std::string& out, int frame) {
    std::vector<std::string> results;
    const std::string prefix = "  frame " + std::to_string(frame) + ": ";
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(prefix, 0) != 0) continue;
        const std::size_t arrow = line.find(" -> ");
        if (arrow != std::string::npos) results.push_back(line.substr(arrow + 4));
    }
    return results;
}

class ScriptValuesTest : public FluidPluginTest {
protected:
    // kfx loads the library itself, as a fresh host would.
    void SetUp() override {
        FluidPluginTest::SetUp();
        unload();
        options.pluginFolder = (root / "plugins").string();
    }
    std::string writeScene(const nlohmann::json& scene) {
        const fs::path path = root / "scene.json";
        std::ofstream(path) << scene.dump(2);
        return path.string();
    }
    static nlohmann::json tankScene(nlohmann::json actions) {
        return {{"frameRate", 30},
                {"start", 0},
                {"end", 1},
                {"nodes", {{{"name", "Tank"}, {"object", {{"class", "KestrineFluid"}}}}}},
                {"actions", std::move(actions)}};
    }

    kfx::host::CommandOptions options;
    std::ostringstream out, err;
};

TEST_F(ScriptValuesTest, KfxCallSetsANamedValueAndReportsRefusals) {
    const std::string scene = writeScene(tankScene(nlohmann::json::array()));
    struct Case {
        const char* call;
        int exitCode;
        const char* printed; // on out when the call ran, else the start of the error
    };
    const Case cases[] = {
        {"KestrineFluidEngine.setValue domX 600", 0, "true\n"},
        {"KestrineFluidEngine.setValue DomX 600", 0, "false\n"},
        {"KestrineFluidEngine.setValue resolution nan", 0, "false\n"},
        {"KestrineFluidEngine.hasValue meshSparse", 0, "true\n"},
        {"KestrineFluidEngine.getValue resolution", 0, "96\n"},
        {"KestrineFluidEngine.setValue domX", 1,
         "kfx: Argument count error: KestrineFluidEngine.setValue wanted 2"},
    };
    for (const Case& c : cases) {
        out.str("");
        err.str("");
        EXPECT_EQ(kfx::host::runCall(scene, c.call, options, out, err), c.exitCode) << c.call << err.str();
        if (c.exitCode == 0) {
            EXPECT_EQ(out.str(), c.printed) << c.call;
        } else {
            EXPECT_EQ(err.str().rfind(c.printed, 0), 0u) << c.call << ": " << err.str();
        }
    }
}

// kfx call and kfx save run the start frame's actions, presses on the editor panel among them, as
// simulate does: the call and the saved scene see what the press set.
TEST_F(ScriptValuesTest, CallAndSaveRunTheStartFramesPressesFirst) {
    const std::string scene = writeScene(tankScene({{{"frame", 0}, {"press", "BUILD SURFACE MESH"}}}));
    EXPECT_EQ(kfx::host::runCall(scene, "KestrineFluidEngine.getValue surfaceMesh", options, out, err), 0)
        << err.str();
    EXPECT_EQ(out.str(), "1\n");
    out.str("");
    ASSERT_EQ(kfx::host::runSave(scene, (root / "pressed.kfxscene").string(), options, out, err), 0)
        << err.str();
    out.str("");
    EXPECT_EQ(kfx::host::runCall((root / "pressed.kfxscene").string(),
                                 "KestrineFluidEngine.getValue surfaceMesh", options, out, err),
              0)
        << err.str();
    EXPECT_EQ(out.str(), "1\n");
}

TEST_F(ScriptValuesTest, TheNextEvaluationBuildsTheDomainFromValuesSetByScript) {
    const nlohmann::json actions = {
        {{"frame", 1}, {"call", "KestrineFluidEngine.setValue"}, {"args", {"domX", 600}}},
        {{"frame", 1}, {"call", "KestrineFluidEngine.setValue"}, {"args", {"domY", 50}}},
        {{"frame", 1}, {"call", "KestrineFluidEngine.setValue"}, {"args", {"domZ", 300}}},
    };
    options.outFolder = (root / "out").string();
    ASSERT_EQ(kfx::host::runSimulate(writeScene(tankScene(actions)), options, out, err), 0) << err.str();
    EXPECT_EQ(actionResults(out.str(), 1), (std::vector<std::string>{"true", "true", "true"})) << out.str();
    // Frame 0 lies in the default domain, 200 x 200 x 150, centred on the pivot and standing on it.
    const Bounds before = objBounds(root / "out" / "Tank_0000.obj");
    ASSERT_GT(before.vertices, 0);
    EXPECT_LE(before.high.x, 100.0f);
    EXPECT_LE(before.high.z, 150.0f);
    // Frame 1 reaches beyond it along x and z, and lies inside the new domain.
    const Bounds after = objBounds(root / "out" / "Tank_0001.obj");
    ASSERT_GT(after.vertices, 0);
    EXPECT_GT(after.high.x, 100.0f);
    EXPECT_GT(after.high.z, 150.0f);
    EXPECT_GE(after.low.x, -300.0f);
    EXPECT_LE(after.high.x, 300.0f);
    EXPECT_GE(after.low.y, -25.0f);
    EXPECT_LE(after.high.y, 25.0f);
    EXPECT_LE(after.high.z, 300.0f);
}

// The particles the progress line of `frame` counts through the particle interface; -1 when not printed.
int interfaceParticles(const std::string& out, int frame) {
    std::smatch found;
    const std::regex line("\\nframe " + std::to_string(frame) + " .*, (\\d+) display particle\\(s\\)");
    return std::regex_search(out, found, line) ? std::stoi(found[1]) : -1;
}

TEST_F(ScriptValuesTest, AnActionAtAFrameReadsThatFrameAndWhatItSetsAppliesToIt) {
    nlohmann::json scene = tankScene({
        {{"frame", 4}, {"call", "KestrineFluidEngine.getValue"}, {"args", {"waveAmp"}}},
        {{"frame", 4}, {"call", "KestrineFluidEngine.setValue"}, {"args", {"displayMax", 1000}}},
        {{"frame", 4}, {"call", "KestrineFluidEngine.impactFrame"}, {"args", nlohmann::json::array()}},
        {{"frame", 10}, {"call", "KestrineFluidEngine.getValue"}, {"args", {"waveAmp"}}},
    });
    scene["end"] = 10;
    scene["nodes"].push_back(
        {{"name", "Post"}, {"mesh", {{"type", "box"}, {"size", {20, 20, 80}}}}, {"position", {40, 0, 0}}});
    scene["roles"] = {{"colliders", {"Post"}}};
    scene["settings"] = {{"resolution", 16}, {"maxParticles", 20000}, {"impactExportOn", true}};
    scene["settingKeys"] = {{{"setting", "waveAmp"}, {"frame", 0}, {"value", 0}},
                            {{"setting", "waveAmp"}, {"frame", 10}, {"value", 500}}};
    ASSERT_EQ(kfx::host::runSimulate(writeScene(scene), options, out, err), 0) << err.str();
    // The keyed amplitude of frames 4 and 10, and the impact rows of frame 4, not those of the frame before.
    EXPECT_EQ(actionResults(out.str(), 4), (std::vector<std::string>{"200", "true", "4"})) << out.str();
    EXPECT_EQ(actionResults(out.str(), 10), (std::vector<std::string>{"500"})) << out.str();
    // The display limit set at frame 4, before the query evaluated the frame, already held for frame 4.
    const int before = interfaceParticles(out.str(), 3), limited = interfaceParticles(out.str(), 4);
    EXPECT_GT(before, 1000) << out.str();
    EXPECT_GT(limited, 0) << out.str();
    EXPECT_LE(limited, 1000) << out.str();
}

TEST_F(ScriptValuesTest, TheWaveTankExampleRunsWithEveryValueItSetsApplied) {
    std::ifstream example(KFX_EXAMPLES_DIR "/wave_tank.json");
    nlohmann::json scene = nlohmann::json::parse(example);
    // Read every value the example sets back by name, one frame later; the run stops there.
    std::vector<std::string> expected;
    nlohmann::json readBacks = nlohmann::json::array();
    for (const nlohmann::json& action : scene["actions"]) {
        if (action["call"] != "KestrineFluidEngine.setValue") continue;
        ASSERT_EQ(action["frame"], 0);
        readBacks.push_back(
            {{"frame", 1}, {"call", "KestrineFluidEngine.getValue"}, {"args", {action["args"][0]}}});
        char text[32];
        std::snprintf(text, sizeof text, "%g", double(action["args"][1].get<float>()));
        expected.push_back(text);
    }
    ASSERT_FALSE(expected.empty());
    for (const nlohmann::json& readBack : readBacks)
        scene["actions"].push_back(readBack);
    options.frames = std::make_pair(0, 1);
    ASSERT_EQ(kfx::host::runSimulate(writeScene(scene), options, out, err), 0) << err.str();
    EXPECT_EQ(actionResults(out.str(), 0), std::vector<std::string>(expected.size(), "true")) << out.str();
    EXPECT_EQ(actionResults(out.str(), 1), expected) << out.str();
}

} // namespace
