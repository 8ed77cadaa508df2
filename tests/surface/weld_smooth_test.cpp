// The weld and the Taubin smoother of the CPU surface build, on marched spheres and hand-made triangles:
// a welded sphere is a closed manifold with the exact vertex count, small passes are kept, corners weld by
// their key, centroid bands split a surface without a seam, and smoothing keeps the volume, removes noise,
// leaves boundaries alone and gives the same positions on any number of threads.
#include "surface_build_checks.h"

#include "object/surface/cpu_surface_passes.h"
#include "surface/surface_mesher.h"
#include "surface/weld/edge_buckets.h"
#include "surface/weld/smooth.h"
#include "surface/weld/worker_ranges.h"

#include "platform/cuda/kfx_sim_device.h"
#include "settings/settings_record.h"
#include "solver/core/solver_state.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <map>
#include <mutex>
#include <numeric>
#include <set>
#include <thread>
#include <vector>

using namespace meshtest;
using FluidCuda::g_solver;

namespace {

constexpr float kCell = 0.1f;

struct Marched {
    Soup soup;
    SurfaceMeshBuilder builder;
};

// Marches the sphere and welds the pass into a fresh build as the surface build does.
Marched marchAndWeld(const SphereNodes& sphere, bool weld) {
    SurfaceBuild build(simSettings());
    const int readable = marchSuppliedField(sphere.field.supplied(), plainParams());
    Marched out{readSoup(readable), {}};
    appendReadableTriangles(build, readable, false, weld, 7, kBandBelowAll, kBandAboveAll);
    dropWeldLeftovers(build.builder);
    out.builder = std::move(build.builder);
    return out;
}

SphereNodes largeSphere() {
    return SphereNodes(GridP{25, 25, 25, kCell, -1.2f, -1.2f, -1.2f}, 0.013f, -0.021f, 0.007f, 0.83f);
}

// Distance of every vertex from the centre: root-mean-square deviation from the mean.
double radialNoise(const std::vector<Point3>& positions, const SphereNodes& s) {
    double sum = 0.0, squares = 0.0;
    for (const Point3& p : positions) {
        const double r = std::sqrt(double(p.x - s.cx) * (p.x - s.cx) + double(p.y - s.cy) * (p.y - s.cy) +
                                   double(p.z - s.cz) * (p.z - s.cz));
        sum += r;
        squares += r * r;
    }
    const double mean = sum / double(positions.size());
    return std::sqrt(std::max(0.0, squares / double(positions.size()) - mean * mean));
}

// Moves every vertex along its radius by up to +-amplitude, from a fixed hash of its index.
void addRadialNoise(std::vector<Point3>& positions, const SphereNodes& s, float amplitude) {
    for (std::size_t v = 0; v < positions.size(); ++v) {
        std::uint32_t x = std::uint32_t(v) * 0x9E3779B1u + 12345u;
        x ^= x >> 16, x *= 0x7feb352du, x ^= x >> 15;
        const float jitter = (float(x & 0xFFFFFF) / 16777216.0f - 0.5f) * 2.0f * amplitude;
        const Point3 centre(s.cx, s.cy, s.cz);
        positions[v] = positions[v] + (positions[v] - centre).Normalize() * jitter;
    }
}

} // namespace

class WeldTest : public MesherTest {};

struct SphereCase {
    const char* name;
    SphereNodes sphere;
    bool fewerThanAThousand;
};

// The quantised weld joins the corners the march made identical, and corners closer than its tolerance:
// every edge in two faces walked once each way, and the vertex count of a closed sphere, V = F / 2 + 2.
// A splash of a few hundred triangles is part of the surface like any other.
TEST_F(WeldTest, MarchedSphereWeldsIntoAClosedManifold) {
    const SphereCase cases[] = {
        {"sphere of thousands of triangles", largeSphere(), false},
        {"small splash", SphereNodes(GridP{9, 9, 9, kCell, 0.0f, 0.0f, 0.0f}, 0.41f, 0.39f, 0.42f, 0.17f),
         true},
    };
    for (const SphereCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Marched m = marchAndWeld(c.sphere, true);
        ASSERT_FALSE(m.soup.triangles.empty());
        EXPECT_EQ(m.soup.triangles.size() < 1000, c.fewerThanAThousand);
        const Welded exact = weldExact(m.soup);
        const Welded welded = asWelded(m.builder);
        EXPECT_LE(welded.vertices.size(), exact.vertices.size());
        EXPECT_GT(welded.vertices.size(), exact.vertices.size() / 2);
        const EdgeReport edges = checkEdges(welded);
        EXPECT_TRUE(isClosedAndOriented(edges))
            << "boundary " << edges.boundaryEdges << ", overused " << edges.overusedEdges << ", misoriented "
            << edges.misorientedEdges;
        EXPECT_EQ(2 * welded.vertices.size(), welded.faces.size() + 4) << "V = F / 2 + 2";
        for (const std::int32_t id : m.builder.faceIds)
            ASSERT_EQ(id, 7);
    }
}

