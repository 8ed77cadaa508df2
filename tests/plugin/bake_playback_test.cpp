// Baking from a kfx scene and playing the bake back: one `kfx simulate` run bakes a small wave tank to a
// cache through the script interface, a second run plays the cache and bakes what it shows again, and the
// two caches hold the same particles bit for bit.
#include "plugin_test_support.h"

#include "commands.h"

#include <fstream>

namespace {

namespace fs = std::filesystem;

class BakePlaybackTest : public FluidPluginTest {
protected:
    void SetUp() override {
        FluidPluginTest::SetUp();
        unload(); // each command loads the plug-in in a session of its own
        options.pluginFolder = (root / "plugins").string();
    }
    // A small wave tank with whitewater, then the given actions, all at frame 0.
    int simulate(const std::string& name, int end, const std::string& actions, const fs::path& outFolder) {
        const fs::path scene = root / (name + ".json");
        std::ofstream(scene) << R"({"start": 0, "end": )" << end << R"(,
            "nodes": [{"name": "Tank", "object": {"class": "KestrineFluid"}}],
            "actions": [
                {"frame": 0, "call": "KestrineFluidEngine.setValue", "args": ["domX", 40]},
                {"frame": 0, "call": "KestrineFluidEngine.setValue", "args": ["domY", 20]},
                {"frame": 0, "call": "KestrineFluidEngine.setValue", "args": ["domZ", 20]},
                {"frame": 0, "call": "KestrineFluidEngine.setValue", "args": ["resolution", 16]},
                {"frame": 0, "call": "KestrineFluidEngine.setValue", "args": ["maxParticles", 20000]},
                {"frame": 0, "call": "KestrineFluidEngine.setValue", "args": ["wwMax", 65536]},
                {"frame": 0, "call": "KestrineFluidEngine.setValue", "args": ["waveMode", 0]},
                {"frame": 0, "call": "KestrineFluidEngine.setValue", "args": ["waveAmp", 800]},
                {"frame": 0, "call": "KestrineFluidEngine.setValue", "args": ["surfaceMesh", 1]})"
                             << actions << "]}";
        options.outFolder = outFolder.string();
        out.str("");
        err.str("");
        return kfx::host::runSimulate(scene.string(), options, out, err);
    }
    static std::string action(const std::string& call, const std::string& args) {
        return R"(, {"frame": 0, "call": "KestrineFluidEngine.)" + call + R"(", "args": [)" + args + "]}";
    }
    static std::string quoted(const fs::path& path) {
        std::string text = path.string(); // built in place: GCC 12 warns of a false overlap in "\"" + text
        return text.insert(0, 1, '"') + '"';
    }

