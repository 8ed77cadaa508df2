// Reading OBJ meshes into the SDK Mesh and writing meshes out as OBJ text in the C locale, with the MTL
// file of their material ids beside them.
#include "obj_mesh.h"

#include "material_shades.h"
#include "side_by_side.h"
#include "platform/os/file_replacement.h"
#include "platform/os/format_text.h"
#include "platform/os/number_text.h"
#include "platform/os/regular_file.h"

#include <tiny_obj_loader.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace kfx::host {

namespace fs = std::filesystem;

namespace {

// Far beyond any mesh a scene node holds; a larger file is refused rather than read into memory.
constexpr std::uintmax_t kObjFileLimit = std::uintmax_t(8) << 30;
// Lines of OBJ text formatted as one piece and written to the file at once (about 0.5 MB of vertices).
constexpr std::size_t kObjLinesPerPiece = 16384;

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

// Text written to a temporary file of its own beside `path`, which replaces the file at `path` only once all
// of it is written; a file never replaced is removed. Text goes to the file in large pieces, each in one
// write: a call into stdio per line cost as much as meshing the frame.
class StagedTextFile {
public:
    explicit StagedTextFile(const std::string& path) : path_(path), replacement_(path) {
        if (!replacement_.file()) failure_ = path_ + ": " + replacement_.problem();
    }
    StagedTextFile(const StagedTextFile&) = delete;
    StagedTextFile& operator=(const StagedTextFile&) = delete;

    bool ok() const { return failure_.empty(); }
    void write(std::string_view text) {
        if (ok() && std::fwrite(text.data(), 1, text.size(), replacement_.file()) != text.size())
            failure_ = path_ + ": " + std::strerror(errno);
    }
    // The temporary file closed.
    bool close(std::string& error) {
        if (ok() && !replacement_.closeFile()) failure_ = path_ + ": " + replacement_.problem();
        error = failure_;
        return ok();
    }
    bool replace(std::string& error) {
        if (ok() && !replacement_.commit()) failure_ = path_ + ": " + replacement_.problem();
        error = failure_;
        return ok();
    }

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
std::string materialLibrary(const Mesh& mesh, const std::vector<int>& order, Point3 (*shadeOf)(MtlID),
                            const std::string& objName) {
    std::string text = "# Materials of " + objName + ": one per material id, named by the id 3ds Max shows\n";
    int material = -1;
    for (int f : order) {
        const MtlID id = mesh.faces[f].getMatID();
        if (id == material) continue;
        material = id;
        const Point3 shade = shadeOf(id);
        text += "newmtl " + materialName(id) + "\n";
        os::appendFixedLine<6>(text, "Kd", shade.x, shade.y, shade.z);
    }
    return text;
}

// The OBJ lines after the header, numbered from 0: the vertices, the texture vertices, then the faces in
// material groups, each group opened by its usemtl line (counted with the group's first face). Any range of
// them can be formatted on its own, so that pieces of the file are formatted side by side.
class ObjLines {
public:
    ObjLines(const Mesh& mesh, const std::vector<int>& order)
        : mesh_(mesh), order_(order), colours_(vertexColours(mesh)),
          uvs_(mesh.mapSupport(1) && mesh.Map(1).fnum == mesh.numFaces),
          textureFaces_(uvs_ ? mesh.Map(1).tf : nullptr), textureVertexAt_(uvs_ ? mesh.Map(1).tv : nullptr),
          vertices_(std::size_t(std::max(mesh.numVerts, 0))),
          textureVertices_(uvs_ ? std::size_t(std::max(mesh.Map(1).vnum, 0)) : 0) {}

    std::size_t count() const { return vertices_ + textureVertices_ + order_.size(); }
    // Lines are made in a batch on the stack and appended to the text a batch at a time: appending each
    // line on its own cost as much as making it.
    void format(std::size_t begin, std::size_t end, std::string& text) const {
        char batch[kBatchChars];
        char* out = batch;
        for (std::size_t line = begin; line < end; ++line) {
            if (out + kLineChars > batch + kBatchChars) {
                text.append(batch, out);
                out = batch;
            }
            if (line < vertices_)
                out = formatVertex(int(line), out);
            else if (line < vertices_ + textureVertices_)
                out = formatTextureVertex(int(line - vertices_), out);
            else
                out = formatFace(line - vertices_ - textureVertices_, out);
        }
        text.append(batch, out);
    }

private:
    // The longest line: a face opening its material group, or a vertex with its colour.
    static constexpr std::size_t kUseMaterialChars = 16; // "usemtl id65536\n"
    static constexpr std::size_t kFaceChars = 2 + 3 * (2 + 2 * os::kIntegerChars);
    static constexpr std::size_t kLineChars =
        std::max(kUseMaterialChars + kFaceChars, std::size_t(os::kFixedLineChars<6, 6>));
    static constexpr std::size_t kBatchChars = 64 * 1024;

