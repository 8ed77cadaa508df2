// Failed whole-file writes, for the suites that check a failed write loses nothing: a file-size limit that
// fails the writes part-way as a full disk would (in a death-test child: it holds for the whole process),
// a target whose temporary file cannot be named, and the temporary files a writer left in a folder.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include <sys/resource.h>

// Runs `body` in the calling process with every file write past `bytes` failing, then removes `scratch`
// and exits: 0 when `body` returned null, else 1 after printing the text it returned. For EXPECT_EXIT(...,
// ExitedWithCode(0), "") in the threadsafe style, whose child runs the fixture afresh: `scratch` is the
// child's own folder, which its TearDown never reaches.
[[noreturn]] inline void underFileSizeLimit(rlim_t bytes, const std::filesystem::path& scratch,
                                            const std::function<const char*()>& body) {
    std::signal(SIGXFSZ, SIG_IGN); // a write past the limit then fails with EFBIG instead of killing
    const rlimit limit{bytes, bytes};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        std::fprintf(stderr, "setrlimit failed\n");
        std::exit(1);
    }
    const char* failure = body();
    if (failure) std::fprintf(stderr, "%s\n", failure);
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    std::exit(failure ? 1 : 0);
}

// Makes `file` a link to a copy of it whose name leaves no room for a temporary name beside it: writing a
// new `file` then fails before a byte is written, while reading it gives what it held.
inline void leaveNoRoomForATemporaryName(const std::filesystem::path& file) {
    const std::filesystem::path longNamed = file.parent_path() / std::string(250, 'k');
    std::filesystem::rename(file, longNamed);
    std::filesystem::create_symlink(longNamed, file);
}

// The temporary files ("*.tmp") in `folder`, which a finished or failed writer must not leave.
inline std::vector<std::string> temporaryFilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".tmp") names.push_back(entry.path().filename().string());
    return names;
}
