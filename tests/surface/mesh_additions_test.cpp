// What the frame adds to the liquid's mesh after the surface: Gerstner detail waves, the ocean skirt,
// whitewater shells, the foam lace lookup, normal ripples and display-particle tetrahedra; every used map
// channel keeps one map face per face through each of them.
#include "surface_build_checks.h"

#include "surface/looks/face_materials.h"
#include "surface/looks/foam_channel.h"
#include "surface/looks/gerstner_waves.h"
#include "surface/looks/ocean_skirt.h"
#include "surface/looks/surface_colours.h"
#include "surface/looks/surface_details.h"
#include "surface/looks/whitewater_shells.h"

#include "settings/settings_record.h"
#include "solver/solver.h"

#include <mesh.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

using meshtest::channelProblems;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A flat square sheet of (n + 1)^2 vertices and 2 n^2 faces at z, spacing d, from the origin; vertex
// colours, the velocity channel and channels 2 and 3 each with one value per vertex.
Mesh flatSheet(int n, float d, float z) {
    Mesh mesh;
    mesh.setNumVerts((n + 1) * (n + 1));
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            mesh.verts[j * (n + 1) + i] = Point3(float(i) * d, float(j) * d, z);
    mesh.setNumFaces(2 * n * n);
    int f = 0;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i;
            mesh.faces[f++].setVerts(a, a + 1, a + n + 2);
            mesh.faces[f++].setVerts(a, a + n + 2, a + n + 1);
        }
    mesh.setNumMaps(4);
    for (int channel = 0; channel < 4; ++channel) {
        mesh.setMapSupport(channel);
        mesh.setNumMapVerts(channel, mesh.numVerts);
        for (int face = 0; face < mesh.numFaces; ++face)
            mesh.mapFaces(channel)[face].setTVerts(mesh.faces[face].v);
    }
    return mesh;
}

class MeshAdditionsTest : public ::testing::Test {
protected:
    void SetUp() override { resetSettingsToDefaults(); }
    void TearDown() override { resetSettingsToDefaults(); }
    SimSettings& s = simSettings();
};

// One octave by the wave's own formula, a second at half the wavelength, rippleDecay of the height and
// turned by the spread: the closed form at sample points and times, in double precision.
TEST_F(MeshAdditionsTest, GerstnerWavesMatchTheClosedForm) {
    s.rippleHeight = 0.6f;
    s.rippleSize = 12.0f;
    s.rippleDecay = 0.5f;
    s.rippleSharp = 0.8f;
    s.rippleSpeed = 1.3f;
    s.rippleSpread = 0.9f;
    s.rippleAngle = 30.0f;
    for (const int octaves : {1, 2}) {
        s.rippleOctaves = octaves;
        for (const auto& [x, y, t] :
             {std::tuple{0.0, 0.0, 0.0}, std::tuple{3.7, -8.2, 0.4}, std::tuple{-21.0, 5.5, 2.25}}) {
            double height = 0.0, dx = 0.0, dy = 0.0, lambda = 12.0, a = 0.6;
            for (int i = 0; i < octaves; ++i) {
                const double theta = (i - octaves / 2.0) * 0.9 * 0.35 + 30.0 * kPi / 180.0;
                const double k = 2.0 * kPi / lambda, c = std::sqrt(9.81 * lambda / (2.0 * kPi));
                const double phase = k * (x * std::cos(theta) + y * std::sin(theta)) - c * 1.3 * k * t;
                height += a * std::cos(phase);
                dx -= std::cos(theta) * 0.8 * a * std::sin(phase);
                dy -= std::sin(theta) * 0.8 * a * std::sin(phase);
                lambda /= 2.0;
                a *= 0.5;
            }
            float gotX = 0.0f, gotY = 0.0f;
            EXPECT_NEAR(gerstnerWaves(float(x), float(y), float(t), s, &gotX, &gotY), height, 2e-5);
            EXPECT_NEAR(gotX, dx, 2e-5);
            EXPECT_NEAR(gotY, dy, 2e-5);
        }
    }
    s.rippleOctaves = 20; // evaluates 8
    s.rippleDecay = 1.0f;
    s.rippleSpread = 0.0f;
    s.rippleAngle = 0.0f;
    s.rippleSize = 0.0f; // evaluates with wavelength 0.001
    EXPECT_NEAR(gerstnerWaves(0.0f, 0.0f, 0.0f, s, nullptr, nullptr), 8 * 0.6f, 1e-5f);
}

