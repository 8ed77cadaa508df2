// Rasterising preview pictures: camera frame, projection, per-pixel depth test and normal interpolation,
// and a key light with a headlight fill over a sky gradient.
#include "preview_render.h"

#include "material_shades.h"

#include <algorithm>
#include <cmath>

namespace kfx::host {

namespace {

constexpr float kNear = 0.001f;

struct CameraFrame {
    Point3 eye, right, up, forward;
    float focal; // pixels per unit of depth-scaled offset
    float cx, cy;
};

CameraFrame cameraFrame(const PreviewCamera& c) {
    CameraFrame f{};
    f.eye = c.position;
    f.forward = (c.target - c.position).Normalize();
    const Point3 worldUp =
        std::fabs(f.forward.z) > 0.999f ? Point3(0.0f, 1.0f, 0.0f) : Point3(0.0f, 0.0f, 1.0f);
    f.right = (f.forward ^ worldUp).Normalize();
    f.up = f.right ^ f.forward;
    f.focal = 0.5f * float(c.height) / std::tan(0.5f * c.fovDegrees * 3.14159265f / 180.0f);
    f.cx = 0.5f * float(c.width);
    f.cy = 0.5f * float(c.height);
    return f;
}

// Screen x, y in pixels and the view depth.
struct Projected {
    float x, y, depth;
};

Projected project(const CameraFrame& f, const Point3& p) {
    const Point3 d = p - f.eye;
    const float depth = d % f.forward;
    const float inverse = 1.0f / std::max(depth, kNear);
    return {f.cx + (d % f.right) * f.focal * inverse, f.cy - (d % f.up) * f.focal * inverse, depth};
}

// The depth buffer is kept also per tile of kTile x kTile pixels as the farthest depth the tile holds, so
// that a triangle lying wholly behind what a tile shows skips it without a test per pixel: a picture full of
// large overlapping solids (particles drawn far larger than a cell) costs tiles, not pixels.
constexpr int kTile = 16;

struct Image {
    int width, height;
    std::vector<std::uint8_t> rgba;
    std::vector<float> depth;
    std::vector<float> tileFarthest; // per tile; stale where tileStale is set
    std::vector<std::uint8_t> tileStale;
    int tilesX = 0;

