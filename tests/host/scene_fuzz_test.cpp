// The scene-description reader on mutated copies of every example scene: each is read or refused with a
// message, never a crash or a hang (CI runs this under AddressSanitizer too).
#include "scene_description.h"
#include "tests/fuzz_mutations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(SceneFuzz, MutatedExampleScenesAreReadOrRefusedWithAMessage) {
    const fs::path folder = fs::temp_directory_path() / ("kfx_scene_fuzz_" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string path = (folder / "mutated.json").string();
    std::mt19937 random(20261212);
    int refused = 0, read = 0;
    for (const fs::directory_entry& example : fs::directory_iterator(KFX_EXAMPLES_DIR)) {
        if (example.path().extension() != ".json") continue;
        std::ifstream in(example.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        for (int i = 0; i < 400; ++i) {
            std::ofstream(path, std::ios::binary | std::ios::trunc) << mutated(text.str(), random);
            kfx::host::SceneDescription scene;
            std::string error;
            if (kfx::host::readSceneDescription(path, scene, error)) {
                ++read;
            } else {
                ++refused;
                EXPECT_EQ(error.rfind(path, 0), 0u) << "a refusal names the file: " << error;
            }
        }
    }
    fs::remove_all(folder);
    EXPECT_GT(refused, 0);
    EXPECT_GT(read, 0) << "some mutations keep a valid scene";
}

} // namespace
