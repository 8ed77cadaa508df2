// Marching tetrahedra and the field stages on fields the test supplies: a sphere closes crack-free and
// outward with the right volume, a plane gives an exact flat sheet, closed walls cap a full domain, corner
// attributes follow their corners, each field stage switches on and off, and an overflow re-marches.
#include "mesh_checks.h"
#include "mesher_test_support.h"

#include "tests/surface/mesher_test_entry.h"
#include "surface/surface_mesher.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace meshtest;
using FluidCuda::g_solver;

namespace {

constexpr float kCell = 0.1f;

// A sphere of radius r around (cx, cy, cz): 2 - d / r, so the iso-1 surface is the sphere.
struct SphereField {
    float cx = 0.013f, cy = -0.021f, cz = 0.007f, r = 0.83f;
    NodeField field{GridP{25, 25, 25, kCell, -1.2f, -1.2f, -1.2f},
                    [this](float x, float y, float z) { return 2.0f - distance(x, y, z) / r; }};
    float distance(float x, float y, float z) const {
        return std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy) + (z - cz) * (z - cz));
    }
};

// Liquid below the plane z = z0, with a field that stays positive everywhere on the lattice.
float planeField(float z, float z0) {
    return 1.0f + (z0 - z) / (4.0f * kCell);
}

Soup march(const NodeField& field, const MesherParams& params, bool withAttributes = false) {
    const int count = marchSuppliedField(field.supplied(), params);
    return readSoup(count, withAttributes);
}

// Radius of every vertex of the soup about the sphere's centre: smallest and largest.
std::pair<float, float> radialRange(const Soup& soup, const SphereField& sphere) {
    float smallest = 1e30f, largest = 0.0f;
    for (const Triangle& t : soup.triangles)
        for (const Point& p : t) {
            const float d = sphere.distance(p[0], p[1], p[2]);
            smallest = std::min(smallest, d);
            largest = std::max(largest, d);
        }
    return {smallest, largest};
}

void expectClosedOutwardSphere(const Soup& soup, const SphereField& sphere) {
    ASSERT_FALSE(soup.triangles.empty());
    const Welded mesh = weldExact(soup);
    const EdgeReport edges = checkEdges(mesh);
    EXPECT_TRUE(isClosedAndOriented(edges))
        << "boundary " << edges.boundaryEdges << ", overused " << edges.overusedEdges << ", misoriented "
        << edges.misorientedEdges;
    EXPECT_EQ(eulerCharacteristic(mesh, edges), 2);
    int inward = 0;
    for (const Triangle& t : soup.triangles) {
        const auto n = faceNormal(t);
        const double outward = n[0] * ((t[0][0] + t[1][0] + t[2][0]) / 3.0 - sphere.cx) +
                               n[1] * ((t[0][1] + t[1][1] + t[2][1]) / 3.0 - sphere.cy) +
                               n[2] * ((t[0][2] + t[1][2] + t[2][2]) / 3.0 - sphere.cz);
        inward += outward <= 0.0;
    }
    EXPECT_EQ(inward, 0);
}

} // namespace

class SuppliedFieldTest : public MesherTest {};

TEST_F(SuppliedFieldTest, SphereIsClosedCrackFreeOutwardWithItsVolume) {
    const SphereField sphere;
    const Soup soup = march(sphere.field, plainParams());
    expectClosedOutwardSphere(soup, sphere);
    const double exact = 4.0 / 3.0 * std::numbers::pi * std::pow(sphere.r, 3.0);
    EXPECT_NEAR(signedVolume(soup), exact, 0.03 * exact);
    const auto [smallest, largest] = radialRange(soup, sphere);
    EXPECT_NEAR(smallest, sphere.r, 0.01f);
    EXPECT_NEAR(largest, sphere.r, 0.01f);
    EXPECT_EQ(droppedTriangleCount(), 0);
    EXPECT_EQ(triangleCount(), static_cast<int>(soup.triangles.size()));
    EXPECT_FLOAT_EQ(meshCellSize(), kCell);
}

