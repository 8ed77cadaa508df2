// Several kfx runs started into one folder at once, as a render farm's jobs or an artist's second try do: one
// run at a time writes there, the others refuse the folder while it does and say so, and every file left is
// whole and the same as one run alone writes it.
#include "plugin_test_support.h"
#include "tests/write_failures.h"

#include <map>

namespace {

namespace fs = std::filesystem;

class ConcurrentRunsTest : public FluidPluginTest {
protected:
    // The shell command of one run of the dam break's first frames, its meshes and pictures into `out`.
    std::string run(const fs::path& out, int index) const {
        const fs::path log = root / ("run" + std::to_string(index) + ".log");
        return "KFX_CPU_THREADS=1 \"" KFX_PROGRAM "\" --plugins \"" + (root / "plugins").string() +
               "\" simulate \"" KFX_EXAMPLES_DIR "/dam_break.json\" --frames 0-1 --out \"" + out.string() +
               "\" --preview > \"" + log.string() + "\" 2>&1; echo $? > \"" + log.string() + ".status\"";
    }
    static std::map<std::string, std::string> filesIn(const fs::path& folder) {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(folder))
            files[entry.path().filename().string()] = fileText(entry.path());
        return files;
    }
};

TEST_F(ConcurrentRunsTest, ThreeRunsIntoOneFolderNeverInterleave) {
    ASSERT_EQ(std::system(run(root / "alone", 0).c_str()), 0);
    ASSERT_EQ(fileText(root / "run0.log.status"), "0\n") << fileText(root / "run0.log");
    const std::map<std::string, std::string> alone = filesIn(root / "alone");
    ASSERT_EQ(alone.size(), 6u) << "two meshes, their material libraries and two pictures";

    std::string together;
    for (int index = 1; index <= 3; ++index)
        together.append("(").append(run(root / "shared", index)).append(") & ");
    together += "wait";
    ASSERT_EQ(std::system(together.c_str()), 0);
    int finished = 0;
    for (int index = 1; index <= 3; ++index) {
        const std::string log = fileText(root / ("run" + std::to_string(index) + ".log"));
        if (fileText(root / ("run" + std::to_string(index) + ".log.status")) == "0\n") {
            ++finished;
            continue;
        }
        // A run that found the folder taken wrote nothing and said why.
        EXPECT_NE(log.find(": another run is writing into this folder (kfx process "), std::string::npos)
            << log;
    }
    EXPECT_GE(finished, 1);
    const std::map<std::string, std::string> shared = filesIn(root / "shared");
    EXPECT_TRUE(temporaryFilesIn(root / "shared").empty());
    ASSERT_EQ(shared.size(), alone.size()) << "the lock file goes with the run that held it";
    for (const auto& [name, bytes] : alone) {
        SCOPED_TRACE(name);
        ASSERT_EQ(shared.count(name), 1u);
        EXPECT_TRUE(shared.at(name) == bytes) << "the file differs from the one a run alone writes";
    }
}

} // namespace