    void startTiles() {
        tilesX = (width + kTile - 1) / kTile;
        const std::size_t tiles = std::size_t(tilesX) * std::size_t((height + kTile - 1) / kTile);
        tileFarthest.assign(tiles, 1e30f);
        tileStale.assign(tiles, 0);
    }
    std::size_t tileOf(int tx, int ty) const {
        return std::size_t(ty) * std::size_t(tilesX) + std::size_t(tx);
    }
    float farthestIn(int tx, int ty) {
        const std::size_t tile = tileOf(tx, ty);
        if (!tileStale[tile]) return tileFarthest[tile];
        float farthest = 0.0f;
        for (int y = ty * kTile; y < std::min(height, (ty + 1) * kTile); ++y)
            for (int x = tx * kTile; x < std::min(width, (tx + 1) * kTile); ++x)
                farthest = std::max(farthest, depth[std::size_t(y) * std::size_t(width) + std::size_t(x)]);
        tileStale[tile] = 0;
        return tileFarthest[tile] = farthest;
    }
    void put(int x, int y, const Point3& c) {
        std::uint8_t* p = rgba.data() + 4 * (std::size_t(y) * std::size_t(width) + std::size_t(x));
        p[0] = std::uint8_t(std::clamp(c.x, 0.0f, 1.0f) * 255.0f + 0.5f);
        p[1] = std::uint8_t(std::clamp(c.y, 0.0f, 1.0f) * 255.0f + 0.5f);
        p[2] = std::uint8_t(std::clamp(c.z, 0.0f, 1.0f) * 255.0f + 0.5f);
        p[3] = 255;
    }
};

void fillSky(Image& image) {
    for (int y = 0; y < image.height; ++y) {
        const float t = float(y) / float(std::max(1, image.height - 1));
        const Point3 sky = Point3(0.80f, 0.86f, 0.92f) * (1.0f - t) + Point3(0.46f, 0.50f, 0.56f) * t;
        for (int x = 0; x < image.width; ++x)
            image.put(x, y, sky);
    }
}

bool faceInRange(const Mesh& mesh, const Face& face) {
    return face.v[0] < DWORD(mesh.numVerts) && face.v[1] < DWORD(mesh.numVerts) &&
           face.v[2] < DWORD(mesh.numVerts);
}

// Vertex colours (map channel 0) with a colour face for every face.
bool hasVertexColours(const Mesh& mesh) {
    return mesh.numCVerts > 0 && mesh.vertCol && mesh.vcFace && mesh.Map(0).fnum == mesh.numFaces;
}

// The colour of a face's corner; a colour index beyond the colours reads black.
Point3 vertexColour(const Mesh& mesh, int face, int corner) {
    const DWORD index = mesh.vcFace[face].t[corner];
    return index < DWORD(mesh.numCVerts) ? Point3(mesh.vertCol[index]) : Point3(0.0f, 0.0f, 0.0f);
}

// Each face corner's normal in world space, as a viewport shades a mesh: the area-weighted normals of the
// faces around the corner's vertex that share a smoothing group with the face, so a box's sides (a group
// each) stay flat while a liquid surface (one group) is smooth; a face in no group is flat.
std::vector<Point3> cornerNormals(const Mesh& mesh, const std::vector<Point3>& world) {
    const std::size_t faces = std::size_t(std::max(0, mesh.numFaces));
    std::vector<Point3> faceNormal(faces, Point3(0.0f, 0.0f, 0.0f));
    std::vector<int> firstFace(world.size() + 1, 0); // the faces around each vertex, packed by vertex
    for (std::size_t f = 0; f < faces; ++f) {
        if (!faceInRange(mesh, mesh.faces[f])) continue;
        const DWORD* v = mesh.faces[f].v;
        faceNormal[f] = (world[v[1]] - world[v[0]]) ^ (world[v[2]] - world[v[0]]);
        for (int c = 0; c < 3; ++c)
            ++firstFace[v[c] + 1];
    }
    for (std::size_t v = 0; v < world.size(); ++v)
        firstFace[v + 1] += firstFace[v];
    std::vector<int> around(std::size_t(firstFace.back())), filled(firstFace.begin(), firstFace.end() - 1);
    for (std::size_t f = 0; f < faces; ++f) {
        if (!faceInRange(mesh, mesh.faces[f])) continue;
        for (int c = 0; c < 3; ++c)
            around[std::size_t(filled[mesh.faces[f].v[c]]++)] = int(f);
    }
    std::vector<Point3> normals(3 * faces, Point3(0.0f, 0.0f, 0.0f));
    for (std::size_t f = 0; f < faces; ++f) {
        if (!faceInRange(mesh, mesh.faces[f])) continue;
        const DWORD group = mesh.faces[f].getSmGroup();
        for (int c = 0; c < 3; ++c) {
            const DWORD v = mesh.faces[f].v[c];
            Point3 sum = faceNormal[f];
            if (group != 0)
                for (int a = firstFace[v]; a < firstFace[v + 1]; ++a) {
                    const std::size_t other = std::size_t(around[std::size_t(a)]);
                    if (other != f && (mesh.faces[other].getSmGroup() & group) != 0) sum += faceNormal[other];
                }
            normals[3 * f + std::size_t(c)] = sum.Normalize();
        }
    }
    return normals;
}

Point3 shade(float shininess, const Point3& base, Point3 normal, const Point3& toEye) {
    const Point3 key = Point3(-0.35f, -0.55f, 0.76f).Normalize();
    normal = normal.Normalize();
    if (normal % toEye < 0.0f) normal = -normal; // both sides lit, as a viewport does
    const float diffuse = std::max(0.0f, normal % key);
    const float fill = std::max(0.0f, normal % toEye);
    Point3 colour = base * (0.22f + 0.58f * diffuse + 0.25f * fill);
    if (shininess > 0.0f) {
        const Point3 half = (key + toEye).Normalize();
        colour += Point3(1.0f, 1.0f, 1.0f) * (0.45f * std::pow(std::max(0.0f, normal % half), shininess));
    }
    return colour;
}

// One corner of a triangle to draw: world position, normal and base colour.
struct Corner {
    Point3 world, normal, colour;
};

Corner lerp(const Corner& a, const Corner& b, float t) {
    return {a.world + (b.world - a.world) * t, a.normal + (b.normal - a.normal) * t,
            a.colour + (b.colour - a.colour) * t};
}

// The pixels of rows y0..y1 and columns x0..x1, all in one tile.
struct PixelBox {
    int x0, x1, y0, y1;
};

void rasteriseBox(Image& image, const CameraFrame& frame, float shininess, const Corner (&corner)[3],
                  const Projected (&p)[3], float area, PixelBox box, std::size_t tile) {
    for (int y = box.y0; y <= box.y1; ++y)
        for (int x = box.x0; x <= box.x1; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            float w[3];
            for (int c = 0; c < 3; ++c) {
                const Projected &a = p[(c + 1) % 3], &b = p[(c + 2) % 3];
                w[c] = ((b.x - a.x) * (py - a.y) - (px - a.x) * (b.y - a.y)) / area;
            }
            if (w[0] < 0.0f || w[1] < 0.0f || w[2] < 0.0f) continue;
            // Perspective-correct weights: interpolate 1 / depth.
            const float inverse = w[0] / p[0].depth + w[1] / p[1].depth + w[2] / p[2].depth;
            const float depth = 1.0f / inverse;
            float& stored = image.depth[std::size_t(y) * std::size_t(image.width) + std::size_t(x)];
            if (depth >= stored) continue;
            stored = depth;
            image.tileStale[tile] = 1;
            Point3 normal(0.0f, 0.0f, 0.0f), at(0.0f, 0.0f, 0.0f), colour(0.0f, 0.0f, 0.0f);
            for (int c = 0; c < 3; ++c) {
                const float weight = w[c] / p[c].depth * depth;
                normal += corner[c].normal * weight;
                at += corner[c].world * weight;
                colour += corner[c].colour * weight;
            }
            image.put(x, y, shade(shininess, colour, normal, (frame.eye - at).Normalize()));
        }
}

void rasterise(Image& image, const CameraFrame& frame, float shininess, const Corner (&corner)[3]) {
    Projected p[3];
    for (int c = 0; c < 3; ++c)
        p[c] = project(frame, corner[c].world);
    const float area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
    if (std::fabs(area) < 1e-12f) return;
    const int x0 = std::max(0, int(std::floor(std::min({p[0].x, p[1].x, p[2].x}))));
    const int x1 = std::min(image.width - 1, int(std::ceil(std::max({p[0].x, p[1].x, p[2].x}))));
    const int y0 = std::max(0, int(std::floor(std::min({p[0].y, p[1].y, p[2].y}))));
    const int y1 = std::min(image.height - 1, int(std::ceil(std::max({p[0].y, p[1].y, p[2].y}))));
    // Depth is linear over the triangle in view space, so its nearest point is a corner; the margin covers
    // the rounding of the interpolated depth. A tile whose every pixel is nearer than that is skipped.
    const float nearest = std::min({p[0].depth, p[1].depth, p[2].depth}) * (1.0f - 1e-5f);
    for (int ty = y0 / kTile; ty <= y1 / kTile; ++ty)
        for (int tx = x0 / kTile; tx <= x1 / kTile; ++tx)
            if (image.farthestIn(tx, ty) > nearest)
                rasteriseBox(image, frame, shininess, corner, p, area,
                             {std::max(x0, tx * kTile), std::min(x1, tx * kTile + kTile - 1),
                              std::max(y0, ty * kTile), std::min(y1, ty * kTile + kTile - 1)},
                             image.tileOf(tx, ty));
}

// A triangle crossing the near plane is cut there (a ground or sea plane running past the camera keeps
// its near part); one wholly behind is left out.
void drawTriangle(Image& image, const CameraFrame& frame, float shininess, const Corner (&corner)[3]) {
    constexpr float kClip = 2.0f * kNear;
    float depth[3];
    int behind = 0;
    for (int c = 0; c < 3; ++c) {
        depth[c] = (corner[c].world - frame.eye) % frame.forward;
        behind += depth[c] < kClip ? 1 : 0;
    }
    if (behind == 0) return rasterise(image, frame, shininess, corner);
    if (behind == 3) return;
    Corner kept[4];
    int count = 0;
    for (int c = 0; c < 3; ++c) {
        const int n = (c + 1) % 3;
        if (depth[c] >= kClip) kept[count++] = corner[c];
        if ((depth[c] >= kClip) != (depth[n] >= kClip))
            kept[count++] = lerp(corner[c], corner[n], (kClip - depth[c]) / (depth[n] - depth[c]));
    }
    for (int i = 1; i + 1 < count; ++i)
        rasterise(image, frame, shininess, {kept[0], kept[i], kept[i + 1]});
}

// A depth-tested line, pulled slightly towards the camera so that it shows on the surfaces it lies on.
void drawLine(Image& image, const CameraFrame& frame, const Point3& from, const Point3& to,
              const Point3& colour) {
    const Projected a = project(frame, from), b = project(frame, to);
    if (a.depth <= kNear || b.depth <= kNear) return;
    const int steps = std::max(1, int(std::ceil(std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y)))));
    if (steps > 100000) return;
    for (int i = 0; i <= steps; ++i) {
        const float t = float(i) / float(steps);
        const int x = int(std::floor(a.x + (b.x - a.x) * t)), y = int(std::floor(a.y + (b.y - a.y) * t));
        if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
        const float depth = 0.995f / ((1.0f - t) / a.depth + t / b.depth);
        float& stored = image.depth[std::size_t(y) * std::size_t(image.width) + std::size_t(x)];
        if (depth >= stored) continue;
        stored = depth;
        image.put(x, y, colour);
    }
}

