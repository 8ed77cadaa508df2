// The reports' folders.
#include "editor/reports/report_folders.h"

#include "platform/os/text.h"

#include <maxapi.h>

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

} // namespace

// A missing core interface and a null scene folder both give an empty string.
std::string hostSceneFolder() {
    Interface* host = GetCOREInterface();
    const MCHAR* folder = host ? host->GetDir(APP_SCENE_DIR) : nullptr;
    return folder ? kfx::os::utf16ToUtf8(folder) : std::string();
}

std::string withTrailingSeparator(std::string folder) {
    // Either slash counts as already ending the folder, so "C:/x/" is left alone. Only the
    // separator that gets appended depends on the platform.
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += kSeparator;
    return folder;
}
