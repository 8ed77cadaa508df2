// The saved-scene reader and the fluid domain's chunks on mutated copies of a saved scene with settings,
// key tracks and node roles: each copy loads or is refused with a message, never a crash (CI runs this
// under AddressSanitizer too).
#include "plugin_test_support.h"

#include "commands.h"
#include "platform/os/text.h"
#include "tests/fuzz_mutations.h"

#include <triobj.h>

#include <cstring>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class SavedSceneFuzzTest : public FluidPluginTest {
protected:
    // The scene kfx saves from a scene description, with the plug-ins loaded again into this session to
    // read it back.
    std::string savedSeed(const char* description) {
        unload(); // kfx saves the seed in a session of its own
        std::ofstream(root / "seed.json") << description;
        options.pluginFolder = (root / "plugins").string();
        std::ostringstream out, err;
        EXPECT_EQ(kfx::host::runSave((root / "seed.json").string(), (root / "seed.kfxscene").string(),
                                     options, out, err),
                  0)
            << err.str();
        std::string error;
        EXPECT_TRUE(loader.loadFolder(options.pluginFolder, error)) << error;
        return fileText(root / "seed.kfxscene");
    }
    kfx::host::CommandOptions options;
};

TEST_F(SavedSceneFuzzTest, MutatedSavedScenesLoadOrAreRefusedWithAMessage) {
    const std::string seed = savedSeed(R"({"start": 0, "end": 1,
        "nodes": [{"name": "Domain", "object": {"class": "KestrineFluid", "values": {"maxParticles": 1000}}},
                  {"name": "Rock", "mesh": {"type": "box"}}, {"name": "Tap", "mesh": {"type": "sphere"}}],
        "roles": {"colliders": ["Rock"], "emitters": ["Tap"], "substanceSources": [{"substance": 2, "nodes": ["Rock"]}]},
        "settingKeys": [{"setting": "viscosity", "frame": 0, "value": 1}, {"setting": "viscosity", "frame": 9, "value": 5}],
        "actions": [{"frame": 0, "call": "KestrineFluidEngine.setValue", "args": ["resolution", 16]}]})");
    ASSERT_FALSE(HasFailure());
    std::string error;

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

// The bytes of a saved class id: super class, then the two parts.
std::string classIdBytes(SClass_ID superClass, const Class_ID& id) {
    const std::uint32_t words[3] = {std::uint32_t(superClass), std::uint32_t(id.PartA()),
                                    std::uint32_t(id.PartB())};
    return std::string(reinterpret_cast<const char*>(words), sizeof words);
}

// A saved object whose class was changed to another's holds that other class's data: it is refused with
// its node's name, never loaded as an object of defaults.
TEST_F(SavedSceneFuzzTest, AnObjectSavedAsAnotherClassIsRefusedWithItsNodesName) {
    const std::string seed = savedSeed(R"({"start": 0, "end": 1,
        "nodes": [{"name": "Domain", "object": {"class": "KestrineFluid", "values": {"maxParticles": 1000}}},
                  {"name": "Rock", "mesh": {"type": "box"}},
                  {"name": "Spray", "object": {"class": "KestrineFoam"}}]})");
    ASSERT_FALSE(HasFailure());
    std::string error;
    const auto classNamed = [&](const char* name) {
        for (const kfx::host::LoadedLibrary& library : loader.libraries())
            for (ClassDesc* desc : library.classes)
                if (kfx::os::utf16ToUtf8(desc->ClassName()) == name)
                    return classIdBytes(desc->SuperClassID(), desc->ClassID());
        ADD_FAILURE() << name;
        return std::string();
    };
    const std::string fluid = classNamed("KestrineFluid"), foam = classNamed("KestrineFoam");
    const std::string box = classIdBytes(GEOMOBJECT_CLASS_ID, triObjectClassID);
    struct Case {
        const char* name;
        std::string from, to; // the first saved class id `from` becomes `to`
        const char* node;
    };
    const Case cases[] = {
        {"a box's mesh under the fluid class", box, fluid, "Rock"},
        {"the fluid's settings under the box class", fluid, box, "Domain"},
        {"the fluid's settings under the foam class", fluid, foam, "Domain"},
    };
    const std::string path = (root / "swapped.kfxscene").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = seed;
        const std::size_t at = bytes.find(c.from);
        ASSERT_NE(at, std::string::npos);
        bytes.replace(at, c.to.size(), c.to);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        error.clear();
        EXPECT_FALSE(kfx::max::loadSceneFile(path, error));
        EXPECT_NE(error.find(": node \"" + std::string(c.node) + "\": "), std::string::npos) << error;
        EXPECT_NE(error.find("refused its data"), std::string::npos) << error;
        kfx::max::closeScene();
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << seed;
    EXPECT_TRUE(kfx::max::loadSceneFile(path, error)) << error;
    kfx::max::closeScene();
}

} // namespace
