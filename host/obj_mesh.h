// OBJ files for the host: reading scene meshes (tinyobjloader; polygons are triangulated) and writing
// evaluated plug-in meshes per frame (positions, channel-1 texture coordinates when present, triangles).
#pragma once

#include <mesh.h>

#include <string>

namespace kfx::host {

bool readObjMesh(const std::string& path, Mesh& mesh, std::string& error);
// Written to a temporary file of its own and renamed over `path` when complete (kfx::os::FileReplacement).
bool writeObjMesh(const std::string& path, Mesh& mesh, std::string& error);

} // namespace kfx::host
