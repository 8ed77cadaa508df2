// The folder a file is about to be written into: made when it is missing, as a user expects of an output
// path that names a folder not made yet; and asked, after a file failed there, whether it takes files at all.
#pragma once

#include <cstdint>
#include <string>

// Makes the folder of the file at `path` (UTF-8) and the folders above it. True when it exists or was made
// (or the path names no folder); false, with "cannot make the folder <folder>: <reason>" in `problem` when
// given, when it cannot be made.
bool makeFolderOf(const std::string& path, std::string* problem = nullptr);

// Why the folder of the file at `path` takes no file of `bytes` now - the disk or the user's quota is full,
// the folder is gone or cannot be written, in the system's words - or empty when it does. A file of that
// size is written beside `path` under a temporary name of its own and removed. A loop that writes file after
// file asks once one failed: a folder that takes no more fails every later file too, where a file refused
// on its own (a read-only one) does not.
std::string folderRefusal(const std::string& path, std::uintmax_t bytes);