// Without welding every kept triangle has three vertices of its own.
TEST_F(WeldTest, WeldOffGivesEveryCornerItsOwnVertex) {
    const Marched m = marchAndWeld(largeSphere(), false);
    EXPECT_GT(m.builder.faceCount(), 0);
    EXPECT_EQ(m.builder.vertexCount(), 3 * m.builder.faceCount());
}

// Two bands that meet at a height, welded into one builder, give the whole closed sphere: the seam welds.
TEST_F(WeldTest, CentroidBandsSplitASurfaceWithoutASeam) {
    const SphereNodes sphere = largeSphere();
    SurfaceBuild whole(simSettings()), banded(simSettings());
    const int readable = marchSuppliedField(sphere.field.supplied(), plainParams());
    appendReadableTriangles(whole, readable, false, true, 0, kBandBelowAll, kBandAboveAll);
    appendReadableTriangles(banded, readable, false, true, 0, kBandBelowAll, sphere.cz);
    const int lower = banded.builder.faceCount();
    appendReadableTriangles(banded, readable, false, true, 0, sphere.cz, kBandAboveAll);
    EXPECT_GT(lower, 0);
    EXPECT_LT(lower, banded.builder.faceCount());
    EXPECT_EQ(banded.builder.faceCount(), whole.builder.faceCount());
    EXPECT_EQ(banded.builder.vertexCount(), whole.builder.vertexCount());
}

struct KeyCase {
    const char* name;
    float offsetX; // of the second triangle's shared corners, in units of the 1.0 cell (tolerance 0.2)
    float baseX;   // where the shared edge lies
    int vertices;
};

// Corners weld when they round to the same key and never otherwise, however close; welded corners add
// up their attributes.
TEST_F(WeldTest, CornersWeldByTheirKey) {
    const KeyCase cases[] = {
        {"0.09 cells apart, one key", 0.09f, 0.0f, 4},
        {"identical", 0.0f, 0.0f, 4},
        {"0.01 cells apart across a rounding boundary", 0.01f, 0.095f, 6},
        {"0.09 cells apart across a rounding boundary", 0.09f, 0.06f, 6},
        {"negative side of the origin, one key", 0.02f, -0.05f, 4},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        SurfaceMeshBuilder builder;
        const float b = c.baseX, o = c.baseX + c.offsetX;
        const float first[9] = {b, 0, 0, b, 1, 0, -1, 0, 0};
        const float second[9] = {o, 1, 0, o, 0, 0, 1, 0, 0};
        const float ones[3] = {1, 1, 1}, twos[3] = {2, 2, 2};
        addWeldedTriangle(builder, first, ones, 0.2f, 0);
        addWeldedTriangle(builder, second, twos, 0.2f, 1);
        EXPECT_EQ(builder.vertexCount(), c.vertices);
        EXPECT_EQ(builder.faceCount(), 2);
        if (c.vertices == 4) {
            EXPECT_EQ(builder.attributeCount[0], 2);
            EXPECT_FLOAT_EQ(builder.attributeSum[0], 3.0f);
        }
    }
}

// A key takes each axis's q as llrint rounds it (ties to even, negatives too), keeps its low 21 bits, and
// gives them back as two's complement, for coordinates across many tolerances, exact ties among them.
TEST_F(WeldTest, KeysRoundEachAxisAsLlrint) {
    std::uint32_t state = 12345u;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state;
    };
    for (int n = 0; n < 20000; ++n) {
        const float tolerance = n % 4 == 0 ? 0.5f : 0.001f + float(next() % 100000u) * 0.0001f;
        // Every fourth position lies on ties of a tolerance of a half: q = k + 0.5 exactly.
        const auto coordinate = [&] {
            return n % 4 == 0 ? (float(int(next() % 2001u) - 1000) + 0.5f) * 0.5f
                              : (float(next() % 2000001u) - 1000000.0f) * 0.0137f;
        };
        const Point3 p(coordinate(), coordinate(), coordinate());
        const std::uint64_t key = weldKey(p, tolerance);
        const float inverse = 1.0f / tolerance;
        const float axes[3] = {p.x, p.y, p.z};
        for (int axis = 0; axis < 3; ++axis) {
            const long long q = std::llrint(axes[axis] * inverse);
            ASSERT_EQ((key >> (21 * (2 - axis))) & 0x1FFFFF, std::uint64_t(q) & 0x1FFFFF) << axes[axis];
            if (q >= -(1 << 20) && q < (1 << 20)) {
                ASSERT_EQ(weldKeyAxis(key, axis), q);
            }
        }
    }
}

