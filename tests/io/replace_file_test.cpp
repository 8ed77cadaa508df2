// Whole-file writes of the plug-in onto what a hostile or careless user leaves at the target (the table of
// tests/write_targets.h): the text files (diagnostic logs, presets, scripts, OBJ exports, the impact log)
// and the stream-written cache frames share one replacement.
#include "io/cache_file.h"
#include "io/replace_file.h"
#include "tests/write_targets.h"

#include <sys/wait.h>
#include <unistd.h>

namespace {

using write_targets::expectEveryTargetHandled;

TEST(ReplaceFileTest, TextFiles) {
    expectEveryTargetHandled("text file", [](const std::string& path, std::string& error) {
        return replaceFileWith(path, "new text\n", &error);
    });
}

TEST(ReplaceFileTest, Appends) {
    expectEveryTargetHandled("appended log", [](const std::string& path, std::string& error) {
        return appendToFile(path, "new line\n", false, &error);
    });
}

TEST(ReplaceFileTest, CacheFrames) {
    expectEveryTargetHandled("cache frame", [](const std::string& path, std::string& error) {
        const float4 particle[1] = {make_float4(1.0f, 2.0f, 3.0f, 0.0f)};
        const CacheFrameView frame{GridP{4, 4, 4, 1.0f, 0.0f, 0.0f, 0.0f}, particle, particle, {}, {}, {}};
        return writeCacheFrameFile(path, frame, &error);
    });
}

// A run killed between creating its temporary file and renaming it leaves the file behind; the next write
// into that folder removes it, and only it: a live writer's temporary file and files of other names stay.
TEST(ReplaceFileTest, TemporaryFilesOfKilledRunsAreRemovedByTheNextWrite) {
    namespace fs = std::filesystem;
    const pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const fs::path folder = fs::temp_directory_path() / ("kfx-abandoned-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const auto temporary = [&](const std::string& name, long writer) {
        const fs::path path = folder / (name + ".0123456789abcdef." + std::to_string(writer) + ".tmp");
        std::ofstream(path) << "half";
        return path;
    };
    const fs::path killed = temporary("frame_0003.kes", child);
    const fs::path running = temporary("frame_0004.kes", ::getppid());
    const fs::path foreign = folder / "notes.tmp";
    std::ofstream(foreign) << "someone else's";
    std::string error;
    ASSERT_TRUE(replaceFileWith((folder / "frame_0005.kes").string(), "new", &error)) << error;
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_TRUE(fs::exists(foreign));
    fs::remove_all(folder);
}

} // namespace
