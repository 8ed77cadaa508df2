// Whole-file writes that never leave a half-written file where a good one was: the bytes go to a
// temporary name beside the target and are renamed over it only once every write and the close succeeded.
#pragma once

#include <fstream>
#include <string>
#include <string_view>

// A file written through a stream under "<path>.tmp". commit() closes it and renames it over `path` when
// every write and the close succeeded; otherwise, and when the object goes without a commit, the temporary
// file is removed and the file at `path` stays as it was. Messages name the file, not its folder.
class ReplacingFile {
public:
    explicit ReplacingFile(const std::string& path);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // False, with the reason in `problem` when given, when the temporary file cannot be created.
    bool opened(std::string* problem = nullptr) const;
    // Writes keep the stream's failure, so the result of several may be checked once, at commit().
    std::ofstream& stream() { return out_; }
    bool commit(std::string* problem = nullptr);

private:
    void discard();

    std::string path_;
    std::string temporary_;
    std::ofstream out_;
    bool created_;
    bool settled_ = false;
};

// Writes `bytes` as the whole file at `path` (UTF-8). With `keepExisting` the file's present content (none
// when it does not exist) comes first, so an append also replaces the file whole. False, with the reason
// in `problem` when given, when any step fails; the file at `path` is then as it was.
bool replaceFileWith(const std::string& path, std::string_view bytes, bool keepExisting = false,
                     std::string* problem = nullptr);
