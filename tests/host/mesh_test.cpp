// Mesh storage: resizing with keep across map channels, channel 0 as the vertex colours, face flags,
// deep copies, bounds and normals; and the mesh's render items for the modern viewport.
#include <Graphics/IMeshDisplay2.h>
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

namespace {

using namespace MaxSDK::Graphics;

// The one draw of a prepared mesh's render items for a node of the given wire colour.
RecordedDraw drawOfItems(Mesh& mesh, const AColor& wire) {
    auto* display = static_cast<IMeshDisplay2*>(mesh.GetInterface(IMesh_DISPLAY2_INTERFACE_ID));
    EXPECT_NE(display, nullptr);
    GenerateMeshRenderItemsContext generate;
    generate.GenerateDefaultContext(UpdateDisplayContext());
    EXPECT_TRUE(display->PrepareDisplay(generate));
    UpdateNodeContext node;
    node.GetRenderNode().SetWireColor(wire);
    IRenderItemContainer container;
    EXPECT_TRUE(display->GetRenderItems(generate, node.GetRenderNode(), container));
    EXPECT_EQ(container.GetNumberOfRenderItems(), 1u);
    DrawContext context;
    ICustomRenderItem* item = container.GetRenderItem(0).GetCustomImplementation();
    item->Realize(context);
    item->Display(context);
    EXPECT_EQ(context.GetVirtualDevice().Draws().size(), 1u);
    return context.GetVirtualDevice().Draws().front();
}

template <typename T> const T* streamOf(const RecordedDraw& draw, std::size_t stream) {
    return reinterpret_cast<const T*>(draw.streams[stream].Bytes().data());
}

} // namespace

// A mesh's render items draw its faces as triangles, each corner with its position and the mesh's
// area-weighted vertex normal: in the node's wire colour, or in the mesh's vertex colours (per corner, as
// the colour faces give them) when it carries them for every face. A face that indexes no vertex is left out.
TEST(Mesh, RenderItemsDrawTheFacesInTheNodesColourOrTheVertexColours) {
    Mesh mesh = quad();
    mesh.setNumFaces(3, TRUE);
    mesh.faces[2].setVerts(0, 1, 7);
    const AColor wire(0.2f, 0.4f, 0.6f);
    const RecordedDraw plain = drawOfItems(mesh, wire);
    EXPECT_EQ(plain.primitive, PrimitiveTriangleList);
    EXPECT_EQ(plain.primitiveCount, 2);
    ASSERT_EQ(plain.streams.size(), 2u);
    EXPECT_FALSE(plain.vertexColours);
    EXPECT_EQ(plain.solidColour, wire);
    mesh.buildNormals();
    const DWORD corners[6] = {0, 1, 2, 2, 3, 0};
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(streamOf<Point3>(plain, 0)[c], mesh.verts[corners[c]]) << c;
        EXPECT_EQ(streamOf<Point3>(plain, 1)[c], mesh.getNormal(int(corners[c]))) << c;
    }

    mesh.setNumFaces(2);
    mesh.setNumVertCol(2);
    mesh.vertCol[0] = VertColor(1.0f, 0.0f, 0.0f);
    mesh.vertCol[1] = VertColor(0.0f, 0.5f, 1.0f);
    mesh.setNumVCFaces(2);
    mesh.vcFace[0] = TVFace(0, 1, 0);
    mesh.vcFace[1] = TVFace(1, 1, 9); // a colour index beyond the colours reads black
    const RecordedDraw coloured = drawOfItems(mesh, wire);
    ASSERT_EQ(coloured.streams.size(), 3u);
    EXPECT_TRUE(coloured.vertexColours);
    const std::uint32_t red = 0xffff0000u, blue = 0xff0080ffu, black = 0xff000000u;
    const std::uint32_t expected[6] = {red, blue, red, blue, blue, black};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(streamOf<std::uint32_t>(coloured, 2)[c], expected[c]) << c;
}

