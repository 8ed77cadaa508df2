// The folders the reports are written to, as the host and this machine name them.
#pragma once

#include <string>

// The host's scene folder (UTF-8), empty when the host has none or is not there.
std::string hostSceneFolder();

// The folder with the platform's separator after it; an empty folder stays empty (the current folder).
std::string withTrailingSeparator(std::string folder);
