// The unit solids (closed, outward, of the right size) and the appender: indices offset per solid, the
// face flags, colours and channel 1; and the whitewater classes' choice of solid.
#include "object/output/particle_solids.h"
#include "settings/settings_record.h"

#include <mesh.h>

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace {

TEST(ParticleSolids, EveryUnitSolidIsClosedAndFacesOutward) {
    struct Case {
        int level;
        int vertices, faces;
    };
    // Levels below 0 give the tetrahedron and levels above 2 the icosahedron, as the cases at −3
    // and 7 show.
    const Case cases[] = {{-3, 4, 4}, {0, 4, 4}, {1, 6, 8}, {2, 12, 20}, {7, 12, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        const ParticleShape shape = particleShape(c.level);
        ASSERT_EQ(shape.vertexCount(), c.vertices);
        ASSERT_EQ(shape.faceCount(), c.faces);
        // Closed: every directed edge once, and its reverse once. Outward: a positive enclosed volume, and
        // every face's normal pointing away from the centre.
        std::map<std::pair<int, int>, int> edges;
        double volume = 0.0;
        for (int f = 0; f < shape.faceCount(); ++f) {
            const int v[3] = {shape.faces[3 * f], shape.faces[3 * f + 1], shape.faces[3 * f + 2]};
            for (int e = 0; e < 3; ++e)
                ++edges[{v[e], v[(e + 1) % 3]}];
            const Point3 &a = shape.vertices[v[0]], &b = shape.vertices[v[1]], &cc = shape.vertices[v[2]];
            // The solids are centred on the origin, so a face points outward when its normal has a
            // positive dot product with the sum of its corners. The triple product a·(b×c)/6 adds
            // each face's signed tetrahedron volume against the origin.
            const Point3 normal = (b - a) ^ (cc - a);
            EXPECT_GT(normal % (a + b + cc), 0.0f) << "face " << f;
            volume += double(a % (b ^ cc)) / 6.0;
        }
        // Each directed edge appearing once, with its reverse also present, means every edge joins
        // two faces wound the same way.
        for (const auto& [edge, count] : edges) {
            EXPECT_EQ(count, 1);
            EXPECT_EQ(edges.count({edge.second, edge.first}), 1u);
        }
        EXPECT_GT(volume, 0.0);
    }
}

TEST(ParticleSolids, WhitewaterClassesFollowTheMasterShapeAboveLevelTwo) {
    resetSettingsToDefaults();
    SimSettings& s = simSettings();
    s.wwDotShape = 1;
    // Class 3 takes wwDotShape, here the octahedron. Classes 0 and 2 keep their own solids: the
    // tetrahedron (4 vertices) and the icosahedron (12 vertices).
    EXPECT_EQ(shapeForClass(s, 3).vertexCount(), 6) << "3 follows the master: the octahedron";
    EXPECT_EQ(shapeForClass(s, 0).vertexCount(), 4);
    EXPECT_EQ(shapeForClass(s, 2).vertexCount(), 12);
}

TEST(ParticleSolids, AppendedSolidsAreOffsetTaggedColouredAndMapped) {
    Mesh mesh;
    mesh.setNumVerts(12);
    mesh.setNumFaces(12);
    mesh.setNumVertCol(12);
    mesh.setNumVCFaces(12);
    mesh.setMapSupport(1);
    mesh.setNumMapVerts(1, 12);
    ShapeAppendContext context{mesh};
    context.mapChannel = true;
    const ParticleShape tetra = particleShape(0);
    const Point3 centres[3] = {{0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, {0.0f, 5.0f, -2.0f}};
    for (int p = 0; p < 3; ++p) {
        context.mapValue = Point3(float(p), 1.0f, 2.0f);
        // The colour and the channel 1 value change per particle, so each solid's vertices can be
        // traced back to its own call.
        EXPECT_EQ(appendParticleShapes(context, tetra, centres[p].x, centres[p].y, centres[p].z, 2.0f, true,
                                       Color(0.1f * float(p), 0.5f, 1.0f), 7 + p),
                  4);
    }
    EXPECT_EQ(context.vertexCount, 12);
    EXPECT_EQ(context.faceCount, 12);
    for (int p = 0; p < 3; ++p) {
        for (int i = 0; i < 4; ++i) {
            const int v = 4 * p + i;
            // Solid p's vertex i sits at index 4p + i, at the unit vertex scaled by 2 plus its
            // centre. For example p = 1 starts at vertex 4, moved by 10 along x.
            EXPECT_TRUE(mesh.verts[v].Equals(tetra.vertices[i] * 2.0f + centres[p], 1e-6f)) << v;
            EXPECT_EQ(mesh.vertCol[v], Point3(0.1f * float(p), 0.5f, 1.0f)) << v;
            EXPECT_EQ(mesh.mapVerts(1)[v], Point3(float(p), 1.0f, 2.0f)) << v;
        }
        for (int f = 0; f < 4; ++f) {
            const Face& face = mesh.faces[4 * p + f];
            for (int corner = 0; corner < 3; ++corner) {
                EXPECT_EQ(int(face.v[corner]), 4 * p + tetra.faces[3 * f + corner]);
                // The colour and channel faces reuse the geometry face's vertex indices, so all
                // three stay aligned.
                EXPECT_EQ(mesh.vcFace[4 * p + f].t[corner], face.v[corner]);
                EXPECT_EQ(mesh.mapFaces(1)[4 * p + f].t[corner], face.v[corner]);
            }
            EXPECT_EQ(face.getMatID(), 7 + p);
            EXPECT_EQ(face.getSmGroup(), 1u);
            // Appended faces take smoothing group 1 and have every edge visible.
            EXPECT_EQ(face.flags & EDGE_ALL, DWORD(EDGE_ALL));
        }
    }
}

TEST(ParticleSolids, WithoutColourOrChannelOnlyTheGeometryIsWritten) {
    Mesh mesh;
    mesh.setNumVerts(6);
    mesh.setNumFaces(8);
    ShapeAppendContext context{mesh};
    context.mapChannel = true; // the mesh does not support channel 1: nothing is written there
    // The false argument asks for no colouring, so no colour vertices are made. The octahedron's
    // vertex 0 lies at 0.5 along x from the centre, at (1.5, 2, 3).
    appendParticleShapes(context, particleShape(1), 1.0f, 2.0f, 3.0f, 0.5f, false, Color(1.0f, 0.0f, 0.0f),
                         3);
    EXPECT_EQ(mesh.verts[0], Point3(1.5f, 2.0f, 3.0f));
    EXPECT_EQ(mesh.numCVerts, 0);
    EXPECT_FALSE(mesh.mapSupport(1));
    EXPECT_EQ(mesh.faces[7].getMatID(), 3);
}

} // namespace
