// Reading OBJ meshes into the SDK Mesh and writing meshes out as OBJ text in the C locale, with the MTL
// file of their material ids beside them.
#include "obj_mesh.h"

#include "material_shades.h"
#include "platform/os/file_replacement.h"
#include "platform/os/format_text.h"
#include "platform/os/number_text.h"
#include "platform/os/regular_file.h"

#include <tiny_obj_loader.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

namespace kfx::host {

namespace fs = std::filesystem;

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

namespace {

// Text gathered in blocks and written to a temporary file of its own beside `path`, which replaces the file
// at `path` only once all of it is written; a file never replaced is removed. Lines gather in the block,
// which goes to the file whenever it is full: a call into stdio per line cost as much as meshing the frame.
class StagedTextFile {
public:
    explicit StagedTextFile(const std::string& path) : path_(path), replacement_(path) {
        if (!replacement_.file()) failure_ = path_ + ": " + replacement_.problem();
        block.reserve(kObjWriteBlock + 256);
    }
    StagedTextFile(const StagedTextFile&) = delete;
    StagedTextFile& operator=(const StagedTextFile&) = delete;

    bool ok() const { return failure_.empty(); }
    // Writes the block out once it holds at least `atLeast` bytes.
    void flush(std::size_t atLeast = kObjWriteBlock) {
        if (!ok() || block.size() < atLeast) return;
        if (std::fwrite(block.data(), 1, block.size(), replacement_.file()) != block.size())
            failure_ = path_ + ": " + std::strerror(errno);
        block.clear();
    }
    // The rest of the text written and the temporary file closed.
    bool close(std::string& error) {
        flush(0);
        if (ok() && !replacement_.closeFile()) failure_ = path_ + ": " + replacement_.problem();
        error = failure_;
        return ok();
    }
    bool replace(std::string& error) {
        if (ok() && !replacement_.commit()) failure_ = path_ + ": " + replacement_.problem();
        error = failure_;
        return ok();
    }

    std::string block;

private:
    std::string path_, failure_;
    os::FileReplacement replacement_;
};

// The faces in the order they are written: grouped by material id, ascending, each group in mesh order.
std::vector<int> facesByMaterial(const Mesh& mesh) {
    std::vector<int> start(std::size_t(FACE_MATID_MASK) + 2, 0);
    for (int f = 0; f < mesh.numFaces; ++f)
        ++start[std::size_t(mesh.faces[f].getMatID()) + 1];
    for (std::size_t id = 1; id < start.size(); ++id)
        start[id] += start[id - 1];
    std::vector<int> order(std::size_t(std::max(mesh.numFaces, 0)));
    for (int f = 0; f < mesh.numFaces; ++f)
        order[std::size_t(start[mesh.faces[f].getMatID()]++)] = f;
    return order;
}

// One colour per vertex when the mesh has vertex colours (map channel 0 with a colour face for every face),
// else none. OBJ holds a colour per vertex, the mesh one per face corner: a vertex takes the colour of the
// first corner that uses it (the plug-in's meshes colour every corner of a vertex alike); a colour index
// beyond the colours reads black, and a vertex no face uses is white, as readers take a vertex without one.
std::vector<VertColor> vertexColours(const Mesh& mesh) {
    if (mesh.numCVerts <= 0 || !mesh.vertCol || !mesh.vcFace || mesh.Map(0).fnum != mesh.numFaces) return {};
    std::vector<VertColor> colours(std::size_t(std::max(mesh.numVerts, 0)), VertColor(1.0f, 1.0f, 1.0f));
    std::vector<bool> coloured(colours.size(), false);
    for (int f = 0; f < mesh.numFaces; ++f)
        for (int c = 0; c < 3; ++c) {
            const DWORD v = mesh.faces[f].v[c], index = mesh.vcFace[f].t[c];
            if (v >= colours.size() || coloured[v]) continue;
            coloured[v] = true;
            colours[v] = index < DWORD(mesh.numCVerts) ? mesh.vertCol[index] : VertColor(0.0f, 0.0f, 0.0f);
        }
    return colours;
}

// One material per material id the faces use, in the order they are written, each with its shade.
void writeMaterialLibrary(StagedTextFile& mtl, const Mesh& mesh, const std::vector<int>& order,
                          Point3 (*shadeOf)(MtlID), const std::string& objName) {
    mtl.block = "# Materials of " + objName + ": one per material id, named by the id 3ds Max shows\n";
    int material = -1;
    for (int f : order) {
        const MtlID id = mesh.faces[f].getMatID();
        if (id == material) continue;
        material = id;
        const Point3 shade = shadeOf(id);
        mtl.block += "newmtl " + materialName(id) + "\n";
        os::appendFixedLine<6>(mtl.block, "Kd", shade.x, shade.y, shade.z);
    }
}

} // namespace

bool writeObjMesh(const std::string& path, Mesh& mesh, Point3 (*shadeOf)(MtlID), std::string& error) {
    const std::vector<int> order = facesByMaterial(mesh);
    const fs::path library = fs::path(path).replace_extension(".mtl");
    StagedTextFile obj(path);
    std::optional<StagedTextFile> mtl;
    std::string& block = obj.block;
    block = os::formatText("# %d vertices, %d faces\n", mesh.numVerts, mesh.numFaces);
    if (mesh.numFaces > 0) {
        mtl.emplace(library.string());
        writeMaterialLibrary(*mtl, mesh, order, shadeOf, fs::path(path).filename().string());
        block += "mtllib " + library.filename().string() + "\n";
    }
    const std::vector<VertColor> colours = vertexColours(mesh);
    for (int v = 0; obj.ok() && v < mesh.numVerts; ++v) {
        const Point3& p = mesh.verts[v];
        if (colours.empty()) {
            os::appendFixedLine<6>(block, "v", p.x, p.y, p.z);
        } else {
            const VertColor& c = colours[std::size_t(v)];
            os::appendFixedLine<6>(block, "v", p.x, p.y, p.z, c.x, c.y, c.z);
        }
        obj.flush();
    }
    const bool uvs = mesh.mapSupport(1) && mesh.Map(1).fnum == mesh.numFaces;
    if (uvs) {
        const MeshMap& map = mesh.Map(1);
        for (int v = 0; obj.ok() && v < map.vnum; ++v) {
            os::appendFixedLine<6>(block, "vt", map.tv[v].x, map.tv[v].y, map.tv[v].z);
            obj.flush();
        }
    }
    int material = -1;
    for (std::size_t i = 0; obj.ok() && i < order.size(); ++i) {
        const int f = order[i];
        const MtlID id = mesh.faces[f].getMatID();
        if (id != material) {
            material = id;
            block += "usemtl " + materialName(id) + "\n";
        }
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
        obj.flush();
    }
    // Both files complete before either replaces an earlier one; the library first, so that an OBJ never
    // names materials its library lacks.
    return obj.close(error) && (!mtl || mtl->close(error)) && (!mtl || mtl->replace(error)) &&
           obj.replace(error);
}

} // namespace kfx::host
