// The substance material script: a MAXScript that builds a 17-slot multi-material whose slots match the
// material ids the surface mesher gives the mesh, and assigns it to the fluid objects.
#pragma once

#include <string>

// The script's text (UTF-8).
std::string substanceMaterialScript();
// Writes the script to `path` (replacing the file whole); false when it could not be written.
bool writeSubstanceMaterialScript(const std::string& path);
