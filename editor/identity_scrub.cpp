// The home folder and the user's name taken out of report text, whatever their case and slashes.
#include "editor/identity_scrub.h"

#include "platform/os/folders.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

// Shorter than this, a folder or name is no one's: scrubbing it would mangle every path.
constexpr std::size_t kShortestScrubbed = 3;

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

char folded(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Letters in either case, and the two slashes, match alike.
bool sameText(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return folded(x) == folded(y) || (isSeparator(x) && isSeparator(y));
    });
}

// A byte that continues a word: ASCII letters and digits, and every byte of a multi-byte character.
bool isWordByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= '0' && u <= '9') || (folded(c) >= 'a' && folded(c) <= 'z') || u >= 0x80;
}

// A match of the home folder is a whole folder: what follows it ends the name.
bool endsFolderName(const std::string& text, std::size_t end) {
    return end >= text.size() || isSeparator(text[end]) || text[end] == '"' || text[end] == ' ' ||
           text[end] == '\r' || text[end] == '\n' || text[end] == '\t' || text[end] == '\'';
}

bool isWholeWord(const std::string& text, std::size_t at, std::size_t length) {
    return (at == 0 || !isWordByte(text[at - 1])) &&
           (at + length >= text.size() || !isWordByte(text[at + length]));
}

// Replaces every match of `what` that `whole` accepts by `with`; `whole` judges a match in the text as it
// was, so a replacement never decides the next one.
template <class Whole>
void replaceMatches(std::string& text, const std::string& what, std::string_view with, Whole whole) {
    if (what.empty()) return;
    std::string scrubbed;
    scrubbed.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        if (at + what.size() <= text.size() &&
            sameText(std::string_view(text).substr(at, what.size()), what) && whole(at)) {
            scrubbed.append(with);
            at += what.size();
        } else {
            scrubbed.push_back(text[at++]);
        }
    }
    text = std::move(scrubbed);
}

// The longer first, so that one inside another is replaced whole.
void longestFirst(std::vector<std::string>& texts) {
    std::sort(texts.begin(), texts.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

std::vector<std::string> homeFolders() {
    std::vector<std::string> folders;
    for (const char* variable : {"HOME", "USERPROFILE"}) {
        std::string folder = kfx::os::detail::environmentText(variable);
        while (folder.size() > 1 && isSeparator(folder.back()))
            folder.pop_back();
        if (folder.size() >= kShortestScrubbed) folders.push_back(folder);
    }
    longestFirst(folders);
    return folders;
}

std::vector<std::string> userNames(const std::vector<std::string>& homes) {
    std::vector<std::string> names;
    for (const char* variable : {"USERNAME", "USER", "LOGNAME"})
        names.push_back(kfx::os::detail::environmentText(variable));
    for (const std::string& home : homes) {
        const std::size_t slash = home.find_last_of("/\\");
        names.push_back(slash == std::string::npos ? home : home.substr(slash + 1));
    }
    std::erase_if(names, [](const std::string& name) { return name.size() < kShortestScrubbed; });
    longestFirst(names);
    return names;
}

} // namespace

std::string scrubUserIdentity(std::string text) {
    const std::vector<std::string> homes = homeFolders();
    for (const std::string& home : homes)
        replaceMatches(text, home, "~",
                       [&](std::size_t at) { return endsFolderName(text, at + home.size()); });
    for (const std::string& name : userNames(homes))
        replaceMatches(text, name, "<user>",
                       [&](std::size_t at) { return isWholeWord(text, at, name.size()); });
    return text;
}
