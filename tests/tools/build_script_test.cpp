// tools/build.sh: the number of build jobs it asks cmake for, from CMAKE_BUILD_PARALLEL_LEVEL or every core.
// A stand-in cmake first on PATH records its arguments instead of building.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <cstdio>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class BuildScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("kfx_build_script_" + std::to_string(::getpid()));
        // Cleared first so a folder left by an earlier run with the same process id cannot leave
        // old calls behind.
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "bin");
        std::ofstream(folder_ / "bin" / "cmake")
            << "#!/bin/sh\necho \"$@\" >> \"" << (folder_ / "calls").string() << "\"\n";
        fs::permissions(folder_ / "bin" / "cmake", fs::perms::owner_all);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Runs the script with the level given (unset when null); its exit status, cmake's calls in `calls`.
    int build(const char* level, std::string& calls) {
        std::string command =
            "env -u CMAKE_BUILD_PARALLEL_LEVEL PATH=\"" + (folder_ / "bin").string() + ":$PATH\" ";
        // Single quotes pass the level untouched, so "" sets the variable empty rather than
        // leaving it unset.
        if (level) command += std::string("CMAKE_BUILD_PARALLEL_LEVEL='") + level + "' ";
        command += "bash " KFX_SOURCE_ROOT "/tools/build.sh \"" + (folder_ / "build").string() +
                   "\" --target kfx 2>\"" + (folder_ / "err").string() + "\"";
        const int status = std::system(command.c_str());
        std::ostringstream text;
        // When cmake was never called the log does not exist and `calls` comes back empty.
        text << std::ifstream(folder_ / "calls").rdbuf();
        calls = text.str();
        // -1 when the shell did not exit normally, for example when a signal killed it.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string errors() const {
        std::ostringstream text;
        text << std::ifstream(folder_ / "err").rdbuf();
        return text.str();
    }

    // What nproc counts here, the cores this process may use.
    static std::string coresNproc() {
        FILE* pipe = ::popen("nproc", "r");
        char text[32] = {};
        if (pipe) {
            if (!std::fgets(text, sizeof text, pipe)) text[0] = 0;
            ::pclose(pipe);
        }
        // atoi stops at the trailing newline ("8\n" gives "8"), and a failed popen or empty read
        // gives "0".
        return std::to_string(std::atoi(text));
    }

    fs::path folder_;
};

TEST_F(BuildScriptTest, TheLevelGivenLimitsTheJobsAndEveryCoreIsTheDefault) {
    const std::string everyCore = coresNproc();
    const struct {
        const char* name;
        const char* level;
        std::string jobs;
    } cases[] = {{"one job", "1", "1"},
                 {"three jobs", "3", "3"},
                 {"unset", nullptr, everyCore},
                 {"empty", "", everyCore}};
    for (const auto& c : cases) {
        std::string calls;
        fs::remove(folder_ / "calls");
        ASSERT_EQ(build(c.level, calls), 0) << c.name << ": " << errors();
        EXPECT_NE(
            calls.find("--build " + (folder_ / "build").string() + " --parallel " + c.jobs + " --target kfx"),
            std::string::npos)
            << c.name << ": " << calls;
    }
}

TEST_F(BuildScriptTest, ALevelThatIsNoNumberOfJobsIsRefusedBeforeAnythingRuns) {
    for (const char* level : {"0", "two", "-4", "2x"}) {
        std::string calls;
        fs::remove(folder_ / "calls");
        EXPECT_EQ(build(level, calls), 2) << level;
        EXPECT_EQ(calls, "") << level << ": neither configured nor built";
        EXPECT_NE(
            errors().find(std::string("CMAKE_BUILD_PARALLEL_LEVEL=") + level + " is not a number of jobs"),
            std::string::npos)
            << errors();
    }
}

} // namespace
