// The home folder taken out of report text.
#include "editor/reports/home_folder_scrub.h"

#include "platform/os/folders.h"

#include <algorithm>
#include <vector>

namespace {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

// A match is a whole folder: what follows it ends the name.
bool endsName(const std::string& text, std::size_t end) {
    return end >= text.size() || isSeparator(text[end]) || text[end] == '"' || text[end] == ' ' ||
           text[end] == '\r' || text[end] == '\n' || text[end] == '\t' || text[end] == '\'';
}

void replaceFolder(std::string& text, const std::string& folder) {
    for (std::size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at)) {
        if (endsName(text, at + folder.size())) {
            text.replace(at, folder.size(), "~");
            at += 1;
        } else {
            at += folder.size();
        }
    }
}

std::vector<std::string> homeFolders() {
    std::vector<std::string> folders;
    for (const char* name : {"HOME", "USERPROFILE"}) {
        std::string folder = kfx::os::detail::environmentText(name);
        while (folder.size() > 1 && isSeparator(folder.back()))
            folder.pop_back();
        // A root or a one-letter folder is no one's name, and scrubbing it would mangle every path.
        if (folder.size() < 3) continue;
        std::string other = folder;
        std::replace(other.begin(), other.end(), '/', '\x01');
        std::replace(other.begin(), other.end(), '\\', '/');
        std::replace(other.begin(), other.end(), '\x01', '\\');
        folders.push_back(folder);
        if (other != folder) folders.push_back(other);
    }
    // The longer first, so that a home inside another is replaced whole.
    std::sort(folders.begin(), folders.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return folders;
}

} // namespace

std::string scrubHomeFolder(std::string text) {
    for (const std::string& folder : homeFolders())
        replaceFolder(text, folder);
    return text;
}
