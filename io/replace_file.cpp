// Temporary-name-and-rename writes, shared by the logs, caches and exports that replace files, and the
// appends of the logs that grow.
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

bool replaceFileWith(const std::string& path, std::string_view bytes, std::string* problem) {
    ReplacingFile file(path);
    if (!file.opened(problem)) return false;
    std::ofstream& out = file.stream();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file.commit(problem);
}

bool appendToFile(const std::string& path, std::string_view bytes, bool startNew, std::string* problem) {
    const fs::path file = fileSystemPath(path);
    const std::string name(fileNameOf(path));
    std::error_code error;
    const bool existed = !startNew && fs::exists(file, error);
    const std::uintmax_t before = existed ? fs::file_size(file, error) : 0;
    if (error) {
        fail(problem, "cannot read the length of " + name + ": " + error.message());
        return false;
    }
    std::ofstream out;
    // Unbuffered, the block reaches the file in one write: a process that dies mid-frame leaves the lines
    // before it whole.
    out.rdbuf()->pubsetbuf(nullptr, 0);
    out.open(file, std::ios::binary | (startNew ? std::ios::trunc : std::ios::app));
    if (!out.is_open()) {
        fail(problem, "cannot open " + name + " to append to it");
        return false;
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out.fail()) return true;
    if (existed)
        fs::resize_file(file, before, error);
    else
        fs::remove(file, error);
    fail(problem, "writing " + name + " failed (disk full or the folder is gone); it was left as it was");
    return false;
}