// A depth-tested dot of 2 x 2 pixels, pulled towards the camera like the lines.
void drawPoint(Image& image, const CameraFrame& frame, const Point3& at, const Point3& colour) {
    const Projected p = project(frame, at);
    if (p.depth <= kNear) return;
    const int x0 = int(std::floor(p.x - 0.5f)), y0 = int(std::floor(p.y - 0.5f));
    for (int y = y0; y <= y0 + 1; ++y)
        for (int x = x0; x <= x0 + 1; ++x) {
            if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
            float& stored = image.depth[std::size_t(y) * std::size_t(image.width) + std::size_t(x)];
            const float depth = 0.995f * p.depth;
            if (depth >= stored) continue;
            stored = depth;
            image.put(x, y, colour);
        }
}

void drawOutline(Image& image, const CameraFrame& frame, const PreviewOutline& outline) {
    for (int corner = 0; corner < 8; ++corner)
        for (int axis = 0; axis < 3; ++axis)
            if (!(corner & (1 << axis)))
                drawLine(image, frame, outline.corners[std::size_t(corner)],
                         outline.corners[std::size_t(corner | (1 << axis))], outline.colour);
}

} // namespace

Matrix3 cameraWorldToView(const PreviewCamera& camera) {
    const CameraFrame frame = cameraFrame(camera);
    return Inverse(Matrix3(frame.right, frame.up, -frame.forward, frame.eye));
}