// The march lays its triangles out cell by cell in the cells' order, a cell's in consecutive slots: the
// buffer holds the same triangles in the same order on one worker running threads in order, on four in
// shuffled orders, and when, below 256 MiB free, there is no active-cell list and the march visits every
// cell.
TEST_F(SuppliedFieldTest, TheMarchLaysItsTrianglesOutTheSameHoweverItRuns) {
    const SphereField sphere;
    const auto marchOn = [&](int workers, bool shuffled, unsigned long long seed) {
        return runOnWorkers(workers, shuffled, seed,
                            [&] { return march(sphere.field, plainParams()).triangles; });
    };
    const std::vector<Triangle> inOrder = marchOn(1, false, 1);
    ASSERT_GT(inOrder.size(), 1000u);
    ASSERT_GT(g_solver.mesher.activeCapacity, 0);
    EXPECT_TRUE(marchOn(4, true, 1) == inOrder);
    EXPECT_TRUE(marchOn(4, true, 7) == inOrder);
    releaseMesher();
    kfxsim::setDeviceMemory(16 * kGiB, 200 * kMiB);
    EXPECT_TRUE(marchOn(4, true, 3) == inOrder) << "every cell visited";
    EXPECT_EQ(g_solver.mesher.activeCapacity, 0);
}

// A horizontal plane between node layers: 8 triangles per meshed cell, border cells left open, one flat
// sheet facing the low side, welded into the closed-form vertex and boundary-edge counts.
TEST_F(SuppliedFieldTest, PlaneGivesAnExactFlatSheet) {
    const float z0 = 0.237f;
    const NodeField plane(GridP{10, 8, 6, kCell, 0.0f, 0.0f, 0.0f},
                          [z0](float, float, float z) { return planeField(z, z0); });
    const Soup soup = march(plane, plainParams());
    const long long mx = 10 - 3, my = 8 - 3;
    ASSERT_EQ(static_cast<long long>(soup.triangles.size()), 8 * mx * my);
    double area = 0.0;
    for (const Triangle& t : soup.triangles) {
        const auto n = faceNormal(t);
        EXPECT_GT(n[2], 0.0) << "faces the liquid";
        area += 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (const Point& p : t)
            EXPECT_NEAR(p[2], z0, 1e-6f);
    }
    EXPECT_NEAR(area, mx * my * kCell * kCell, 1e-5);
    const Welded mesh = weldExact(soup);
    const EdgeReport edges = checkEdges(mesh);
    EXPECT_EQ(static_cast<long long>(mesh.vertices.size()),
              (mx + 1) * (my + 1) + (mx + 1) * my + mx * (my + 1) + mx * my);
    EXPECT_EQ(edges.boundaryEdges, 4 * (mx + my));
    EXPECT_EQ(edges.overusedEdges, 0);
    EXPECT_EQ(edges.misorientedEdges, 0);
}

// Liquid filling the whole domain: closed walls cap it into a box half a cell inside the walls; open walls
// leave nothing to mesh.
TEST_F(SuppliedFieldTest, ClosedWallsCapAFullDomain) {
    const int n = 8;
    const NodeField full(GridP{n, n, n, kCell, 0.0f, 0.0f, 0.0f}, [](float, float, float) { return 2.0f; });
    MesherParams params = plainParams();
    EXPECT_EQ(marchSuppliedField(full.supplied(), params), 0);

    params.closedWalls = 1;
    const Soup soup = march(full, params);
    const Welded mesh = weldExact(soup);
    const EdgeReport edges = checkEdges(mesh);
    EXPECT_TRUE(isClosedAndOriented(edges));
    EXPECT_EQ(eulerCharacteristic(mesh, edges), 2);
    const float inner = 0.5f * kCell, outer = (n - 1.5f) * kCell;
    for (const Triangle& t : soup.triangles)
        for (const Point& p : t)
            for (float c : p) {
                EXPECT_GE(c, inner - 1e-6f);
                EXPECT_LE(c, outer + 1e-6f);
            }
    const double box = std::pow((n - 2) * kCell, 3.0);
    EXPECT_LE(signedVolume(soup), box * (1.0 + 1e-5));
    EXPECT_GT(signedVolume(soup), 0.85 * box);
}

