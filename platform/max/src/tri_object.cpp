// TriObject: the host's static mesh object, its class descriptor, and the mesh's scene chunks (vertices,
// faces, used map channels). Loading checks every count and index against the chunk before using it.
#include "chunk_stream.h"
#include "class_directory.h"
#include "iparamb2.h"
#include "mesh_picking.h"
#include "triobj.h"

using kfx::max::ByteSink;
using kfx::max::ByteSource;

namespace {

// Mesh arrays are written and read as raw bytes, so a record in the file is 12 bytes a vertex, 20
// a face and 12 a map face.
static_assert(sizeof(Point3) == 12 && sizeof(Face) == 20 && sizeof(TVFace) == 12,
              "mesh records are stored raw");

enum : USHORT { kVertsChunk = 0x4000, kFacesChunk = 0x4001, kMapChunk = 0x4002 };

class TriObjectClassDesc : public ClassDesc2 {
public:
    int IsPublic() override { return FALSE; }
    void* Create(BOOL) override { return CreateNewTriObject(); }
    const MCHAR* ClassName() override { return _M("Editable Mesh"); }
    const MCHAR* NonLocalizedClassName() override { return _M("Editable Mesh"); }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    Class_ID ClassID() override { return triObjectClassID; }
    const MCHAR* Category() override { return _M(""); }
    const MCHAR* InternalName() override { return _M("EditableMesh"); }
};

// True when every index of every map face is below vertexCount; no faces gives true.
bool facesInRange(const TVFace* faces, int count, int vertexCount) {
    for (int f = 0; f < count; ++f)
        for (DWORD index : faces[f].t)
            if (index >= DWORD(vertexCount)) return false;
    return true;
}

// Counts are 32-bit in the file; a count that the payload cannot hold is refused before any allocation.
bool countFits(std::uint32_t count, std::size_t bytesEach, const ByteSource& in) {
    // Dividing instead of multiplying keeps the test from overflowing: with 24 bytes remaining and
    // 12 a record, at most 2 fit. The second bound keeps int(count) non-negative.
    return count <= in.remaining() / bytesEach && count <= 0x7fffffffu;
}

bool loadVerts(const std::vector<std::uint8_t>& payload, Mesh& mesh) {
    ByteSource in(payload);
    std::uint32_t count = 0;
    // The count must describe the payload exactly: count 2 needs exactly 24 bytes after it.
    // countFits runs first, so the product that follows cannot overflow.
    if (!in.get(count) || !countFits(count, sizeof(Point3), in) || in.remaining() != count * sizeof(Point3))
        return false;
    mesh.setNumVerts(int(count));
    return count == 0 || in.getBytes(mesh.verts, count * sizeof(Point3));
}

bool loadFaces(const std::vector<std::uint8_t>& payload, Mesh& mesh) {
    ByteSource in(payload);
    std::uint32_t count = 0;
    if (!in.get(count) || !countFits(count, sizeof(Face), in) || in.remaining() != count * sizeof(Face))
        return false;
    mesh.setNumFaces(int(count));
    if (count > 0 && !in.getBytes(mesh.faces, count * sizeof(Face))) return false;
    // Face corners are checked against the vertices already loaded; Save writes the vertex chunk
    // before the face chunk.
    for (int f = 0; f < mesh.numFaces; ++f)
        for (DWORD index : mesh.faces[f].v)
            if (index >= DWORD(mesh.numVerts)) return false;
    return true;
}

bool loadMap(const std::vector<std::uint8_t>& payload, Mesh& mesh) {
    ByteSource in(payload);
    std::int32_t channel = 0;
    std::uint32_t vertCount = 0, faceCount = 0;
    if (!in.get(channel) || !in.get(vertCount) || !in.get(faceCount)) return false;
    // The face count must equal that of the faces already loaded, so map chunks follow the face
    // chunk, as Save writes them.
    if (channel < 0 || channel >= MAX_MESHMAPS || int(faceCount) != mesh.numFaces) return false;
    // Only vertCount goes through countFits; faceCount already matched the mesh's face count.
    if (!countFits(vertCount, sizeof(UVVert), in) ||
        in.remaining() != vertCount * sizeof(UVVert) + std::size_t(faceCount) * sizeof(TVFace))
        return false;
    mesh.setMapSupport(channel);
    mesh.setNumMapVerts(channel, int(vertCount));
    MeshMap& map = mesh.Map(channel);
    if (vertCount > 0 && !in.getBytes(map.tv, vertCount * sizeof(UVVert))) return false;
    if (faceCount > 0 && !in.getBytes(map.tf, faceCount * sizeof(TVFace))) return false;
    // Each map face's corners must name vertices of this channel's own vertex list.
    return facesInRange(map.tf, map.fnum, map.vnum);
}

} // namespace