// A sliver without area is dropped; a face whose corners share a key keeps no face but its vertices.
TEST_F(WeldTest, DegenerateTrianglesKeepNoFace) {
    SurfaceMeshBuilder builder;
    const float line[9] = {0, 0, 0, 1, 0, 0, 2, 0, 0};
    addWeldedTriangle(builder, line, nullptr, 0.2f, 0);
    EXPECT_EQ(builder.vertexCount(), 0);
    const float collapsing[9] = {0, 0, 0, 0.05f, 0, 0, 0, 1, 0};
    addWeldedTriangle(builder, collapsing, nullptr, 0.2f, 0);
    EXPECT_EQ(builder.faceCount(), 0);
    EXPECT_EQ(builder.vertexCount(), 2);
    EXPECT_EQ(builder.attributeCount[0], 2);
}

class SmoothTest : public MesherTest {
protected:
    void SetUp() override {
        MesherTest::SetUp();
        marched = marchAndWeld(sphere, true);
        noisy = marched.builder.positions;
        addRadialNoise(noisy, sphere, 0.3f * kCell);
    }
    std::vector<Point3> smoothed(int passes, float amount, int threads) const {
        std::vector<Point3> positions = noisy;
        taubinSmooth(positions, marched.builder.faceIndices, passes, amount, threads);
        return positions;
    }
    SphereNodes sphere = largeSphere();
    Marched marched;
    std::vector<Point3> noisy;
};

// Smoothing takes most of the noise out and keeps the enclosed volume.
TEST_F(SmoothTest, KeepsTheVolumeAndReducesNoise) {
    Welded before = asWelded(marched.builder);
    for (std::size_t v = 0; v < noisy.size(); ++v)
        before.vertices[v] = {noisy[v].x, noisy[v].y, noisy[v].z};
    const std::vector<Point3> after = smoothed(4, 1.2f, 1);
    Welded relaxed = before;
    for (std::size_t v = 0; v < after.size(); ++v)
        relaxed.vertices[v] = {after[v].x, after[v].y, after[v].z};

    EXPECT_NEAR(enclosedVolume(relaxed), enclosedVolume(before), 0.01 * enclosedVolume(before));
    EXPECT_LT(radialNoise(after, sphere), 0.4 * radialNoise(noisy, sphere));
}

// Each vertex reads the previous step only, so ranges and threads cannot change a bit of the result.
TEST_F(SmoothTest, ResultDoesNotDependOnTheThreadCount) {
    const std::vector<Point3> reference = smoothed(3, 0.8f, 1);
    for (const int threads : {7, 16}) {
        SCOPED_TRACE(threads);
        const std::vector<Point3> positions = smoothed(3, 0.8f, threads);
        ASSERT_EQ(positions.size(), reference.size());
        for (std::size_t v = 0; v < positions.size(); ++v)
            ASSERT_EQ(positions[v], reference[v]) << "vertex " << v;
    }
}

// At most 10 lambda / mu pairs run, however many are asked for.
TEST_F(SmoothTest, PassesAreCappedAtTen) {
    EXPECT_EQ(smoothed(25, 0.6f, 1), smoothed(10, 0.6f, 1));
    EXPECT_NE(smoothed(9, 0.6f, 1), smoothed(10, 0.6f, 1));
}

// A vertex on an open border does not move; with no weld every vertex is a border vertex.
TEST_F(SmoothTest, BordersStayWhereTheyAre) {
    const Marched unwelded = marchAndWeld(sphere, false);
    std::vector<Point3> positions = unwelded.builder.positions;
    taubinSmooth(positions, unwelded.builder.faceIndices, 5, 0.6f, 1);
    EXPECT_EQ(positions, unwelded.builder.positions);

    // A closed fan around a raised centre: the rim is a border and stays, the centre relaxes towards
    // the mean of the rim by lambda, then back out by mu.
    const std::vector<Point3> fan = {Point3(0.0f, 0.0f, 0.5f), Point3(1, 0, 0), Point3(0, 1, 0),
                                     Point3(-1, 0, 0), Point3(0, -1, 0)};
    const std::vector<std::int32_t> faces = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1};
    std::vector<Point3> relaxed = fan;
    taubinSmooth(relaxed, faces, 1, 0.6f, 1);
    EXPECT_EQ(std::vector<Point3>(relaxed.begin() + 1, relaxed.end()),
              std::vector<Point3>(fan.begin() + 1, fan.end()));
    const TaubinFactors f = taubinFactors(0.6f);
    EXPECT_NEAR(relaxed[0].z, 0.5f * (1.0f - f.lambda) * (1.0f - f.mu), 1e-6f);
}