PreviewCamera frontAboveCamera(const Box3& box, int width, int height, float fovDegrees) {
    PreviewCamera camera;
    camera.width = width;
    camera.height = height;
    camera.fovDegrees = fovDegrees;
    const Box3 seen = box.IsEmpty() ? Box3(Point3(-50.0f, -50.0f, 0.0f), Point3(50.0f, 50.0f, 50.0f)) : box;
    camera.target = seen.Center();
    const float elevation = 30.0f * 3.14159265f / 180.0f;
    const Point3 back(0.0f, -std::cos(elevation), std::sin(elevation));
    camera.position = camera.target + back;
    // The nearest distance at which every corner lies inside the picture, with a small margin.
    const CameraFrame frame = cameraFrame(camera);
    const float tanV = 0.92f * std::tan(0.5f * fovDegrees * 3.14159265f / 180.0f);
    const float tanH = tanV * float(width) / float(height);
    float distance = 0.0f;
    for (int corner = 0; corner < 8; ++corner) {
        const Point3 offset = seen[corner] - camera.target;
        const float ahead = offset % frame.forward;
        distance = std::max({distance, std::fabs(offset % frame.right) / tanH - ahead,
                             std::fabs(offset % frame.up) / tanV - ahead});
    }
    camera.position = camera.target + back * std::max(distance, 1.0f);
    return camera;
}

