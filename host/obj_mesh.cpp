// Reading OBJ meshes into the SDK Mesh and writing meshes out as OBJ text in the C locale.
#include "obj_mesh.h"

#include "platform/os/file_replacement.h"
#include "platform/os/format_text.h"
#include "platform/os/number_text.h"
#include "platform/os/regular_file.h"

#include <tiny_obj_loader.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kfx::host {

namespace {

// Far beyond any mesh a scene node holds; a larger file is refused rather than read into memory.
constexpr std::uintmax_t kObjFileLimit = std::uintmax_t(8) << 30;
// Bytes of OBJ text gathered before each write to the file.
constexpr std::size_t kObjWriteBlock = std::size_t(1) << 20;

} // namespace

bool readObjMesh(const std::string& path, Mesh& mesh, std::string& error) {
    if (!os::isOrdinaryFile(path, kObjFileLimit, error)) {
        error = path + ": " + (error.empty() ? std::string("cannot open the OBJ file") : error);
        return false;
    }
    tinyobj::ObjReaderConfig config;
    config.triangulate = true;
    config.vertex_color = false;
    config.mtl_search_path = "";
    tinyobj::ObjReader reader;
    if (!reader.ParseFromFile(path, config)) {
        error =
            path + ": " + (reader.Error().empty() ? std::string("cannot read the OBJ file") : reader.Error());
        while (!error.empty() && (error.back() == '\n' || error.back() == '\r'))
            error.pop_back();
        return false;
    }
    const tinyobj::attrib_t& attrib = reader.GetAttrib();
    const std::size_t vertexCount = attrib.vertices.size() / 3;
    std::size_t faceCount = 0;
    for (const tinyobj::shape_t& shape : reader.GetShapes())
        faceCount += shape.mesh.num_face_vertices.size();
    if (vertexCount == 0 || faceCount == 0) {
        error = path + ": the OBJ file holds no triangles";
        return false;
    }
    mesh.setNumVerts(int(vertexCount));
    for (std::size_t v = 0; v < vertexCount; ++v)
        mesh.verts[v] =
            Point3(attrib.vertices[3 * v], attrib.vertices[3 * v + 1], attrib.vertices[3 * v + 2]);
    mesh.setNumFaces(int(faceCount));
    int f = 0;
    for (const tinyobj::shape_t& shape : reader.GetShapes()) {
        for (std::size_t face = 0; face < shape.mesh.num_face_vertices.size(); ++face) {
            const tinyobj::index_t* corner = &shape.mesh.indices[3 * face];
            for (int c = 0; c < 3; ++c) {
                if (corner[c].vertex_index < 0 || std::size_t(corner[c].vertex_index) >= vertexCount) {
                    error = path + ": a face refers to a vertex that does not exist";
                    return false;
                }
            }
            mesh.faces[f].setVerts(corner[0].vertex_index, corner[1].vertex_index, corner[2].vertex_index);
            mesh.faces[f].setEdgeVisFlags(1, 1, 1);
            mesh.faces[f].setSmGroup(1);
            ++f;
        }
    }
    return true;
}

bool writeObjMesh(const std::string& path, Mesh& mesh, std::string& error) {
    os::FileReplacement replacement(path);
    std::FILE* file = replacement.file();
    if (!file) {
        error = path + ": " + replacement.problem();
        return false;
    }
    // Lines gather in a block that goes to the file whenever it is full: a call into stdio per line
    // cost as much as meshing the frame.
    std::string block = os::formatText("# %d vertices, %d faces\n", mesh.numVerts, mesh.numFaces);
    block.reserve(kObjWriteBlock + 256);
    bool ok = true;
    const auto flush = [&](std::size_t atLeast) {
        if (!ok || block.size() < atLeast) return;
        ok = std::fwrite(block.data(), 1, block.size(), file) == block.size();
        block.clear();
    };
    for (int v = 0; ok && v < mesh.numVerts; ++v) {
        os::appendFixedLine<6>(block, "v", mesh.verts[v].x, mesh.verts[v].y, mesh.verts[v].z);
        flush(kObjWriteBlock);
    }
    const bool uvs = mesh.mapSupport(1) && mesh.Map(1).fnum == mesh.numFaces;
    if (uvs) {
        const MeshMap& map = mesh.Map(1);
        for (int v = 0; ok && v < map.vnum; ++v) {
            os::appendFixedLine<6>(block, "vt", map.tv[v].x, map.tv[v].y);
            flush(kObjWriteBlock);
        }
    }
    for (int f = 0; ok && f < mesh.numFaces; ++f) {
        const DWORD* v = mesh.faces[f].v;
        block += 'f';
        for (int c = 0; c < 3; ++c) {
            block += ' ';
            os::appendInteger(block, v[c] + 1u);
            if (uvs) {
                block += '/';
                os::appendInteger(block, mesh.Map(1).tf[f].t[c] + 1u);
            }
        }
        block += '\n';
        flush(kObjWriteBlock);
    }
    flush(0);
    if (!ok) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    if (!replacement.commit()) {
        error = path + ": " + replacement.problem();
        return false;
    }
    return true;
}

} // namespace kfx::host