// The device takes the host's steps bit for bit: a closed surface, every vertex on a border, a fan with its
// rim, a vertex where two fans meet (as many distinct neighbours as faces, yet pinched), an edge in four
// faces and a vertex of forty. Refused its memory, it leaves the positions as they were, and the next
// surface goes through again.
TEST_F(SmoothTest, TheDeviceSmoothsAsTheHostDoes) {
    struct Surface {
        const char* name;
        std::vector<Point3> positions;
        std::vector<std::int32_t> faces;
    };
    const Marched unwelded = marchAndWeld(sphere, false);
    const std::vector<Point3> fans = {Point3(0.0f, 0.0f, 0.5f),  Point3(1, 0, 0),
                                      Point3(0, 1, 0),           Point3(-1, 0, 0),
                                      Point3(0, -1, 0),          Point3(0.3f, 0.2f, 1.4f),
                                      Point3(-0.2f, 0.4f, 1.1f), Point3(0.1f, -0.5f, 1.2f)};
    // A vertex of forty faces, its neighbours listed in a row longer than a short sort takes.
    std::vector<Point3> wideFan = {Point3(0.1f, -0.2f, 0.7f)};
    std::vector<std::int32_t> wideFanFaces;
    for (int i = 0; i < 40; ++i) {
        const float angle = 0.157f * float(i);
        wideFan.push_back(Point3(std::cos(angle), std::sin(angle), 0.05f * float(i % 3)));
        wideFanFaces.insert(wideFanFaces.end(), {0, 1 + i, 1 + (i + 1) % 40});
    }
    const std::vector<Surface> surfaces = {
        {"noisy sphere", noisy, marched.builder.faceIndices},
        {"every vertex on a border", unwelded.builder.positions, unwelded.builder.faceIndices},
        {"fan and rim", fans, {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1}},
        {"two fans at one vertex", fans, {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 0, 5, 6, 0, 6, 7, 0, 7, 5}},
        {"an edge in four faces", fans, {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 0, 1, 5, 1, 0, 6, 5, 6, 7}},
        {"a vertex of forty faces", wideFan, wideFanFaces},
    };
    for (const Surface& surface : surfaces) {
        SCOPED_TRACE(surface.name);
        for (const auto& [passes, amount] : {std::pair{1, 0.6f}, std::pair{3, 0.8f}, std::pair{10, 1.2f}}) {
            std::vector<Point3> host = surface.positions, device = surface.positions;
            taubinSmooth(host, surface.faces, passes, amount, 1);
            ASSERT_TRUE(smoothSurfaceOnDevice(&device[0].x, std::int32_t(device.size()), surface.faces.data(),
                                              std::int64_t(surface.faces.size() / 3), taubinStepCount(passes),
                                              taubinFactors(amount)));
            for (std::size_t v = 0; v < host.size(); ++v)
                ASSERT_TRUE(std::memcmp(&host[v], &device[v], sizeof(Point3)) == 0) << "vertex " << v;
        }
    }

    freeSurfaceMesher();
    std::vector<Point3> refused = noisy;
    kfxsim::failAllocation(1);
    EXPECT_FALSE(
        smoothSurfaceOnDevice(&refused[0].x, std::int32_t(refused.size()), marched.builder.faceIndices.data(),
                              std::int64_t(marched.builder.faceIndices.size() / 3), 6, taubinFactors(0.8f)));
    kfxsim::failAllocation(0);
    EXPECT_EQ(refused, noisy);
    EXPECT_TRUE(
        smoothSurfaceOnDevice(&refused[0].x, std::int32_t(refused.size()), marched.builder.faceIndices.data(),
                              std::int64_t(marched.builder.faceIndices.size() / 3), 6, taubinFactors(0.8f)));
    EXPECT_EQ(refused, smoothed(3, 0.8f, 1));
}

TEST(SmoothingRules, FactorsAndThreadCounts) {
    const TaubinFactors strong = taubinFactors(2.0f);
    EXPECT_FLOAT_EQ(strong.lambda, 0.9f);
    EXPECT_NEAR(strong.mu, 1.0 / (0.1 - 1.0 / 0.9), 1e-5);
    EXPECT_FLOAT_EQ(taubinFactors(0.001f).lambda, 0.01f);
    EXPECT_LT(taubinFactors(0.6f).mu, -taubinFactors(0.6f).lambda) << "mu inflates a little more";

    struct ThreadCase {
        std::int64_t vertices;
        unsigned hardware;
        int threads;
    };
    const ThreadCase cases[] = {{16383, 8, 1},   {32767, 8, 1},   {32768, 8, 2},     {800000, 8, 8},
                                {5000000, 8, 8}, {5000000, 0, 4}, {5000000, 64, 16}, {800000, 1, 1}};
    for (const ThreadCase& c : cases)
        EXPECT_EQ(smoothingThreadCount(c.vertices, c.hardware), c.threads) << c.vertices << " " << c.hardware;
}

