// Sprites, spheres and cellular walls of the whitewater render object. Every face carries its draw class
// as material id, so one Multi/Sub-Object material shades foam, spray, bubbles and mist apart.
#include "foam/whitewater_meshes.h"

#include "object/output/frame_output_velocity.h"
#include "solver/solver.h"
#include "surface/mesher/mesher_params.h"
#include "surface/surface_mesher.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <new>

namespace foam {
namespace {

// The golden ratio. The points (±1, ±kPhi, 0), cycled through the three axes, are the 12 corners
// of a regular icosahedron.
constexpr float kPhi = 1.618034f;

// Integer hash that spreads the bits of its input. pointHalfSize feeds it a point's index, so a
// point's size factor depends only on that index and stays the same from frame to frame.
std::uint32_t lowbias32(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

// Sizes the mesh; false (and the mesh empty) when a count exceeds the limit or the memory is refused.
bool sizeMesh(Mesh& mesh, long long vertices, long long faces, std::string& problem) {
    // The counts are checked in 64 bits before the int casts below, so an oversized request fails
    // here instead of wrapping to a negative or small count.
    if (vertices > kMeshCountLimit || faces > kMeshCountLimit) {
        problem = "whitewater render: the mesh would exceed the host's vertex or face count limit";
        mesh.setNumVerts(0);
        mesh.setNumFaces(0);
        return false;
    }
    // An allocation can fail in two ways, by returning false or by throwing bad_alloc. Both lead
    // to the message and the empty mesh below.
    try {
        if (mesh.setNumVerts(static_cast<int>(vertices)) && mesh.setNumFaces(static_cast<int>(faces)))
            return true;
    } catch (const std::bad_alloc&) {
    }
    char text[160];
    std::snprintf(text, sizeof text,
                  "whitewater render: no memory for a mesh of %lld vertices and %lld faces", vertices, faces);
    problem = text;
    mesh.setNumVerts(0);
    mesh.setNumFaces(0);
    return false;
}

// Vertices and faces have been written in place, so the mesh's cached bounds and topology are
// dropped and rebuilt on next use.
void finishMesh(Mesh& mesh) {
    mesh.InvalidateGeomCache();
    mesh.InvalidateTopologyCache();
}

// Counts the points whose draw class is valid and enabled. The bool adds 0 or 1 for each point.
long long drawableCount(const std::vector<float4>& points, const WhitewaterLook& look) {
    long long n = 0;
    for (const float4& p : points) {
        const int c = drawClassOf(p.w);
        n += c >= 0 && look.enabled[static_cast<std::size_t>(c)];
    }
    return n;
}

// Every face gets smoothing group 1, and its draw class as material id. The edge flags hide an
// edge by passing 0 for it.
void setFace(Face& face, int a, int b, int c, int va, int vb, int vc, int material) {
    face.setVerts(a, b, c);
    face.setEdgeVisFlags(va, vb, vc);
    face.setSmGroup(1);
    face.setMatID(static_cast<MtlID>(material));
}

// Each vertex of a mesh of `perPoint` vertices a drawn point gets the velocity of its point (drawn[k] the
// staged index of the k-th drawn point).
void writePointVelocities(Mesh& mesh, const StagedWhitewater& staged, const std::vector<std::size_t>& drawn,
                          int perPoint) {
    // Velocities are written only when there is at least one per point; otherwise every vertex
    // gets zero. Vertex v belongs to drawn point v / perPoint. For example, with 4 vertices a
    // sprite, vertex 9 takes the velocity of drawn[2].
    const bool known = staged.velocities.size() >= staged.points.size();
    writeVertexVelocities(mesh, [&](int v) {
        if (!known) return Point3(0.0f, 0.0f, 0.0f);
        const float4& q = staged.velocities[drawn[static_cast<std::size_t>(v / perPoint)]];
        return Point3(q.x, q.y, q.z);
    });
}

// A zero vector is returned unchanged, which avoids dividing by a zero length.
Point3 normalised(const Point3& p) {
    const float len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    return len > 0.0f ? Point3(p.x / len, p.y / len, p.z / len) : p;
}

} // namespace

// The !(w >= 0) test also rejects NaN. Truncation drops the remaining-life fraction: w = 1.7 gives
// class 1, w = 5.3 gives 3, and w = 3.4 or 4.0 give -1.
int drawClassOf(float w) {
    if (!(w >= 0.0f)) return -1;
    const int code = static_cast<int>(w);
    if (code >= 0 && code <= 2) return code;
    return code == 5 ? 3 : -1;
}

// Base half-size is size × sizeFactor[c]. The low 24 bits of the hash give u in [0, 1), which
// scales it by 1 - V/2 + uV. For example, size 0.45 and class 1 give 0.315; with V = 0.35, u = 0
// gives ×0.825 and u = 0.5 gives ×1.0.
float pointHalfSize(const WhitewaterLook& look, long long index, int c) {
    float s = look.size * look.sizeFactor[static_cast<std::size_t>(c)];
    const float V = look.sizeVariation;
    if (V > 0.0001f) {
        const std::uint32_t x = lowbias32(static_cast<std::uint32_t>(index) * 0x9E3779B1u);
        const float u = static_cast<float>(x & 0xFFFFFFu) * (1.0f / 16777216.0f);
        s *= 1.0f - V / 2.0f + u * V;
    }
    return s;
}

// Starts from the 12 icosahedron corners pushed onto the unit sphere, with 20 faces. Each
// subdivision step adds three midpoints per face without sharing them with the neighbouring face.
// That is why the counts grow from 12 to 12 + 60 = 72 to 72 + 240 = 312 vertices, while the faces
// grow 20, 80, 320.
void buildIcosphere(int level, std::vector<Point3>& vertices, std::vector<std::array<int, 3>>& faces) {
    const float corners[12][3] = {{-1, kPhi, 0}, {1, kPhi, 0}, {-1, -kPhi, 0}, {1, -kPhi, 0},
                                  {0, -1, kPhi}, {0, 1, kPhi}, {0, -1, -kPhi}, {0, 1, -kPhi},
                                  {kPhi, 0, -1}, {kPhi, 0, 1}, {-kPhi, 0, -1}, {-kPhi, 0, 1}};
    vertices.clear();
    for (const float* c : corners)
        vertices.emplace_back(c[0], c[1], c[2]);
    for (Point3& v : vertices)
        v = normalised(v);
    faces = {{0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
             {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
             {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    // The level is clamped to 0..2, the same clamp sphereCountsFit uses, so both agree on the
    // counts.
    for (int step = 0; step < std::clamp(level, 0, 2); ++step) {
        std::vector<std::array<int, 3>> finer;
        finer.reserve(faces.size() * 4);
        for (const std::array<int, 3>& f : faces) {
            const int a = f[0], b = f[1], c = f[2];
            const int ab = static_cast<int>(vertices.size());
            vertices.push_back(normalised((vertices[a] + vertices[b]) * 0.5f));
            const int bc = ab + 1;
            vertices.push_back(normalised((vertices[c] + vertices[b]) * 0.5f));
            const int ca = ab + 2;
            vertices.push_back(normalised((vertices[c] + vertices[a]) * 0.5f));
            // The three corner triangles and the middle one keep the parent's winding, so the
            // normals still point outward.
            finer.push_back({a, ab, ca});
            finer.push_back({b, bc, ab});
            finer.push_back({c, ca, bc});
            finer.push_back({ab, bc, ca});
        }
        faces.swap(finer);
    }
}

bool buildFoamSprites(Mesh& mesh, const StagedWhitewater& staged, const WhitewaterLook& look,
                      const SpriteView& view, std::string& problem) {
    const std::vector<float4>& points = staged.points;
    // Four vertices a sprite: past the limit only the leading points are drawn.
    const long long drawable = std::min(drawableCount(points, look), kMeshCountLimit / 4);
    if (!sizeMesh(mesh, 4 * drawable, 2 * drawable, problem)) return false;
    // A render width below 16 is treated as unset and replaced by 640 pixels.
    const int width = view.renderWidth < 16 ? 640 : view.renderWidth;
    const bool pixelMinimum = view.perspective && look.pointSize > 0.01f;
    long long b = 0, face = 0;
    std::vector<std::size_t> drawn;
    drawn.reserve(static_cast<std::size_t>(drawable));
    for (std::size_t i = 0; i < points.size() && b < 4 * drawable; ++i) {
        const float4& q = points[i];
        const int c = drawClassOf(q.w);
        if (c < 0 || !look.enabled[static_cast<std::size_t>(c)]) continue;
        const Point3 p(q.x, q.y, q.z);
        float s = pointHalfSize(look, static_cast<long long>(i), c);
        // At distance d, one pixel spans 2·d·tanHalfFov / width in world units; times
        // pointSize·0.5 gives the half-size of a sprite pointSize pixels wide. For example, d =
        // 100, tanHalfFov 0.414 and width 640 give 0.129 per pixel, and pointSize 1.5 gives 0.097.
        if (pixelMinimum)
            s = std::max(s, 2.0f * Length(p - view.camera) * view.tanHalfFov / static_cast<float>(width) *
                                look.pointSize * 0.5f);
        // The quad spans the view's right and up axes, so it faces the camera.
        const Point3 r = view.right * s, u = view.up * s;
        const int v0 = static_cast<int>(b);
        mesh.setVert(v0, p - r - u);
        mesh.setVert(v0 + 1, p + r - u);
        mesh.setVert(v0 + 2, p + r + u);
        mesh.setVert(v0 + 3, p - r + u);
        // Two triangles share the diagonal v0 to v0+2. The flags 1,1,0 and 0,1,1 hide that
        // diagonal, so the sprite shows as one quad.
        setFace(mesh.faces[face++], v0, v0 + 1, v0 + 2, 1, 1, 0, c);
        setFace(mesh.faces[face++], v0, v0 + 2, v0 + 3, 0, 1, 1, c);
        drawn.push_back(i);
        b += 4;
    }
    writePointVelocities(mesh, staged, drawn, 4);
    finishMesh(mesh);
    return true;
}

// Per-sphere vertex and face counts for levels 0..2, taken from buildIcosphere. For example, 10
// million spheres at level 2 need 3.12 billion vertices, more than the limit, so the function
// returns false.
bool sphereCountsFit(long long drawable, int level, long long countLimit) {
    static const long long sphereVertices[3] = {12, 72, 312}, sphereFaces[3] = {20, 80, 320};
    const int l = std::clamp(level, 0, 2);
    return drawable * sphereVertices[l] <= countLimit && drawable * sphereFaces[l] <= countLimit;
}

bool buildFoamSpheres(Mesh& mesh, const StagedWhitewater& staged, const WhitewaterLook& look,
                      const SpriteView& view, std::string& problem, long long countLimit) {
    const std::vector<float4>& points = staged.points;
    const long long drawable = drawableCount(points, look);
    if (!sphereCountsFit(drawable, look.sphereDetail, countLimit)) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "whitewater render: %lld spheres would exceed the mesh's limits - drawn as sprites",
                      drawable);
        const bool built = buildFoamSprites(mesh, staged, look, view, problem);
        // Only a successful sprite build replaces `problem` with the fallback note; a failed one
        // keeps the sprite builder's own reason.
        problem = built ? text : problem;
        return built;
    }
    std::vector<Point3> unit;
    std::vector<std::array<int, 3>> unitFaces;
    buildIcosphere(look.sphereDetail, unit, unitFaces);
    if (!sizeMesh(mesh, drawable * static_cast<long long>(unit.size()),
                  drawable * static_cast<long long>(unitFaces.size()), problem))
        return false;
    long long base = 0, face = 0;
    std::vector<std::size_t> drawn;
    drawn.reserve(static_cast<std::size_t>(drawable));
    // No count bound is needed in this loop: sphereCountsFit and sizeMesh already admitted every
    // drawable point.
    for (std::size_t i = 0; i < points.size(); ++i) {
        const float4& q = points[i];
        const int c = drawClassOf(q.w);
        if (c < 0 || !look.enabled[static_cast<std::size_t>(c)]) continue;
        const Point3 p(q.x, q.y, q.z);
        const float s = pointHalfSize(look, static_cast<long long>(i), c);
        const int v0 = static_cast<int>(base);
        // The unit sphere is scaled by the point's half-size and moved to the point.
        for (std::size_t v = 0; v < unit.size(); ++v)
            mesh.setVert(v0 + static_cast<int>(v), p + unit[v] * s);
        for (const std::array<int, 3>& f : unitFaces)
            setFace(mesh.faces[face++], v0 + f[0], v0 + f[1], v0 + f[2], 1, 1, 1, c);
        drawn.push_back(i);
        base += static_cast<long long>(unit.size());
    }
    writePointVelocities(mesh, staged, drawn, static_cast<int>(unit.size()));
    finishMesh(mesh);
    return true;
}

bool buildFoamCells(Mesh& mesh, const StagedWhitewater& staged, const WhitewaterLook& look,
                    std::string& problem) {
    std::vector<Point3> corners;
    std::vector<int> materials;
    // One mesher pass per class, selected by classMask 1 << c. Mist (class 3) is never meshed into
    // walls.
    for (int c = 0; c < 3; ++c) {
        if (!look.enabled[static_cast<std::size_t>(c)]) continue;
        MesherParams params{};
        params.method = 0;
        params.isoLevel = look.wallLevel;
        params.splatRadius = look.mergeRadius;
        params.detail = look.cellDetail;
        params.smoothPasses = look.wallCurvature;
        params.source = 1;
        params.classMask = 1 << c;
        params.thinScale = 1.0f;
        params.thinFull = 1.0f;
        params.microScale = 1.0f;
        // The returned triangle count sizes the read-back buffer; a class with no triangles is
        // skipped.
        std::int32_t n = buildSurfaceMesh(params);
        if (n <= 0) continue;
        std::vector<float> triangles;
        bool sized = false;
        // Each triangle needs 9 floats. When that allocation throws, n is halved and the
        // allocation tried again, for example 5000 → 2500 → 1250; n is not halved below 1000.
        while (n >= 1000 && !sized) {
            try {
                triangles.resize(static_cast<std::size_t>(n) * 9);
                sized = true;
            } catch (const std::bad_alloc&) {
                n /= 2;
            }
        }
        if (!sized) continue;
        // At most n triangles are read back, which fits the buffer even after halving. The return
        // value m is the number actually read.
        const std::int32_t m = readMeshTriangles(triangles.data(), n);
        if (m <= 0) continue;
        try {
            for (std::int32_t j = 0; j < 3 * m; ++j)
                corners.emplace_back(triangles[3 * static_cast<std::size_t>(j)],
                                     triangles[3 * static_cast<std::size_t>(j) + 1],
                                     triangles[3 * static_cast<std::size_t>(j) + 2]);
            materials.insert(materials.end(), static_cast<std::size_t>(m), c);
        } catch (const std::bad_alloc&) {
            // Classes gathered before the failure are still meshed.
            problem = "whitewater render: no memory for the cellular walls";
            break;
        }
    }
    // When no class produced any triangles, the mesh is emptied and `problem` is left as it was.
    if (corners.empty()) {
        mesh.setNumVerts(0);
        mesh.setNumFaces(0);
        return false;
    }
    const long long faces = static_cast<long long>(materials.size());
    if (!sizeMesh(mesh, 3 * faces, faces, problem)) return false;
    for (std::size_t v = 0; v < corners.size(); ++v)
        mesh.setVert(static_cast<int>(v), corners[v]);
    for (long long f = 0; f < faces; ++f) {
        const int v0 = static_cast<int>(3 * f);
        setFace(mesh.faces[f], v0, v0 + 1, v0 + 2, 1, 1, 1, materials[static_cast<std::size_t>(f)]);
    }
    GridP grid{};
    // Wall vertices get velocities only when every point has one and the solver reports a grid.
    // Those velocities come from the particles near each vertex.
    if (staged.velocities.size() >= staged.points.size() &&
        getGridInfo(grid.nx, grid.ny, grid.nz, grid.h, grid.ox, grid.oy, grid.oz) > 0)
        writeVelocityChannel(mesh, grid, staged.points.data(), staged.velocities.data(),
                             static_cast<int>(staged.points.size()));
    finishMesh(mesh);
    // Normals are built after the caches are invalidated, so they use the new faces.
    mesh.buildNormals();
    return true;
}

} // namespace foam
