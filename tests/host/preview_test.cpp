// kfx's preview pictures: the rasteriser draws the nearest face with light on it over the sky, the
// default camera frames the whole domain box, objects seen only in a render are drawn as they render, in
// panels of their own, and simulate --preview writes a picture of the scene's camera size for every frame
// (and wants an --out folder to put it in).
#include "builtin_meshes.h"
#include "command_line.h"
#include "preview.h"
#include "probe_host.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

using kfx::host::PreviewCamera;
using kfx::host::PreviewShape;

// A square of side 2 s at height y = depth, facing the camera at the origin looking along +y.
Mesh square(float s, float depth) {
    Mesh mesh;
    mesh.setNumVerts(4);
    mesh.setVert(0, -s, depth, -s);
    mesh.setVert(1, s, depth, -s);
    mesh.setVert(2, s, depth, s);
    mesh.setVert(3, -s, depth, s);
    mesh.setNumFaces(2);
    mesh.faces[0].setVerts(0, 1, 2);
    mesh.faces[1].setVerts(0, 2, 3);
    return mesh;
}

struct Pixel {
    int r, g, b;
};
Pixel pixelAt(const std::vector<std::uint8_t>& rgba, int width, int x, int y) {
    const std::size_t at = 4 * (std::size_t(y) * std::size_t(width) + std::size_t(x));
    return {rgba[at], rgba[at + 1], rgba[at + 2]};
}

// Triangles as a render item draws them: three vertices each in the position and normal streams, one colour.
kfx::host::PreviewTriangleList triangleList(const std::vector<Point3>& corners,
                                            const std::vector<Point3>& normals, const Point3& colour) {
    kfx::host::PreviewTriangleList list;
    list.positions.Initialize(sizeof(Point3), corners.size(), corners.data());
    list.normals.Initialize(sizeof(Point3), normals.size(), normals.data());
    list.count = corners.size() / 3;
    list.tm = Matrix3(TRUE);
    list.colour = colour;
    return list;
}

PreviewCamera lookingAlongY(int width, int height) {
    PreviewCamera camera;
    camera.position = Point3(0.0f, 0.0f, 0.0f);
    camera.target = Point3(0.0f, 1.0f, 0.0f);
    camera.width = width;
    camera.height = height;
    return camera;
}

} // namespace

TEST(PreviewRender, TheNearestLitFaceCoversTheSky) {
    const Mesh near = square(1.0f, 10.0f), far = square(3.0f, 20.0f);
    const PreviewCamera camera = lookingAlongY(64, 48);
    const std::vector<PreviewShape> shapes = {{&far, Matrix3(TRUE), Point3(1.0f, 0.0f, 0.0f), 0.0f},
                                              {&near, Matrix3(TRUE), Point3(0.0f, 0.0f, 1.0f), 0.0f}};
    const std::vector<std::uint8_t> picture = kfx::host::renderPreview(shapes, {}, camera);
    ASSERT_EQ(picture.size(), 64u * 48u * 4u);
    const Pixel centre = pixelAt(picture, 64, 32, 24);
    EXPECT_GT(centre.b, 60) << "the near blue square";
    EXPECT_EQ(centre.r, 0);
    const Pixel between = pixelAt(picture, 64, 32 + 9, 24);
    EXPECT_GT(between.r, 60) << "the far red square beside it";
    EXPECT_EQ(between.b, 0);
    const Pixel corner = pixelAt(picture, 64, 0, 0);
    EXPECT_GT(corner.r, 150) << "sky";
    EXPECT_GT(corner.b, corner.r);
}