// Memory running out in the weld's or the smoother's threads is an exception like any other: it reaches the
// caller, whichever range threw it, and only after every other range has run to its end (a range still
// running would work on what the caller has let go).
TEST(WorkerRanges, AnExceptionOfAnyRangeReachesTheCallerOnceEveryRangeIsDone) {
    for (const int throwing : {0, 3}) {
        SCOPED_TRACE(throwing);
        std::atomic<int> finished{0};
        EXPECT_THROW(runOnRanges(80, 6,
                                 [&](int range, std::int64_t, std::int64_t) {
                                     if (range == throwing) throw std::bad_alloc();
                                     std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                     ++finished;
                                 }),
                     std::bad_alloc);
        EXPECT_EQ(finished.load(), 5);
    }
}

// The ranges of a call run side by side, a thread each, and the threads are kept: a second call's ranges
// run on the first call's threads. A call made from within a range, or from a second thread while one
// runs, runs its ranges where it is called: neither waits on threads busy with another call.
TEST(WorkerRanges, RangesRunSideBySideOnKeptThreadsAndNestedOrConcurrentCallsFinish) {
    const auto threadsOfOneCall = [] {
        std::mutex held;
        std::set<std::thread::id> threads;
        std::atomic<int> started{0};
        std::atomic<bool> allStarted{true};
        runOnRanges(4, 4, [&](int, std::int64_t, std::int64_t) {
            ++started;
            // All four can only have started if they run side by side.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (started.load() < 4 && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            if (started.load() < 4) allStarted = false;
            const std::lock_guard<std::mutex> lock(held);
            threads.insert(std::this_thread::get_id());
        });
        EXPECT_TRUE(allStarted.load());
        return threads;
    };
    const std::set<std::thread::id> first = threadsOfOneCall();
    EXPECT_EQ(first.size(), 4u);
    EXPECT_EQ(threadsOfOneCall(), first);

    std::atomic<int> nested{0};
    runOnRanges(3, 3, [&](int, std::int64_t, std::int64_t) {
        runOnRanges(5, 5, [&](int, std::int64_t, std::int64_t) { ++nested; });
    });
    EXPECT_EQ(nested.load(), 15);

    std::atomic<int> ranRanges{0};
    const auto manyCalls = [&] {
        for (int call = 0; call < 50; ++call)
            runOnRanges(8, 8, [&](int, std::int64_t, std::int64_t) { ++ranRanges; });
    };
    std::thread second(manyCalls);
    manyCalls();
    second.join();
    EXPECT_EQ(ranRanges.load(), 800);
}

// The ranges are claimed by whichever thread comes first, the caller among them: every range runs once with
// the bounds its number gives, however many more ranges there are than threads, and a call of more ranges
// than the claims can count runs them all on the caller.
TEST(WorkerRanges, EveryRangeRunsOnceWithItsOwnBoundsHoweverManyAreClaimed) {
    for (const int ranges : {2, 17, 300, 65535, 70000}) {
        SCOPED_TRACE(ranges);
        const std::int64_t count = 3 * std::int64_t(ranges) + 1;
        const std::int64_t size = (count + ranges - 1) / ranges;
        std::vector<std::atomic<int>> runs(static_cast<std::size_t>(ranges));
        std::atomic<bool> boundsRight{true};
        runOnRanges(count, ranges, [&](int range, std::int64_t first, std::int64_t end) {
            ++runs[std::size_t(range)];
            if (first != std::min(count, range * size) || end != std::min(count, first + size))
                boundsRight = false;
        });
        EXPECT_TRUE(boundsRight.load());
        EXPECT_TRUE(std::all_of(runs.begin(), runs.end(), [](const std::atomic<int>& n) { return n == 1; }));
    }
}

