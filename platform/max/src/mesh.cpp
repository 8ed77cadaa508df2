// Mesh storage: raw arrays as in the SDK (plug-ins index verts and faces directly), resized with keep.
// New entries are always zeroed, so a sized but unfilled mesh reads as zeros rather than garbage.
#include "mesh.h"

#include "gfx.h"
#include "mesh_display.h"

#include <algorithm>
#include <cstring>

namespace {

// Reallocates a zeroed array of `count`; with keep, copies min(old, count) entries across.
template <typename T> void resizeArray(T*& array, int& current, int count, bool keep) {
    // Negative counts are treated as zero, which frees the array.
    count = std::max(count, 0);
    // Only a same-size resize with keep is skipped. Without keep, the array is reallocated and
    // zeroed even at the same size.
    if (count == current && keep) return;
    // The trailing () value-initialises the array, so every new entry starts at zero.
    T* fresh = count > 0 ? new T[count]() : nullptr;
    // For example, growing 5 entries to 8 with keep copies the first 5 and leaves 3 zeros.
    // Shrinking to 3 keeps the first 3.
    if (keep && array && fresh) std::copy(array, array + std::min(current, count), fresh);
    delete[] array;
    array = fresh;
    current = count;
}

template <typename T> T* copyArray(const T* source, int count) {
    // An empty or null source gives a null copy, matching the null arrays resizeArray leaves for a
    // count of zero.
    if (!source || count <= 0) return nullptr;
    T* copy = new T[count];
    std::copy(source, source + count, copy);
    return copy;
}

} // namespace

void Face::setEdgeVisFlags(int va, int vb, int vc) {
    // The three edge bits are cleared first, so an edge passed as zero ends up hidden.
    flags &= ~DWORD(EDGE_ALL);
    if (va) flags |= EDGE_A;
    if (vb) flags |= EDGE_B;
    if (vc) flags |= EDGE_C;
}

void Face::setEdgeVis(int edge, int visFlag) {
    if (visFlag) {
        // edge is used directly as a bit index into flags.
        flags |= DWORD(1) << edge;
    } else {
        flags &= ~(DWORD(1) << edge);
    }
}

MeshMap::MeshMap(const MeshMap& other) {
    *this = other;
}

MeshMap& MeshMap::operator=(const MeshMap& other) {
    // Without this guard, Clear would free the very arrays that are about to be copied.
    if (this == &other) return *this;
    Clear();
    flags = other.flags;
    tv = copyArray(other.tv, other.vnum);
    tf = copyArray(other.tf, other.fnum);
    vnum = other.vnum;
    fnum = other.fnum;
    return *this;
}

MeshMap::~MeshMap() {
    Clear();
}

BOOL MeshMap::setNumVerts(int count, BOOL keep) {
    resizeArray(tv, vnum, count, keep);
    return TRUE;
}

BOOL MeshMap::setNumFaces(int count, BOOL keep, int) {
    resizeArray(tf, fnum, count, keep);
    return TRUE;
}

void MeshMap::Clear() {
    delete[] tv;
    delete[] tf;
    tv = nullptr;
    tf = nullptr;
    vnum = fnum = 0;
}

Mesh::Mesh() {
    // Two map channels exist from construction, as FreeAll restores.
    maps_.resize(2);
}

Mesh::Mesh(const Mesh& other) {
    *this = other;
}

Mesh& Mesh::operator=(const Mesh& other) {
    if (this == &other) return *this;
    FreeAll();
    numVerts = other.numVerts;
    numFaces = other.numFaces;
    verts = copyArray(other.verts, other.numVerts);
    faces = copyArray(other.faces, other.numFaces);
    // The map channels are deep-copied by MeshMap's own assignment.
    maps_ = other.maps_;
    // The colour aliases must point into this mesh's channel 0, not into other's.
    syncColourAliases();
    return *this;
}

Mesh::~Mesh() {
    FreeAll();
}

void Mesh::FreeAll() {
    delete[] verts;
    delete[] faces;
    verts = nullptr;
    faces = nullptr;
    numVerts = numFaces = 0;
    // The maps go back to two empty channels, the same state as a newly built mesh.
    maps_.clear();
    maps_.resize(2);
    syncColourAliases();
    InvalidateTopologyCache();
}

BOOL Mesh::setNumVerts(int count, BOOL keep, BOOL) {
    resizeArray(verts, numVerts, count, keep);
    InvalidateGeomCache();
    return TRUE;
}

BOOL Mesh::setNumFaces(int count, BOOL keep, BOOL) {
    resizeArray(faces, numFaces, count, keep);
    // Each used map channel follows the face count, so every face keeps a map face.
    for (MeshMap& map : maps_)
        if (map.IsUsed()) map.setNumFaces(count, keep);
    // Resizing channel 0's faces reallocates its tf, so the vcFace alias is refreshed.
    syncColourAliases();
    InvalidateTopologyCache();
    return TRUE;
}

BOOL Mesh::setNumVertCol(int count, BOOL keep) {
    setNumMapVerts(0, count, keep);
    return TRUE;
}

BOOL Mesh::setNumVCFaces(int count, BOOL keep, int oldCount) {
    setNumMapFaces(0, count, keep, oldCount);
    return TRUE;
}

void Mesh::setNumMaps(int count, BOOL keep) {
    // The count is clamped to 0..MAX_MESHMAPS. Without keep, every channel is dropped and rebuilt
    // empty.
    count = std::clamp(count, 0, MAX_MESHMAPS);
    if (!keep) maps_.clear();
    maps_.resize(std::size_t(count));
    // With zero channels, the colour aliases become null and numCVerts becomes 0.
    syncColourAliases();
}

