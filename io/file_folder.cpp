// The folder a file is about to be written into, made when it is missing.
#include "io/file_folder.h"

#include "io/file_stem.h"
#include "platform/os/format_text.h"

#include <filesystem>
#include <system_error>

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