// The edge buckets of a small surface (sorted where they are asked for) and of a large one (sorted on
// several ranges): each vertex lists its edges to larger vertices with their faces, in the order of the
// faces and their corners, and the edges in more than two faces are found, in a bucket of a few edges and
// in one of dozens (vertex 0, the hub of a fan).
TEST(EdgeBucketsTest, EveryVertexListsItsEdgesInFaceOrderAndTheCrowdedOnesAreFound) {
    for (const int side : {12, 160}) {
        SCOPED_TRACE(side);
        const int row = side + 1;
        std::vector<std::int32_t> faces;
        const auto add = [&](std::int32_t a, std::int32_t b, std::int32_t c) {
            faces.insert(faces.end(), {a, b, c});
        };
        for (int j = 0; j < side; ++j)
            for (int i = 0; i < side; ++i) {
                const std::int32_t v = j * row + i;
                add(v, v + 1, v + row + 1);
                add(v, v + row + 1, v + row);
            }
        // A fan from vertex 0 over the last row's and the last column's edges, then faces again over a grid
        // square and a fan edge.
        for (int i = 0; i < side; ++i) {
            add(0, side * row + i, side * row + i + 1);
            add(0, (i + 1) * row + side, i * row + side);
        }
        add(row + 2, row + 3, 2 * row + 3);
        add(row + 3, row + 2, 3 * row + 5);
        add(0, side * row + 4, side * row + 5);
        const std::size_t vertexCount = std::size_t(row) * std::size_t(row);

        std::vector<std::vector<EdgeBuckets::Edge>> expected(vertexCount);
        std::map<std::pair<std::int32_t, std::int32_t>, int> facesOfEdge;
        for (std::size_t f = 0; f < faces.size() / 3; ++f)
            for (int c = 0; c < 3; ++c) {
                const std::int32_t a = faces[3 * f + c], b = faces[3 * f + (c + 1) % 3];
                expected[std::size_t(std::min(a, b))].emplace_back(std::max(a, b), std::int32_t(f));
                ++facesOfEdge[{std::min(a, b), std::max(a, b)}];
            }
        std::set<std::pair<std::int32_t, std::int32_t>> expectedCrowded; // (u < v)
        for (const auto& [edge, count] : facesOfEdge)
            if (count > 2) expectedCrowded.insert(edge);
        ASSERT_GT(expected[0].size(), 32u) << "vertex 0's bucket is sorted, not counted through";
        ASSERT_TRUE(expectedCrowded.count({row + 2, row + 3}) && expectedCrowded.count({0, side * row + 5}))
            << "crowded edges in a small bucket and in vertex 0's";

        std::vector<std::pair<std::int32_t, std::int32_t>> crowded;
        const EdgeBuckets edges(faces, vertexCount, &crowded);
        ASSERT_EQ(edges.vertexCount(), std::int32_t(vertexCount));
        for (std::size_t v = 0; v < vertexCount; ++v) {
            const std::span<const EdgeBuckets::Edge> listed = edges.edgesOf(std::int32_t(v));
            ASSERT_TRUE(std::equal(listed.begin(), listed.end(), expected[v].begin(), expected[v].end()))
                << "vertex " << v;
        }
        using EdgeSet = std::set<std::pair<std::int32_t, std::int32_t>>;
        EXPECT_EQ(EdgeSet(crowded.begin(), crowded.end()), expectedCrowded);
        EXPECT_EQ(crowded.size(), expectedCrowded.size());
    }
}

// The kept threads end when asked, before the library holding their code is unloaded: none is left
// behind, and a later call starts new ones.
TEST(WorkerRanges, StoppingEndsTheKeptThreadsAndALaterCallStartsAfresh) {
    const auto threadsOfProcess = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                             std::filesystem::directory_iterator());
    };
    std::atomic<int> ran{0};
    runOnRanges(4, 4, [&](int, std::int64_t, std::int64_t) { ++ran; });
    const auto kept = threadsOfProcess();
    stopRangeHelpers();
    // A joined thread's entry can outlive the join for a moment, while the system finishes its exit.
    for (int wait = 0; wait < 1000 && threadsOfProcess() > kept - 3; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto stopped = threadsOfProcess();
    EXPECT_LE(stopped, kept - 3);
    runOnRanges(4, 4, [&](int, std::int64_t, std::int64_t) { ++ran; });
    EXPECT_EQ(ran.load(), 8);
    EXPECT_GE(threadsOfProcess(), stopped + 3);
}

// What a fold of the weld leaves on an edge of the surface: a closed pocket (a thin tetrahedron) and a
// flat sliver wound both ways. Each puts that edge in more than two faces; both go, and the sphere is as
// it was. marchAndWeld has already cleaned the sphere, so a second call changes nothing.
TEST_F(WeldTest, PocketsTheWeldFoldsOutAreRemoved) {
    const Marched m = marchAndWeld(largeSphere(), true);
    SurfaceMeshBuilder folded = m.builder;
    EXPECT_EQ(dropWeldLeftovers(folded), 0);
    EXPECT_EQ(folded.positions, m.builder.positions);

    const std::int32_t a = folded.faceIndices[0], b = folded.faceIndices[1], c = folded.faceIndices[2];
    const Point3 ab = (folded.positions[std::size_t(a)] + folded.positions[std::size_t(b)]) * 0.5f;
    const Point3 bc = (folded.positions[std::size_t(b)] + folded.positions[std::size_t(c)]) * 0.5f;
    const std::int32_t p = folded.vertexCount(), q = p + 1, r = p + 2;
    for (const Point3& at :
         {ab + Point3(0.01f, 0.0f, 0.0f), ab + Point3(0.0f, 0.01f, 0.0f), bc + Point3(0.0f, 0.0f, 0.01f)}) {
        folded.positions.push_back(at);
        folded.attributeSum.push_back(0.0f);
        folded.attributeCount.push_back(1);
    }
    const std::int32_t added[6][3] = {{a, b, p}, {b, a, q}, {a, p, q}, {b, q, p}, {b, c, r}, {c, b, r}};
    for (const auto& f : added) {
        folded.faceIndices.insert(folded.faceIndices.end(), f, f + 3);
        folded.faceIds.push_back(7);
    }
    EXPECT_FALSE(isClosedAndOriented(checkEdges(asWelded(folded))));

    EXPECT_EQ(dropWeldLeftovers(folded), 6);
    EXPECT_EQ(folded.faceIndices, m.builder.faceIndices);
    EXPECT_EQ(folded.positions, m.builder.positions);
}