BOOL Mesh::mapSupport(int channel) const {
    // A read-only check: an absent channel is unsupported and is not created.
    return channel >= 0 && channel < getNumMaps() && maps_[std::size_t(channel)].IsUsed();
}

void Mesh::setMapSupport(int channel, BOOL support) {
    if (channel < 0 || channel >= MAX_MESHMAPS) return;
    // Non-const Map creates the channel if it is missing.
    MeshMap& map = Map(channel);
    if (support) {
        if (!map.IsUsed()) {
            map.SetFlag(MESHMAP_USED);
            // A newly supported channel gets one map face per mesh face.
            map.setNumFaces(numFaces);
        }
    } else {
        map.Clear();
        map.ClearFlag(MESHMAP_USED);
    }
    syncColourAliases();
}

MeshMap& Mesh::Map(int channel) {
    // Channels are clamped into range, and the list grows to reach them. For example, Map(5) on a
    // two-channel mesh makes six channels.
    channel = std::clamp(channel, 0, MAX_MESHMAPS - 1);
    if (channel >= getNumMaps()) setNumMaps(channel + 1, TRUE);
    return maps_[std::size_t(channel)];
}

const MeshMap& Mesh::Map(int channel) const {
    static const MeshMap unused;
    // An absent channel reads as one shared empty map and is never added.
    return channel >= 0 && channel < getNumMaps() ? maps_[std::size_t(channel)] : unused;
}

void Mesh::setNumMapVerts(int channel, int count, BOOL keep) {
    MeshMap& map = Map(channel);
    map.SetFlag(MESHMAP_USED);
    // Marking a channel used also brings its face count up to the mesh's, keeping existing map
    // faces.
    if (map.fnum != numFaces) map.setNumFaces(numFaces, TRUE);
    map.setNumVerts(count, keep);
    syncColourAliases();
}

int Mesh::getNumMapVerts(int channel) const {
    // This uses const Map, so an absent channel gives 0 without being created.
    return Map(channel).vnum;
}

void Mesh::setNumMapFaces(int channel, int count, BOOL keep, int oldCount) {
    MeshMap& map = Map(channel);
    map.SetFlag(MESHMAP_USED);
    map.setNumFaces(count, keep, oldCount);
    syncColourAliases();
}

UVVert* Mesh::mapVerts(int channel) {
    // Null unless the channel exists and is marked used.
    return mapSupport(channel) ? Map(channel).tv : nullptr;
}

TVFace* Mesh::mapFaces(int channel) {
    return mapSupport(channel) ? Map(channel).tf : nullptr;
}

void Mesh::syncColourAliases() {
    if (maps_.empty()) {
        numCVerts = 0, vertCol = nullptr, vcFace = nullptr;
        return;
    }
    // Channel 0 holds the vertex colours, so the SDK's colour fields are kept as views of it.
    numCVerts = maps_[0].vnum;
    vertCol = maps_[0].tv;
    vcFace = maps_[0].tf;
}

Box3 Mesh::getBoundingBox(Matrix3* tm) {
    if (tm) {
        // With a transform the box is computed fresh each call and the cache is left alone.
        Box3 box;
        for (int i = 0; i < numVerts; ++i)
            box += verts[i] * *tm;
        return box;
    }
    // The untransformed box is cached until InvalidateGeomCache runs.
    if (!boxValid_) {
        box_.Init();
        for (int i = 0; i < numVerts; ++i)
            box_ += verts[i];
        boxValid_ = true;
    }
    return box_;
}

void Mesh::buildNormals() {
    faceNormals_.assign(std::size_t(numFaces), Point3());
    vertexNormals_.assign(std::size_t(numVerts), Point3());
    for (int f = 0; f < numFaces; ++f) {
        const DWORD* v = faces[f].v;
        // A face with a corner outside the vertex array is skipped and keeps a zero normal.
        if (v[0] >= DWORD(numVerts) || v[1] >= DWORD(numVerts) || v[2] >= DWORD(numVerts)) continue;
        // The unnormalised cross product weights each face's share by its area.
        const Point3 n = (verts[v[1]] - verts[v[0]]) ^ (verts[v[2]] - verts[v[0]]);
        faceNormals_[std::size_t(f)] = n.Normalize();
        for (int corner = 0; corner < 3; ++corner)
            vertexNormals_[v[corner]] += n;
    }
    for (Point3& n : vertexNormals_)
        n = n.Normalize();
    normalsValid_ = true;
}

void Mesh::InvalidateGeomCache() {
    boxValid_ = false;
    normalsValid_ = false;
}

void Mesh::InvalidateTopologyCache() {
    // A topology change clears the same caches as a geometry change.
    InvalidateGeomCache();
}

void Mesh::render(GraphicsWindow* gw, Material*, RECT*, int, int) {
    // Only the face count and the window's current transform are recorded.
    if (gw) gw->recordMesh(numFaces);
}

BaseInterface* Mesh::GetInterface(Interface_ID id) {
    // Only the display interface is served. It is created on first request and kept for the mesh's
    // lifetime.
    if (id != IMesh_DISPLAY2_INTERFACE_ID) return nullptr;
    if (!display_) display_ = std::make_unique<MaxSDK::Graphics::MeshDisplay>(*this);
    return display_.get();
}
