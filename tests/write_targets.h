// The targets a hostile or careless user leaves where a whole-file write goes, and what every writer must
// do with each: write a new or ordinary file, write through a link to the file it names, refuse a folder,
// a pipe, a device, a read-only file or links that go round (leaving them as they were, modes included),
// never hang on the pipe and never leave a temporary file behind. One table for every writer's suite.
#pragma once

#include "tests/file_text.h"
#include "tests/time_limit.h"
#include "tests/write_failures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace write_targets {

namespace fs = std::filesystem;

enum class Outcome {
    Written,        // the path is an ordinary file with the new content
    WrittenThrough, // the path is still a link; the file it names has the new content
    Refused,        // false with the reason; what is there is as it was
};

struct TargetCase {
    const char* name;
    // Prepares the target in `folder` and returns its path.
    std::function<fs::path(const fs::path& folder)> make;
    Outcome outcome;
    const char* why; // part of the reason, for a refusal
};

inline const TargetCase kTargets[] = {
    {"nothing there", [](const fs::path& f) { return f / "new.out"; }, Outcome::Written, ""},
    {"an ordinary file",
     [](const fs::path& f) {
         std::ofstream(f / "old.out") << "old";
         return f / "old.out";
     },
     Outcome::Written, ""},
    {"a link to a file",
     [](const fs::path& f) {
         std::ofstream(f / "real.out") << "old";
         fs::create_symlink("real.out", f / "link.out");
         return f / "link.out";
     },
     Outcome::WrittenThrough, ""},
    {"a link to a file not there yet",
     [](const fs::path& f) {
         fs::create_symlink("later.out", f / "dangling.out");
         return f / "dangling.out";
     },
     Outcome::WrittenThrough, ""},
    {"links to a link to a file",
     [](const fs::path& f) {
         std::ofstream(f / "end.out") << "old";
         fs::create_symlink("end.out", f / "middle.out");
         fs::create_symlink(f / "middle.out", f / "start.out");
         return f / "start.out";
     },
     Outcome::WrittenThrough, ""},
    {"links that go round",
     [](const fs::path& f) {
         fs::create_symlink("round2.out", f / "round1.out");
         fs::create_symlink("round1.out", f / "round2.out");
         return f / "round1.out";
     },
     Outcome::Refused, "go round"},
    {"a folder",
     [](const fs::path& f) {
         fs::create_directories(f / "folder.out" / "inside");
         return f / "folder.out";
     },
     Outcome::Refused, "not an ordinary file"},
    {"a pipe",
     [](const fs::path& f) {
         ::mkfifo((f / "pipe.out").c_str(), 0600);
         return f / "pipe.out";
     },
     Outcome::Refused, "not an ordinary file"},
    {"a read-only file",
     [](const fs::path& f) {
         std::ofstream(f / "locked.out") << "old";
         fs::permissions(f / "locked.out", fs::perms::owner_read | fs::perms::group_read);
         return f / "locked.out";
     },
     Outcome::Refused, "read-only"},
    {"a link to a read-only file",
     [](const fs::path& f) {
         std::ofstream(f / "locked.out") << "old";
         fs::permissions(f / "locked.out", fs::perms::owner_read);
         fs::create_symlink("locked.out", f / "to-locked.out");
         return f / "to-locked.out";
     },
     Outcome::Refused, "read-only"},
    {"a link to a device",
     [](const fs::path& f) {
         fs::create_symlink("/dev/null", f / "device.out");
         return f / "device.out";
     },
     Outcome::Refused, "not an ordinary file"},
};

// What the path holds as far as a refusal must keep it: its kind, where a link points, what a file holds
// and whether a folder still has its contents.
inline std::string describe(const fs::path& path) {
    std::error_code ec;
    const fs::file_status link = fs::symlink_status(path, ec);
    std::ostringstream text;
    text << int(link.type());
    if (fs::is_symlink(link)) text << " -> " << fs::read_symlink(path, ec).string();
    if (fs::is_regular_file(fs::status(path, ec)))
        text << " " << fileText(path) << " mode " << int(fs::status(path, ec).permissions());
    if (fs::is_directory(link)) text << " " << fs::exists(path / "inside");
    return text.str();
}

// Writes the writer's kind of file to `path`; false with the reason in `error`.
using WriteFile = std::function<bool(const std::string& path, std::string& error)>;

// Every target of the table, each in a fresh folder, through `write`.
inline void expectEveryTargetHandled(const char* writer, const WriteFile& write) {
    for (const TargetCase& c : kTargets) {
        SCOPED_TRACE(std::string(writer) + " onto " + c.name);
        const fs::path folder =
            fs::temp_directory_path() / ("kfx-write-targets-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        const fs::path path = c.make(folder);
        const std::string before = describe(path);
        bool written = false;
        std::string error;
        runWithHangLimit(c.name, [&] { written = write(path.string(), error); });
        EXPECT_EQ(written, c.outcome != Outcome::Refused) << error;
        switch (c.outcome) {
        case Outcome::Written:
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
            EXPECT_NE(fileText(path), "old");
            break;
        case Outcome::WrittenThrough:
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path))) << "the link stays a link";
            EXPECT_TRUE(fs::is_regular_file(path));
            EXPECT_NE(fileText(path), "old");
            break;
        case Outcome::Refused:
            EXPECT_NE(error.find(c.why), std::string::npos) << error;
            EXPECT_EQ(describe(path), before);
            break;
        }
        EXPECT_TRUE(temporaryFilesIn(folder).empty());
        fs::remove_all(folder);
    }
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

} // namespace write_targets
