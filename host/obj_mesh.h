// OBJ files for the host: reading scene meshes (tinyobjloader; polygons are triangulated) and writing
// evaluated plug-in meshes per frame: positions (with the vertex colours when the mesh has them), map
// channel 1 as three-component texture coordinates when present, and the triangles grouped by material id.
#pragma once

#include <maxtypes.h>
#include <mesh.h>
#include <point3.h>

#include <string>

namespace kfx::host {

bool readObjMesh(const std::string& path, Mesh& mesh, std::string& error);
// Writes `path` and, when the mesh has faces, the MTL file beside it (the same name ending in ".mtl") that
// `path` names as its library: each material id the faces use is one material, "id1" for id 0 and so on,
// of diffuse colour shadeOf(id), and the faces follow in groups, one `usemtl` each, ascending by id, in mesh
// order within a group. Both files are written to temporary files of their own and renamed over their paths
// when complete (kfx::os::FileReplacement). Pieces of the text are formatted side by side on the machine's
// threads.
bool writeObjMesh(const std::string& path, const Mesh& mesh, Point3 (*shadeOf)(MtlID), std::string& error);

} // namespace kfx::host
