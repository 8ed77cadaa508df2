// Whole-file writes that never leave a half-written file where a good one was: the bytes go to a
// temporary name beside the target and are renamed over it only once every write and the close succeeded.
#pragma once

#include <string>
#include <string_view>

// Writes `bytes` as the whole file at `path` (UTF-8). With `keepExisting` the file's present content (none
// when it does not exist) comes first, so an append also replaces the file whole. False, with the reason
// in `problem` when given, when any step fails; the file at `path` is then as it was.
bool replaceFileWith(const std::string& path, std::string_view bytes, bool keepExisting = false,
                     std::string* problem = nullptr);