// A box's sides are a smoothing group each, so each shows one flat shade with a sharp edge between them;
// a sphere's one group shades smoothly across its faces.
TEST(PreviewRender, EachSmoothingGroupShadesOnItsOwn) {
    Mesh box, ball;
    kfx::host::buildBox(box, 20.0f, 20.0f, 20.0f);
    kfx::host::buildSphere(ball, 20.0f, 24);
    PreviewCamera camera;
    camera.position = Point3(-60.0f, -80.0f, 10.0f); // the -x and -y sides in view, edge-on between them
    camera.target = Point3(0.0f, 0.0f, 10.0f);
    camera.width = 200, camera.height = 120;
    const auto row = [&](const Mesh& mesh, const Point3& at) {
        Matrix3 tm(TRUE);
        tm.SetTrans(at);
        const std::vector<std::uint8_t> picture =
            kfx::host::renderPreview({{&mesh, tm, Point3(0.8f, 0.8f, 0.8f), 0.0f}}, {}, camera);
        std::vector<int> shades;
        for (int x = 0; x < camera.width; ++x) {
            const Pixel p = pixelAt(picture, camera.width, x, camera.height / 2);
            if (p.r == p.g && p.g == p.b) shades.push_back(p.r); // the grey mesh, not the sky
        }
        return shades;
    };
    const std::vector<int> sides = row(box, Point3(0.0f, 0.0f, 0.0f));
    ASSERT_GT(sides.size(), 40u);
    int steps = 0, largest = 0;
    for (std::size_t i = 1; i < sides.size(); ++i) {
        const int change = std::abs(sides[i] - sides[i - 1]);
        largest = std::max(largest, change);
        steps += change > 1 ? 1 : 0;
    }
    EXPECT_EQ(steps, 1) << "two flat sides meet at one edge";
    EXPECT_GT(largest, 10) << "the edge is sharp";
    const std::vector<int> sphere = row(ball, Point3(0.0f, 0.0f, 10.0f)); // its centre at the row's height
    ASSERT_GT(sphere.size(), 40u);
    // Away from the outline, where the shade turns fast with the surface, it changes by a level or two a
    // pixel; a facet's edge would step by several.
    for (std::size_t i = sphere.size() / 4 + 1; i < 3 * sphere.size() / 4; ++i)
        EXPECT_LE(std::abs(sphere[i] - sphere[i - 1]), 2) << "no facet edge at " << i;
}

// The outline of a long, flat domain box spans most of the picture's width and stays inside it.
TEST(PreviewRender, TheDefaultCameraFramesTheWholeBox) {
    const Box3 domain(Point3(-200.0f, -50.0f, 0.0f), Point3(200.0f, 50.0f, 120.0f));
    const PreviewCamera camera = kfx::host::frontAboveCamera(domain, 480, 270, 40.0f);
    EXPECT_LT(camera.position.y, domain.pmin.y) << "in front";
    EXPECT_GT(camera.position.z, domain.pmax.z) << "above";
    kfx::host::PreviewOutline outline{{}, Point3(0.0f, 0.0f, 0.0f)};
    for (int corner = 0; corner < 8; ++corner)
        outline.corners[std::size_t(corner)] = domain[corner];
    const std::vector<std::uint8_t> picture = kfx::host::renderPreview({}, {outline}, camera);
    int left = 480, right = -1, top = 270, bottom = -1;
    for (int y = 0; y < 270; ++y)
        for (int x = 0; x < 480; ++x)
            if (pixelAt(picture, 480, x, y).r == 0) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    EXPECT_GT(left, 0);
    EXPECT_LT(right, 479);
    EXPECT_GT(top, 0);
    EXPECT_LT(bottom, 269);
    EXPECT_GT(right - left, 0.8 * 480);
}