// The detail waves move each vertex of a flat sheet to p + (dx, dy, height) at the simulated time.
TEST_F(MeshAdditionsTest, DetailWavesDisplaceAFlatSheetByTheWaves) {
    s.meshRipple = 1;
    s.surfaceMesh = 1;
    s.rippleHeight = 0.5f;
    s.rippleOctaves = 3;
    Mesh mesh = flatSheet(8, 1.5f, 2.0f);
    const Mesh flat = mesh;
    ASSERT_TRUE(detailWavesOn(s));
    EXPECT_EQ(applyDetailWaves(mesh, s, 1.75f), mesh.numVerts);
    for (int v = 0; v < mesh.numVerts; ++v) {
        float dx = 0.0f, dy = 0.0f;
        const Point3& p = flat.verts[v];
        const float height = gerstnerWaves(p.x, p.y, 1.75f, s, &dx, &dy);
        EXPECT_FLOAT_EQ(mesh.verts[v].x, p.x + dx);
        EXPECT_FLOAT_EQ(mesh.verts[v].y, p.y + dy);
        EXPECT_FLOAT_EQ(mesh.verts[v].z, 2.0f + height);
    }
    s.dotCloud = 1;
    EXPECT_FALSE(detailWavesOn(s));
}

struct SkirtCase {
    const char* name;
    int rings, segments;
    int ringsBuilt, segmentsBuilt;
};

// Ring and segment counts, and the skirt as one closed band: consecutive rings share their vertices, the
// last segment joins the first, and every face faces up.
TEST_F(MeshAdditionsTest, OceanSkirtIsOneUpFacingBandOfSharedVertices) {
    const SkirtCase cases[] = {
        {"default", 96, 0, 96, 192}, {"few rings", 4, 0, 8, 16}, {"given segments", 10, 30, 10, 30}};
    for (const SkirtCase& c : cases) {
        SCOPED_TRACE(c.name);
        s.oceanRings = c.rings;
        s.oceanSegments = c.segments;
        Mesh mesh = flatSheet(2, 1.0f, 0.0f);
        const int before = mesh.numVerts, facesBefore = mesh.numFaces;
        appendOceanSkirt(mesh, s, 5.0f, 0.0f, {});
        const int n = c.ringsBuilt, segments = c.segmentsBuilt;
        ASSERT_EQ(mesh.numVerts - before, segments * (n + 1));
        ASSERT_EQ(mesh.numFaces - facesBefore, 2 * n * segments);
        EXPECT_EQ(s.oceanTriangles, 2 * n * segments);
        EXPECT_EQ(channelProblems(mesh), "");
        std::map<std::pair<int, int>, int> edges;
        for (int f = facesBefore; f < mesh.numFaces; ++f) {
            const DWORD* v = mesh.faces[f].v;
            const Point3 normal =
                (mesh.verts[v[1]] - mesh.verts[v[0]]) ^ (mesh.verts[v[2]] - mesh.verts[v[0]]);
            EXPECT_GT(normal.z, 0.0f) << "face " << f;
            EXPECT_EQ(mesh.faces[f].getSmGroup(), 1u);
            for (int e = 0; e < 3; ++e)
                ++edges[{int(std::min(v[e], v[(e + 1) % 3])), int(std::max(v[e], v[(e + 1) % 3]))}];
        }
        // Open only along the inner ring and the horizon: 2 s boundary edges, every other edge in two faces.
        int boundary = 0;
        for (const auto& [edge, uses] : edges) {
            ASSERT_LE(uses, 2);
            boundary += uses == 1 ? 1 : 0;
        }
        EXPECT_EQ(boundary, 2 * segments);
    }
}

