// Mesh: the SDK's triangle mesh with faces (edge visibility, smoothing group, material id in the flags),
// vertex colours with colour faces, map channels, bounding box and normals.
// Map channel 0 is the vertex-colour channel: vertCol and vcFace are the arrays of Map(0).
#pragma once

#include "baseinterface.h"
#include "box3.h"
#include "matrix3.h"
#include "maxtypes.h"

#include <memory>
#include <vector>

#define EDGE_A (1 << 0)
#define EDGE_B (1 << 1)
#define EDGE_C (1 << 2)
#define EDGE_ALL (EDGE_A | EDGE_B | EDGE_C)
#define EDGE_INVIS 0
#define EDGE_VIS 1
#define FACE_HIDDEN (1 << 3)
#define FACE_MATID_SHIFT 16
#define FACE_MATID_MASK 0xFFFF

#define MESHMAP_USED 0x0001
#define MAX_MESHMAPS 100

// Mesh::render's components: everything.
#define COMP_ALL 0x00ff

typedef Point3 UVVert;
typedef Point3 VertColor;

class GraphicsWindow;
class Material;

namespace MaxSDK::Graphics {
class MeshDisplay;
}

class CoreExport Face {
public:
    DWORD v[3] = {0, 0, 0};
    DWORD smGroup = 0;
    // Bits 0-2 edge visibility, bit 3 hidden, bits 16-31 the material id.
    DWORD flags = 0;

    void setVerts(int a, int b, int c) { v[0] = DWORD(a), v[1] = DWORD(b), v[2] = DWORD(c); }
    void setVerts(const DWORD* vertices) { v[0] = vertices[0], v[1] = vertices[1], v[2] = vertices[2]; }
    DWORD getVert(int i) const { return v[i]; }
    DWORD* getAllVerts() { return v; }
    void setEdgeVisFlags(int va, int vb, int vc);
    void setEdgeVis(int edge, int visFlag);
    int getEdgeVis(int edge) const { return (flags >> edge) & 1; }
    void setSmGroup(DWORD group) { smGroup = group; }
    DWORD getSmGroup() const { return smGroup; }
    void setMatID(MtlID id) { flags = (flags & 0xFFFF) | (DWORD(id) << FACE_MATID_SHIFT); }
    MtlID getMatID() const { return MtlID((flags >> FACE_MATID_SHIFT) & FACE_MATID_MASK); }
    void Hide() { flags |= FACE_HIDDEN; }
    void Show() { flags &= ~DWORD(FACE_HIDDEN); }
    bool Hidden() const { return (flags & FACE_HIDDEN) != 0; }
};

class CoreExport TVFace {
public:
    DWORD t[3] = {0, 0, 0};

    TVFace() = default;
    TVFace(DWORD a, DWORD b, DWORD c) : t{a, b, c} {}
    void setTVerts(int a, int b, int c) { t[0] = DWORD(a), t[1] = DWORD(b), t[2] = DWORD(c); }
    void setTVerts(const DWORD* tv) { t[0] = tv[0], t[1] = tv[1], t[2] = tv[2]; }
    DWORD getTVert(int i) const { return t[i]; }
    DWORD* getAllTVerts() { return t; }
};

// One map channel: its own vertices and one TVFace per mesh face.
class CoreExport MeshMap {
public:
    DWORD flags = 0;
    UVVert* tv = nullptr;
    TVFace* tf = nullptr;
    int vnum = 0;
    int fnum = 0;

    MeshMap() = default;
    MeshMap(const MeshMap& other);
    MeshMap& operator=(const MeshMap& other);
    ~MeshMap();

    // New entries are zero; with keep the existing ones are kept up to the new count.
    BOOL setNumVerts(int count, BOOL keep = FALSE);
    BOOL setNumFaces(int count, BOOL keep = FALSE, int oldCount = 0);
    int getNumVerts() const { return vnum; }
    int getNumFaces() const { return fnum; }
    bool IsUsed() const { return (flags & MESHMAP_USED) != 0; }
    void SetFlag(DWORD f) { flags |= f; }
    void ClearFlag(DWORD f) { flags &= ~f; }
    void Clear();
};

