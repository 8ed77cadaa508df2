// Marching tetrahedra over one lattice cell: six Kuhn tetrahedra around the diagonal c0-c6, triangles from
// c_mtTable, points on lattice edges interpolated from the lower node to the upper so that neighbouring
// cells make bit-identical vertices, and every triangle wound outward by the tetrahedron's own gradient.
#pragma once

#include "surface/mesher/mesher_lattice.h"
#include "surface/mesher/vector_math.cuh"

#include "solver/core/constant_tables.h"

// Where the march writes: capacity triangles of 9 floats and their 3 corner attributes when attributes is
// not null. Slots at or past the capacity are counted by the march but not written.
struct TriangleSink {
    float* triangles;
    float* attributes;
    int capacity;
};

// Offset of cube corner c (c0 (0,0,0), c1 (1,0,0), c2 (1,1,0), c3 (0,1,0), c4..c7 the same one layer up).
__host__ __device__ __forceinline__ int3 cubeCornerOffset(int c) {
    const int ring = c & 3;
    return make_int3(ring == 1 || ring == 2 ? 1 : 0, ring >= 2 ? 1 : 0, c >> 2);
}

// Order of the corners' nodes in memory: an edge is always walked from the lower to the higher node.
__host__ __device__ __forceinline__ int cubeCornerRank(int c) {
    const int3 o = cubeCornerOffset(c);
    return o.x + 2 * o.y + 4 * o.z;
}

// Cube corner of local vertex v of tetrahedron t: (c0, ring[t], ring[t + 1], c6) over the ring
// c1 c2 c3 c7 c4 c5.
__host__ __device__ __forceinline__ int tetrahedronCorner(int t, int v) {
    const int ring[7] = {1, 2, 3, 7, 4, 5, 1};
    return v == 0 ? 0 : (v == 3 ? 6 : ring[t + v - 1]);
}

// The two local vertices an edge number joins: 0 (0,1), 1 (0,2), 2 (0,3), 3 (1,2), 4 (1,3), 5 (2,3).
__host__ __device__ __forceinline__ int2 tetrahedronEdge(int e) {
    const int first[6] = {0, 0, 0, 1, 1, 2};
    const int second[6] = {1, 2, 3, 2, 3, 3};
    return make_int2(first[e], second[e]);
}

// The values, attributes and positions of a cell's eight corners.
struct CellCorners {
    float value[8];
    float attribute[8];
    float3 position[8];
};

// The dense lattice's node values and attributes (attribute null: 0), as the march reads them.
struct DenseCellNodes {
    const float* field;
    const float* attribute;
    GridP nodes;

    __device__ __forceinline__ void read(int i, int j, int k, float& value, float& nodeAttribute) const {
        const long long node = nodeIndex(nodes, i, j, k);
        value = field[node];
        nodeAttribute = attribute ? attribute[node] : 0.0f;
    }
};

// The values and attributes of a cell's corners; with closed walls, corners on the lattice border read 0,
// which caps the surface at the domain walls. Reader: read(i, j, k, value, attribute) of a node the cell's
// corners name.
template <class Reader>
__device__ __forceinline__ void readCellCorners(const Reader& reader, const GridP& nodes, int i, int j, int k,
                                                bool closedWalls, float (&value)[8], float (&attribute)[8]) {
    for (int c = 0; c < 8; ++c) {
        const int3 o = cubeCornerOffset(c);
        const int ci = i + o.x, cj = j + o.y, ck = k + o.z;
        const bool border =
            ci == 0 || cj == 0 || ck == 0 || ci == nodes.nx - 1 || cj == nodes.ny - 1 || ck == nodes.nz - 1;
        float read;
        reader.read(ci, cj, ck, read, attribute[c]);
        value[c] = closedWalls && border ? 0.0f : read;
    }
}

// The same with the corners' positions.
template <class Reader>
__device__ __forceinline__ CellCorners gatherCellCorners(const Reader& reader, const GridP& nodes, int i,
                                                         int j, int k, bool closedWalls) {
    CellCorners corners;
    readCellCorners(reader, nodes, i, j, k, closedWalls, corners.value, corners.attribute);
    for (int c = 0; c < 8; ++c) {
        const int3 o = cubeCornerOffset(c);
        corners.position[c] = nodePosition(nodes, i + o.x, j + o.y, k + o.z);
    }
    return corners;
}

