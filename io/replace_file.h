// Whole-file writes that never leave a half-written file where a good one was: the bytes go to a
// temporary name beside the target and are renamed over it only once every write and the close succeeded.
#pragma once

#include "platform/os/file_replacement.h"

#include <fstream>
#include <string>
#include <string_view>

// A file written through a stream under a temporary name of its own beside `path` (kfx::os::FileReplacement:
// a link is written through, a folder, device or pipe refused). commit() closes it and renames it over the
// target when every write and the close succeeded; otherwise, and when the object goes without a commit,
// the temporary file is removed and the file at `path` stays as it was. Messages name the file, not its
// folder.
class ReplacingFile {
public:
    explicit ReplacingFile(const std::string& path);
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // False, with the reason in `problem` when given, when the target is refused or the temporary file
    // cannot be created.
    bool opened(std::string* problem = nullptr) const;
    // Writes keep the stream's failure, so the result of several may be checked once, at commit().
    std::ofstream& stream() { return out_; }
    bool commit(std::string* problem = nullptr);

private:
    std::string path_;
    kfx::os::FileReplacement replacement_;
    std::ofstream out_; // declared last: closed before a temporary file left uncommitted is removed
};

// Writes `bytes` as the whole file at `path` (UTF-8). With `keepExisting` the file's present content (none
// when it does not exist) comes first, so an append also replaces the file whole. False, with the reason
// in `problem` when given, when any step fails; the file at `path` is then as it was.
bool replaceFileWith(const std::string& path, std::string_view bytes, bool keepExisting = false,
                     std::string* problem = nullptr);

// `text` as a Windows text file holds it: every line end written as CR LF.
std::string withWindowsLineEnds(std::string_view text);