// The attribute x on a plane: every corner carries its own x, also where the winding was turned.
TEST_F(SuppliedFieldTest, CornerAttributesFollowTheirCorners) {
    const float z0 = 0.237f;
    const GridP lattice{9, 7, 6, kCell, 0.0f, 0.0f, 0.0f};
    const NodeField plane(lattice, [z0](float, float, float z) { return planeField(z, z0); });
    const NodeField attributeSums(lattice, [z0](float x, float, float z) { return x * planeField(z, z0); });
    SuppliedField supplied = plane.supplied();
    supplied.attributeSums = attributeSums.values.data();
    MesherParams params = plainParams();
    params.attributeMode = 1;
    const Soup soup = readSoup(marchSuppliedField(supplied, params), true);
    ASSERT_FALSE(soup.triangles.empty());
    int spanningX = 0;
    for (std::size_t t = 0; t < soup.triangles.size(); ++t) {
        const Triangle& tri = soup.triangles[t];
        spanningX += tri[1][0] != tri[2][0];
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(soup.attributes[t][c], tri[c][0], 1e-5f);
    }
    EXPECT_GT(spanningX, 0) << "no triangle could show a corner swap";
}

struct SmoothingCase {
    const char* name;
    float smoothPasses;
    float featureKeep;
    int curvaturePasses;
};

// Blur and curvature flow move the surface evenly: the sphere stays a closed, outward sphere.
TEST_F(SuppliedFieldTest, BlurAndCurvatureFlowKeepASphereASphere) {
    const SmoothingCase cases[] = {
        {"one blur pass", 1.0f, 0.0f, 0},
        {"two and a half blur passes", 2.5f, 0.0f, 0},
        {"feature-keeping blur", 2.0f, 1.0f, 0},
        {"curvature flow", 0.0f, 0.0f, 8},
        {"blur then curvature flow", 1.0f, 0.0f, 4},
    };
    const SphereField sphere;
    for (const SmoothingCase& c : cases) {
        SCOPED_TRACE(c.name);
        MesherParams params = plainParams();
        params.smoothPasses = c.smoothPasses;
        params.featureKeep = c.featureKeep;
        params.curvaturePasses = c.curvaturePasses;
        const Soup soup = march(sphere.field, params);
        expectClosedOutwardSphere(soup, sphere);
        const auto [smallest, largest] = radialRange(soup, sphere);
        EXPECT_LT(largest - smallest, 0.02f);
        EXPECT_NEAR(0.5f * (smallest + largest), sphere.r, 0.05f);
    }
}

// A flat snow layer over flat ground; the lattice's field itself is empty.
class SnowLayerFixture {
public:
    SnowLayerFixture(float ground, float pack, float flow) {
        const std::vector<float> g(16, ground), p(16, pack), f(16, flow);
        for (auto [array, values] : {std::pair{&terrain_, &g}, {&pack_, &p}, {&flow_, &f}}) {
            EXPECT_EQ(FluidCuda::deviceAlloc(*array, 16), cudaSuccess);
            cudaMemcpy(*array, values->data(), 16 * sizeof(float), cudaMemcpyHostToDevice);
        }
        layer_ = SnowLayer{terrain_, pack_, flow_, 4, 4, 0.3f, 0.0f, 0.0f};
    }
    ~SnowLayerFixture() {
        for (float** array : {&terrain_, &pack_, &flow_})
            FluidCuda::deviceFree(*array);
    }
    const SnowLayer* layer() const { return &layer_; }

private:
    float* terrain_ = nullptr;
    float* pack_ = nullptr;
    float* flow_ = nullptr;
    SnowLayer layer_{};
};

TEST_F(SuppliedFieldTest, SnowLayerRisesToItsTop) {
    const SnowLayerFixture snow(0.2f, 0.15f, 0.1f);
    const NodeField empty(GridP{10, 10, 8, kCell, 0.0f, 0.0f, 0.0f},
                          [](float, float, float) { return 0.0f; });
    SuppliedField supplied = empty.supplied();
    supplied.snow = snow.layer();
    MesherParams params = plainParams();
    params.snow = 1;
    const Soup soup = readSoup(marchSuppliedField(supplied, params));
    ASSERT_EQ(soup.triangles.size(), 8u * 7u * 7u);
    for (const Triangle& t : soup.triangles) {
        EXPECT_GT(faceNormal(t)[2], 0.0);
        for (const Point& p : t)
            EXPECT_NEAR(p[2], 0.45f, 1e-6f);
    }
}