// A crossing stays this fraction of its edge clear of both nodes. Where a node's value is the iso level or
// within rounding of it, crossings of all its edges would otherwise land on the node itself, bit-identical,
// and the surface would be pinched there, however the corners are welded; a thousandth of a fine cell moves
// the surface by nothing one could see.
constexpr float kCrossingMargin = 0.001f;

// Where the iso surface crosses the edge between cube corners a and b, walked from the lower-ranked one.
__device__ __forceinline__ void edgeCrossing(const CellCorners& corners, int a, int b, float iso,
                                             float3& point, float& attribute) {
    if (cubeCornerRank(b) < cubeCornerRank(a)) {
        const int lower = b;
        b = a;
        a = lower;
    }
    const float va = corners.value[a], vb = corners.value[b];
    float t = va == vb ? 0.5f : (iso - va) / (vb - va);
    t = fminf(fmaxf(t, kCrossingMargin), 1.0f - kCrossingMargin);
    point = lerp3(corners.position[a], corners.position[b], t);
    attribute = corners.attribute[a] + (corners.attribute[b] - corners.attribute[a]) * t;
}

// True when the triangle's normal (q1 - q0) x (q2 - q0) points into the liquid. The tetrahedron's field is
// linear and q0 lies on its iso plane, so (v - iso) at each vertex is g . (p - q0) for its gradient g, and
// the sum of (v - iso) n . (p - q0) has the sign of n . g whatever the table's winding.
__device__ __forceinline__ bool facesInward(const CellCorners& corners, const int tetCorners[4], float iso,
                                            float3 q0, float3 q1, float3 q2) {
    const float3 normal = cross3(sub3(q1, q0), sub3(q2, q0));
    float side = 0.0f;
    for (int v = 0; v < 4; ++v) {
        const int c = tetCorners[v];
        side += (corners.value[c] - iso) * dot3(normal, sub3(corners.position[c], q0));
    }
    return side > 0.0f;
}

// Writes one triangle (outward) with its corner attributes into `slot`, when the slot fits.
__device__ __forceinline__ void emitTriangle(const CellCorners& corners, const int tetCorners[4], float iso,
                                             float3 q[3], float qa[3], const TriangleSink& sink,
                                             long long slot) {
    if (slot >= sink.capacity) return;
    if (facesInward(corners, tetCorners, iso, q[0], q[1], q[2])) {
        const float3 point = q[1];
        q[1] = q[2];
        q[2] = point;
        const float attribute = qa[1];
        qa[1] = qa[2];
        qa[2] = attribute;
    }
    float* out = sink.triangles + slot * 9;
    for (int m = 0; m < 3; ++m) {
        out[3 * m] = q[m].x;
        out[3 * m + 1] = q[m].y;
        out[3 * m + 2] = q[m].z;
    }
    if (sink.attributes) {
        float* attributes = sink.attributes + slot * 3;
        for (int m = 0; m < 3; ++m)
            attributes[m] = qa[m];
    }
}

// True for cells the march never meshes: without closed walls, those touching the lattice border.
__host__ __device__ __forceinline__ bool touchesLatticeBorder(const GridP& nodes, int i, int j, int k) {
    return i == 0 || j == 0 || k == 0 || i >= nodes.nx - 2 || j >= nodes.ny - 2 || k >= nodes.nz - 2;
}

// Whether the march meshes cell (i, j, k): every cell of a lattice of at least two nodes a side, but
// without closed walls none that touches the lattice border.
__host__ __device__ __forceinline__ bool marchesCell(const GridP& nodes, int i, int j, int k,
                                                     bool closedWalls) {
    return nodes.nx >= 2 && nodes.ny >= 2 && nodes.nz >= 2 &&
           (closedWalls || !touchesLatticeBorder(nodes, i, j, k));
}

// The case of each of a cell's six tetrahedra from its corners' values; returns the triangles they make.
__device__ __forceinline__ int tetrahedronCases(const float (&value)[8], float iso, int (&tetCases)[6]) {
    int triangles = 0;
    for (int t = 0; t < 6; ++t) {
        int tetCase = 0;
        for (int v = 0; v < 4; ++v)
            if (value[tetrahedronCorner(t, v)] >= iso) tetCase |= 1 << v;
        tetCases[t] = tetCase;
        const int* table = FluidCuda::c_mtTable[tetCase];
        triangles += table[0] < 0 ? 0 : (table[3] < 0 ? 1 : 2);
    }
    return triangles;
}

