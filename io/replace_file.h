// Whole-file writes that never leave a half-written file where a good one was: the bytes go to a
// temporary name beside the target and are renamed over it only once every write and the close succeeded.
// Appends that never leave half a block: a failed one is taken back.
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

// Writes `bytes` as the whole file at `path` (UTF-8). False, with the reason in `problem` when given, when
// any step fails; the file at `path` is then as it was.
bool replaceFileWith(const std::string& path, std::string_view bytes, std::string* problem = nullptr);

// Appends `bytes` to the file at `path` in one write, creating the file when it does not exist, or with
// `startNew` replacing it. Nothing is renamed, so a reader may hold the file open, and the cost does not
// grow with the file. A write that fails is taken back (the file cut to its length before, or a new file
// removed), so a reader never meets part of `bytes`. False, with the reason in `problem` when given, when
// the file cannot be opened or written.
bool appendToFile(const std::string& path, std::string_view bytes, bool startNew,
                  std::string* problem = nullptr);

// `text` as a Windows text file holds it: every line end written as CR LF.
std::string withWindowsLineEnds(std::string_view text);
