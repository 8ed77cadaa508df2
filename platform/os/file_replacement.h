// Whole-file replacement for every writer that puts a new file where an old one may stand: the bytes go to
// a temporary file beside the target, created exclusively under a name of its own, and are renamed over the
// target only once complete. A symbolic link stays a link (the file it names is replaced); a folder, device
// or pipe at the target is refused, never replaced, and so is a read-only file, as editors and copy tools
// refuse it. Writers in other threads or processes never share a temporary file, so two runs writing into
// one folder cannot rename each other's half-written files. A temporary name carries its writer's mark (this
// machine's boot and process namespace) and process id: the first replacement into a folder removes those a
// killed writer of this machine and namespace left there, once no live write could be that old.
#pragma once

#include "platform/os/name_hash.h"
#include "platform/os/regular_file.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace kfx::os {

namespace detail {

// Numbers for temporary names: a random start per process, counted on from there. Exclusive creation, not
// the number, is what guarantees the name; the number only makes a clash rare.
inline std::uint32_t nextTemporaryNumber() {
    static std::atomic<std::uint32_t> next{[] {
        std::random_device device;
        return std::uint32_t(device()) ^
               std::uint32_t(std::chrono::steady_clock::now().time_since_epoch().count());
    }()};
    return next.fetch_add(1);
}

// A temporary file a killed writer left is removed only once it is this old: a live writer touches its file
// with every write, and no frame's file takes minutes to write.
inline constexpr std::chrono::minutes kAbandonedAfter{10};

// The mark of the writers whose process ids mean what they mean here: on Linux this boot of the machine and
// this process namespace (a container or another machine writing into a shared folder has another, and its
// live writers' ids say nothing here); on Windows this computer. A hash, 8 hex digits in the name.
inline std::uint32_t writerMark() {
    static const std::uint32_t mark = [] {
        std::string identity;
#ifdef _WIN32
        if (const char* computer = std::getenv("COMPUTERNAME")) identity = computer;
#else
        std::ifstream boot("/proc/sys/kernel/random/boot_id");
        identity.assign(std::istreambuf_iterator<char>(boot), std::istreambuf_iterator<char>());
        char space[64] = {};
        const ssize_t length = readlink("/proc/self/ns/pid", space, sizeof space - 1);
        if (length > 0) identity.append(space, std::size_t(length));
        char host[256] = {};
        if (identity.empty() && gethostname(host, sizeof host - 1) == 0) identity = host;
#endif
        return nameHash(identity);
    }();
    return mark;
}

// Creates `path` for writing; null when anything, even a dangling link, is already there.
inline std::FILE* createNewFile(const std::filesystem::path& path) {
#ifdef _WIN32
    return _wfopen(path.c_str(), L"wbx");
#else
    return std::fopen(path.c_str(), "wbx");
#endif
}

inline unsigned long currentProcessId() {
#ifdef _WIN32
    return static_cast<unsigned long>(GetCurrentProcessId());
#else
    return static_cast<unsigned long>(getpid());
#endif
}

// Whether no process of that id runs any more (a process that exists but is not ours to signal runs).
inline bool processIsGone(unsigned long id) {
#ifdef _WIN32
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
    if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    const bool exited = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    CloseHandle(process);
    return exited;
#else
    return id > 0 && kill(static_cast<pid_t>(id), 0) != 0 && errno == ESRCH;
#endif
}

// "NAME.<writer mark, 8 hex digits><number, 8 hex digits>.<process id>.tmp", the name of a temporary file.
inline std::string temporarySuffix(std::uint32_t number) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%08lx%08lx.%lu.tmp", static_cast<unsigned long>(writerMark()),
                  static_cast<unsigned long>(number), currentProcessId());
    return suffix;
}