// The triangles the march makes in cell (i, j, k) of the lattice `nodes`, whose corner nodes reader reads.
template <class Reader>
__device__ __forceinline__ int cellTriangleCount(const Reader& reader, const GridP& nodes, int i, int j,
                                                 int k, float iso, bool closedWalls) {
    if (!marchesCell(nodes, i, j, k, closedWalls)) return 0;
    float value[8], attribute[8];
    readCellCorners(reader, nodes, i, j, k, closedWalls, value, attribute);
    int tetCases[6];
    return tetrahedronCases(value, iso, tetCases);
}

// Marches cell (i, j, k) into consecutive slots from `slot` on; returns the triangles it made, as
// cellTriangleCount counts them.
template <class Reader>
__device__ __forceinline__ int marchCell(const Reader& reader, const GridP& nodes, int i, int j, int k,
                                         float iso, bool closedWalls, const TriangleSink& sink,
                                         long long slot) {
    if (!marchesCell(nodes, i, j, k, closedWalls)) return 0;
    const CellCorners corners = gatherCellCorners(reader, nodes, i, j, k, closedWalls);
    int tetCases[6];
    const int triangles = tetrahedronCases(corners.value, iso, tetCases);
    for (int t = 0; t < 6 && triangles > 0; ++t) {
        int tetCorners[4];
        for (int v = 0; v < 4; ++v)
            tetCorners[v] = tetrahedronCorner(t, v);
        for (int triangle = 0; triangle < 2; ++triangle) {
            if (FluidCuda::c_mtTable[tetCases[t]][3 * triangle] < 0) break;
            float3 q[3];
            float qa[3];
            for (int m = 0; m < 3; ++m) {
                const int2 edge = tetrahedronEdge(FluidCuda::c_mtTable[tetCases[t]][3 * triangle + m]);
                edgeCrossing(corners, tetCorners[edge.x], tetCorners[edge.y], iso, q[m], qa[m]);
            }
            emitTriangle(corners, tetCorners, iso, q, qa, sink, slot++);
        }
    }
    return triangles;
}

// The triangles of the cells of elements [begin, end) of a chunked march (see layOutInChunks), each
// element's cell from cellOf(element, at), false for an element with no cell to march.
template <class Reader, class CellOf>
__device__ __forceinline__ int chunkTriangleCount(const Reader& reader, const GridP& nodes, float iso,
                                                  bool closedWalls, long long begin, long long end,
                                                  CellOf cellOf) {
    int triangles = 0;
    for (long long element = begin; element < end; ++element) {
        int3 at;
        if (cellOf(element, at))
            triangles += cellTriangleCount(reader, nodes, at.x, at.y, at.z, iso, closedWalls);
    }
    return triangles;
}

// Marches the same cells into consecutive slots from `slot` on.
template <class Reader, class CellOf>
__device__ __forceinline__ void marchChunk(const Reader& reader, const GridP& nodes, float iso,
                                           bool closedWalls, long long begin, long long end, CellOf cellOf,
                                           const TriangleSink& sink, long long slot) {
    for (long long element = begin; element < end; ++element) {
        int3 at;
        if (cellOf(element, at))
            slot += marchCell(reader, nodes, at.x, at.y, at.z, iso, closedWalls, sink, slot);
    }
}

// A cell crosses the surface when a corner is at or above iso (above) and another is below it (below), or,
// with closed walls, when it touches the border (its border corners will read 0).
__host__ __device__ __forceinline__ bool cellCrossesIso(bool above, bool below, const GridP& nodes, int i,
                                                        int j, int k, bool closedWalls) {
    return above && (below || (closedWalls && touchesLatticeBorder(nodes, i, j, k)));
}

__device__ __forceinline__ bool cellIsActive(const float* field, const GridP& nodes, int i, int j, int k,
                                             float iso, bool closedWalls) {
    bool above = false, below = false;
    for (int c = 0; c < 8; ++c) {
        const int3 o = cubeCornerOffset(c);
        const float v = field[nodeIndex(nodes, i + o.x, j + o.y, k + o.z)];
        above = above || v >= iso;
        below = below || v < iso;
    }
    return cellCrossesIso(above, below, nodes, i, j, k, closedWalls);
}