struct StageCase {
    const char* name;
    void (*on)(MesherParams&);
    void (*off)(MesherParams&); // the stage's own switch at its off value
};

// Each stage changes the sphere when on and leaves it exactly as marched when switched off.
TEST_F(SuppliedFieldTest, EachFieldStageSwitchesOff) {
    const StageCase cases[] = {
        {"blur", [](MesherParams& p) { p.smoothPasses = 1.0f; },
         [](MesherParams& p) { p.smoothPasses = 0.0f; }},
        {"blur below its smallest partial pass", [](MesherParams& p) { p.smoothPasses = 0.01f; },
         [](MesherParams& p) { p.smoothPasses = 0.0001f; }},
        {"curvature flow", [](MesherParams& p) { p.curvaturePasses = 4; },
         [](MesherParams& p) { p.curvaturePasses = -3; }},
        {"micro detail", [](MesherParams& p) { p.microAmplitude = 0.05f; },
         [](MesherParams& p) { p.microAmplitude = 0.0001f; }},
        {"snow", [](MesherParams& p) { p.snow = 1; }, [](MesherParams& p) { p.snow = 0; }},
    };
    const SphereField sphere;
    // Ground at the sphere's equator with 0.3 of snow: raises the lower half's field.
    const SnowLayerFixture snow(-0.4f, 0.3f, 0.0f);
    SuppliedField supplied = sphere.field.supplied();
    supplied.snow = snow.layer();
    const auto marched = [&](const MesherParams& params) {
        return canonical(readSoup(marchSuppliedField(supplied, params)));
    };
    const auto plain = marched(plainParams());
    for (const StageCase& c : cases) {
        SCOPED_TRACE(c.name);
        MesherParams on = plainParams(), off = plainParams();
        c.on(on);
        c.off(off);
        EXPECT_NE(marched(on), plain);
        EXPECT_EQ(marched(off), plain);
    }
}

// A sheet of 2,163,200 triangles overflows the first buffer of 2,000,000: every triangle is counted, the
// buffer grows and one more march yields what a march into a big enough buffer yields.
class OverflowTest : public MesherTest {
protected:
    static constexpr int kSide = 523;
    static constexpr long long kTriangles = 8LL * (kSide - 3) * (kSide - 3);
    NodeField sheet_{GridP{kSide, kSide, 6, 0.01f, 0.0f, 0.0f, 0.0f},
                     [](float, float, float z) { return 1.0f + (0.0237f - z) / 0.04f; }};
};

TEST_F(OverflowTest, ReMarchEqualsAnUnconstrainedMarch) {
    const int first = marchSuppliedField(sheet_.supplied(), plainParams());
    EXPECT_EQ(first, kTriangles);
    EXPECT_EQ(triangleCount(), kTriangles);
    EXPECT_EQ(droppedTriangleCount(), 0);
    EXPECT_EQ(g_solver.mesher.bufferCapacity, kTriangles + kTriangles / 8);
    const auto reMarched = canonical(readSoup(first));

    const int second = marchSuppliedField(sheet_.supplied(), plainParams());
    ASSERT_EQ(second, kTriangles);
    EXPECT_EQ(canonical(readSoup(second)), reMarched);
}

// With 600 MiB free the buffer cannot grow past 2,000,000: the second march keeps what fits.
TEST_F(OverflowTest, SecondOverflowReportsDroppedTriangles) {
    kfxsim::setDeviceMemory(16 * kGiB, 600 * kMiB);
    EXPECT_EQ(marchSuppliedField(sheet_.supplied(), plainParams()), 2000000);
    EXPECT_EQ(triangleCount(), kTriangles);
    EXPECT_EQ(droppedTriangleCount(), kTriangles - 2000000);
    std::vector<float> triangles(9 * 10);
    EXPECT_EQ(readMeshTriangles(triangles.data(), 10), 10);
}
