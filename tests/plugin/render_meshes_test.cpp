// kfx simulate --render: every plug-in object asked for its render mesh as a renderer would, written as
// OBJ beside the viewport's meshes; the progress line counts the particles of the particle interface.
#include "plugin_test_support.h"

#include "commands.h"
#include "command_line.h"

#include <fstream>
#include <regex>

namespace {

// A small domain without whitewater, rendered as tetrahedra while the viewport shows its placeholder.
constexpr const char* kSolidsScene = R"({
    "start": 0, "end": 1,
    "nodes": [{"name": "Domain", "object": {"class": "KestrineFluid"}}],
    "settings": {"fluidDotShape": 0},
    "actions": [
        {"frame": 0, "call": "KestrineFluidEngine.setValue", "args": ["resolution", 16]},
        {"frame": 0, "call": "KestrineFluidEngine.setValue", "args": ["maxParticles", 1000]},
        {"frame": 0, "call": "KestrineFluidEngine.setValue", "args": ["wwEnable", 0]}
    ]
})";

using RenderMeshesTest = FluidPluginTest;

TEST_F(RenderMeshesTest, RenderWritesTheParticleSolidsOfEveryFrame) {
    unload(); // kfx simulate loads the library itself
    const std::filesystem::path scene = root / "solids.json";
    std::ofstream(scene) << kSolidsScene;
    kfx::host::CommandOptions options;
    options.pluginFolder = (root / "plugins").string();
    options.outFolder = (root / "out").string();
    options.render = true;
    std::ostringstream out, err;
    ASSERT_EQ(kfx::host::runSimulate(scene.string(), options, out, err), 0) << err.str();
    EXPECT_EQ(err.str(), "");
    std::smatch found;
    const std::string text = out.str();
    ASSERT_TRUE(std::regex_search(text, found,
                                  std::regex("frame 1 .*, (\\d+) display particle\\(s\\) through the "
                                             "particle interface")))
        << text;
    const int particles = std::stoi(found[1]);
    EXPECT_GT(particles, 100);
    EXPECT_NE(text.find("2 render mesh(es) written to"), std::string::npos) << text;

    // With the whole pool shown in the viewport, the render draws the same particles: a tetrahedron each.
    const ObjSurface solids = readObj(root / "out" / "Domain_render_0001.obj");
    EXPECT_EQ(solids.vertices.size(), std::size_t(4 * particles));
    EXPECT_EQ(solids.faces.size(), std::size_t(4 * particles));
    EXPECT_EQ(readObj(root / "out" / "Domain_0001.obj").vertices.size(), 8u) << "the viewport placeholder";
    // A viewer shows the object's meshes in the preview's colours: the liquid (id 0) water blue.
    for (const char* library : {"Domain_0001.mtl", "Domain_render_0001.mtl"})
        EXPECT_NE(fileText(root / "out" / library).find("newmtl id1\nKd 0.160000 0.420000 0.780000\n"),
                  std::string::npos)
            << library;
}

TEST(RenderOption, NeedsAnOutputFolderAndBelongsToSimulate) {
    std::ostringstream out, err;
    EXPECT_EQ(kfx::host::runKfx({"simulate", "scene.json", "--render"}, out, err), 2);
    EXPECT_NE(err.str().find("--render writes its meshes into the --out folder"), std::string::npos);
    err.str("");
    EXPECT_EQ(kfx::host::runKfx({"save", "scene.json", "x.kfxscene", "--render"}, out, err), 2);
    EXPECT_NE(err.str().find("--render belong to simulate"), std::string::npos) << err.str();
}

} // namespace
