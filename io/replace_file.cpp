// Temporary-name-and-rename writes, shared by the logs, caches and exports that replace files.
#include "io/replace_file.h"

#include "io/file_stem.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

void fail(std::string* problem, std::string text) {
    if (problem) *problem = std::move(text);
}

// Appends the file's bytes to `out`; true also when the file does not exist.
bool copyExisting(const fs::path& from, std::ofstream& out) {
    std::error_code error;
    if (!fs::exists(from, error)) return !error;
    const std::uintmax_t size = fs::file_size(from, error);
    if (error) return false;
    if (size == 0) return true; // streaming nothing would mark `out` failed
    std::ifstream in(from, std::ios::binary);
    if (!in) return false;
    out << in.rdbuf();
    return !in.bad() && bool(out);
}

} // namespace

ReplacingFile::ReplacingFile(const std::string& path)
    : path_(path), temporary_(path + ".tmp"),
      out_(fileSystemPath(temporary_), std::ios::binary | std::ios::trunc), created_(out_.is_open()) {}

ReplacingFile::~ReplacingFile() {
    if (!settled_) discard();
}

bool ReplacingFile::opened(std::string* problem) const {
    if (created_) return true;
    fail(problem, "cannot create " + std::string(fileNameOf(temporary_)));
    return false;
}

void ReplacingFile::discard() {
    settled_ = true;
    // What sits at the temporary name is ours only when we created it.
    if (!created_) return;
    if (out_.is_open()) out_.close();
    std::error_code ignored;
    fs::remove(fileSystemPath(temporary_), ignored);
}

bool ReplacingFile::commit(std::string* problem) {
    const std::string name(fileNameOf(path_));
    if (!opened(problem)) return false;
    out_.close();
    if (out_.fail()) {
        discard();
        fail(problem, "writing " + name + " failed (disk full or the folder is gone); nothing was replaced");
        return false;
    }
    std::error_code error;
    fs::rename(fileSystemPath(temporary_), fileSystemPath(path_), error);
    if (error) {
        discard();
        fail(problem, "cannot replace " + name + ": " + error.message());
        return false;
    }
    settled_ = true;
    return true;
}

bool replaceFileWith(const std::string& path, std::string_view bytes, bool keepExisting,
                     std::string* problem) {
    ReplacingFile file(path);
    if (!file.opened(problem)) return false;
    std::ofstream& out = file.stream();
    if (keepExisting && !copyExisting(fileSystemPath(path), out)) out.setstate(std::ios::failbit);
    if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file.commit(problem);
}