// On a 200 x 100 domain the inner ring lies on the domain's rectangle, touching x = +-100 and y = +-50; the
// horizon ring is a circle of oceanHorizon domain widths; with no waves the sea is flat at its level.
TEST_F(MeshAdditionsTest, OceanSkirtStartsOnTheDomainRectangle) {
    s.domX = 200.0f;
    s.domY = 100.0f;
    s.oceanRings = 16;
    s.oceanSegments = 64;
    s.oceanHorizon = 10.0f;
    s.waveAmp = 0.0f;
    Mesh mesh;
    appendOceanSkirt(mesh, s, 7.5f, 0.0f, {});
    for (int k = 0; k < 64; ++k) {
        const Point3& p = mesh.verts[k];
        const bool onSide = std::fabs(std::fabs(p.x) - 100.0f) < 1e-3f && std::fabs(p.y) <= 50.0f + 1e-3f;
        const bool onEnd = std::fabs(std::fabs(p.y) - 50.0f) < 1e-3f && std::fabs(p.x) <= 100.0f + 1e-3f;
        EXPECT_TRUE(onSide || onEnd) << "segment " << k << " at " << p.x << ", " << p.y;
        EXPECT_FLOAT_EQ(p.z, 7.5f);
        const Point3& far = mesh.verts[16 * 64 + k];
        EXPECT_NEAR(std::hypot(far.x, far.y), 2000.0f, 0.5f);
    }
    EXPECT_FLOAT_EQ(mesh.verts[0].x, 100.0f);
    EXPECT_FLOAT_EQ(mesh.verts[16].y, 50.0f);
}

// The inner ring takes the liquid's top of the columns under it, averaged over the columns holding liquid
// only (an empty column does not pull it towards -1e18), and the skirt eases to the sea level over the
// join width.
TEST_F(MeshAdditionsTest, OceanSkirtJoinsTheSimulatedTop) {
    s.domX = 40.0f;
    s.domY = 40.0f;
    s.oceanRings = 8;
    s.oceanSegments = 8;
    s.oceanHorizon = 4.0f;
    s.oceanJoinBlend = 0.5f;
    s.waveAmp = 0.0f;
    ColumnTops tops;
    tops.grid = GridP{10, 10, 10, 4.0f, -20.0f, -20.0f, 0.0f};
    tops.heights.assign(100, 12.0f);
    // The column column at the +x side's middle row is dry.
    tops.heights[4 * 10 + 9] = -1e18f;
    tops.heights[5 * 10 + 9] = 16.0f;
    Mesh mesh;
    appendOceanSkirt(mesh, s, 30.0f, 0.0f, tops);
    // Segment 0 lies at (20, 0): columns 4..5 of rows 4..5 clamp to column 9; rows 4 and 5 give -1e18 and 16.
    EXPECT_FLOAT_EQ(mesh.verts[0].z, 16.0f);
    EXPECT_FLOAT_EQ(mesh.verts[2].z, 12.0f);
    // Beyond the join width (20) the sea stands at its level.
    for (int j = 0; j <= 8; ++j) {
        const Point3& p = mesh.verts[j * 8 + 2];
        if (std::fabs(p.y) > 40.0f + 1e-3f) {
            EXPECT_FLOAT_EQ(p.z, 30.0f) << "ring " << j;
        }
    }
}

