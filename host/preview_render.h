// The host's stand-in for a shaded viewport: triangle meshes rasterised with a depth buffer and two-sided
// lighting, smooth within each smoothing group, into an RGBA picture, seen through a perspective camera.
#pragma once

#include <Graphics/IObjectDisplay2.h>
#include <box3.h>
#include <matrix3.h>
#include <mesh.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kfx::host {

struct PreviewCamera {
    Point3 position;
    Point3 target;
    float fovDegrees = 40.0f; // vertical field of view
    int width = 960;
    int height = 540;
};

// The camera's world-to-view transform: view x right, y up, looking down -z, the eye at the origin.
Matrix3 cameraWorldToView(const PreviewCamera& camera);

// Looking at the box from the front (-y) and above (30 degrees), far enough back that the whole box is in
// the picture.
PreviewCamera frontAboveCamera(const Box3& box, int width, int height, float fovDegrees);

// One mesh to draw: its vertices are taken through tm into world space. A mesh with vertex colours is
// shaded by them; else each face by its material id's shade when byMaterial is set (a render mesh, whose
// material ids a Multi/Sub-Object material would shade apart), else by the shape's colour.
struct PreviewShape {
    const Mesh* mesh;
    Matrix3 tm;
    Point3 colour;   // 0..1
    float shininess; // 0 matte; above 0 adds a highlight of this sharpness
    bool byMaterial = false;
};

// The twelve edges of a box, drawn as lines: its corners in world space, in Box3's corner order (bit 0 x,
// bit 1 y, bit 2 z of the far side).
struct PreviewOutline {
    std::array<Point3, 8> corners;
    Point3 colour;
};

// A shaded triangle: its corners and their normals in world space, each corner's 0..1 colour, and the
// shape's highlight as in PreviewShape.
struct PreviewTriangle {
    std::array<Point3, 3> corners, normals, colours;
    float shininess;
};

// A packed colour (0xAARRGGBB, as a colour stream holds it) as 0..1 red, green and blue.
Point3 unpackColour(std::uint32_t packed);

// The shaded triangles a render item drew from its vertex streams, in its object space: triangle i has
// vertices first + 3 i to first + 3 i + 2 of the position and normal streams (three floats each), taken into
// world space by tm, each corner in its colour from the colour stream (packed) when there is one, else in
// `colour`. The streams' buffers are the render item's own, shared rather than copied: a surface's hundred
// thousand triangles are taken into world space as they are drawn, on the preview's workers.
struct PreviewTriangleList {
    MaxSDK::Graphics::VertexBufferHandle positions, normals, colours; // colours left invalid for one colour
    std::size_t first = 0, count = 0;
    Matrix3 tm;
    Point3 colour;
    float shininess = 0.0f;

    // The triangles the streams hold: count, or fewer when the streams end before them (or are not of
    // three floats a vertex, and four bytes a colour).
    std::size_t drawable() const;
    // Corner c of triangle i (below drawable()) in world space, alone, and the whole triangle.
    Point3 corner(std::size_t i, std::size_t c) const;
    PreviewTriangle triangle(std::size_t i) const;
};

// What the objects' viewport render items drew: shaded triangles (their meshes), and in world space lines
// (point pairs) and points, each point with its 0..1 colour.
struct PreviewItems {
    std::vector<PreviewTriangleList> triangleLists;
    std::vector<Point3> linePoints, lineColours;
    std::vector<Point3> points, pointColours;

    std::size_t triangleCount() const;
};

// What drawing a picture cost: the pixels weighed one by one against a triangle (its edges and depth).
// Squares of pixels a triangle misses or lies behind are passed over whole, so a picture of many solids far
// larger than itself weighs about its own pixels, not theirs.
struct PreviewWork {
    std::size_t pixelsWeighed = 0;
};

// The picture, rows top to bottom, 4 bytes a pixel; faces and lines behind the camera are left out. The
// meshes and the render items' triangles are shaded alike; the items' lines and points are drawn over them
// (depth-tested, points as 2 x 2 pixel dots), then outlines. The triangles are drawn on the preview's
// workers (setPreviewWorkers), many in shares of them side by side, a few over regions of the picture; the
// picture is the same for any number of workers. `work`, when given, receives what the picture cost.
std::vector<std::uint8_t> renderPreview(const std::vector<PreviewShape>& shapes,
                                        const std::vector<PreviewOutline>& outlines,
                                        const PreviewCamera& camera, const PreviewItems& items = {},
                                        PreviewWork* work = nullptr);

// The workers renderPreview draws on; 0 (the start) for one per hardware thread.
void setPreviewWorkers(int count);

} // namespace kfx::host