    char* formatVertex(int v, char* out) const {
        const Point3& p = mesh_.verts[v];
        if (colours_.empty()) return os::writeFixedLine<6>(out, "v", p.x, p.y, p.z);
        const VertColor& c = colours_[std::size_t(v)];
        return os::writeFixedLine<6>(out, "v", p.x, p.y, p.z, c.x, c.y, c.z);
    }
    char* formatTextureVertex(int v, char* out) const {
        const UVVert& uvw = textureVertexAt_[v];
        return os::writeFixedLine<6>(out, "vt", uvw.x, uvw.y, uvw.z);
    }
    char* formatFace(std::size_t i, char* out) const {
        const int f = order_[i];
        const MtlID id = mesh_.faces[f].getMatID();
        if (i == 0 || mesh_.faces[order_[i - 1]].getMatID() != id) {
            const std::string opening = "usemtl " + materialName(id) + "\n";
            out = std::copy_n(opening.data(), std::min(opening.size(), kUseMaterialChars), out);
        }
        const DWORD* v = mesh_.faces[f].v;
        *out++ = 'f';
        for (int c = 0; c < 3; ++c) {
            *out++ = ' ';
            out = os::writeInteger(out, v[c] + 1u);
            if (uvs_) {
                *out++ = '/';
                out = os::writeInteger(out, textureFaces_[f].t[c] + 1u);
            }
        }
        *out++ = '\n';
        return out;
    }

    const Mesh& mesh_;
    const std::vector<int>& order_;
    const std::vector<VertColor> colours_;
    const bool uvs_;
    const TVFace* const textureFaces_; // map channel 1, when the mesh has it
    const UVVert* const textureVertexAt_;
    const std::size_t vertices_, textureVertices_;
};

// Writes the lines in pieces of kObjLinesPerPiece, formatted a round at a time on the machine's threads
// (two pieces a thread, so a slow one leaves none idle) and written in order, so that no more than a
// round's text is held at once.
void writeLines(const ObjLines& lines, StagedTextFile& file) {
    const std::size_t pieces = (lines.count() + kObjLinesPerPiece - 1) / kObjLinesPerPiece;
    const std::size_t threads =
        std::clamp<std::size_t>(std::size_t(hostThreads()), 1, std::max<std::size_t>(pieces, 1));
    std::vector<std::string> round(2 * threads);
    for (std::size_t first = 0; first < pieces && file.ok(); first += round.size()) {
        const std::size_t inRound = std::min(round.size(), pieces - first);
        std::atomic<std::size_t> next{0};
        runSideBySide(int(std::min(threads, inRound)), [&](int) {
            for (std::size_t p; (p = next++) < inRound;) {
                const std::size_t begin = (first + p) * kObjLinesPerPiece;
                round[p].clear();
                lines.format(begin, std::min(lines.count(), begin + kObjLinesPerPiece), round[p]);
            }
        });
        for (std::size_t p = 0; p < inRound; ++p)
            file.write(round[p]);
    }
}

} // namespace

bool writeObjMesh(const std::string& path, const Mesh& mesh, Point3 (*shadeOf)(MtlID), std::string& error) {
    const std::vector<int> order = facesByMaterial(mesh);
    const fs::path library = fs::path(path).replace_extension(".mtl");
    StagedTextFile obj(path);
    std::optional<StagedTextFile> mtl;
    std::string header = os::formatText("# %d vertices, %d faces\n", mesh.numVerts, mesh.numFaces);
    if (mesh.numFaces > 0) {
        mtl.emplace(library.string());
        mtl->write(materialLibrary(mesh, order, shadeOf, fs::path(path).filename().string()));
        header += "mtllib " + library.filename().string() + "\n";
    }
    obj.write(header);
    writeLines(ObjLines(mesh, order), obj);
    // Both files complete before either replaces an earlier one; the library first, so that an OBJ never
    // names materials its library lacks.
    return obj.close(error) && (!mtl || mtl->close(error)) && (!mtl || mtl->replace(error)) &&
           obj.replace(error);
}

} // namespace kfx::host
