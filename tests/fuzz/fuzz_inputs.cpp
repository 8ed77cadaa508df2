// The inputs' files: one scratch folder per process, removed as the process ends.
#include "tests/fuzz/fuzz_reader.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <unistd.h>

namespace {

// Named by process id so that fuzz processes running side by side never write into one another's
// folder; the error_code overload of remove_all keeps a failed removal from throwing while the
// program exits.
struct ScratchFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("kfx-fuzz-" + std::to_string(::getpid()));
    ScratchFolder() { std::filesystem::create_directories(path); }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// Built on first use and destroyed at static teardown, which removes the folder and every input in
// it.
ScratchFolder& scratch() {
    static ScratchFolder folder;
    return folder;
}

} // namespace

// A function-local static, so FuzzRegistration objects built by other files' static initializers
// find the vector already constructed, whatever order those files initialize in.
std::vector<FuzzReader>& fuzzReaders() {
    static std::vector<FuzzReader> readers;
    return readers;
}

std::string fuzzScratchFolder() {
    return scratch().path.string();
}

// Every call truncates and rewrites the same "input" file for a given extension, so each input
// replaces the one before.
std::string fuzzInputFile(const std::uint8_t* data, std::size_t size, const char* extension) {
    const std::filesystem::path file = scratch().path / (std::string("input") + extension);
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return file.string();
}
