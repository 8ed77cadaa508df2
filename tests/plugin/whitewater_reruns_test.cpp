// The same whitewater scene run again writes the same files, byte for byte: the meshes (the liquid's surface
// with its whitewater shells), the cache frames and the whitewater particle files, on any number of CPU
// workers and in the GPU-fault mode's shuffled block and thread order, as an artist re-baking a shot expects.
#include "plugin_test_support.h"

#include <map>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Values = std::vector<std::pair<const char*, double>>;

// A shot of the reruns: its last frame, its nodes and roles besides the tank, its settings and its values.
struct Shot {
    int end;
    std::string nodes, roles, settings;
    Values values;
};

// A small wave tank that throws spray and foam within its few frames.
const Shot kWaveTank{5,
                     "",
                     "",
                     "",
                     {{"domX", 160},
                      {"domY", 40},
                      {"domZ", 60},
                      {"resolution", 24},
                      {"maxParticles", 60000},
                      {"fillHeight", 0.4},
                      {"waveMode", 0},
                      {"waveAmp", 600},
                      {"waveSpacing", 80},
                      {"waveFreq", 1.5},
                      {"wavePaddle", 0.2},
                      {"wwEnable", 1},
                      {"surfaceMesh", 1}}};

// A deep tank under the narrow band, its wave breaking against a tap's jet: the band reseeds, drops and
// compacts particles and the emitter appends them every substep, so the pool's order is theirs to keep.
const Shot kBandedTankWithTap{3,
                              R"(, {"name": "Tap", "mesh": {"type": "box", "size": [16, 16, 4]},
                                    "position": [40, 0, 52], "rotation": [1, 0, 0, 180]})",
                              R"("roles": {"emitters": ["Tap"]},)",
                              R"("narrowBand": true, "bandWidth": 2,)",
                              {{"domX", 160},
                               {"domY", 40},
                               {"domZ", 60},
                               {"resolution", 24},
                               {"maxParticles", 80000},
                               {"fillHeight", 0.75},
                               {"waveMode", 0},
                               {"waveAmp", 600},
                               {"waveSpacing", 80},
                               {"waveFreq", 1.5},
                               {"wavePaddle", 0.2},
                               {"emitRate", 20},
                               {"emitSpeed", 150},
                               {"wwEnable", 1},
                               {"surfaceMesh", 1}}};

// The shot's scene; it bakes its cache frames and its whitewater classes' particle files into `bakes` before
// kfx writes its meshes.
std::string tankScene(const fs::path& bakes, const Shot& shot) {
    const std::string end = std::to_string(shot.end);
    std::string scene = R"({"frameRate": 30, "start": 0, "end": )" + end + R"(,
        "nodes": [{"name": "Tank", "object": {"class": "KestrineFluid"}})" +
                        shot.nodes + "]," + shot.roles + R"(
        "settings": {)" +
                        shot.settings +
                        R"( "showFluidPoints": false, "capWave": 1},
        "actions": [)";
    for (const auto& [name, value] : shot.values)
        scene += R"({"frame": 0, "call": "KestrineFluidEngine.setValue", "args": [")" + std::string(name) +
                 "\", " + std::to_string(value) + "]},";
    scene += R"({"frame": 0, "call": "KestrineFluidEngine.exportSequence", "args": [")" +
             (bakes / "Tank.kes").string() + R"(", 0, )" + end + R"(, 1]},)";
    scene += R"({"frame": 0, "call": "KestrineFluidEngine.exportLayers", "args": [")" +
             (bakes / "Tank.prt").string() + R"(", 0, )" + end + R"(]}]})";
    return scene;
}

class WhitewaterRerunsTest : public FluidPluginTest {
protected:
    // Every file one run of the scene wrote (its meshes and its bakes), by path below the run's folder.
    std::map<std::string, std::string> runWith(const Shot& shot, const std::string& name,
                                               const std::string& environment) {
        const fs::path folder = root / name, bakes = folder / "bakes", scene = root / (name + ".json");
        fs::create_directories(bakes);
        std::ofstream(scene) << tankScene(bakes, shot);
        const fs::path log = root / (name + ".log");
        const std::string command = environment + " \"" KFX_PROGRAM "\" --plugins \"" +
                                    (root / "plugins").string() + "\" simulate \"" + scene.string() +
                                    "\" --out \"" + (folder / "meshes").string() + "\" > \"" + log.string() +
                                    "\" 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_EQ(status, 0) << fileText(log);
        EXPECT_NE(fileText(log).find(" 0 warning(s), 0 error(s)"), std::string::npos) << fileText(log);
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                files[fs::relative(entry.path(), folder).string()] = fileText(entry.path());
        return files;
    }

    // Runs the shot again on three workers and in the shuffled order; every file matches the first run's.
    void expectReruns(const Shot& shot, const std::map<std::string, std::string>& first) {
        for (const char* environment : {"KFX_CPU_THREADS=3", "KFX_CPU_THREADS=2 KFX_GPU_FAULTS=1"}) {
            SCOPED_TRACE(environment);
            const std::map<std::string, std::string> again =
                runWith(shot, std::string("again") + std::to_string(environment[16]), environment);
            ASSERT_EQ(again.size(), first.size());
            for (const auto& [name, bytes] : first) {
                SCOPED_TRACE(name);
                ASSERT_EQ(again.count(name), 1u);
                EXPECT_TRUE(again.at(name) == bytes) << "the file differs from the first run's";
            }
        }
    }
};

TEST_F(WhitewaterRerunsTest, WriteTheSameFilesWhateverTheOrderThreadsRanIn) {
    const std::map<std::string, std::string> first = runWith(kWaveTank, "two_workers", "KFX_CPU_THREADS=2");
    // The shot holds whitewater of more than one class, in the meshes and in the particle files.
    std::size_t shells = 0, classFiles = 0;
    for (const auto& [name, bytes] : first) {
        // Spray's shells: material id 18, written as the material "id19".
        shells += name.ends_with(".obj") && bytes.find("usemtl id19") != std::string::npos;
        classFiles += name.find("bakes/Tank_spray_") == 0 || name.find("bakes/Tank_foam_") == 0;
    }
    ASSERT_GE(shells, 1u) << "no frame's mesh holds spray";
    ASSERT_GE(classFiles, 2u);
    ASSERT_EQ(first.count("bakes/Tank_0005.kes"), 1u);
    expectReruns(kWaveTank, first);
}

TEST_F(WhitewaterRerunsTest, WriteTheSameFilesWithTheNarrowBandAndAnEmitterOn) {
    const std::map<std::string, std::string> first =
        runWith(kBandedTankWithTap, "two_workers", "KFX_CPU_THREADS=2");
    std::size_t whitewaterFiles = 0;
    for (const auto& [name, bytes] : first)
        whitewaterFiles += name.find("bakes/Tank_spray_") == 0 || name.find("bakes/Tank_foam_") == 0;
    ASSERT_GE(whitewaterFiles, 1u);
    ASSERT_EQ(first.count("bakes/Tank_0003.kes"), 1u);
    expectReruns(kBandedTankWithTap, first);
}

} // namespace
