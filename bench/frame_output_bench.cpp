// What kfx writes a frame for a finely meshed liquid surface: its preview picture (some 110,000 small shaded
// triangles and 12,000 whitewater dots over a ground box) drawn on one worker and on all of them, the
// picture written as PNG, and the surface, with a map channel of velocities, written as OBJ.
#include "host/obj_mesh.h"
#include "host/png_writer.h"
#include "host/preview_render.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace kfx::host;

float surfaceHeight(float x, float y) {
    return 40.0f + 15.0f * std::sin(x / 23.0f) * std::cos(y / 17.0f) + 5.0f * std::sin(x / 7.0f + y / 5.0f);
}

Point3 surfaceNormal(float x, float y) {
    const float step = 0.01f;
    const float dx = (surfaceHeight(x + step, y) - surfaceHeight(x - step, y)) / (2.0f * step);
    const float dy = (surfaceHeight(x, y + step) - surfaceHeight(x, y - step)) / (2.0f * step);
    return Point3(-dx, -dy, 1.0f).Normalize();
}

// A wavy sheet of 2 x 234 x 234 triangles over 400 x 120 units in the water's blue, in streams as a render
// item draws them, and dots over it.
PreviewItems surfaceItems() {
    constexpr int kQuads = 234;
    constexpr float kWidth = 400.0f, kDepth = 120.0f;
    const auto corner = [](int i, int j) {
        const float x = -0.5f * kWidth + kWidth * float(i) / kQuads,
                    y = -0.5f * kDepth + kDepth * float(j) / kQuads;
        return Point3(x, y, surfaceHeight(x, y));
    };
    std::vector<Point3> positions, normals;
    for (int j = 0; j < kQuads; ++j)
        for (int i = 0; i < kQuads; ++i) {
            const Point3 a = corner(i, j), b = corner(i + 1, j), c = corner(i + 1, j + 1),
                         d = corner(i, j + 1);
            for (const Point3& p : {a, b, c, a, c, d}) {
                positions.push_back(p);
                normals.push_back(surfaceNormal(p.x, p.y));
            }
        }
    PreviewItems items;
    PreviewTriangleList& sheet = items.triangleLists.emplace_back();
    sheet.positions.Initialize(sizeof(Point3), positions.size(), positions.data());
    sheet.normals.Initialize(sizeof(Point3), normals.size(), normals.data());
    sheet.count = positions.size() / 3;
    sheet.tm = Matrix3(TRUE);
    sheet.colour = Point3(0.25f, 0.5f, 0.85f);
    sheet.shininess = 40.0f;
    for (int k = 0; k < 12000; ++k) {
        // Scattered evenly without a pattern: the plastic number's low-discrepancy sequence.
        const float x = kWidth * (std::fmod(0.7548777f * float(k), 1.0f) - 0.5f);
        const float y = kDepth * (std::fmod(0.5698403f * float(k), 1.0f) - 0.5f);
        items.points.push_back(Point3(x, y, surfaceHeight(x, y) + 1.0f));
        items.pointColours.push_back(Point3(0.95f, 0.97f, 1.0f));
    }
    return items;
}

