// Temporary-name-and-rename writes, shared by the logs and exports that replace files.
#include "io/replace_file.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

namespace fs = std::filesystem;

fs::path pathFromUtf8(const std::string& utf8) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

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

bool replaceFileWith(const std::string& path, std::string_view bytes, bool keepExisting,
                     std::string* problem) {
    const fs::path target = pathFromUtf8(path);
    const fs::path temporary = pathFromUtf8(path + ".tmp");
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) {
        fail(problem, "cannot create " + path + ".tmp");
        return false;
    }
    if (keepExisting && !copyExisting(target, out)) out.setstate(std::ios::failbit);
    if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    const bool ok = !out.fail();
    std::error_code error;
    if (!ok) {
        fs::remove(temporary, error);
        fail(problem, "writing " + path + " failed (disk full or the folder is gone); nothing was replaced");
        return false;
    }
    fs::rename(temporary, target, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        fail(problem, "cannot replace " + path + ": " + error.message());
        return false;
    }
    return true;
}