// The writer's process id in a temporary name of a writer with this process's mark; 0 for any other name (a
// user's file merely named so, another machine's or namespace's writer).
inline unsigned long temporaryWriter(const std::string& name) {
    constexpr std::string_view kEnd = ".tmp";
    if (name.size() < kEnd.size() || name.compare(name.size() - kEnd.size(), kEnd.size(), kEnd) != 0)
        return 0;
    const std::string rest = name.substr(0, name.size() - kEnd.size());
    const std::size_t idDot = rest.rfind('.');
    if (idDot == std::string::npos || idDot < 17 || rest[idDot - 17] != '.') return 0;
    for (std::size_t i = idDot - 16; i < idDot; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(rest[i]))) return 0;
    char mark[9];
    std::snprintf(mark, sizeof mark, "%08lx", static_cast<unsigned long>(writerMark()));
    if (rest.compare(idDot - 16, 8, mark) != 0) return 0;
    const std::string id = rest.substr(idDot + 1);
    if (id.empty() || id.size() > 10 || id.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::stoul(id);
}

// Removes, once per folder and process, the temporary files writers of this machine and namespace left
// there when they were killed before they could rename or remove them: files, not links, of a writer no
// longer running, untouched for longer than any live write. Nothing else is ever touched.
inline void removeAbandonedTemporaries(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    static std::mutex lock;
    static std::set<fs::path> swept;
    const fs::path key = folder.empty() ? fs::path(".") : folder;
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (!swept.insert(key).second) return;
    }
    const auto oldest = fs::file_time_type::clock::now() - kAbandonedAfter;
    std::error_code ec;
    for (fs::directory_iterator entry(key, ec), end; !ec && entry != end; entry.increment(ec)) {
        const unsigned long writer = temporaryWriter(entry->path().filename().string());
        if (writer == 0 || writer == currentProcessId() || !processIsGone(writer)) continue;
        std::error_code kindError, timeError;
        const bool file = fs::is_regular_file(fs::symlink_status(entry->path(), kindError)) && !kindError;
        const bool old = file && fs::last_write_time(entry->path(), timeError) < oldest && !timeError;
        if (old) fs::remove(entry->path(), kindError);
    }
}

// Whether the file at `path` may not be written: no owner write permission (on Windows, the read-only
// attribute). Checked on the bits, not by asking the system, which lets an administrator write anything.
inline bool isReadOnlyFile(const std::filesystem::path& path) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    return !ec && std::filesystem::is_regular_file(status) &&
           (status.permissions() & std::filesystem::perms::owner_write) == std::filesystem::perms::none;
}

} // namespace detail

// Why a read-only file is not written, as editors and copy tools say it.
inline constexpr const char* kReadOnlyFile =
    "it is read-only (no write permission), so it stays as it was; make it writable to replace it";

// The file a whole-file write to `path` replaces: `path` itself, or the file its symbolic links finally
// name (which need not exist yet). False, with the reason in `error`, when that is a folder, device or pipe,
// a read-only file, or the links do not end.
inline bool replacementTarget(const std::filesystem::path& path, std::filesystem::path& target,
                              std::string& error) {
    namespace fs = std::filesystem;
    constexpr int kMaxLinks = 40; // the system's own limit on the links followed in one path
    target = path;
    for (int links = 0;; ++links) {
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(target, ec);
        // Nothing there, or nothing that can be looked at: creating the file says what is wrong, if anything.
        if (ec || !fs::exists(status)) return true;
        if (fs::is_regular_file(status)) {
            if (!detail::isReadOnlyFile(target)) return true;
            error = kReadOnlyFile;
            return false;
        }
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
        const std::filesystem::path named = pathFromUtf8(path);
        if (!replacementTarget(named, target_, problem_)) return;
        // Only the folder written to is swept, never one a link leads into.
        if (target_ == named) detail::removeAbandonedTemporaries(target_.parent_path());
        constexpr int kAttempts = 64;
        for (int attempt = 0; attempt < kAttempts && !file_; ++attempt) {
            temporary_ = target_;
            temporary_ += detail::temporarySuffix(detail::nextTemporaryNumber());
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
