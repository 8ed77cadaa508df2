// The folder a file is about to be written into, made when it is missing.
#include "io/file_folder.h"

#include "io/file_stem.h"
#include "platform/os/file_replacement.h"
#include "platform/os/format_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

bool makeFolderOf(const std::string& path, std::string* problem) {
    const std::filesystem::path folder = fileSystemPath(path).parent_path();
    std::error_code error;
    if (folder.empty() || std::filesystem::is_directory(folder, error)) return true;
    std::filesystem::create_directories(folder, error);
    if (!error) return true;
    if (problem)
        *problem = kfx::os::formatText("cannot make the folder %s: %s", folder.string().c_str(),
                                       error.message().c_str());
    return false;
}

std::string folderRefusal(const std::string& path, std::uintmax_t bytes) {
    // Named as no output is, and never renamed: the probe's temporary file is all that is written.
    const std::filesystem::path probe = fileSystemPath(path).parent_path() / ".kfx-room-probe";
    kfx::os::FileReplacement file(probe.string());
    if (!file.file()) return file.problem();
    constexpr std::size_t kChunk = std::size_t(1) << 16;
    const std::vector<char> zeros(kChunk, 0);
    errno = 0;
    bool written = true;
    for (std::uintmax_t left = bytes; left > 0 && written;) {
        const std::size_t chunk = std::size_t(std::min<std::uintmax_t>(left, kChunk));
        written = std::fwrite(zeros.data(), 1, chunk, file.file()) == chunk;
        left -= chunk;
    }
    const int error = errno;
    // The close flushes what the stream still holds: the disk may refuse that too.
    std::string refusal = written ? std::string() : error != 0 ? std::strerror(error) : "writing failed";
    if (written && !file.closeFile()) refusal = file.problem();
    file.discard();
    return refusal;
}
