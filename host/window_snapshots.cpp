// Window snapshots: the stand-in composes each window into an RGBA image; this writes them as PNG files
// named after the window's order and title.
#include "window_snapshots.h"

#include "platform/os/text.h"
#include "platform/win32/kfx_win32_driver.h"
#include "png_writer.h"

#include <cstdio>
#include <filesystem>

namespace kfx::host {
namespace {

std::string snapshotFolder;

// A file-name-safe form of a window title: letters and digits kept, everything else one '_'.
std::string fileStem(HWND window) {
    WCHAR title[128] = {};
    GetWindowTextW(window, title, 128);
    std::string stem;
    for (char c : os::utf16ToUtf8(title)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (plain)
            stem += c;
        else if (!stem.empty() && stem.back() != '_')
            stem += '_';
    }
    while (!stem.empty() && stem.back() == '_')
        stem.pop_back();
    return stem.empty() ? "window" : stem;
}

// Writes the window as STEM.png into the folder (created when missing); only a failure is told on err.
bool writeStem(HWND window, const std::string& stem, std::ostream& err) {
    std::error_code ec;
    std::filesystem::create_directories(snapshotFolder, ec);
    const win32::Image image = win32::snapshot(window);
    const std::string path = snapshotFolder + "/" + stem + ".png";
    std::string error;
    if (!writePng(path, image.width, image.height, image.rgba, error)) {
        err << "kfx: window snapshot: " << error << "\n";
        return false;
    }
    return true;
}

} // namespace

void setWindowSnapshotFolder(const std::string& folder) {
    snapshotFolder = folder;
}

bool windowSnapshotsWanted() {
    return !snapshotFolder.empty();
}

const std::string& windowSnapshotFolder() {
    return snapshotFolder;
}

bool writeWindowSnapshot(HWND window, const std::string& suffix, std::ostream& err) {
    return writeStem(window, fileStem(window) + "_" + suffix, err);
}

int writeWindowSnapshots(std::ostream& err) {
    if (snapshotFolder.empty()) return 0;
    int written = 0;
    for (HWND window : win32::topLevelWindows()) {
        if (!IsWindowVisible(window)) continue;
        char number[16];
        std::snprintf(number, sizeof number, "%02d-", written + 1);
        if (!writeStem(window, number + fileStem(window), err)) return -1;
        ++written;
    }
    return written;
}

} // namespace kfx::host