// The skirt's inner ring meets the meshed liquid surface: a surface standing a cell above the column tops
// of the liquid's cells (as one marched with a wide kernel does), wavy and coloured along the walls and
// rounded down into them over its last fine cell (as a surface closed at the walls is), is joined at its
// level beside the wall without a step or a colour seam, and the join eases into the still water's colour
// outwards. A face of the foam shell over the edge, and faces past the surface's count (particle
// tetrahedra), are not the surface. Where the surface does not reach the walls the column tops are joined
// as before.
TEST_F(MeshAdditionsTest, OceanSkirtMeetsTheMeshedSurfaceWithoutStepOrSeam) {
    s.domX = 40.0f;
    s.domY = 40.0f;
    s.oceanRings = 8;
    s.oceanSegments = 64;
    s.oceanHorizon = 4.0f;
    s.oceanJoinBlend = 0.5f;
    s.waveAmp = 0.0f;
    const float h = 4.0f, fine = 1.0f;
    const auto height = [](float x, float y) {
        return 16.0f + 0.6f * std::sin(0.1f * x) + 0.4f * std::cos(0.1f * y);
    };
    const auto colour = [](float x, float y) { return Color(0.5f + 0.01f * x, 0.5f + 0.01f * y, 0.8f); };
    // The surface: a sheet of fine cells from half a fine cell inside the walls, its outermost vertices a
    // fine cell lower; vertex colours per vertex.
    constexpr int n = 39;
    Mesh mesh = flatSheet(n, fine, 0.0f);
    for (int v = 0; v < mesh.numVerts; ++v) {
        Point3& p = mesh.verts[v];
        p = Point3(p.x - 19.5f, p.y - 19.5f, 0.0f);
        const bool rim = std::fabs(p.x) > 19.0f || std::fabs(p.y) > 19.0f;
        p.z = height(p.x, p.y) - (rim ? fine : 0.0f);
        mesh.vertCol[v] = colour(p.x, p.y);
    }
    const int surfaceFaces = mesh.numFaces;
    // A foam shell face above the edge, and a stray tetrahedron's face past the surface.
    const int vertices = mesh.numVerts;
    mesh.setNumVerts(vertices + 6, TRUE);
    mesh.setNumFaces(surfaceFaces + 2, TRUE);
    for (int i = 0; i < 6; ++i)
        mesh.verts[vertices + i] = Point3(19.2f + 0.3f * float(i % 3), float(i / 3), 30.0f);
    mesh.faces[surfaceFaces].setVerts(vertices, vertices + 1, vertices + 3);
    mesh.faces[surfaceFaces].setMatID(kFoamShellMaterialId);
    mesh.faces[surfaceFaces + 1].setVerts(vertices + 2, vertices + 4, vertices + 5);
    for (int channel = 0; channel < 4; ++channel) {
        mesh.setNumMapVerts(channel, mesh.numVerts, TRUE);
        for (int f = surfaceFaces; f < surfaceFaces + 2; ++f)
            mesh.mapFaces(channel)[f].setTVerts(mesh.faces[f].v);
    }
    // The liquid's cells: column tops a cell under the surface.
    ColumnTops tops;
    tops.grid = GridP{10, 10, 10, h, -20.0f, -20.0f, 0.0f};
    tops.heights.assign(100, 12.0f);

    struct Case {
        const char* name;
        SurfaceJoin join;
        float step; // the most the inner ring may stand off the surface at the wall: the surface's own slope
                    // over the fine cells between its level and the wall
    };
    const Case cases[] = {{"joined to the meshed surface", {surfaceFaces + 1, 2.0f * fine}, 0.1f * h},
                          {"no meshed surface: the column tops", {0, 2.0f * fine}, 1.5f * h}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh joined = mesh;
        appendOceanSkirt(joined, s, 30.0f, 0.0f, tops, c.join);
        EXPECT_EQ(channelProblems(joined), "");
        const int first = joined.numVerts - 64 * 9, firstFace = joined.numFaces - 2 * 8 * 64;
        float worstStep = 0.0f, worstColour = 0.0f;
        std::vector<Color> ringColour(64 * 9);
        for (int f = firstFace; f < joined.numFaces; ++f)
            for (int corner = 0; corner < 3; ++corner)
                ringColour[std::size_t(int(joined.faces[f].v[corner]) - first)] =
                    Color(joined.vertCol[joined.vcFace[f].t[corner]]);
        for (int k = 0; k < 64; ++k) {
            const Point3& p = joined.verts[first + k];
            worstStep = std::max(worstStep, std::fabs(p.z - height(p.x, p.y)));
            const Color difference = ringColour[std::size_t(k)] - colour(p.x, p.y);
            worstColour = std::max(
                {worstColour, std::fabs(difference.r), std::fabs(difference.g), std::fabs(difference.b)});
        }
        EXPECT_LE(worstStep, c.step);
        if (c.join.surfaceFaces > 0) {
            EXPECT_GT(worstStep, 0.0f) << "the ring follows the wavy surface";
            EXPECT_LE(worstColour, 0.02f);
        } else {
            EXPECT_GT(worstStep, 0.8f * h) << "the column tops stand a cell under the surface";
        }
        // Beyond the join width the sea is still water of its own level and colour.
        const Color still = surfaceColourAtRest(s);
        for (int k = 0; k < 64; ++k) {
            const std::size_t outer = std::size_t(8 * 64 + k);
            EXPECT_FLOAT_EQ(joined.verts[first + int(outer)].z, 30.0f);
            EXPECT_FLOAT_EQ(ringColour[outer].r, still.r);
        }
    }
}

