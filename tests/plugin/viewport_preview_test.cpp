// The fluid domain in the host's preview as a modern viewport draws it: its meshed surface comes from the
// render items of its mesh, and looks as the mesh shaded directly does; a second substance's faces show in
// their material id's shade; the domain's box is drawn once, as its cage.
#include "plugin_test_support.h"

#include "material_shades.h"
#include "preview.h"

#include <algorithm>
#include <cstdint>

namespace {

using ViewportPreviewTest = FluidPluginTest;

// Pixels of the liquid's blue: blue well above red and above green (the sky is grey-blue, the cage green).
int liquidPixels(const std::vector<std::uint8_t>& rgba) {
    int count = 0;
    for (std::size_t p = 0; p + 3 < rgba.size(); p += 4)
        count += rgba[p + 2] > rgba[p + 1] && rgba[p + 2] > 1.5 * rgba[p] + 10 ? 1 : 0;
    return count;
}

TEST_F(ViewportPreviewTest, AMeshedFrameDrawnFromItsRenderItemsLooksAsItsShadedMesh) {
    INode* node = createFluidNode();
    ASSERT_NE(node, nullptr);
    struct Case {
        const char* name;
        int meshColorMode; // 0: the surface in the node's colour; 2: in vertex colours by speed
        int frame;
    };
    for (const Case c : {Case{"one colour", 0, 2}, Case{"vertex colours", 2, 3}}) {
        SCOPED_TRACE(c.name);
        for (const std::string& value :
             {std::string("surfaceMesh 1"), "meshColorMode " + std::to_string(c.meshColorMode)})
            ASSERT_TRUE(kfx::max::callCoreFunction("KestrineFluidEngine.setValue " + value, 0).ok);
        const TimeValue t = c.frame * GetTicksPerFrame();
        const Mesh& mesh = meshAt(node, t);
        ASSERT_GT(mesh.numFaces, 100);
        EXPECT_EQ(mesh.numCVerts > 0, c.meshColorMode != 0);

        kfx::host::PreviewItems items = kfx::host::pluginPreviewItems(t);
        EXPECT_GE(items.triangleCount(), std::size_t(mesh.numFaces) - 2)
            << "the surface came as render items";
        const kfx::host::PreviewCamera camera = kfx::host::frameCamera(t, std::nullopt);
        const std::vector<std::uint8_t> fromItems = kfx::host::renderPreview({}, {}, camera, items);
        items.triangleLists.clear();
        const std::vector<std::uint8_t> shaded = kfx::host::renderPreview(
            {kfx::host::pluginGeometryShape(mesh, node->GetObjectTM(t))}, {}, camera, items);

        const int drawn = liquidPixels(fromItems), expected = liquidPixels(shaded);
        EXPECT_GT(expected, 2000) << "the surface fills much of the picture";
        EXPECT_NEAR(drawn, expected, 0.01 * expected);
    }
}

// The faces the mesher gives a second substance's id (HONEY's 6) are drawn in that id's shade, the water's
// (id 0) in the node's blue, so the two bodies can be told apart.
TEST_F(ViewportPreviewTest, ASecondSubstancesFacesShowInTheirIdsShade) {
    INode* node = createFluidNode();
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(kfx::max::callCoreFunction("KestrineFluidEngine.setValue surfaceMesh 1", 0).ok);
    const TimeValue t = 2 * GetTicksPerFrame();
    Mesh& mesh = meshAt(node, t);
    ASSERT_GT(mesh.numFaces, 100);
    const int honeyFaces = mesh.numFaces / 2;
    for (int f = 0; f < honeyFaces; ++f)
        mesh.faces[f].setMatID(6);
    const kfx::host::PreviewItems items = kfx::host::pluginPreviewItems(t);
    const Point3 honey = kfx::host::materialShade(6);
    int amber = 0, blue = 0;
    for (const kfx::host::PreviewTriangleList& list : items.triangleLists)
        for (std::size_t i = 0; i < list.drawable(); ++i) {
            const Point3 colour = list.triangle(i).colours[0];
            amber += colour == honey;
            blue += colour.z > colour.x + 0.3f;
        }
    EXPECT_EQ(amber, honeyFaces);
    EXPECT_GE(blue, mesh.numFaces - honeyFaces - 2);
}

// The preview draws the domain's box once, as its own cage: the host's outline of a plug-in object's bound
// box is for objects that draw no box of their own. A tank 20 units deep has its surface stand above the
// cage, where an outline of the bound box would show as a second box in grey.
TEST_F(ViewportPreviewTest, ADomainWhoseSurfaceStandsPastItsLidShowsOnlyItsCage) {
    INode* node = createFluidNode();
    ASSERT_NE(node, nullptr);
    for (const char* value : {"surfaceMesh 1", "domZ 20"})
        ASSERT_TRUE(kfx::max::callCoreFunction(std::string("KestrineFluidEngine.setValue ") + value, 0).ok);
    const TimeValue t = 2 * GetTicksPerFrame();
    const Mesh& mesh = meshAt(node, t);
    float top = 0.0f;
    for (int v = 0; v < mesh.numVerts; ++v)
        top = std::max(top, mesh.verts[v].z);
    ASSERT_GT(top, 20.0f) << "the surface stands above the lid";

    const kfx::host::FramePicture picture = kfx::host::renderFramePreview(t, std::nullopt);
    int grey = 0;
    for (std::size_t p = 0; p + 3 < picture.rgba.size(); p += 4)
        grey += picture.rgba[p] == 64 && picture.rgba[p + 1] == 69 && picture.rgba[p + 2] == 77;
    EXPECT_EQ(grey, 0) << "pixels of the bound box's grey outline";
}

} // namespace