class CoreExport Mesh {
public:
    int numVerts = 0;
    int numFaces = 0;
    Point3* verts = nullptr;
    Face* faces = nullptr;
    // Aliases of channel 0 (vertex colours), kept in step whenever that channel changes.
    int numCVerts = 0;
    VertColor* vertCol = nullptr;
    TVFace* vcFace = nullptr;

    Mesh();
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh& other);
    ~Mesh();

    void Init() { FreeAll(); }
    void FreeAll();
    BOOL setNumVerts(int count, BOOL keep = FALSE, BOOL synchSel = TRUE);
    int getNumVerts() const { return numVerts; }
    // Also resizes the faces of every channel in use (colour faces included), with the same keep.
    BOOL setNumFaces(int count, BOOL keep = FALSE, BOOL synchSel = TRUE);
    int getNumFaces() const { return numFaces; }
    void setVert(int i, const Point3& p) { verts[i] = p; }
    void setVert(int i, float x, float y, float z) { verts[i] = Point3(x, y, z); }
    Point3& getVert(int i) { return verts[i]; }
    const Point3& getVert(int i) const { return verts[i]; }
    Point3* getVertPtr(int i) { return verts + i; }

    // Vertex colours: channel 0.
    BOOL setNumVertCol(int count, BOOL keep = FALSE);
    int getNumVertCol() const { return numCVerts; }
    BOOL setNumVCFaces(int count, BOOL keep = FALSE, int oldCount = 0);

    // Map channels 0 (vertex colour), 1 (default texture) and up to MAX_MESHMAPS - 1.
    void setNumMaps(int count, BOOL keep = FALSE);
    int getNumMaps() const { return int(maps_.size()); }
    BOOL mapSupport(int channel) const;
    // Switching support on gives the channel one zeroed face per mesh face; off frees its arrays.
    void setMapSupport(int channel, BOOL support = TRUE);
    // The channel's record; a channel beyond getNumMaps() is added (unused) first.
    MeshMap& Map(int channel);
    const MeshMap& Map(int channel) const;
    void setNumMapVerts(int channel, int count, BOOL keep = FALSE);
    int getNumMapVerts(int channel) const;
    void setNumMapFaces(int channel, int count, BOOL keep = FALSE, int oldCount = 0);
    UVVert* mapVerts(int channel);
    TVFace* mapFaces(int channel);
    void setMapVert(int channel, int i, const UVVert& p) { Map(channel).tv[i] = p; }

    // Bounding box of the vertices, under tm when given.
    Box3 getBoundingBox(Matrix3* tm = nullptr);
    // Face normals (unit, counter-clockwise winding) and area-weighted vertex normals.
    void buildNormals();
    void buildRenderNormals() { buildNormals(); }
    Point3& getFaceNormal(int face) { return faceNormals_[face]; }
    Point3& getNormal(int vertex) { return vertexNormals_[vertex]; }
    bool normalsBuilt() const { return normalsValid_; }
    void InvalidateGeomCache();
    void InvalidateTopologyCache();

    // Draws the mesh's faces in a legacy viewport's graphics window, under the window's transform.
    void render(GraphicsWindow* gw, Material* ma, RECT* rp, int compFlags, int numMat = 1);

    // The mesh's display interface for the modern viewport (IMesh_DISPLAY2_INTERFACE_ID), made on first
    // use and never copied with the mesh; null for any other id.
    BaseInterface* GetInterface(Interface_ID id);

private:
    void syncColourAliases();

    std::unique_ptr<MaxSDK::Graphics::MeshDisplay> display_;

    std::vector<MeshMap> maps_;
    std::vector<Point3> faceNormals_;
    std::vector<Point3> vertexNormals_;
    bool normalsValid_ = false;
    bool boxValid_ = false;
    Box3 box_;
};