std::vector<std::uint8_t> renderPreview(const std::vector<PreviewShape>& shapes,
                                        const std::vector<PreviewOutline>& outlines,
                                        const PreviewCamera& camera, const PreviewItems& items) {
    Image image{std::max(1, camera.width), std::max(1, camera.height), {}, {}};
    image.rgba.assign(std::size_t(image.width) * std::size_t(image.height) * 4, 0);
    image.depth.assign(std::size_t(image.width) * std::size_t(image.height), 1e30f);
    image.startTiles();
    fillSky(image);
    const CameraFrame frame = cameraFrame(camera);
    for (const PreviewShape& shape : shapes) {
        const Mesh& mesh = *shape.mesh;
        std::vector<Point3> world(std::size_t(std::max(0, mesh.numVerts)));
        for (int v = 0; v < mesh.numVerts; ++v)
            world[std::size_t(v)] = mesh.verts[v] * shape.tm;
        const std::vector<Point3> normals = cornerNormals(mesh, world);
        const bool coloured = hasVertexColours(mesh);
        for (int f = 0; f < mesh.numFaces; ++f) {
            if (!faceInRange(mesh, mesh.faces[f])) continue;
            const DWORD* v = mesh.faces[f].v;
            const Point3 faceColour =
                shape.byMaterial ? materialShade(mesh.faces[f].getMatID()) : shape.colour;
            Corner corners[3];
            for (int c = 0; c < 3; ++c)
                corners[c] = {world[v[c]], normals[3 * std::size_t(f) + std::size_t(c)],
                              coloured ? vertexColour(mesh, f, c) : faceColour};
            drawTriangle(image, frame, shape.shininess, corners);
        }
    }
    for (const PreviewTriangle& triangle : items.triangles) {
        Corner corners[3];
        for (std::size_t c = 0; c < 3; ++c)
            corners[c] = {triangle.corners[c], triangle.normals[c], triangle.colours[c]};
        drawTriangle(image, frame, triangle.shininess, corners);
    }
    for (std::size_t i = 0; i + 1 < items.linePoints.size() && i + 1 < items.lineColours.size(); i += 2)
        drawLine(image, frame, items.linePoints[i], items.linePoints[i + 1], items.lineColours[i]);
    for (std::size_t i = 0; i < items.points.size() && i < items.pointColours.size(); ++i)
        drawPoint(image, frame, items.points[i], items.pointColours[i]);
    for (const PreviewOutline& outline : outlines)
        drawOutline(image, frame, outline);
    return std::move(image.rgba);
}

} // namespace kfx::host
