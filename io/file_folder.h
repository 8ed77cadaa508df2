// The folder a file is about to be written into, made when it is missing, as a user expects of an output
// path that names a folder not made yet.
#pragma once

#include <string>

// Makes the folder of the file at `path` (UTF-8) and the folders above it. True when it exists or was made
// (or the path names no folder); false, with "cannot make the folder <folder>: <reason>" in `problem` when
// given, when it cannot be made.
bool makeFolderOf(const std::string& path, std::string* problem = nullptr);
