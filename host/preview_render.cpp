// Rasterising preview pictures: camera frame, projection, per-pixel depth test and normal interpolation,
// and a key light with a headlight fill over a sky gradient.
#include "preview_render.h"

#include "material_shades.h"
#include "side_by_side.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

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

// The depth buffer is kept also per square of pixels as the farthest depth the square holds, so that a
// triangle lying wholly behind what a square shows, or missing it, skips it without a test per pixel: a
// picture full of large overlapping solids (particles drawn far larger than a cell) costs squares, not
// pixels. Tiles of kTile x kTile pixels are split into blocks of kBlock x kBlock, so that along the
// outline of such solids, where the sky keeps a tile's farthest depth open, only the blocks the triangle
// reaches are weighed pixel by pixel.
constexpr int kTile = 16;
constexpr int kBlock = 4;
static_assert(kTile % kBlock == 0, "a tile is made of whole blocks");

// The farthest depth of each square of `side` pixels; recomputed when asked after a pixel in it changed.
struct FarthestDepths {
    int side = 1, across = 0;
    std::vector<float> farthest;
    std::vector<std::uint8_t> stale;

    void start(int squareSide, int width, int height) {
        side = squareSide;
        across = (width + side - 1) / side;
        const std::size_t squares = std::size_t(across) * std::size_t((height + side - 1) / side);
        farthest.assign(squares, 1e30f);
        stale.assign(squares, 0);
    }
    std::size_t squareOf(int sx, int sy) const {
        return std::size_t(sy) * std::size_t(across) + std::size_t(sx);
    }
    float in(int sx, int sy, const std::vector<float>& depth, int width, int height) {
        const std::size_t square = squareOf(sx, sy);
        if (!stale[square]) return farthest[square];
        float found = 0.0f;
        for (int y = sy * side; y < std::min(height, (sy + 1) * side); ++y)
            for (int x = sx * side; x < std::min(width, (sx + 1) * side); ++x)
                found = std::max(found, depth[std::size_t(y) * std::size_t(width) + std::size_t(x)]);
        stale[square] = 0;
        return farthest[square] = found;
    }
};

// The pixels of rows y0..y1 and columns x0..x1; none while x0 > x1.
struct PixelBox {
    int x0, x1, y0, y1;

    static constexpr PixelBox none() {
        return {std::numeric_limits<int>::max(), -1, std::numeric_limits<int>::max(), -1};
    }
    // Grown to hold `box` as well.
    void include(const PixelBox& box) {
        if (box.x0 > box.x1) return;
        *this = {std::min(x0, box.x0), std::max(x1, box.x1), std::min(y0, box.y0), std::max(y1, box.y1)};
    }
};

struct Image {
    int width, height;
    std::vector<std::uint8_t> rgba;
    std::vector<float> depth;
    FarthestDepths tiles, blocks;
    std::atomic<std::size_t> pixelsWeighed{0};

    Image(int pictureWidth, int pictureHeight)
        : width(std::max(1, pictureWidth)), height(std::max(1, pictureHeight)),
          rgba(std::size_t(width) * std::size_t(height) * 4, 0),
          depth(std::size_t(width) * std::size_t(height), 1e30f) {
        tiles.start(kTile, width, height);
        blocks.start(kBlock, width, height);
    }

    // A tile's farthest depth as the farthest of its blocks': exactly the farthest of its pixels, found again
    // from the few blocks a triangle changed rather than from every pixel of the tile.
    float tileFarthest(int tx, int ty) {
        const std::size_t square = tiles.squareOf(tx, ty);
        if (!tiles.stale[square]) return tiles.farthest[square];
        constexpr int kBlocksAcross = kTile / kBlock;
        const int blockRows = (height + kBlock - 1) / kBlock;
        float found = 0.0f;
        for (int by = ty * kBlocksAcross; by < std::min(blockRows, (ty + 1) * kBlocksAcross); ++by)
            for (int bx = tx * kBlocksAcross; bx < std::min(blocks.across, (tx + 1) * kBlocksAcross); ++bx)
                found = std::max(found, blocks.in(bx, by, depth, width, height));
        tiles.stale[square] = 0;
        return tiles.farthest[square] = found;
    }