// The same builder, field by field and bit for bit.
void expectSameBuilder(const SurfaceMeshBuilder& a, const SurfaceMeshBuilder& b) {
    const auto bitsOf = [](const std::vector<float>& values) {
        std::vector<std::uint32_t> bits(values.size());
        std::memcpy(bits.data(), values.data(), values.size() * sizeof(float));
        return bits;
    };
    EXPECT_EQ(a.positions, b.positions);
    EXPECT_EQ(bitsOf(a.attributeSum), bitsOf(b.attributeSum));
    EXPECT_EQ(a.attributeCount, b.attributeCount);
    EXPECT_EQ(a.faceIndices, b.faceIndices);
    EXPECT_EQ(a.faceIds, b.faceIds);
    EXPECT_EQ(a.unnamedFlat, b.unnamedFlat);
    EXPECT_EQ(a.weldedFaces, b.weldedFaces);
    ASSERT_EQ(a.welded.size(), b.welded.size());
    for (std::size_t n = 0; n < a.welded.size(); ++n) {
        const WeldedTriangle &x = a.welded[n], &y = b.welded[n];
        ASSERT_TRUE(std::memcmp(x.corners, y.corners, sizeof x.corners) == 0 &&
                    std::memcmp(x.attributes, y.attributes, sizeof x.attributes) == 0 &&
                    std::equal(x.vertices, x.vertices + 3, y.vertices) && x.passId == y.passId &&
                    x.faceBefore == y.faceBefore && x.flat == y.flat)
            << "welded triangle " << n;
    }
}

// A marched noise surface (pinched by the weld, collapsed triangles among its own) with flat slivers
// between some of its corners, welded in two calls as two tiles of one pass are: triangle by triangle,
// and in ranges on threads. Every vertex, sum (of uneven attributes, whose float sums depend on their
// order), face and record agrees, however many ranges.
TEST_F(WeldTest, WeldingInRangesGivesTheWeldOfOneTriangleAtATime) {
    const NodeField noise(GridP{14, 14, 14, kCell, -0.7f, -0.6f, -0.65f}, [](float x, float y, float z) {
        return 1.0f +
               0.9f * std::sin(17.0f * x + 3.0f) * std::sin(13.0f * y - 1.0f) * std::sin(11.0f * z + 2.0f);
    });
    const int readable = marchSuppliedField(noise.supplied(), plainParams());
    const Soup soup = readSoup(readable);
    ASSERT_GT(soup.triangles.size(), 1000u);
    std::vector<float> triangles;
    for (const Triangle& t : soup.triangles)
        for (const Point& p : t)
            triangles.insert(triangles.end(), {p[0], p[1], p[2]});
    // Every seventh triangle again as a sliver from its first corner to the middle of the other two.
    const std::size_t marched = soup.triangles.size();
    for (std::size_t t = 0; t < marched; t += 7) {
        const float* c = triangles.data() + 9 * t;
        float sliver[9];
        for (int a = 0; a < 3; ++a) {
            sliver[a] = c[a];
            sliver[3 + a] = c[3 + a];
            sliver[6 + a] = 0.5f * (c[a] + c[3 + a]);
        }
        triangles.insert(triangles.end(), sliver, sliver + 9);
    }
    const std::size_t count = triangles.size() / 9;
    std::vector<float> attributes(3 * count);
    for (std::size_t a = 0; a < attributes.size(); ++a)
        attributes[a] = 0.1f + float((a * 2654435761u) % 1000u) * 0.00731f;
    // Two tiles: the first and the second half of a shuffled order.
    std::vector<std::int32_t> order(count);
    for (std::size_t n = 0; n < count; ++n)
        order[n] = std::int32_t((n * 7919u) % count);
    ASSERT_EQ(std::set<std::int32_t>(order.begin(), order.end()).size(), count);
    const float tolerance = 0.2f * kCell;
    const std::size_t half = count / 2;

    SurfaceMeshBuilder oneByOne;
    for (const auto& [first, end] : {std::pair{std::size_t(0), half}, std::pair{half, count}}) {
        for (std::size_t n = first; n < end; ++n)
            addWeldedTriangle(oneByOne, triangles.data() + 9 * std::size_t(order[n]),
                              attributes.data() + 3 * std::size_t(order[n]), tolerance, 3);
        nameLateCorners(oneByOne, tolerance, 3);
    }
    ASSERT_GT(checkEdges(asWelded(oneByOne)).overusedEdges, 0) << "the weld pinches this surface";
    ASSERT_TRUE(std::any_of(oneByOne.welded.begin(), oneByOne.welded.end(), [](const WeldedTriangle& t) {
        return t.flat && std::find(t.vertices, t.vertices + 3, -1) == t.vertices + 3;
    }));
    // The second tile, which no pass welds onto, leaves its keys out of the weld map or keeps them.
    for (const int ranges : {1, 2, 5, 16})
        for (const bool keepLastKeys : {true, false}) {
            SCOPED_TRACE(testing::Message() << ranges << " ranges, last keys kept " << keepLastKeys);
            SurfaceMeshBuilder inRanges;
            addWeldedTriangles(inRanges, triangles.data(), attributes.data(), order.data(),
                               std::int64_t(half), tolerance, 3, ranges);
            nameLateCorners(inRanges, tolerance, 3);
            const std::size_t keysOfFirstTile = inRanges.weldMap.entries();
            addWeldedTriangles(inRanges, triangles.data(), attributes.data(), order.data() + half,
                               std::int64_t(count - half), tolerance, 3, ranges, keepLastKeys);
            nameLateCorners(inRanges, tolerance, 3);
            expectSameBuilder(oneByOne, inRanges);
            EXPECT_EQ(inRanges.weldMap.entries() > keysOfFirstTile, keepLastKeys);
        }

    // Without an order the triangles are welded as they lie.
    SurfaceMeshBuilder inOrder, unordered;
    std::vector<std::int32_t> identity(count);
    std::iota(identity.begin(), identity.end(), 0);
    addWeldedTriangles(inOrder, triangles.data(), attributes.data(), identity.data(), std::int64_t(count),
                       tolerance, 3, 5);
    addWeldedTriangles(unordered, triangles.data(), attributes.data(), nullptr, std::int64_t(count),
                       tolerance, 3, 5);
    expectSameBuilder(inOrder, unordered);
}

