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

ReplacingFile::ReplacingFile(const std::string& path) : path_(path), replacement_(path) {
    // The temporary file is created exclusively, then written through a stream: a stream cannot refuse to
    // open a file that is already there.
    if (replacement_.created() && replacement_.closeFile())
        out_.open(replacement_.temporaryPath(), std::ios::binary | std::ios::trunc);
}

bool ReplacingFile::opened(std::string* problem) const {
    if (out_.is_open()) return true;
    const std::string why =
        replacement_.problem().empty() ? "cannot create a temporary file beside it" : replacement_.problem();
    fail(problem, "cannot write " + std::string(fileNameOf(path_)) + ": " + why);
    return false;
}

bool ReplacingFile::commit(std::string* problem) {
    const std::string name(fileNameOf(path_));
    if (!opened(problem)) return false;
    out_.close();
    if (out_.fail()) {
        replacement_.discard();
        fail(problem, "writing " + name + " failed (disk full or the folder is gone); nothing was replaced");
        return false;
    }
    if (!replacement_.commit()) {
        fail(problem, name + ": " + replacement_.problem());
        return false;
    }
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

std::string withWindowsLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}
