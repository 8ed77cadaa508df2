// The saved-scene reader and the fluid domain's chunks on mutated copies of a saved scene with settings,
// key tracks and node roles: each copy loads or is refused with a message, never a crash (CI runs this
// under AddressSanitizer too).
#include "plugin_test_support.h"

#include "commands.h"
#include "tests/fuzz_mutations.h"

#include <fstream>

namespace {

namespace fs = std::filesystem;

using SavedSceneFuzzTest = FluidPluginTest;

TEST_F(SavedSceneFuzzTest, MutatedSavedScenesLoadOrAreRefusedWithAMessage) {
    unload(); // kfx saves the seed in a session of its own
    std::ofstream(root / "seed.json") << R"({"start": 0, "end": 1,
        "nodes": [{"name": "Domain", "object": {"class": "KestrineFluid", "values": {"maxParticles": 1000}}},
                  {"name": "Rock", "mesh": {"type": "box"}}, {"name": "Tap", "mesh": {"type": "sphere"}}],
        "roles": {"colliders": ["Rock"], "emitters": ["Tap"], "substanceSources": [{"substance": 2, "nodes": ["Rock"]}]},
        "settingKeys": [{"setting": "viscosity", "frame": 0, "value": 1}, {"setting": "viscosity", "frame": 9, "value": 5}],
        "actions": [{"frame": 0, "call": "KestrineFluidEngine.setValue", "args": ["resolution", 16]}]})";
    kfx::host::CommandOptions options;
    options.pluginFolder = (root / "plugins").string();
    std::ostringstream out, err;
    ASSERT_EQ(kfx::host::runSave((root / "seed.json").string(), (root / "seed.kfxscene").string(), options,
                                 out, err),
              0)
        << err.str();
    const std::string seed = fileText(root / "seed.kfxscene");
    std::string error;
    ASSERT_TRUE(loader.loadFolder(options.pluginFolder, error)) << error;

    const std::string path = (root / "mutated.kfxscene").string();
    std::mt19937 random(20261212);
    int refused = 0;
    for (int i = 0; i < 300; ++i) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << mutated(seed, random);
        if (!kfx::max::loadSceneFile(path, error)) {
            ++refused;
            EXPECT_FALSE(error.empty());
        }
        kfx::max::closeScene();
    }
    EXPECT_GT(refused, 0);
}

} // namespace