namespace kfx::max {

ClassDesc* triObjectClassDesc() {
    static TriObjectClassDesc desc;
    return &desc;
}

} // namespace kfx::max

TriObject* CreateNewTriObject() {
    return new TriObject();
}

// Picking is by projected triangles, within 4 pixels of an edge (see hitTestMeshObject).
int TriObject::HitTest(TimeValue t, INode* inode, int, int, int, IPoint2* p, ViewExp* vpt) {
    return kfx::max::hitTestMeshObject(mesh, t, inode, p, vpt);
}

void TriObject::GetWorldBoundBox(TimeValue t, INode* inode, ViewExp*, Box3& box) {
    kfx::max::meshWorldBox(mesh, t, inode, box);
}

void TriObject::GetLocalBoundBox(TimeValue, INode*, ViewExp*, Box3& box) {
    box = mesh.getBoundingBox();
}

void TriObject::GetDeformBBox(TimeValue, Box3& box, Matrix3* tm, BOOL) {
    box = mesh.getBoundingBox(tm);
}

Mesh* TriObject::GetRenderMesh(TimeValue, INode*, View&, BOOL& needDelete) {
    // The mesh returned is the object's own, so the caller must not delete it.
    needDelete = FALSE;
    return &mesh;
}

RefTargetHandle TriObject::Clone(RemapDir& remap) {
    TriObject* copy = CreateNewTriObject();
    copy->mesh = mesh;
    BaseClone(this, copy, remap);
    return copy;
}

// Writes the layout the loaders check: a vertex chunk (count, then raw points), a face chunk
// (count, then raw faces) and, for each supported channel, a map chunk (channel, vertex count,
// face count, then both arrays).
IOResult TriObject::Save(ISave* isave) {
    ByteSink verts;
    verts.put(std::uint32_t(mesh.numVerts)).putBytes(mesh.verts, std::size_t(mesh.numVerts) * sizeof(Point3));
    kfx::max::writeDataChunk(isave, kVertsChunk, verts.bytes.data(), verts.bytes.size());
    ByteSink faces;
    faces.put(std::uint32_t(mesh.numFaces)).putBytes(mesh.faces, std::size_t(mesh.numFaces) * sizeof(Face));
    kfx::max::writeDataChunk(isave, kFacesChunk, faces.bytes.data(), faces.bytes.size());
    for (int channel = 0; channel < mesh.getNumMaps(); ++channel) {
        if (!mesh.mapSupport(channel)) continue;
        const MeshMap& map = mesh.Map(channel);
        ByteSink record;
        record.put(std::int32_t(channel)).put(std::uint32_t(map.vnum)).put(std::uint32_t(map.fnum));
        record.putBytes(map.tv, std::size_t(map.vnum) * sizeof(UVVert));
        record.putBytes(map.tf, std::size_t(map.fnum) * sizeof(TVFace));
        kfx::max::writeDataChunk(isave, kMapChunk, record.bytes.data(), record.bytes.size());
    }
    return IO_OK;
}

IOResult TriObject::Load(ILoad* iload) {
    // Chunks load into a separate mesh that is assigned only after every chunk succeeded, so a
    // failed load leaves mesh unchanged.
    Mesh loaded;
    IOResult result;
    // Reading stops when OpenChunk returns anything but IO_OK; only IO_ERROR then counts as a
    // failure.
    while ((result = iload->OpenChunk()) == IO_OK) {
        std::vector<std::uint8_t> payload;
        const USHORT id = iload->CurChunkID();
        bool ok = true;
        // A chunk of another id is another class's data (a fluid's settings, say, under a node whose class
        // was changed): refused, not taken for an empty mesh.
        if (id == kVertsChunk || id == kFacesChunk || id == kMapChunk) {
            ok = kfx::max::readPayload(iload, payload);
            if (ok && id == kVertsChunk) ok = loadVerts(payload, loaded);
            if (ok && id == kFacesChunk) ok = loadFaces(payload, loaded);
            if (ok && id == kMapChunk) ok = loadMap(payload, loaded);
        } else {
            ok = false;
        }
        // Each opened chunk is closed before the error return as well as on success.
        iload->CloseChunk();
        if (!ok) return IO_ERROR;
    }
    if (result == IO_ERROR) return IO_ERROR;
    mesh = loaded;
    return IO_OK;
}