// Render items (the domain cage's lines, the point cloud's dots) are drawn in their own colours over the
// shaded meshes, and hidden behind nearer faces.
TEST(PreviewRender, RenderItemsShowOverTheMeshesInTheirColours) {
    const Mesh wall = square(1.0f, 10.0f);
    const PreviewCamera camera = lookingAlongY(64, 48);
    kfx::host::PreviewItems items;
    // A horizontal line at the wall's depth across the picture, a dot in front of the wall and one behind.
    items.linePoints = {Point3(-5.0f, 9.9f, -1.5f), Point3(5.0f, 9.9f, -1.5f)};
    items.lineColours = {Point3(0.22f, 1.0f, 0.47f), Point3(0.22f, 1.0f, 0.47f)};
    items.points = {Point3(0.0f, 5.0f, 0.0f), Point3(0.4f, 20.0f, 0.0f)};
    items.pointColours = {Point3(1.0f, 1.0f, 0.0f), Point3(1.0f, 0.0f, 1.0f)};
    const std::vector<PreviewShape> shapes = {{&wall, Matrix3(TRUE), Point3(0.0f, 0.0f, 1.0f), 0.0f}};
    const std::vector<std::uint8_t> picture = kfx::host::renderPreview(shapes, {}, camera, items);
    const Pixel dot = pixelAt(picture, 64, 32, 24);
    EXPECT_EQ(dot.r, 255) << "the dot in front of the wall";
    EXPECT_EQ(dot.g, 255);
    EXPECT_EQ(dot.b, 0);
    bool hiddenDotShows = false;
    for (int y = 20; y < 28; ++y)
        for (int x = 28; x < 44; ++x) {
            const Pixel p = pixelAt(picture, 64, x, y);
            hiddenDotShows |= p.r == 255 && p.g == 0 && p.b == 255;
        }
    EXPECT_FALSE(hiddenDotShows) << "the dot behind the wall";
    bool lineShows = false;
    for (int y = 0; y < 48; ++y) {
        const Pixel p = pixelAt(picture, 64, 2, y);
        lineShows |= p.r == 56 && p.g == 255 && p.b == 120;
    }
    EXPECT_TRUE(lineShows) << "the line where the wall does not cover it";
}

// One triangle: its corners' x and z as given, y on the plane y = depth + slopeX x + slopeZ z.
Mesh triangleOn(const Point3 (&corners)[3], float depth, float slopeX, float slopeZ) {
    Mesh mesh;
    mesh.setNumVerts(3);
    for (int c = 0; c < 3; ++c)
        mesh.setVert(c, corners[c].x, depth + slopeX * corners[c].x + slopeZ * corners[c].z, corners[c].z);
    mesh.setNumFaces(1);
    mesh.faces[0].setVerts(0, 1, 2);
    return mesh;
}

// Many triangles far larger than the picture cost about the picture's own pixels: the squares of pixels a
// triangle misses, or lies behind what they show in, are passed over whole, where each used to be weighed
// pixel by pixel. The picture is the one drawn pixel by pixel, on one worker or several.
TEST(PreviewRender, TrianglesAreWeighedOnlyWhereTheyMayShow) {
    constexpr int kWidth = 160, kHeight = 90, kCopies = 40;
    constexpr std::size_t kPixels = std::size_t(kWidth) * kHeight;
    struct Case {
        const char* name;
        Point3 corners[3];          // y is taken from the plane
        float slopeX, slopeZ, step; // each copy `step` further on, in depth or sideways
        bool sideways;
        std::size_t mostWeighed; // pixel by pixel, each copy weighed the whole picture
    };
    const Case cases[] = {
        {"tilted solids far wider than the picture, each behind the last",
         {{-60.0f, 0.0f, -30.0f}, {60.0f, 0.0f, -30.0f}, {0.0f, 0.0f, 60.0f}},
         0.2f,
         0.1f,
         0.5f,
         false,
         2 * kPixels},
        {"slivers across the whole picture",
         {{-40.0f, 0.0f, -22.5f}, {40.0f, 0.0f, 22.5f}, {40.2f, 0.0f, 22.5f}},
         0.0f,
         0.0f,
         0.1f,
         true,
         4 * kPixels},
    };
    const PreviewCamera camera = lookingAlongY(kWidth, kHeight);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Mesh> meshes;
        for (int k = 0; k < kCopies; ++k) {
            Point3 corners[3];
            for (int i = 0; i < 3; ++i)
                corners[i] = c.corners[i] + Point3(c.sideways ? c.step * float(k) : 0.0f, 0.0f, 0.0f);
            meshes.push_back(
                triangleOn(corners, 20.0f + (c.sideways ? 0.0f : c.step * float(k)), c.slopeX, c.slopeZ));
        }
        std::vector<PreviewShape> shapes;
        for (const Mesh& mesh : meshes)
            shapes.push_back({&mesh, Matrix3(TRUE), Point3(0.3f, 0.5f, 0.9f), 8.0f});
        kfx::host::PreviewWork work;
        kfx::host::setPreviewWorkers(1);
        const std::vector<std::uint8_t> alone = kfx::host::renderPreview(shapes, {}, camera, {}, &work);
        EXPECT_LE(work.pixelsWeighed, c.mostWeighed) << "of " << kPixels << " pixels";
        kfx::host::setPreviewWorkers(4);
        EXPECT_EQ(kfx::host::renderPreview(shapes, {}, camera), alone) << "drawn in regions side by side";
        kfx::host::setPreviewWorkers(0);
        if (!c.sideways) {
            EXPECT_EQ(kfx::host::renderPreview({shapes.front()}, {}, camera), alone)
                << "the copies behind the first show nowhere";
        }
    }
}