struct PinchCase {
    const char* name;
    std::uint32_t seed;
    float blur; // simulation cells of blur over the noise
};

// Noise about the iso level, blurred: many nodes lie close to the level, where crossings of two parts of
// the surface that pass by each other meet within the weld's tolerance. Welded, such a field's surface is
// pinched (edges in more than two faces); after the clean-up every edge is in exactly two faces, walked
// once each way, and every vertex is a corner the march made. In the lightly blurred fields, flat
// triangles met before any triangle had made a vertex for some of their corners are needed to close the
// surface where the weld is undone.
TEST_F(WeldTest, PinchesOfTheWeldAreUndone) {
    const PinchCase cases[] = {{"light blur", 0u, 1.0f},        {"light blur, another noise", 2u, 1.0f},
                               {"heavier blur", 1u, 2.0f},      {"half a cell of blur", 2u, 0.5f},
                               {"0.7 cells of blur", 3u, 0.7f}, {"light blur, a third noise", 9u, 1.0f}};
    for (const PinchCase& c : cases) {
        SCOPED_TRACE(c.name);
        const NodeField noise(GridP{16, 16, 16, kCell, -0.7f, -0.6f, -0.65f}, [&](float x, float y, float z) {
            std::uint32_t h = std::uint32_t(std::lrint(x * 1000 + 7)) * 73856093u ^
                              std::uint32_t(std::lrint(y * 1000 + 9)) * 19349663u ^
                              std::uint32_t(std::lrint(z * 1000 + 11)) * 83492791u ^ c.seed * 2654435761u;
            h ^= h >> 15, h *= 0x2c1b3c6du, h ^= h >> 12, h *= 0x297a2d39u, h ^= h >> 15;
            return 2.0f * float(h & 0xFFFFFF) / 16777216.0f;
        });
        MesherParams params = plainParams();
        params.closedWalls = 1;
        params.smoothPasses = c.blur;
        const int readable = marchSuppliedField(noise.supplied(), params);
        const Soup soup = readSoup(readable);
        SurfaceBuild build(simSettings());
        appendReadableTriangles(build, readable, false, true, 0, kBandBelowAll, kBandAboveAll);
        EXPECT_GT(checkEdges(asWelded(build.builder)).overusedEdges, 0) << "the weld pinches this surface";

        dropWeldLeftovers(build.builder);
        const EdgeReport edges = checkEdges(asWelded(build.builder));
        EXPECT_TRUE(isClosedAndOriented(edges))
            << "boundary " << edges.boundaryEdges << ", overused " << edges.overusedEdges << ", misoriented "
            << edges.misorientedEdges;
        std::set<Point> corners;
        for (const Triangle& t : soup.triangles)
            corners.insert(t.begin(), t.end());
        for (const Point3& p : build.builder.positions)
            ASSERT_TRUE(corners.count(Point{p.x, p.y, p.z})) << p.x << " " << p.y << " " << p.z;
    }
}