    // The columns and rows holding every pixel drawn since startFrom.
    PixelBox drawn = PixelBox::none();

    // The depths of `picture` as they stand, with what is known of its squares, and nothing drawn yet: a
    // share of the triangles draws on this where it comes nearer than the picture.
    void startFrom(const Image& picture) {
        depth = picture.depth;
        tiles.farthest = picture.tiles.farthest;
        tiles.stale = picture.tiles.stale;
        blocks.farthest = picture.blocks.farthest;
        blocks.stale = picture.blocks.stale;
        drawn = PixelBox::none();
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
        image.put(0, y, sky);
        std::uint8_t* row = image.rgba.data() + 4 * std::size_t(y) * std::size_t(image.width);
        for (int x = 1; x < image.width; ++x)
            std::copy_n(row, 4, row + 4 * std::size_t(x));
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

// The key light's direction, from above and behind the viewer's left shoulder.
const Point3 kKeyLight = Point3(-0.35f, -0.55f, 0.76f).Normalize();

Point3 shade(float shininess, const Point3& base, Point3 normal, const Point3& toEye) {
    const Point3& key = kKeyLight;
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

// A triangle on the screen: its projected corners and twice its signed area, and the corner weights and
// 1 / depth that rasteriseBox works out per pixel, as affine functions of the pixel centre (in double, so
// that their own rounding lies far below the margins of BoxMargins).
struct ScreenTriangle {
    Projected p[3];
    float area;
    double w0[3], wx[3], wy[3]; // corner c's weight at (px, py): w0 + wx px + wy py
    double i0, ix, iy;          // 1 / depth likewise
};

ScreenTriangle screenTriangle(const Projected (&p)[3], float area) {
    ScreenTriangle t{{p[0], p[1], p[2]}, area, {}, {}, {}, 0.0, 0.0, 0.0};
    for (int c = 0; c < 3; ++c) {
        const Projected &a = p[(c + 1) % 3], &b = p[(c + 2) % 3];
        const double ex = double(b.x) - double(a.x), ey = double(b.y) - double(a.y);
        t.w0[c] = (double(a.x) * ey - ex * double(a.y)) / double(area);
        t.wx[c] = -ey / double(area);
        t.wy[c] = ex / double(area);
        t.i0 += t.w0[c] / double(p[c].depth);
        t.ix += t.wx[c] / double(p[c].depth);
        t.iy += t.wy[c] / double(p[c].depth);
    }
    return t;
}

// How far rasteriseBox's float weights, and the 1 / depth summed from them, may lie above the affine ones
// anywhere in a box: the rounding of a weight is a few units in the last place of its largest term, taken
// here with a wide margin.
struct BoxMargins {
    double w[3];
    double inverse;
};

BoxMargins boxMargins(const ScreenTriangle& t, const PixelBox& box) {
    const float xs[2] = {float(box.x0) + 0.5f, float(box.x1) + 0.5f};
    const float ys[2] = {float(box.y0) + 0.5f, float(box.y1) + 0.5f};
    BoxMargins m{{}, 0.0};
    for (int c = 0; c < 3; ++c) {
        const Projected &a = t.p[(c + 1) % 3], &b = t.p[(c + 2) % 3];
        const double dy = std::max(std::fabs(ys[0] - a.y), std::fabs(ys[1] - a.y));
        const double dx = std::max(std::fabs(xs[0] - a.x), std::fabs(xs[1] - a.x));
        m.w[c] = 1e-5 * (std::fabs(b.x - a.x) * dy + dx * std::fabs(b.y - a.y)) / std::fabs(t.area) + 1e-6;
        m.inverse += m.w[c] / double(t.p[c].depth);
    }
    return m;
}

// Whether any pixel of the box may be drawn over `farthest`, the farthest depth the box holds. The weights
// and 1 / depth being affine, each is largest over the box at one of its corners: a box outside one of the
// triangle's edges, or wholly behind what it shows, is skipped without a test per pixel.
bool boxMayDraw(const ScreenTriangle& t, const BoxMargins& m, const PixelBox& box, float farthest) {
    const double xs[2] = {double(box.x0) + 0.5, double(box.x1) + 0.5};
    const double ys[2] = {double(box.y0) + 0.5, double(box.y1) + 0.5};
    double widest[3] = {-1e300, -1e300, -1e300}, largestInverse = -1e300;
    for (const double py : ys)
        for (const double px : xs) {
            for (int c = 0; c < 3; ++c)
                widest[c] = std::max(widest[c], t.w0[c] + t.wx[c] * px + t.wy[c] * py + m.w[c]);
            largestInverse = std::max(largestInverse, t.i0 + t.ix * px + t.iy * py + m.inverse);
        }
    return widest[0] >= 0.0 && widest[1] >= 0.0 && widest[2] >= 0.0 && largestInverse > 0.0 &&
           largestInverse * double(farthest) > 1.0 - 1e-5;
}

// The box's pixels (all in one block), each weighed in float; the tile and block holding the box are marked
// for their farthest depth to be found again when one changes.
void rasteriseBox(Image& image, const CameraFrame& frame, float shininess, const Corner (&corner)[3],
                  const ScreenTriangle& t, PixelBox box, std::size_t tile, std::size_t block) {
    const Projected(&p)[3] = t.p;
    bool drew = false;
    for (int y = box.y0; y <= box.y1; ++y)
        for (int x = box.x0; x <= box.x1; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            float w[3];
            for (int c = 0; c < 3; ++c) {
                const Projected &a = p[(c + 1) % 3], &b = p[(c + 2) % 3];
                w[c] = ((b.x - a.x) * (py - a.y) - (px - a.x) * (b.y - a.y)) / t.area;
            }
            if (w[0] < 0.0f || w[1] < 0.0f || w[2] < 0.0f) continue;
            // Perspective-correct weights: interpolate 1 / depth.
            const float inverse = w[0] / p[0].depth + w[1] / p[1].depth + w[2] / p[2].depth;
            const float depth = 1.0f / inverse;
            float& stored = image.depth[std::size_t(y) * std::size_t(image.width) + std::size_t(x)];
            if (depth >= stored) continue;
            stored = depth;
            drew = true;
            image.tiles.stale[tile] = 1;
            image.blocks.stale[block] = 1;
            Point3 normal(0.0f, 0.0f, 0.0f), at(0.0f, 0.0f, 0.0f), colour(0.0f, 0.0f, 0.0f);
            for (int c = 0; c < 3; ++c) {
                const float weight = w[c] / p[c].depth * depth;
                normal += corner[c].normal * weight;
                at += corner[c].world * weight;
                colour += corner[c].colour * weight;
            }
            image.put(x, y, shade(shininess, colour, normal, (frame.eye - at).Normalize()));
        }
    if (drew) image.drawn.include(box);
}

// A rectangle of the picture, columns x0..x1 and rows y0..y1: what one worker draws at a time. Regions hold
// whole tiles, so that no two workers share a pixel, a tile or a block, and each pixel meets the triangles
// in the same order as in one region.
struct PictureRegion {
    int x0, x1, y0, y1;
    std::size_t* weighed; // the worker's count of pixels weighed
};

void rasterise(Image& image, const CameraFrame& frame, float shininess, const Corner (&corner)[3],
               PictureRegion region) {
    Projected p[3];
    for (int c = 0; c < 3; ++c)
        p[c] = project(frame, corner[c].world);
    const float area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
    if (std::fabs(area) < 1e-12f) return;
    const int x0 = std::max(region.x0, int(std::floor(std::min({p[0].x, p[1].x, p[2].x}))));
    const int x1 = std::min(region.x1, int(std::ceil(std::max({p[0].x, p[1].x, p[2].x}))));
    const int y0 = std::max(region.y0, int(std::floor(std::min({p[0].y, p[1].y, p[2].y}))));
    const int y1 = std::min(region.y1, int(std::ceil(std::max({p[0].y, p[1].y, p[2].y}))));
    if (x0 > x1 || y0 > y1) return;
    // Depth is linear over the triangle in view space, so its nearest point is a corner; the margin covers
    // the rounding of the interpolated depth. A tile whose every pixel is nearer than that is skipped, and
    // so is one the triangle misses or lies behind in (boxMayDraw).
    const float nearest = std::min({p[0].depth, p[1].depth, p[2].depth}) * (1.0f - 1e-5f);
    const ScreenTriangle triangle = screenTriangle(p, area);
    for (int ty = y0 / kTile; ty <= y1 / kTile; ++ty)
        for (int tx = x0 / kTile; tx <= x1 / kTile; ++tx) {
            const float tileFarthest = image.tileFarthest(tx, ty);
            if (tileFarthest <= nearest) continue;
            const PixelBox tile{std::max(x0, tx * kTile), std::min(x1, tx * kTile + kTile - 1),
                                std::max(y0, ty * kTile), std::min(y1, ty * kTile + kTile - 1)};
            // The tile's margins hold for every box inside it.
            const BoxMargins margins = boxMargins(triangle, tile);
            if (!boxMayDraw(triangle, margins, tile, tileFarthest)) continue;
            for (int by = tile.y0 / kBlock; by <= tile.y1 / kBlock; ++by)
                for (int bx = tile.x0 / kBlock; bx <= tile.x1 / kBlock; ++bx) {
                    const float farthest = image.blocks.in(bx, by, image.depth, image.width, image.height);
                    const PixelBox block{
                        std::max(tile.x0, bx * kBlock), std::min(tile.x1, bx * kBlock + kBlock - 1),
                        std::max(tile.y0, by * kBlock), std::min(tile.y1, by * kBlock + kBlock - 1)};
                    if (!(farthest > nearest && boxMayDraw(triangle, margins, block, farthest))) continue;
                    rasteriseBox(image, frame, shininess, corner, triangle, block,
                                 image.tiles.squareOf(tx, ty), image.blocks.squareOf(bx, by));
                    *region.weighed +=
                        std::size_t(block.x1 - block.x0 + 1) * std::size_t(block.y1 - block.y0 + 1);
                }
        }
}

// A triangle crossing the near plane is cut there (a ground or sea plane running past the camera keeps
// its near part); one wholly behind is left out.
void drawTriangle(Image& image, const CameraFrame& frame, float shininess, const Corner (&corner)[3],
                  PictureRegion region) {
    constexpr float kClip = 2.0f * kNear;
    float depth[3];
    int behind = 0;
    for (int c = 0; c < 3; ++c) {
        depth[c] = (corner[c].world - frame.eye) % frame.forward;
        behind += depth[c] < kClip ? 1 : 0;
    }
    if (behind == 0) return rasterise(image, frame, shininess, corner, region);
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
        rasterise(image, frame, shininess, {kept[0], kept[i], kept[i + 1]}, region);
}

// Workers the picture's regions are drawn on; 0 for one per hardware thread.
std::atomic<int> previewWorkers{0};

// The picture cut into regions of whole tiles: `across` columns of `columnWidth` pixels by `down` rows of
// `rowHeight`.
struct RegionGrid {
    int width, height, columnWidth, rowHeight, across, down;

    RegionGrid(int pictureWidth, int pictureHeight, int columns, int rows)
        : width(pictureWidth), height(pictureHeight),
          columnWidth(((pictureWidth + kTile - 1) / kTile + columns - 1) / columns * kTile),
          rowHeight(((pictureHeight + kTile - 1) / kTile + rows - 1) / rows * kTile),
          across((pictureWidth + columnWidth - 1) / columnWidth),
          down((pictureHeight + rowHeight - 1) / rowHeight) {}
    int count() const { return across * down; }
    PictureRegion region(int r, std::size_t* weighed) const {
        const int x = r % across * columnWidth, y = r / across * rowHeight;
        return {x, std::min(width, x + columnWidth) - 1, y, std::min(height, y + rowHeight) - 1, weighed};
    }
};

// The regions a triangle may draw in, for its corners in world space, as first and last column and row:
// those its projected corners reach, give or take a pixel, so that the rounding of the projection never
// leaves out a region it draws in; every region for a triangle that crosses the near plane or projects to
// no finite point (the region decides then); none (last before first) for one wholly outside the picture.
struct RegionRange {
    int firstColumn, lastColumn, firstRow, lastRow;
};

RegionRange regionsMet(const CameraFrame& frame, const Point3 (&world)[3], const RegionGrid& grid) {
    const RegionRange every{0, grid.across - 1, 0, grid.down - 1};
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
    for (int c = 0; c < 3; ++c) {
        const float depth = (world[c] - frame.eye) % frame.forward;
        if (!(depth >= 4.0f * kNear)) return every;
        const Projected p = project(frame, world[c]);
        left = c == 0 ? p.x : std::min(left, p.x);
        right = c == 0 ? p.x : std::max(right, p.x);
        top = c == 0 ? p.y : std::min(top, p.y);
        bottom = c == 0 ? p.y : std::max(bottom, p.y);
    }
    if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) || !std::isfinite(bottom))
        return every;
    const float firstColumn = std::floor(left) - 1.0f, lastColumn = std::ceil(right) + 1.0f;
    const float firstRow = std::floor(top) - 1.0f, lastRow = std::ceil(bottom) + 1.0f;
    if (lastColumn < 0.0f || firstColumn >= float(grid.width) || lastRow < 0.0f ||
        firstRow >= float(grid.height))
        return {1, 0, 1, 0};
    return {std::max(0, int(firstColumn) / grid.columnWidth),
            std::min(grid.across - 1, int(std::min(lastColumn, float(grid.width))) / grid.columnWidth),
            std::max(0, int(firstRow) / grid.rowHeight),
            std::min(grid.down - 1, int(std::min(lastRow, float(grid.height))) / grid.rowHeight)};
}

// Draws triangles 0..count-1 over regions of the picture on the preview's workers, so that a picture full
// of large solids costs its pixels, not one core, and one whose triangles crowd into a corner of it still
// shares them out: draw(i, region) draws triangle i within the region, worldCorners(i, corners) gives its
// corners in world space (false for one that is not drawn). Each region meets only the triangles that may
// reach it, in order: the workers sort out a share of the triangles each, a list per region, and a region's
// triangles are its lists taken share by share. Each worker then takes the next region not yet drawn, of
// some eight a worker, so that regions of sky leave no worker idle.
template <class WorldCorners, class Draw>
void drawInRegions(Image& image, const CameraFrame& frame, int workers, std::size_t count,
                   const WorldCorners& worldCorners, const Draw& draw) {
    const int columns = workers == 1 ? 1 : 4;
    const RegionGrid grid(image.width, image.height, columns, std::max(1, 2 * workers));
    // A few thousand triangles are sorted out on one thread in less time than it takes to start another.
    constexpr std::size_t kTrianglesPerSortingThread = 4096;
    const int sorting =
        int(std::clamp<std::size_t>(count / kTrianglesPerSortingThread, 1, std::size_t(workers)));
    const std::size_t share = (count + std::size_t(sorting) - 1) / std::size_t(sorting);
    // reaching[w][r]: the triangles of share w that may reach region r.
    std::vector<std::vector<std::vector<std::size_t>>> reaching(
        std::size_t(sorting), std::vector<std::vector<std::size_t>>(std::size_t(grid.count())));
    runSideBySide(sorting, [&](int w) {
        const std::size_t end = std::min(count, (std::size_t(w) + 1) * share);
        for (std::size_t i = std::size_t(w) * share; i < end; ++i) {
            Point3 world[3];
            if (!worldCorners(i, world)) continue;
            const RegionRange met = regionsMet(frame, world, grid);
            for (int row = met.firstRow; row <= met.lastRow; ++row)
                for (int column = met.firstColumn; column <= met.lastColumn; ++column)
                    reaching[std::size_t(w)][std::size_t(row * grid.across + column)].push_back(i);
        }
    });
    std::atomic<int> next{0};
    runSideBySide(workers, [&](int) {
        std::size_t weighed = 0;
        for (int r; (r = next++) < grid.count();) {
            const PictureRegion region = grid.region(r, &weighed);
            for (const auto& shareReaching : reaching)
                for (const std::size_t i : shareReaching[std::size_t(r)])
                    draw(image, i, region);
        }
        image.pixelsWeighed += weighed;
    });
}

// Draws triangles 0..count-1 in shares of consecutive triangles side by side, each share on a picture of its
// own that starts from the picture's depths (sharePictures, made once a picture and kept for its next
// triangles), then keeps at each pixel the colour of the share that came nearest, the first share among
// equals, where it came nearer than the picture: the picture the triangles make drawn one after another,
// in which each pixel keeps the first of its nearest triangles. A surface's many small triangles crowd where
// the liquid is, a part of the picture that regions of it would leave to a few workers; shares hold as
// many triangles each.
template <class Draw>
void drawInShares(Image& image, std::vector<std::unique_ptr<Image>>& sharePictures, int shares,
                  std::size_t count, const Draw& draw) {
    if (sharePictures.size() < std::size_t(shares)) sharePictures.resize(std::size_t(shares));
    const std::size_t share = (count + std::size_t(shares) - 1) / std::size_t(shares);
    runSideBySide(shares, [&](int w) {
        std::unique_ptr<Image>& own = sharePictures[std::size_t(w)];
        if (!own) own = std::make_unique<Image>(image.width, image.height);
        own->startFrom(image);
        std::size_t weighed = 0;
        const PictureRegion whole{0, image.width - 1, 0, image.height - 1, &weighed};
        for (std::size_t i = std::size_t(w) * share; i < std::min(count, (std::size_t(w) + 1) * share); ++i)
            draw(*own, i, whole);
        image.pixelsWeighed += weighed;
    });
    PixelBox merged = PixelBox::none();
    for (int w = 0; w < shares; ++w)
        merged.include(sharePictures[std::size_t(w)]->drawn);
    if (merged.x0 > merged.x1) return;
    const int rows = (merged.y1 - merged.y0 + shares) / shares;
    runSideBySide(shares, [&](int w) {
        for (int y = merged.y0 + w * rows; y <= std::min(merged.y1, merged.y0 + (w + 1) * rows - 1); ++y)
            for (int k = 0; k < shares; ++k) {
                const std::unique_ptr<Image>& own = sharePictures[std::size_t(k)];
                if (y < own->drawn.y0 || y > own->drawn.y1) continue;
                const std::size_t row = std::size_t(y) * std::size_t(image.width);
                for (std::size_t at = row + std::size_t(own->drawn.x0);
                     at <= row + std::size_t(own->drawn.x1); ++at)
                    if (own->depth[at] < image.depth[at]) {
                        image.depth[at] = own->depth[at];
                        std::copy_n(own->rgba.data() + 4 * at, 4, image.rgba.data() + 4 * at);
                    }
            }
    });
    for (int by = merged.y0 / kBlock; by <= merged.y1 / kBlock; ++by)
        for (int bx = merged.x0 / kBlock; bx <= merged.x1 / kBlock; ++bx)
            image.blocks.stale[image.blocks.squareOf(bx, by)] = 1;
    for (int ty = merged.y0 / kTile; ty <= merged.y1 / kTile; ++ty)
        for (int tx = merged.x0 / kTile; tx <= merged.x1 / kTile; ++tx)
            image.tiles.stale[image.tiles.squareOf(tx, ty)] = 1;
    image.drawn.include(merged);
}

// Draws triangles 0..count-1 on the preview's workers: many in shares of them, few over regions of the
// picture (a few large solids cost their pixels, which regions share out).
template <class WorldCorners, class Draw>
void drawTriangles(Image& image, std::vector<std::unique_ptr<Image>>& sharePictures, const CameraFrame& frame,
                   std::size_t count, const WorldCorners& worldCorners, const Draw& draw) {
    constexpr std::size_t kLeastTrianglesPerShare = 2048;
    // The shares' pictures, a depth and a colour for each pixel, held within this: a large picture is
    // drawn in fewer shares, or over regions.
    constexpr std::size_t kSharePictureBytes = std::size_t(256) << 20;
    const std::size_t pictureBytes = std::size_t(image.width) * std::size_t(image.height) * 8;
    const int asked = previewWorkers.load();
    const int workers = asked > 0 ? asked : hostThreads();
    const int shares = int(
        std::min({std::size_t(workers), count / kLeastTrianglesPerShare, kSharePictureBytes / pictureBytes}));
    if (shares >= 2)
        drawInShares(image, sharePictures, shares, count, draw);
    else
        drawInRegions(image, frame, workers, count, worldCorners, draw);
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

Point3 unpackColour(std::uint32_t packed) {
    return Point3(float((packed >> 16) & 0xff), float((packed >> 8) & 0xff), float(packed & 0xff)) / 255.0f;
}

std::size_t PreviewTriangleList::drawable() const {
    if (positions.GetVertexStride() != sizeof(Point3) || normals.GetVertexStride() != sizeof(Point3) ||
        (colours.IsValid() && colours.GetVertexStride() != sizeof(std::uint32_t)))
        return 0;
    std::size_t vertices = std::min(positions.GetNumberOfVertices(), normals.GetNumberOfVertices());
    if (colours.IsValid()) vertices = std::min(vertices, colours.GetNumberOfVertices());
    return vertices > first ? std::min(count, (vertices - first) / 3) : 0;
}

Point3 PreviewTriangleList::corner(std::size_t i, std::size_t c) const {
    return reinterpret_cast<const Point3*>(positions.Bytes().data())[first + 3 * i + c] * tm;
}

PreviewTriangle PreviewTriangleList::triangle(std::size_t i) const {
    const std::size_t v = first + 3 * i;
    const auto* normal = reinterpret_cast<const Point3*>(normals.Bytes().data()) + v;
    const auto* packed =
        colours.IsValid() ? reinterpret_cast<const std::uint32_t*>(colours.Bytes().data()) + v : nullptr;
    PreviewTriangle triangle{{}, {}, {}, shininess};
    for (std::size_t c = 0; c < 3; ++c) {
        triangle.corners[c] = corner(i, c);
        triangle.normals[c] = tm.VectorTransform(normal[c]);
        triangle.colours[c] = packed ? unpackColour(packed[c]) : colour;
    }
    return triangle;
}

std::size_t PreviewItems::triangleCount() const {
    std::size_t triangles = 0;
    for (const PreviewTriangleList& list : triangleLists)
        triangles += list.drawable();
    return triangles;
}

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

void setPreviewWorkers(int count) {
    previewWorkers = std::max(count, 0);
}

std::vector<std::uint8_t> renderPreview(const std::vector<PreviewShape>& shapes,
                                        const std::vector<PreviewOutline>& outlines,
                                        const PreviewCamera& camera, const PreviewItems& items,
                                        PreviewWork* work) {
    Image image(camera.width, camera.height);
    std::vector<std::unique_ptr<Image>> sharePictures;
    fillSky(image);
    const CameraFrame frame = cameraFrame(camera);
    for (const PreviewShape& shape : shapes) {
        const Mesh& mesh = *shape.mesh;
        std::vector<Point3> world(std::size_t(std::max(0, mesh.numVerts)));
        for (int v = 0; v < mesh.numVerts; ++v)
            world[std::size_t(v)] = mesh.verts[v] * shape.tm;
        const std::vector<Point3> normals = cornerNormals(mesh, world);
        const bool coloured = hasVertexColours(mesh);
        const auto faceCorners = [&](std::size_t f, Point3(&corners)[3]) {
            if (!faceInRange(mesh, mesh.faces[f])) return false;
            for (int c = 0; c < 3; ++c)
                corners[c] = world[mesh.faces[f].v[c]];
            return true;
        };
        drawTriangles(image, sharePictures, frame, std::size_t(std::max(0, mesh.numFaces)), faceCorners,
                      [&](Image& target, std::size_t face, PictureRegion region) {
                          const int f = int(face);
                          const DWORD* v = mesh.faces[f].v;
                          const Point3 faceColour =
                              shape.byMaterial ? materialShade(mesh.faces[f].getMatID()) : shape.colour;
                          Corner corners[3];
                          for (int c = 0; c < 3; ++c)
                              corners[c] = {world[v[c]], normals[3 * face + std::size_t(c)],
                                            coloured ? vertexColour(mesh, f, c) : faceColour};
                          drawTriangle(target, frame, shape.shininess, corners, region);
                      });
    }
    // The render items' triangles, list after list, drawn as one run: a surface comes as a list for each
    // material id, and the lists are drawn in shares together.
    std::vector<std::size_t> listStarts{0};
    for (const PreviewTriangleList& list : items.triangleLists)
        listStarts.push_back(listStarts.back() + list.drawable());
    const auto listTriangle = [&](std::size_t i) {
        const std::size_t list =
            std::size_t(std::upper_bound(listStarts.begin(), listStarts.end(), i) - listStarts.begin()) - 1;
        return std::pair<const PreviewTriangleList&, std::size_t>(items.triangleLists[list],
                                                                  i - listStarts[list]);
    };
    const auto listCorners = [&](std::size_t i, Point3(&corners)[3]) {
        const auto [list, t] = listTriangle(i);
        for (std::size_t c = 0; c < 3; ++c)
            corners[c] = list.corner(t, c);
        return true;
    };
    drawTriangles(image, sharePictures, frame, listStarts.back(), listCorners,
                  [&](Image& target, std::size_t i, PictureRegion region) {
                      const auto [list, t] = listTriangle(i);
                      const PreviewTriangle triangle = list.triangle(t);
                      Corner corners[3];
                      for (std::size_t c = 0; c < 3; ++c)
                          corners[c] = {triangle.corners[c], triangle.normals[c], triangle.colours[c]};
                      drawTriangle(target, frame, triangle.shininess, corners, region);
                  });
    for (std::size_t i = 0; i + 1 < items.linePoints.size() && i + 1 < items.lineColours.size(); i += 2)
        drawLine(image, frame, items.linePoints[i], items.linePoints[i + 1], items.lineColours[i]);
    for (std::size_t i = 0; i < items.points.size() && i < items.pointColours.size(); ++i)
        drawPoint(image, frame, items.points[i], items.pointColours[i]);
    for (const PreviewOutline& outline : outlines)
        drawOutline(image, frame, outline);
    if (work) work->pixelsWeighed = image.pixelsWeighed.load();
    return std::move(image.rgba);
}

} // namespace kfx::host
