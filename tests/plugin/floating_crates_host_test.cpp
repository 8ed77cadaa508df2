// Floating crates through kfx simulate: a crate listed as a floating body falls into the tank's water, its
// node moved by the plug-in each simulated frame, and kfx writes it in world space beside the liquid's mesh;
// a crate the plug-in never moves is not written.
#include "plugin_test_support.h"

#include "commands.h"

#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// The lowest vertex height of an OBJ file.
float lowestZ(const std::string& text) {
    std::istringstream lines(text);
    std::string tag;
    float lowest = 1e30f, x = 0.0f, y = 0.0f, z = 0.0f;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        if (fields >> tag && tag == "v" && fields >> x >> y >> z) lowest = std::min(lowest, z);
    }
    return lowest;
}

class FloatingCratesHostTest : public FluidPluginTest {};

TEST_F(FloatingCratesHostTest, MovedCratesAreWrittenInWorldSpaceEveryFrame) {
    unload(); // the command loads the plug-in in a session of its own
    const fs::path scene = root / "crates.json";
    std::ofstream(scene) << R"({"start": 0, "end": 2,
        "nodes": [{"name": "Tank", "object": {"class": "KestrineFluid"}},
                  {"name": "Crate", "mesh": {"type": "box", "size": [8, 8, 8]}, "position": [0, 0, 26]},
                  {"name": "Shelf", "mesh": {"type": "box", "size": [8, 8, 8]}, "position": [60, 0, 0]}],
        "roles": {"floaters": ["Crate"]},
        "settings": {"floatersOn": true},
        "actions": [{"frame": 0, "call": "KestrineFluidEngine.setValue", "args": ["domX", 40]},
                    {"frame": 0, "call": "KestrineFluidEngine.setValue", "args": ["domY", 40]},
                    {"frame": 0, "call": "KestrineFluidEngine.setValue", "args": ["domZ", 40]},
                    {"frame": 0, "call": "KestrineFluidEngine.setValue", "args": ["resolution", 16]},
                    {"frame": 0, "call": "KestrineFluidEngine.setValue", "args": ["maxParticles", 20000]},
                    {"frame": 0, "call": "KestrineFluidEngine.setValue", "args": ["fillHeight", 0.5]}]})";
    kfx::host::CommandOptions options;
    options.pluginFolder = (root / "plugins").string();
    options.outFolder = (root / "out").string();
    std::ostringstream out, err;
    ASSERT_EQ(kfx::host::runSimulate(scene.string(), options, out, err), 0) << err.str();
    for (const char* frame : {"0000", "0001", "0002"}) {
        EXPECT_TRUE(fs::exists(root / "out" / ("Tank_" + std::string(frame) + ".obj"))) << frame;
        EXPECT_TRUE(fs::exists(root / "out" / ("Crate_" + std::string(frame) + ".obj"))) << frame;
    }
    EXPECT_FALSE(fs::exists(root / "out" / "Shelf_0002.obj")) << "a node no plug-in moves is not written";
    const float first = lowestZ(fileText(root / "out" / "Crate_0000.obj"));
    const float last = lowestZ(fileText(root / "out" / "Crate_0002.obj"));
    EXPECT_LT(first, 26.0f) << "the crate fell during the first frame's step";
    EXPECT_LT(last, first) << "and on, frame by frame";
}

} // namespace
