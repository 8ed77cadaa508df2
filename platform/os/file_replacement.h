// Whole-file replacement for every writer that puts a new file where an old one may stand: the bytes go to
// a temporary file beside the target, created exclusively under a name of its own, and are renamed over the
// target only once complete. A symbolic link stays a link (the file it names is replaced); a folder, device
// or pipe at the target is refused, never replaced. Writers in other threads or processes never share a
// temporary file, so two runs writing into one folder cannot rename each other's half-written files.
#pragma once

#include "platform/os/regular_file.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace kfx::os {

namespace detail {

// Numbers for temporary names: a random start per process, counted on from there. Exclusive creation, not
// the number, is what guarantees the name; the number only makes a clash rare.
inline std::uint64_t nextTemporaryNumber() {
    static std::atomic<std::uint64_t> next{[] {
        std::random_device device;
        const auto now = std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
        return ((std::uint64_t(device()) << 32) | device()) ^ now;
    }()};
    return next.fetch_add(1);
}

// Creates `path` for writing; null when anything, even a dangling link, is already there.
inline std::FILE* createNewFile(const std::filesystem::path& path) {
#ifdef _WIN32
    return _wfopen(path.c_str(), L"wbx");
#else
    return std::fopen(path.c_str(), "wbx");
#endif
}

} // namespace detail

// The file a whole-file write to `path` replaces: `path` itself, or the file its symbolic links finally
// name (which need not exist yet). False, with the reason in `error`, when that is a folder, device or pipe,
// or the links do not end.
inline bool replacementTarget(const std::filesystem::path& path, std::filesystem::path& target,
                              std::string& error) {
    namespace fs = std::filesystem;
    constexpr int kMaxLinks = 40; // the system's own limit on the links followed in one path
    target = path;
    for (int links = 0;; ++links) {
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(target, ec);
        // Nothing there, or nothing that can be looked at: creating the file says what is wrong, if anything.
        if (ec || !fs::exists(status) || fs::is_regular_file(status)) return true;
        if (!fs::is_symlink(status)) {
            error = kNotOrdinaryFile;
            return false;
        }
        if (links == kMaxLinks) {
            error = "its symbolic links go round in a circle";
            return false;
        }
        const fs::path link = fs::read_symlink(target, ec);
        if (ec) {
            error = "cannot read its symbolic link: " + ec.message();
            return false;
        }
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
}

// One replacement in progress: the temporary file is created by the constructor and, unless committed,
// removed by the destructor, leaving the target as it was. Texts in problem() do not name the target:
// the writer says which file it was writing.
class FileReplacement {
public:
    explicit FileReplacement(const std::string& path) {
        if (!replacementTarget(pathFromUtf8(path), target_, problem_)) return;
        constexpr int kAttempts = 64;
        for (int attempt = 0; attempt < kAttempts && !file_; ++attempt) {
            char suffix[32];
            std::snprintf(suffix, sizeof suffix, ".%016llx.tmp",
                          static_cast<unsigned long long>(detail::nextTemporaryNumber()));
            temporary_ = target_;
            temporary_ += suffix;
            errno = 0;
            file_ = detail::createNewFile(temporary_);
            if (!file_ && errno != EEXIST) break;
        }
        if (!file_) {
            problem_ = std::string("cannot create a temporary file beside it: ") + std::strerror(errno);
            temporary_.clear();
        }
    }
    ~FileReplacement() { discard(); }
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // The open temporary file; null when it could not be created (the reason in problem()).
    std::FILE* file() const { return file_; }
    bool created() const { return !temporary_.empty(); }
    const std::filesystem::path& temporaryPath() const { return temporary_; }
    const std::string& problem() const { return problem_; }

    // Closes the temporary file, for a writer that goes on through a stream of its own; false when the
    // close failed (its buffered bytes did not reach the file).
    bool closeFile() {
        const bool closed = !file_ || std::fclose(file_) == 0;
        file_ = nullptr;
        if (!closed) problem_ = std::string("writing failed: ") + std::strerror(errno);
        return closed;
    }

    // Closes the file and renames it over the target; false, with the reason in problem() and the
    // temporary file removed, when the close or the rename fails.
    bool commit() {
        if (!created()) return false;
        if (!closeFile()) {
            discard();
            return false;
        }
        std::error_code ec;
        std::filesystem::rename(temporary_, target_, ec);
        if (ec) {
            problem_ = "cannot replace it: " + ec.message();
            discard();
            return false;
        }
        temporary_.clear();
        return true;
    }

    // Gives up: the temporary file is closed and removed, the target stays as it was.
    void discard() {
        if (file_) std::fclose(file_);
        file_ = nullptr;
        if (!created()) return;
        std::error_code ignored;
        std::filesystem::remove(temporary_, ignored);
        temporary_.clear();
    }

private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::FILE* file_ = nullptr;
    std::string problem_;
};

} // namespace kfx::os