    kfx::host::CommandOptions options;
    std::ostringstream out, err;
};

// The bytes of a cache frame that hold its liquid: header up to the whitewater count, then the particles.
std::string liquidBytes(const fs::path& file) {
    const std::string bytes = fileText(file);
    std::int32_t particles = 0;
    if (bytes.size() < 44) return {};
    std::memcpy(&particles, bytes.data() + 36, 4);
    return bytes.substr(0, 40) + bytes.substr(44, 32 * std::size_t(particles));
}

TEST_F(BakePlaybackTest, ASecondRunPlaysTheBakedFramesBack) {
    constexpr int kLast = 5;
    const fs::path cache = root / "cache", replay = root / "replay";
    ASSERT_EQ(simulate("bake", 0, action("exportSequence", quoted(cache / "Tank.kes") + ", 0, 5, 1"), cache),
              0)
        << err.str();
    EXPECT_NE(out.str().find("KestrineFluidEngine.exportSequence -> 6"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("progress: 100% KestrineFluid: frame 6 of 6  (100%)  -  6 written"),
              std::string::npos)
        << out.str();
    EXPECT_EQ(err.str(), "");

    // The playback run meshes every frame from the cache; baked again, its frames are the cache's.
    ASSERT_EQ(simulate("play", kLast,
                       action("loadCache", quoted(cache / "Tank")) +
                           action("exportSequence", quoted(replay / "Tank.kes") + ", 0, 5, 1"),
                       replay),
              0)
        << err.str();
    EXPECT_EQ(err.str(), "");
    for (int frame = 0; frame <= kLast; ++frame) {
        SCOPED_TRACE(frame);
        char name[32];
        std::snprintf(name, sizeof name, "Tank_%04d.kes", frame);
        const std::string baked = liquidBytes(cache / name);
        ASSERT_GT(baked.size(), 40u);
        EXPECT_EQ(liquidBytes(replay / name), baked);
        std::snprintf(name, sizeof name, "Tank_%04d.obj", frame);
        EXPECT_FALSE(readObj(replay / name).faces.empty());
    }
}

// Paths are the scene file's, wherever kfx runs, and an output's folder not made yet is made; a bake or a
// log that cannot write, or a cache that is not there, is said and fails the run instead of leaving it to
// run on without it.
TEST_F(BakePlaybackTest, ScenePathsAreTheScenesAndWhatCannotBeDoneFailsTheRun) {
    struct Case {
        const char* name;
        std::string actions;
        int exitCode;
        const char* said; // on standard error; empty: nothing
    };
    const Case cases[] = {
        {"a relative bake", action("exportSequence", R"("rel/Tank.kes", 0, 0, 1)"), 0, ""},
        {"a save dialog answered in a folder not made yet",
         R"json(, {"frame": 1, "press": "EXPORT .PRT (Krakatoa / tyFlow)", "fileDialogs": ["made/Tank.prt"]})json",
         0, ""},
        {"a diagnostic log in a folder not made yet",
         action("writeDiag", R"("logs/deep/KestrineFluid_diag.txt")"), 0, ""},
        {"a diagnostic log whose folder is a file",
         action("writeDiag", R"("paths.json/KestrineFluid_diag.txt")"), 1, "cannot make the folder"},
        {"a reversed range", action("exportSequence", R"("rel/Reversed.kes", 3, 1, 1)"), 1,
         "frames 3 to 1: the last frame lies before the first - nothing baked"},
        {"an empty path", action("exportSequence", R"("", 0, 0, 1)"), 1, "no path given - nothing baked"},
        {"a cache with no files", action("loadCache", R"("missing/Tank")"), 1,
         "no cache loaded - nothing to play back at"},
        {"whitewater over no cache", action("bakeWhitewater", R"("missing/Tank", 0, 0)"), 1,
         "bake: no readable .kes frame between 0 and 0 at that path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(simulate("paths", 1, c.actions, root / "out"), c.exitCode) << err.str();
        if (*c.said)
            EXPECT_NE(err.str().find(c.said), std::string::npos) << err.str();
        else
            EXPECT_EQ(err.str(), "");
    }
    EXPECT_TRUE(fs::exists(root / "rel" / "Tank_0000.kes")) << "beside the scene, not in the working folder";
    EXPECT_FALSE(fs::exists(fs::current_path() / "rel"));
    EXPECT_TRUE(fs::exists(root / "made" / "Tank.prt"));
    EXPECT_FALSE(fs::exists(root / "rel" / "Reversed_0001.kes"));
    EXPECT_TRUE(fs::exists(root / "logs" / "deep" / "KestrineFluid_diag.txt"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "logs"));
    // The loaded cache's action stops the run at its line: no frame is simulated without it.
    EXPECT_EQ(simulate("paths", 0, action("loadCache", R"("missing/Tank")"), root / "out"), 1);
    EXPECT_NE(err.str().find("loadCache refused"), std::string::npos) << err.str();
    EXPECT_EQ(out.str().find("node(s) evaluated"), std::string::npos) << out.str();
    EXPECT_EQ(err.str().find("kfx simulate"), std::string::npos) << "no scene named to run: " << err.str();
    // A playback that names the scene which bakes its cache says to run that first, found beside it.
    EXPECT_EQ(simulate("paths", 0,
                       R"(, {"frame": 0, "call": "KestrineFluidEngine.loadCache", "args": ["missing/Tank"],
                             "madeBy": "bake.json"})",
                       root / "out"),
              1);
    const std::string bakeScene = (root / "bake.json").string();
    EXPECT_NE(err.str().find("(it answered false); it reads what " + bakeScene +
                             " makes: run `kfx simulate " + bakeScene + "` first\n"),
              std::string::npos)
        << err.str();
}

} // namespace