// A render item's triangle list draws the triangles its streams hold and no more: a draw that asks for more
// than the streams reach, or starts late in them, stops at their end, and streams that are not three floats
// a vertex (four bytes a colour) draw nothing. Each triangle comes into world space through the node's
// transform, in its packed vertex colours or the list's one colour.
TEST(PreviewRender, ATriangleListDrawsOnlyWhatItsStreamsHold) {
    const std::vector<Point3> corners{Point3(0.0f, 0.0f, 0.0f), Point3(1.0f, 0.0f, 0.0f),
                                      Point3(0.0f, 0.0f, 1.0f), Point3(2.0f, 0.0f, 0.0f),
                                      Point3(3.0f, 0.0f, 0.0f), Point3(2.0f, 0.0f, 1.0f),
                                      Point3(4.0f, 0.0f, 0.0f)};
    const std::vector<Point3> normals(corners.size(), Point3(0.0f, -1.0f, 0.0f));
    const std::uint32_t packed[7] = {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffffffffu,
                                     0xff000000u, 0xff808080u, 0xff102030u};
    struct Case {
        const char* name;
        std::size_t first, count, colours;
        bool floatNormals;
        std::size_t drawable;
    };
    const Case cases[] = {
        {"as many as asked", 0, 2, 0, true, 2},
        {"asked past the streams' end", 0, 5, 0, true, 2},
        {"starting late", 3, 5, 0, true, 1},
        {"starting past the end", 9, 1, 0, true, 0},
        {"colours for one triangle only", 0, 2, 4, true, 1},
        {"normals of another layout", 0, 2, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kfx::host::PreviewTriangleList list = triangleList(corners, normals, Point3(0.5f, 0.5f, 0.5f));
        list.first = c.first;
        list.count = c.count;
        if (c.colours > 0) list.colours.Initialize(sizeof(std::uint32_t), c.colours, packed);
        if (!c.floatNormals) list.normals.Initialize(sizeof(float), normals.size() * 3, normals.data());
        EXPECT_EQ(list.drawable(), c.drawable);
    }
    kfx::host::PreviewTriangleList list = triangleList(corners, normals, Point3(0.5f, 0.5f, 0.5f));
    list.count = 2;
    list.tm = TransMatrix(Point3(10.0f, 0.0f, 0.0f));
    list.tm.PreRotateZ(3.14159265f);
    const kfx::host::PreviewTriangle second = list.triangle(1);
    EXPECT_LT(Length(second.corners[1] - Point3(7.0f, 0.0f, 0.0f)), 1e-5f);
    EXPECT_LT(Length(second.normals[0] - Point3(0.0f, 1.0f, 0.0f)), 1e-5f);
    EXPECT_EQ(second.colours[2], Point3(0.5f, 0.5f, 0.5f));
    list.colours.Initialize(sizeof(std::uint32_t), 7, packed);
    EXPECT_EQ(list.triangle(0).colours[1], Point3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(list.triangle(1).colours[0], Point3(1.0f, 1.0f, 1.0f));
}

// Many triangles are drawn in shares side by side, each on a picture of its own, and the pictures joined:
// the picture is the one they make drawn one after another, each pixel showing the nearest of its triangles
// and, among equally near ones, the first. Three layers of small triangles: a red one, a blue one over it
// exactly (its triangles each as near as a red one, so red shows), and a green one nearer over part of them
// (so green shows there), in one list, the layers in shares of their own or sharing shares.
TEST(PreviewRender, ManyTrianglesDrawnInSharesMakeThePictureDrawnInOrder) {
    constexpr int kWidth = 200, kHeight = 160;
    const PreviewCamera camera = lookingAlongY(kWidth, kHeight);
    const float focal = 0.5f * float(kHeight) / std::tan(0.5f * camera.fovDegrees * 3.14159265f / 180.0f);
    struct Layer {
        float depth, reach; // the layer covers x and z within +-reach
        std::uint32_t colour;
    };
    const Layer layers[] = {
        {10.0f, 4.0f, 0xffff0000u}, {10.0f, 4.0f, 0xff0000ffu}, {9.0f, 1.5f, 0xff00ff00u}};
    std::vector<Point3> corners, normals;
    std::vector<std::uint32_t> colours;
    for (const Layer& layer : layers)
        for (float x = -layer.reach; x < layer.reach; x += 0.1f)
            for (float z = -layer.reach; z < layer.reach; z += 0.1f) {
                for (const Point3& corner :
                     {Point3(x, layer.depth, z), Point3(x + 0.1f, layer.depth, z),
                      Point3(x + 0.1f, layer.depth, z + 0.1f), Point3(x, layer.depth, z),
                      Point3(x + 0.1f, layer.depth, z + 0.1f), Point3(x, layer.depth, z + 0.1f)}) {
                    corners.push_back(corner);
                    normals.push_back(Point3(0.0f, -1.0f, 0.0f));
                    colours.push_back(layer.colour);
                }
            }
    kfx::host::PreviewItems items;
    items.triangleLists.push_back(triangleList(corners, normals, Point3()));
    items.triangleLists.back().colours.Initialize(sizeof(std::uint32_t), colours.size(), colours.data());
    ASSERT_GT(items.triangleCount(), 16000u);
    kfx::host::setPreviewWorkers(1);
    const std::vector<std::uint8_t> inOrder = kfx::host::renderPreview({}, {}, camera, items);
    for (const int workers : {2, 3, 8}) {
        kfx::host::setPreviewWorkers(workers);
        EXPECT_EQ(kfx::host::renderPreview({}, {}, camera, items), inOrder) << workers << " workers";
    }
    kfx::host::setPreviewWorkers(0);
    const auto at = [&](float x, float z, float depth) {
        return pixelAt(inOrder, kWidth, int(0.5f * kWidth + x * focal / depth),
                       int(0.5f * kHeight - z * focal / depth));
    };
    const Pixel red = at(-3.0f, 3.0f, 10.0f), green = at(0.05f, 0.05f, 9.0f);
    EXPECT_GT(red.r, 3 * red.b) << "the first of two equally near layers shows";
    EXPECT_GT(green.g, 3 * green.r) << "the nearest layer shows";
}

// Each region of the picture meets only the triangles sorted out to it: many small triangles, some across the
// regions' borders and the picture's edges, and one crossing the near plane, are each drawn wherever they
// show, and the picture is the same for every layout of regions.
TEST(PreviewRender, EveryRegionDrawsEveryTriangleThatReachesIt) {
    constexpr int kWidth = 160, kHeight = 200;
    const PreviewCamera camera = lookingAlongY(kWidth, kHeight);
    const float focal = 0.5f * float(kHeight) / std::tan(0.5f * camera.fovDegrees * 3.14159265f / 180.0f);
    std::vector<Point3> corners, normals;
    std::vector<std::pair<int, int>> centres; // the pixels at the small triangles' centroids
    for (float x = -3.2f; x <= 3.2f; x += 0.25f)
        for (float z = -4.0f; z <= 4.0f; z += 0.25f) {
            corners.insert(corners.end(), {Point3(x - 0.1f, 10.0f, z - 0.1f),
                                           Point3(x + 0.1f, 10.0f, z - 0.1f), Point3(x, 10.0f, z + 0.1f)});
            normals.insert(normals.end(), 3, Point3(0.0f, -1.0f, 0.0f));
            const int px = int(0.5f * kWidth + x * focal / 10.0f),
                      py = int(0.5f * kHeight - (z - 0.033f) * focal / 10.0f);
            if (px >= 0 && px < kWidth && py >= 0 && py < kHeight) centres.emplace_back(px, py);
        }
    kfx::host::PreviewItems items;
    items.triangleLists.push_back(triangleList(corners, normals, Point3(0.9f, 0.2f, 0.1f)));
    // From behind the camera to past the small ones, low in the picture.
    items.triangleLists.push_back(
        triangleList({Point3(-1.0f, -2.0f, -3.0f), Point3(1.0f, -2.0f, -3.0f), Point3(0.0f, 30.0f, -3.5f)},
                     std::vector<Point3>(3, Point3(0.0f, 0.0f, 1.0f)), Point3(0.1f, 0.8f, 0.1f)));
    const std::vector<std::uint8_t> sky = kfx::host::renderPreview({}, {}, camera);
    kfx::host::setPreviewWorkers(1);
    const std::vector<std::uint8_t> picture = kfx::host::renderPreview({}, {}, camera, items);
    for (const int workers : {3, 8}) {
        kfx::host::setPreviewWorkers(workers);
        EXPECT_EQ(kfx::host::renderPreview({}, {}, camera, items), picture) << workers << " workers";
    }
    kfx::host::setPreviewWorkers(0);
    int missing = 0;
    for (const auto& [x, y] : centres) {
        const Pixel drawn = pixelAt(picture, kWidth, x, y), open = pixelAt(sky, kWidth, x, y);
        missing += drawn.r == open.r && drawn.g == open.g && drawn.b == open.b ? 1 : 0;
    }
    EXPECT_EQ(missing, 0) << "of " << centres.size() << " triangles";
    bool crossingShows = false; // its green, where the sky's foot is grey-blue
    for (int x = 0; x < kWidth; ++x) {
        const Pixel foot = pixelAt(picture, kWidth, x, kHeight - 1);
        crossingShows |= foot.g > 2 * foot.r;
    }
    EXPECT_TRUE(crossingShows) << "the triangle through the near plane, at the picture's foot";
}

TEST(PreviewCommand, SimulateWritesAPictureOfEveryFrame) {
    ScratchFolder folder("preview");
    const std::string scene = folder.write("scene.json", R"({"start": 0, "end": 1,
        "nodes": [{"name": "B", "mesh": {"type": "box", "size": [10, 10, 10]}}],
        "camera": {"position": [0, -60, 30], "target": [0, 0, 5], "fov": 35, "size": [320, 200]}})");
    std::ostringstream out, err;
    const std::string pictures = folder.file("out");
    ASSERT_EQ(
        kfx::host::runKfx(
            {"--plugins", KFX_PROBE_PLUGIN_DIR, "simulate", scene, "--out", pictures, "--preview"}, out, err),
        0)
        << err.str();
    EXPECT_NE(out.str().find("2 preview picture(s) written to " + pictures), std::string::npos) << out.str();
    for (const char* name : {"preview_0000.png", "preview_0001.png"}) {
        const std::string png = readBytes(folder.file("out/") + name);
        ASSERT_GT(png.size(), 24u) << name;
        EXPECT_EQ(png.substr(1, 3), "PNG");
        const auto word = [&png](std::size_t at) {
            return (std::uint32_t(std::uint8_t(png[at])) << 24) |
                   (std::uint32_t(std::uint8_t(png[at + 1])) << 16) |
                   (std::uint32_t(std::uint8_t(png[at + 2])) << 8) | std::uint32_t(std::uint8_t(png[at + 3]));
        };
        EXPECT_EQ(word(16), 320u) << "width from the scene's camera";
        EXPECT_EQ(word(20), 200u);
    }
    EXPECT_EQ(
        kfx::host::runKfx({"--plugins", KFX_PROBE_PLUGIN_DIR, "simulate", scene, "--preview"}, out, err), 2);
    EXPECT_NE(err.str().find("give --out DIR"), std::string::npos) << err.str();
}

// The preview shows what a legacy viewport's graphics window is given too (the fluid's whitewater is drawn
// that way, shaded by class): the probe's marker lands in world space through its node, in its colour.
TEST_F(ProbeHost, PreviewItemsHoldTheLegacyDisplaysMarkers) {
    INode* node = addProbe("P");
    Matrix3 placed(TRUE);
    placed.SetTrans(Point3(100.0f, -20.0f, 5.0f));
    node->SetNodeTM(0, placed);
    const float size = probeBlock(node)->GetFloat(0, 0);
    const kfx::host::PreviewItems items = kfx::host::pluginPreviewItems(0);
    ASSERT_EQ(items.points.size(), 1u);
    const Point3 expected = Point3(0.5f * size, 0.5f * size, 2.0f * size) + Point3(100.0f, -20.0f, 5.0f);
    EXPECT_LT(Length(items.points[0] - expected), 1e-4f);
    EXPECT_EQ(items.pointColours[0], Point3(1.0f, 0.0f, 1.0f));
    node->Hide(TRUE);
    EXPECT_TRUE(kfx::host::pluginPreviewItems(0).points.empty()) << "hidden nodes draw nothing";
}

// Objects seen only in a render (as the whitewater render object is) are drawn as they render, each in a
// panel of its own: the render mesh's faces in their material ids' shades (id 0 near white, id 1 pale
// cyan), and no panel shows another's object.
TEST_F(ProbeHost, RenderOnlyObjectsAreDrawnAsTheyRenderEachInAPanelOfItsOwn) {
    constexpr ParamID kRenderOnly = 5;
    for (const float x : {-45.0f, 35.0f}) {
        INode* node = addProbe(x < 0.0f ? "Left" : "Right");
        probeBlock(node)->SetValue(kRenderOnly, 0, TRUE);
        Matrix3 placed(TRUE);
        placed.SetTrans(Point3(x, 0.0f, 0.0f));
        node->SetNodeTM(0, placed);
    }
    kfx::host::CameraDescription camera;
    camera.position = {0.0f, -90.0f, 60.0f};
    camera.target = {0.0f, 5.0f, 5.0f};
    camera.size = {200, 120};
    const kfx::host::FramePicture picture = kfx::host::renderFramePreview(0, camera);
    ASSERT_EQ(picture.width, 2 * 200 + 4) << "two panels side by side, parted by a line";
    ASSERT_EQ(picture.height, 120);
    // Pixels of each material's shade in one half of one panel, told by hue whatever the light.
    const auto shaded = [&picture](int panel, int half, int id) {
        int count = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 100; ++x) {
                const Pixel p = pixelAt(picture.rgba, picture.width, panel * 204 + half * 100 + x, y);
                if (p.g < 20) continue;
                const double red = double(p.r) / p.g, blue = double(p.b) / p.g;
                count += id == 0 ? (red > 0.95 && red < 1.02 && blue > 0.98 && blue < 1.06)
                                 : (red > 0.55 && red < 0.72 && blue > 1.0 && blue < 1.2);
            }
        return count;
    };
    for (int panel = 0; panel < 2; ++panel) {
        SCOPED_TRACE(panel);
        for (int id = 0; id < 2; ++id) {
            EXPECT_GT(shaded(panel, panel, id), 20) << "the panel's own object, face of material id " << id;
            EXPECT_EQ(shaded(panel, 1 - panel, id), 0) << "the other object stays out of this panel";
        }
    }
}