// A surface striped in height and colour along the walls (stripes a few segments wide) gives the inner
// ring its stripes, but outwards each ring blurs them over as much of the rim as it lies outside it: by a
// sixth of the join width neighbouring segments differ by a small part of the stripes' contrast, in height
// and in colour, where a stripe carried straight out along its segments drew a spoke across the sea.
TEST_F(MeshAdditionsTest, OceanSkirtSpreadsTheRimWithoutSpokes) {
    s.domX = 40.0f;
    s.domY = 40.0f;
    s.oceanRings = 48;
    s.oceanSegments = 96;
    s.oceanHorizon = 4.0f;
    s.oceanJoinBlend = 1.0f;
    s.waveAmp = 0.0f;
    const float contrast = 4.0f;
    const auto stripe = [](float x, float y) {
        return std::fmod(std::floor((x + 40.0f) / 6.0f) + std::floor((y + 40.0f) / 6.0f), 2.0f);
    };
    constexpr int n = 40;
    Mesh mesh = flatSheet(n, 1.0f, 0.0f);
    for (int v = 0; v < mesh.numVerts; ++v) {
        Point3& p = mesh.verts[v];
        p = Point3(p.x - 20.0f, p.y - 20.0f, 16.0f + contrast * stripe(p.x - 20.0f, p.y - 20.0f));
        const float c = stripe(p.x, p.y);
        mesh.vertCol[v] = Color(c, c, 1.0f);
    }
    const int first = mesh.numVerts;
    appendOceanSkirt(mesh, s, 16.0f, 0.0f, {}, SurfaceJoin{mesh.numFaces, 2.0f});
    ASSERT_EQ(channelProblems(mesh), "");
    std::vector<Color> colour(std::size_t(mesh.numVerts - first));
    for (int f = mesh.numFaces - 2 * 48 * 96; f < mesh.numFaces; ++f)
        for (int corner = 0; corner < 3; ++corner)
            colour[std::size_t(int(mesh.faces[f].v[corner]) - first)] =
                Color(mesh.vertCol[mesh.vcFace[f].t[corner]]);
    // The largest step in height and in red between neighbouring segments of ring j.
    const auto steps = [&](int j, float& height, float& red) {
        height = red = 0.0f;
        for (int k = 0; k < 96; ++k) {
            const int a = j * 96 + k, b = j * 96 + (k + 1) % 96;
            height = std::max(height, std::fabs(mesh.verts[first + a].z - mesh.verts[first + b].z));
            red = std::max(red, std::fabs(colour[std::size_t(a)].r - colour[std::size_t(b)].r));
        }
    };
    float height = 0.0f, red = 0.0f;
    steps(0, height, red);
    EXPECT_GT(height, 0.9f * contrast) << "the inner ring takes the stripes";
    EXPECT_GT(red, 0.9f);
    int checked = 0;
    for (int j = 1; j <= 48; ++j) {
        const float out = std::hypot(mesh.verts[first + j * 96].x, mesh.verts[first + j * 96].y) - 20.0f;
        if (out < 40.0f / 6.0f) continue;
        SCOPED_TRACE(j);
        steps(j, height, red);
        EXPECT_LT(height, 0.2f * contrast);
        EXPECT_LT(red, 0.2f);
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

// One tetrahedron per live staged point (w >= 0), none for empty ones; the velocity channel and the vertex
// colours grow with it, and the class colours, class materials and life-sized tetrahedra follow the points.
TEST_F(MeshAdditionsTest, WhitewaterShellsOnePerLivePoint) {
    s.wwSize = 2.0f;
    s.psFoamSize = 1.0f;
    s.psSizeAge = 0.0f;
    s.psSizeVar = 0.0f;
    const float4 points[5] = {{0.0f, 0.0f, 10.0f, 0.95f}, // foam near birth: 0.625 of its size
                              {5.0f, 0.0f, 10.0f, -1.0f}, // no particle
                              {9.0f, 0.0f, 10.0f, 3.0f},  // an ember at the end of its life
                              {12.0f, 0.0f, 10.0f, -0.5f},
                              {15.0f, 0.0f, 10.0f, 4.5f}}; // smoke
    Mesh mesh = flatSheet(3, 1.0f, 0.0f);
    const int vertices = mesh.numVerts, faces = mesh.numFaces, velocities = mesh.getNumMapVerts(1),
              colours = mesh.numCVerts;
    appendWhitewaterShells(points, nullptr, 5, false, mesh, s);
    ASSERT_EQ(mesh.numVerts, vertices + 12);
    ASSERT_EQ(mesh.numFaces, faces + 12);
    EXPECT_EQ(mesh.getNumMapVerts(1), velocities + 12);
    EXPECT_EQ(mesh.numCVerts, colours + 12);
    EXPECT_EQ(channelProblems(mesh), "");
    const int classOfShell[3] = {0, 3, 4}; // foam, ember, smoke
    for (int f = faces; f < mesh.numFaces; ++f) {
        EXPECT_EQ(mesh.faces[f].getMatID(), kWhitewaterShellMaterialId + classOfShell[(f - faces) / 4]);
        EXPECT_EQ(mesh.faces[f].getSmGroup(), 0u);
    }
    EXPECT_NEAR(mesh.verts[vertices].y, 0.625f * 2.0f, 1e-5f) << "first corner at the apex, y + size";
    EXPECT_EQ(mesh.verts[vertices + 4].x, 9.0f);
    const Point3 ember = mesh.vertCol[colours + 4];
    EXPECT_NEAR(ember.x, 0.35f, 1e-6f);
    EXPECT_NEAR(ember.y, 0.1925f, 1e-6f);
    EXPECT_NEAR(ember.z, 0.042f, 1e-6f);
    const Point3 smoke = mesh.vertCol[colours + 8];
    EXPECT_NEAR(smoke.x, 0.45f * 0.675f, 1e-6f);
    EXPECT_NEAR(smoke.z, 0.48f * 0.675f, 1e-6f);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(mesh.getVert(vertices + i) == mesh.getVert(vertices), i == 0);

    s.psSizeAge = 1.0f; // the full size whatever the age
    Mesh full;
    appendWhitewaterShells(points, nullptr, 1, false, full, s);
    EXPECT_NEAR(full.verts[0].y, 2.0f, 1e-5f);
    EXPECT_FALSE(full.mapSupport(1)) << "geometry only without channels";
}

// Every channel the mesh uses gets the shells' own map vertices, written rather than left as the Mesh
// grew them: the particle's velocity in channel 1, the remaining life marked as whitewater in channel 2,
// full foam cover in channel 3, and the class colour in the vertex colours.
TEST_F(MeshAdditionsTest, WhitewaterShellsWriteEveryMapChannel) {
    const float4 points[2] = {{0.0f, 0.0f, 10.0f, 0.75f}, {4.0f, 0.0f, 10.0f, 2.25f}}; // foam, bubbles
    const float4 velocities[2] = {{12.5f, -3.0f, 0.75f, 0.75f}, {-0.5f, 0.25f, 4.0f, 2.25f}};
    Mesh mesh = flatSheet(2, 1.0f, 0.0f);
    const int faces = mesh.numFaces;
    int before[4];
    for (int channel = 0; channel < 4; ++channel)
        before[channel] = mesh.getNumMapVerts(channel);
    appendWhitewaterShells(points, velocities, 2, false, mesh, s);
    ASSERT_EQ(mesh.numFaces, faces + 8);
    EXPECT_EQ(channelProblems(mesh), "");
    for (int channel = 0; channel < 4; ++channel) {
        SCOPED_TRACE("channel " + std::to_string(channel));
        ASSERT_EQ(mesh.getNumMapVerts(channel), before[channel] + 8);
        for (int shell = 0; shell < 2; ++shell) {
            const float life = shell == 0 ? 0.75f : 0.25f;
            const int first = before[channel] + 4 * shell;
            for (int f = faces + 4 * shell; f < faces + 4 * shell + 4; ++f)
                for (int corner = 0; corner < 3; ++corner) {
                    const int m = int(mesh.mapFaces(channel)[f].t[corner]);
                    ASSERT_GE(m, first) << "face " << f;
                    ASSERT_LT(m, first + 4) << "face " << f;
                }
            const UVVert& value = mesh.mapVerts(channel)[first];
            if (channel == 1) {
                const float4& v = velocities[shell];
                for (int corner = 0; corner < 4; ++corner)
                    EXPECT_EQ(mesh.mapVerts(channel)[first + corner], UVVert(v.x, v.y, v.z));
            } else if (channel == 2) {
                EXPECT_EQ(value, UVVert(life, 1.0f, 1.0f));
            } else if (channel == 3) {
                EXPECT_EQ(value, UVVert(1.0f, 0.0f, 1.0f));
            } else {
                EXPECT_GT(value.x, 0.0f) << "a class colour";
            }
        }
    }
}

// The lace lookup spans each axis of the grid on its own: on a 200 x 100 domain the map's middle column
// lies at x = 100 and its middle row at y = 50, where the square extent would have put it at y = 100.
TEST_F(MeshAdditionsTest, FoamLaceFollowsEachAxisOfANonSquareDomain) {
    const GridP grid{40, 20, 10, 5.0f, 0.0f, 0.0f, 0.0f};
    FoamCoverMaps maps;
    maps.cover.assign(std::size_t(kFoamCoverSide) * kFoamCoverSide, 0.0f);
    maps.lace.assign(std::size_t(kFoamMapReadSide) * kFoamMapReadSide, 0.0f);
    // A lace line along the map's middle row (y at half the depth) and one down its middle column.
    for (int i = 0; i < kFoamMapReadSide; ++i) {
        maps.lace[std::size_t(191) * kFoamMapReadSide + std::size_t(i)] = 1.0f;
        maps.lace[std::size_t(192) * kFoamMapReadSide + std::size_t(i)] = 1.0f;
    }
    const float middle = 191.5f / 383.0f;
    EXPECT_NEAR(foamLaceAt(maps, grid, 37.0f, middle * 100.0f), 1.0f, 1e-5f);
    EXPECT_NEAR(foamLaceAt(maps, grid, 37.0f, middle * 200.0f), 0.0f, 1e-5f);
    EXPECT_NEAR(foamLaceAt(maps, grid, 37.0f, -50.0f), 0.0f, 1e-5f) << "outside: the clamped border";
    maps.lace.assign(maps.lace.size(), 3.0f);
    EXPECT_FLOAT_EQ(foamLaceAt(maps, grid, 10.0f, 10.0f), 1.0f) << "clamped to 0..1";
    // The cover grid spans the square extent max(nx, ny) x h = 200 on both axes.
    maps.cover[std::size_t(255) * kFoamCoverSide + 255] = 1.0f;
    EXPECT_NEAR(foamCoverAt(maps, grid, 200.0f, 200.0f), 1.0f, 0.01f);
    EXPECT_NEAR(foamCoverAt(maps, grid, 500.0f, 500.0f), 1.0f, 0.01f) << "outside: the clamped border";
    EXPECT_NEAR(foamCoverAt(maps, grid, 200.0f, 100.0f), 0.0f, 1e-5f);
}

// Ripples move a flat top by the full wave along its normal and leave a steep wall alone; a scale finer
// than six fine cells is evaluated at six fine cells with the height scaled by (R / Q)^2.
TEST_F(MeshAdditionsTest, RipplesMoveFlatTopsAndSpareWalls) {
    s.meshMicroAmp = 0.2f;
    s.domX = s.domY = s.domZ = 100.0f;
    s.resolution = 50;
    s.meshDetail = 1.0f;     // six fine cells: Q = 12
    s.meshMicroScale = 0.1f; // R = 0.5: wavelength Q, attenuation (0.5 / 12)^2
    Mesh top = flatSheet(4, 1.0f, 3.0f);
    for (int f = 0; f < top.numFaces; ++f)
        top.faces[f].setMatID(0);
    Mesh wall = top;
    for (int v = 0; v < wall.numVerts; ++v)
        wall.verts[v] = Point3(wall.verts[v].x, 0.0f, wall.verts[v].y); // the sheet stood up: normal along -y
    const Mesh flat = top;
    EXPECT_EQ(applySurfaceRipples(top, s, 0.7f), top.numVerts);
    EXPECT_EQ(applySurfaceRipples(wall, s, 0.7f), 0);
    const double k = 2.0 * kPi / 12.0, attenuation = (0.5 / 12.0) * (0.5 / 12.0);
    const double waves[5][5] = {{1, 0, 1.7, 0.42, 1},
                                {-0.5, 0.866, 2.3, 0.34, 1},
                                {-0.5, -0.866, 1.3, 0.24, 1},
                                {0.707, 0.707, 3.9, 0.28, 3.1},
                                {-0.259, -0.966, 3.1, 0.22, 3.1}};
    for (int v = 0; v < top.numVerts; ++v) {
        const Point3& p = flat.verts[v];
        double height = 0.0;
        for (const auto& w : waves)
            height += w[3] * std::sin((p.x * w[0] + p.y * w[1]) * k * w[4] + 0.7 * w[2]);
        EXPECT_NEAR(top.verts[v].z, 3.0 + height * 0.2 * attenuation, 1e-6) << "vertex " << v;
        EXPECT_EQ(top.verts[v].x, p.x);
    }
}

// Display particles become tetrahedra after the surface; with vertex colours over the whole mesh they are
// coloured too, and every channel keeps a face per face.
TEST_F(MeshAdditionsTest, ParticleTetrahedraKeepEveryChannelOnItsFaces) {
    s.particleSize = 0.5f;
    const float4 positions[3] = {{1, 1, 1, 0.2f}, {2, 2, 2, 0.4f}, {3, 3, 3, 0.9f}};
    const float4 velocities[3] = {{0, 0, 0, 0.5f}, {0, 0, 0, 0.1f}, {0, 0, 0, 0.9f}};
    Mesh mesh = flatSheet(2, 1.0f, 0.0f);
    const int faces = mesh.numFaces, vertices = mesh.numVerts;
    appendParticleTetrahedra(mesh, {positions, velocities, 3}, s);
    EXPECT_EQ(mesh.numFaces, faces + 12);
    EXPECT_EQ(mesh.numVerts, vertices + 12);
    EXPECT_EQ(mesh.numCVerts, vertices + 12);
    EXPECT_EQ(channelProblems(mesh), "");
    EXPECT_EQ(s.displayPathFlags & 0x40, 0x40);
    EXPECT_EQ(mesh.verts[vertices + 4], Point3(2.0f, 2.5f, 2.0f));

    s.showFluidPoints = 0;
    appendParticleTetrahedra(mesh, {positions, velocities, 3}, s);
    EXPECT_EQ(mesh.numFaces, faces + 12);
}

// A particle's solid is drawn no wider than the domain: one that wide already covers all the liquid, and a
// far larger one (a size typed far beyond its slider) would only cost every picture of the mesh minutes.
TEST_F(MeshAdditionsTest, ParticleSolidsAreDrawnNoWiderThanTheDomain) {
    s.domX = 40.0f, s.domY = 20.0f, s.domZ = 10.0f;
    const float4 positions[1] = {{0, 0, 0, 0.2f}};
    const float4 velocities[1] = {{0, 0, 0, 0.5f}};
    for (const float size : {4.0f, 40.0f, 4096.0f}) {
        SCOPED_TRACE(size);
        s.particleSize = size;
        Mesh mesh;
        appendParticleTetrahedra(mesh, {positions, velocities, 1}, s);
        ASSERT_EQ(mesh.numVerts, 4);
        EXPECT_EQ(mesh.verts[0], Point3(0.0f, std::min(size, 40.0f), 0.0f))
            << "the corner on +y is the size out";
        Mesh shells;
        s.wwSize = size;
        appendWhitewaterShells(positions, nullptr, 1, false, shells, s);
        ASSERT_GE(shells.numVerts, 4);
        for (int v = 0; v < shells.numVerts; ++v)
            EXPECT_LE(Length(shells.verts[v]), 40.0f * 1.01f);
    }
}

// The speed window follows a new width by a quarter of the difference once it differs by 6 % or more.
TEST(SurfaceSpeedWindow, FollowsOutsideItsDeadBand) {
    SpeedWindow window;
    EXPECT_FLOAT_EQ(window.follow(2.0f), 2.0f);
    EXPECT_FLOAT_EQ(window.follow(2.1f), 2.0f) << "5 % stays";
    EXPECT_FLOAT_EQ(window.follow(3.0f), 2.25f);
    EXPECT_FLOAT_EQ(window.follow(0.25f), 1.75f);
}

} // namespace