struct Scene {
    Mesh ground;
    std::vector<PreviewShape> shapes;
    PreviewItems items = surfaceItems();
    PreviewCamera camera;
    Scene() {
        ground.setNumVerts(8);
        ground.setNumFaces(12);
        for (int v = 0; v < 8; ++v)
            ground.verts[v] =
                Point3(v & 1 ? 260.0f : -260.0f, v & 2 ? 120.0f : -120.0f, v & 4 ? 0.0f : -10.0f);
        const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                 {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (int q = 0; q < 6; ++q) {
            ground.faces[2 * q].setVerts(quads[q][0], quads[q][1], quads[q][2]);
            ground.faces[2 * q + 1].setVerts(quads[q][0], quads[q][2], quads[q][3]);
            ground.faces[2 * q].setSmGroup(1u << q);
            ground.faces[2 * q + 1].setSmGroup(1u << q);
        }
        shapes.push_back({&ground, Matrix3(), Point3(0.6f, 0.6f, 0.6f), 0.0f});
        camera.position = Point3(-30.0f, -390.0f, 240.0f);
        camera.target = Point3(0.0f, 0.0f, 55.0f);
        camera.fovDegrees = 45.0f;
    }
};

const Scene& scene() {
    static const Scene built;
    return built;
}

// range(0): the preview's workers, 0 for one per hardware thread.
void BM_PreviewOfASurface(benchmark::State& state) {
    setPreviewWorkers(int(state.range(0)));
    PreviewWork work;
    for (auto _ : state)
        benchmark::DoNotOptimize(renderPreview(scene().shapes, {}, scene().camera, scene().items, &work));
    setPreviewWorkers(0);
    state.counters["triangles"] = double(scene().items.triangleCount());
    state.counters["pixels weighed"] = double(work.pixelsWeighed);
}
BENCHMARK(BM_PreviewOfASurface)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PreviewPng(benchmark::State& state) {
    const std::vector<std::uint8_t> picture =
        renderPreview(scene().shapes, {}, scene().camera, scene().items);
    const std::string path = (std::filesystem::temp_directory_path() / "kfx_preview_bench.png").string();
    std::string error;
    for (auto _ : state)
        if (!writePng(path, scene().camera.width, scene().camera.height, picture, error))
            state.SkipWithError(error.c_str());
    std::filesystem::remove(path);
}
BENCHMARK(BM_PreviewPng)->Unit(benchmark::kMillisecond)->UseRealTime();

// The sheet as a mesh of 2 x 234 x 234 faces over shared vertices, each vertex with a velocity in map
// channel 1, as the liquid's surface comes.
Mesh surfaceMesh() {
    constexpr int kQuads = 234, kAcross = kQuads + 1;
    constexpr float kWidth = 400.0f, kDepth = 120.0f;
    Mesh mesh;
    mesh.setNumVerts(kAcross * kAcross);
    for (int j = 0; j <= kQuads; ++j)
        for (int i = 0; i <= kQuads; ++i) {
            const float x = -0.5f * kWidth + kWidth * float(i) / kQuads,
                        y = -0.5f * kDepth + kDepth * float(j) / kQuads;
            mesh.verts[j * kAcross + i] = Point3(x, y, surfaceHeight(x, y));
        }
    mesh.setNumFaces(2 * kQuads * kQuads);
    for (int j = 0; j < kQuads; ++j)
        for (int i = 0; i < kQuads; ++i) {
            const int a = j * kAcross + i, f = 2 * (j * kQuads + i);
            mesh.faces[f].setVerts(a, a + 1, a + kAcross + 1);
            mesh.faces[f + 1].setVerts(a, a + kAcross + 1, a + kAcross);
        }
    mesh.setMapSupport(1);
    mesh.Map(1).setNumVerts(mesh.numVerts);
    mesh.Map(1).setNumFaces(mesh.numFaces);
    for (int v = 0; v < mesh.numVerts; ++v)
        mesh.Map(1).tv[v] = surfaceNormal(mesh.verts[v].x, mesh.verts[v].y) * 37.3f;
    for (int f = 0; f < mesh.numFaces; ++f)
        mesh.Map(1).tf[f].setTVerts(mesh.faces[f].v[0], mesh.faces[f].v[1], mesh.faces[f].v[2]);
    return mesh;
}

// Into a folder emptied before each write, as a first run writes its frames: replacing an earlier file
// costs what the file system takes to let the old one go.
void BM_SurfaceObj(benchmark::State& state) {
    const Mesh mesh = surfaceMesh();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kfx_frame_output_bench";
    std::string error;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        state.ResumeTiming();
        if (!writeObjMesh((folder / "Surface_0000.obj").string(), mesh,
                          [](MtlID) { return Point3(0.3f, 0.5f, 0.9f); }, error))
            state.SkipWithError(error.c_str());
    }
    std::filesystem::remove_all(folder);
    state.counters["faces"] = double(mesh.numFaces);
}
BENCHMARK(BM_SurfaceObj)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