// Faces of several material ids are drawn one id at a time, each draw saying its id, so that the viewport
// can shade a second substance apart from the water.
TEST(Mesh, RenderItemsDrawEachMaterialIdApart) {
    Mesh mesh = quad();
    mesh.setNumFaces(3, TRUE);
    mesh.faces[2].setVerts(0, 1, 3);
    mesh.faces[0].setMatID(5);
    auto* display = static_cast<IMeshDisplay2*>(mesh.GetInterface(IMesh_DISPLAY2_INTERFACE_ID));
    ASSERT_NE(display, nullptr);
    GenerateMeshRenderItemsContext generate;
    ASSERT_TRUE(display->PrepareDisplay(generate));
    UpdateNodeContext node;
    IRenderItemContainer container;
    ASSERT_TRUE(display->GetRenderItems(generate, node.GetRenderNode(), container));
    DrawContext context;
    for (std::size_t i = 0; i < container.GetNumberOfRenderItems(); ++i)
        container.GetRenderItem(i).GetCustomImplementation()->Display(context);
    const std::vector<RecordedDraw>& draws = context.GetVirtualDevice().Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].materialId, 0);
    EXPECT_EQ(draws[0].primitiveCount, 2);
    EXPECT_EQ(draws[1].materialId, 5);
    EXPECT_EQ(draws[1].primitiveCount, 1);
    EXPECT_EQ(draws[1].start, 6) << "after the two faces of id 0";
    EXPECT_EQ(streamOf<Point3>(draws[1], 0)[6], mesh.verts[mesh.faces[0].v[0]]);
}

// Vertex buffer handles are counted references, as the viewport's are: a copy (a bound stream, a recorded
// draw) shares the buffer, vertices written through a lock show through every copy, and initialising a
// handle again gives it a buffer of its own while the copies keep the old one. A lock past the buffer's end
// is refused.
TEST(Mesh, VertexBufferCopiesShareOneBufferWrittenInPlace) {
    VertexBufferHandle buffer;
    ASSERT_TRUE(buffer.Initialize(sizeof(Point3), 4));
    const VertexBufferHandle copy = buffer;
    auto* vertices = reinterpret_cast<Point3*>(buffer.Lock(1, 3));
    ASSERT_NE(vertices, nullptr);
    vertices[0] = Point3(1.0f, 2.0f, 3.0f);
    buffer.Unlock();
    EXPECT_EQ(copy.Bytes().data(), buffer.Bytes().data());
    EXPECT_EQ(reinterpret_cast<const Point3*>(copy.Bytes().data())[1], Point3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(buffer.Lock(2, 3), nullptr);
    EXPECT_EQ(buffer.Lock(5, 0), nullptr);
    const Point3 fresh[2] = {Point3(7.0f, 7.0f, 7.0f), Point3(8.0f, 8.0f, 8.0f)};
    ASSERT_TRUE(buffer.Initialize(sizeof(Point3), 2, fresh));
    EXPECT_EQ(buffer.GetNumberOfVertices(), 2u);
    EXPECT_EQ(reinterpret_cast<const Point3*>(buffer.Bytes().data())[1], fresh[1]);
    EXPECT_EQ(copy.GetNumberOfVertices(), 4u);
    EXPECT_EQ(reinterpret_cast<const Point3*>(copy.Bytes().data())[1], Point3(1.0f, 2.0f, 3.0f));
    buffer.Release();
    EXPECT_TRUE(buffer.Bytes().empty());
    EXPECT_EQ(copy.Bytes().size(), 4 * sizeof(Point3));

    // A mesh's item draws from its own buffers each time it is displayed: nothing is copied per draw.
    Mesh mesh = quad();
    const RecordedDraw first = drawOfItems(mesh, AColor(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(first.streams[0].Bytes().size(), 6 * sizeof(Point3));
    auto* display = static_cast<IMeshDisplay2*>(mesh.GetInterface(IMesh_DISPLAY2_INTERFACE_ID));
    GenerateMeshRenderItemsContext generate;
    UpdateNodeContext node;
    IRenderItemContainer container;
    ASSERT_TRUE(display->GetRenderItems(generate, node.GetRenderNode(), container));
    DrawContext context;
    container.GetRenderItem(0).GetCustomImplementation()->Display(context);
    EXPECT_EQ(context.GetVirtualDevice().Draws().front().streams[0].Bytes().data(),
              first.streams[0].Bytes().data());
}
