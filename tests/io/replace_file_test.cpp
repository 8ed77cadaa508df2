// Whole-file writes of the plug-in onto what a hostile or careless user leaves at the target (the table of
// tests/write_targets.h): the text files (diagnostic logs, presets, scripts, OBJ exports, the impact log)
// and the stream-written cache frames share one replacement.
#include "io/cache_file.h"
#include "io/replace_file.h"
#include "tests/write_targets.h"

#include <chrono>
#include <fstream>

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

// A writer killed between creating its temporary file and renaming it leaves the file behind; the next write
// into that folder removes it - and nothing that may not be a killed writer's of this machine: a file too
// young for a live write to have stopped, one merely named so (or another machine's or namespace's, whose
// process ids say nothing here), a live writer's, a link, or one in a folder an output's link leads into.
TEST(ReplaceFileTest, OnlyTemporaryFilesOfKilledWritersOfThisMachineAreRemoved) {
    namespace fs = std::filesystem;
    const pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const fs::path root = fs::temp_directory_path() / ("kfx-abandoned-" + std::to_string(::getpid()));
    const fs::path folder = root / "out", elsewhere = root / "elsewhere", maker = root / "maker";
    fs::remove_all(root);
    for (const fs::path& f : {folder, elsewhere, maker})
        fs::create_directories(f);
    // A temporary file as a writer of this process's machine and namespace names it, written by `writer`.
    const auto temporary = [&](const fs::path& at, const std::string& name, long writer, bool old) {
        kfx::os::FileReplacement made((maker / name).string());
        std::string suffix = made.temporaryPath().filename().string().substr(name.size());
        made.discard();
        suffix.replace(suffix.find('.', 1) + 1, std::to_string(::getpid()).size(), std::to_string(writer));
        const fs::path path = at / (name + suffix);
        std::ofstream(path) << "half";
        if (old) fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
        return path;
    };
    const fs::path killed = temporary(folder, "frame_0003.kes", child, true);
    const struct {
        const char* name;
        fs::path path;
    } kept[] = {
        {"killed, but too young", temporary(folder, "frame_0004.kes", child, false)},
        {"a live writer's", temporary(folder, "frame_0005.kes", ::getppid(), true)},
        {"in the folder an output's link leads into", temporary(elsewhere, "frame_0006.kes", child, true)},
        {"another mark: a user's name, another machine's writer",
         [&] {
             const fs::path path =
                 folder / ("frame_0007.kes.0123456789abcdef." + std::to_string(child) + ".tmp");
             std::ofstream(path) << "someone else's";
             fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
             return path;
         }()},
        {"a link",
         [&] {
             const fs::path file = temporary(folder, "frame_0008.kes", child, true);
             const fs::path link = root / "link.tmp";
             fs::rename(file, link);
             fs::create_symlink(link, file);
             return file;
         }()},
    };
    fs::create_symlink(elsewhere / "linked.kes", folder / "linked.kes");
    std::string error;
    ASSERT_TRUE(replaceFileWith((folder / "linked.kes").string(), "through", &error)) << error;
    ASSERT_TRUE(replaceFileWith((folder / "frame_0009.kes").string(), "new", &error)) << error;
    EXPECT_FALSE(fs::exists(killed));
    for (const auto& k : kept)
        EXPECT_TRUE(fs::exists(fs::symlink_status(k.path))) << k.name;
    fs::remove_all(root);
}

} // namespace
