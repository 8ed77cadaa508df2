// Mesh storage: resizing with keep across map channels, channel 0 as the vertex colours, face flags,
// deep copies, bounds and normals.
#include <mesh.h>

#include <gtest/gtest.h>

namespace {

Mesh quad() {
    Mesh mesh;
    mesh.setNumVerts(4);
    mesh.verts[0] = Point3(0.0f, 0.0f, 0.0f);
    mesh.verts[1] = Point3(2.0f, 0.0f, 0.0f);
    mesh.verts[2] = Point3(2.0f, 2.0f, 0.0f);
    mesh.verts[3] = Point3(0.0f, 2.0f, 1.0f);
    mesh.setNumFaces(2);
    mesh.faces[0].setVerts(0, 1, 2);
    mesh.faces[1].setVerts(2, 3, 0);
    return mesh;
}

TEST(Mesh, SetNumFacesResizesTheUsedChannelsAndKeepsTheirFaces) {
    Mesh mesh = quad();
    mesh.setNumVertCol(3);
    mesh.vcFace[1] = TVFace(2, 1, 0);
    mesh.setMapSupport(1);
    mesh.setNumMapVerts(1, 2);
    mesh.Map(1).tf[0] = TVFace(1, 1, 0);
    mesh.setNumFaces(5, TRUE);
    ASSERT_EQ(mesh.Map(0).fnum, 5);
    ASSERT_EQ(mesh.Map(1).fnum, 5);
    EXPECT_EQ(mesh.vcFace[1].t[0], 2u);
    EXPECT_EQ(mesh.Map(1).tf[0].t[0], 1u);
    EXPECT_EQ(mesh.Map(1).tf[4].t[2], 0u);
    EXPECT_EQ(mesh.faces[1].v[1], 3u);
    EXPECT_FALSE(mesh.mapSupport(2));
    EXPECT_EQ(mesh.Map(2).fnum, 0);
}

TEST(Mesh, VertexColoursAreMapChannelZero) {
    Mesh mesh = quad();
    EXPECT_FALSE(mesh.mapSupport(0));
    mesh.setNumVertCol(4);
    mesh.setNumVCFaces(2);
    EXPECT_TRUE(mesh.mapSupport(0));
    EXPECT_EQ(mesh.vertCol, mesh.mapVerts(0));
    EXPECT_EQ(mesh.vcFace, mesh.mapFaces(0));
    mesh.vertCol[3] = Point3(0.5f, 0.25f, 1.0f);
    EXPECT_EQ(mesh.Map(0).tv[3], Point3(0.5f, 0.25f, 1.0f));
    mesh.setMapSupport(0, FALSE);
    EXPECT_EQ(mesh.vertCol, nullptr);
    EXPECT_EQ(mesh.numCVerts, 0);
}

TEST(Mesh, SupportingAChannelGivesItOneZeroedFacePerMeshFace) {
    Mesh mesh = quad();
    mesh.setMapSupport(3);
    EXPECT_GE(mesh.getNumMaps(), 4);
    ASSERT_EQ(mesh.Map(3).fnum, 2);
    EXPECT_EQ(mesh.Map(3).tf[1].t[2], 0u);
}

TEST(Mesh, FaceFlagsHoldEdgesAndMaterialIdApart) {
    Face face;
    face.setEdgeVisFlags(1, 0, 1);
    face.setMatID(513);
    face.setSmGroup(4);
    EXPECT_EQ(face.getMatID(), 513);
    EXPECT_EQ(face.flags >> 16, 513u);
    EXPECT_EQ(face.getEdgeVis(0), 1);
    EXPECT_EQ(face.getEdgeVis(1), 0);
    EXPECT_EQ(face.getEdgeVis(2), 1);
    face.setEdgeVisFlags(0, 0, 0);
    EXPECT_EQ(face.getMatID(), 513);
}

TEST(Mesh, CopiesAreDeep) {
    Mesh original = quad();
    original.setMapSupport(1);
    Mesh copy = original;
    copy.verts[0] = Point3(9.0f, 9.0f, 9.0f);
    copy.Map(1).tf[0] = TVFace(1, 2, 3);
    EXPECT_EQ(original.verts[0], Point3());
    EXPECT_EQ(original.Map(1).tf[0].t[0], 0u);
}

TEST(Mesh, BoundsAndNormals) {
    Mesh mesh = quad();
    const Box3 box = mesh.getBoundingBox();
    EXPECT_EQ(box.pmax, Point3(2.0f, 2.0f, 1.0f));
    Matrix3 moved = TransMatrix(Point3(10.0f, 0.0f, 0.0f));
    EXPECT_EQ(mesh.getBoundingBox(&moved).pmin, Point3(10.0f, 0.0f, 0.0f));
    mesh.buildNormals();
    EXPECT_EQ(mesh.getFaceNormal(0), Point3(0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(mesh.getNormal(1).Length(), 1.0f, 1e-6f);
}

} // namespace
