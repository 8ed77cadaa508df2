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

bool replaceFileWith(const std::string& path, std::string_view bytes, std::string* problem) {
    ReplacingFile file(path);
    if (!file.opened(problem)) return false;
    std::ofstream& out = file.stream();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file.commit(problem);
}

bool appendToFile(const std::string& path, std::string_view bytes, bool startNew, std::string* problem) {
    const std::string name(fileNameOf(path));
    // A link is appended through to the file it names; a pipe would block the open and a device or folder
    // is no log.
    fs::path file;
    std::string refusal;
    if (!kfx::os::replacementTarget(fileSystemPath(path), file, refusal)) {
        fail(problem, name + ": " + refusal);
        return false;
    }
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

std::string withWindowsLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}
