// kfx as a process, as a shell or a render farm runs it: Ctrl+C or a termination request stops a bake an
// action runs at the frame in hand, says where, keeps what was written and printed, and ends the run as the
// signal does; a report that cannot reach standard output fails the run; one run at a time writes into an
// --out folder, and a killed one does not keep it.
#include "plugin_test_support.h"

#include "io/cache_file.h"
#include "kfx_child.h"

#include <fstream>
#include <regex>

namespace {

namespace fs = std::filesystem;

class KfxProcessTest : public FluidPluginTest {
protected:
    void SetUp() override {
        FluidPluginTest::SetUp();
        unload(); // each run loads the plug-in itself
    }
    // A small tank whose frame 0 runs `call` (a script call and its arguments as JSON).
    fs::path tankScene(const std::string& call) const {
        const fs::path scene = root / "tank.json";
        std::ofstream(scene) << R"({"start": 0, "end": 1,
            "nodes": [{"name": "Tank", "object": {"class": "KestrineFluid", "values": {"maxParticles": 1000}}}],
            "actions": [{"frame": 0, "call": "KestrineFluidEngine.setValue", "args": ["resolution", 16]},
                        {"frame": 0, "call": )"
                             << call << "}]}";
        return scene;
    }
    std::vector<std::string> simulate(const fs::path& scene, std::vector<std::string> more = {}) const {
        std::vector<std::string> args{"--plugins", (root / "plugins").string(), "simulate", scene.string()};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    static std::string hostName() {
        char name[256] = {};
        gethostname(name, sizeof name - 1);
        return name;
    }
    static std::vector<fs::path> filesIn(const fs::path& folder) {
        std::vector<fs::path> files;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(folder, ignored))
            files.push_back(entry.path());
        return files;
    }
};

// A bake of a thousand frames run by the scene's first action, signalled once it has written three: it
// stops at the frame in hand - with or without an --out folder, where before no handler was installed and
// the run ended at once with its printed report lost - says where, keeps every file it wrote whole, and the
// run ends as the signal ends a process.
TEST_F(KfxProcessTest, ASignalStopsABakeAtTheFrameInHandAndSaysWhere) {
    struct Case {
        const char* name;
        int signal;
        bool outFolder;
    };
    for (const Case& c : {Case{"termination without --out", SIGTERM, false}, Case{"Ctrl+C with --out", SIGINT, true}}) {
        SCOPED_TRACE(c.name);
        const fs::path bake = root / c.name;
        const fs::path scene = tankScene(R"("KestrineFluidEngine.exportSequence", "args": [")" +
                                         (bake / "T.kes").string() + R"(", 0, 999, 1])");
        KfxChild run(simulate(scene, c.outFolder ? std::vector<std::string>{"--out", (root / "out").string()}
                                                 : std::vector<std::string>{}),
                     root / "out.txt", root / "err.txt");
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.waitUntil([&] { return filesIn(bake).size() >= 3; })) << fileText(root / "err.txt");
        run.signal(c.signal);
        const int status = run.wait();
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status) << "\n" << fileText(root / "err.txt");
        EXPECT_EQ(WTERMSIG(status), c.signal);

        const std::vector<fs::path> written = filesIn(bake);
        ASSERT_LT(written.size(), 1000u) << "the bake ran on to its last frame";
        const std::string errors = fileText(root / "err.txt");
        std::smatch stop;
        ASSERT_TRUE(std::regex_search(errors, stop,
                                      std::regex("WARN  bake         stopped as asked before frame ([0-9]+): "
                                                 "([0-9]+) file\\(s\\) written, frames [0-9]+ to 999 not "
                                                 "written\n")))
            << errors;
        EXPECT_EQ(stop[1], stop[2]);
        EXPECT_EQ(std::stoul(stop[2]), written.size());
        EXPECT_NE(errors.find("kfx: interrupted in the actions of frame 0"), std::string::npos) << errors;
        for (const fs::path& file : written) {
            std::vector<float4> p, v, wp, wv;
            int slots = 0;
            EXPECT_GT(readCacheFrame(file.string(), p, v, wp, wv, slots, nullptr, nullptr), 0) << file;
        }
        // What the run printed before the signal is in its file, the last frame written among it.
        EXPECT_NE(fileText(root / "out.txt").find("  " + std::string(stop[2]) + " written\n"), std::string::npos)
            << fileText(root / "out.txt");
    }
}

// Standard output that is full or closed: the report is lost, and the run says so and fails.
TEST_F(KfxProcessTest, AReportThatCannotReachStandardOutputFailsTheRun) {
    const fs::path scene = tankScene(R"("KestrineFluidEngine.getValue", "args": ["resolution"])");
    for (const char* output : {"/dev/full", "-"}) {
        SCOPED_TRACE(output);
        KfxChild run(simulate(scene), output, root / "err.txt");
        ASSERT_TRUE(run.started());
        const int status = run.wait();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_NE(fileText(root / "err.txt").find("kfx: standard output could not be written"),
                  std::string::npos)
            << fileText(root / "err.txt");
    }
}

// A second run into an --out folder another run is writing refuses it, naming that run, and writes nothing;
// once the first is killed (SIGKILL: no handler runs), the lock it held is gone with it and the next run
// writes there as usual.
TEST_F(KfxProcessTest, OneRunAtATimeWritesIntoAnOutFolderAndAKilledOneLeavesItFree) {
    const fs::path out = root / "out", bake = root / "bake";
    const fs::path scene = tankScene(R"("KestrineFluidEngine.exportSequence", "args": [")" +
                                     (bake / "T.kes").string() + R"(", 0, 999, 1])");
    KfxChild first(simulate(scene, {"--out", out.string()}), "", root / "first.txt");
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(first.waitUntil([&] { return filesIn(bake).size() >= 1; })) << fileText(root / "first.txt");

    KfxChild second(simulate(tankScene(R"("KestrineFluidEngine.getValue", "args": ["resolution"])"),
                             {"--out", out.string()}),
                    "", root / "second.txt");
    const int refused = second.wait();
    ASSERT_TRUE(WIFEXITED(refused));
    EXPECT_EQ(WEXITSTATUS(refused), 1);
    EXPECT_EQ(fileText(root / "second.txt"),
              "kfx: " + out.string() + ": another run is writing into this folder (kfx process " +
                  std::to_string(first.pid()) + " on " + hostName() +
                  ") - wait for it to end, or give this run a folder of its own\n");

    first.signal(SIGKILL);
    first.wait();
    KfxChild third(simulate(tankScene(R"("KestrineFluidEngine.getValue", "args": ["resolution"])"),
                            {"--out", out.string()}),
                   "", root / "third.txt");
    const int status = third.wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << fileText(root / "third.txt");
    EXPECT_TRUE(fs::exists(out / "Tank_0001.obj"));
    EXPECT_FALSE(fs::exists(out / ".kfx-run.lock")) << "the run took the lock file over and removed it";
}

} // namespace
