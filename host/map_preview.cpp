// kfx map: the sample-slot picture of a texture map. Both panels are shaded row by row on all cores, which
// also runs the map's evaluation from many threads at once, as a renderer does.
#include "map_preview.h"

#include "host_session.h"
#include "kfx_max_host.h"
#include "platform/max/kfx_shade_context.h"
#include "platform/os/text.h"
#include "png_writer.h"
#include "scene_builder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <memory>
#include <thread>

namespace kfx::host {

namespace {

constexpr int kSampleSize = 256;            // pixels per panel side
constexpr float kPlaneWidth = 100.0f;       // scene units across the plane panel
constexpr float kSphereWorldRadius = 50.0f; // the unit sample sphere as the world sees it
constexpr float kSphereFill = 0.9f;         // the sphere's diameter over the panel's side
constexpr int kMargin = 8;

struct MapDeleter {
    void operator()(Texmap* map) const { map->DeleteThis(); }
};
using MapHandle = std::unique_ptr<Texmap, MapDeleter>;

// The plane panel's point at pixel (i, j): object space = world space, channels as a UV-mapped plane
// whose vertex colours ramp from black to white across u.
void placeOnPlane(max::SampleShadeContext& sc, int size, int i, int j) {
    const float u = (float(i) + 0.5f) / float(size);
    const float v = 1.0f - (float(j) + 0.5f) / float(size);
    sc.pObj = Point3((u - 0.5f) * kPlaneWidth, (v - 0.5f) * kPlaneWidth, 0.0f);
    sc.uvw[0] = Point3(u, u, u);
    sc.uvw[1] = Point3(u, v, 0.0f);
}

// The sphere panel's point at pixel (i, j), seen from the front (-y) with z up; false off the sphere.
bool placeOnSphere(max::SampleShadeContext& sc, int size, int i, int j, float& light) {
    const float x = ((float(i) + 0.5f) / float(size) * 2.0f - 1.0f) / kSphereFill;
    const float z = (1.0f - (float(j) + 0.5f) / float(size) * 2.0f) / kSphereFill;
    const float rr = x * x + z * z;
    if (rr > 1.0f) return false;
    const Point3 normal(x, -std::sqrt(1.0f - rr), z);
    sc.pObj = normal;
    sc.uvw[0] = Point3();
    sc.uvw[1] = Point3(0.5f + std::atan2(x, -normal.y) / 6.2831853f, 0.5f * z + 0.5f, 0.0f);
    const Point3 toLight = Point3(-0.4f, -0.6f, 0.7f).Normalize();
    light = 0.15f + 0.85f * std::max(0.0f, normal % toLight);
    return true;
}

std::uint8_t toByte(float v) {
    return std::uint8_t(std::lround((v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f) * 255.0f));
}

// The texture-map class named `name`: by internal or class name, or by the script name in which the
// class name's spaces are underscores ("KestrineFX_Fluid_Map").
ClassDesc* findMapClass(const std::string& name, std::string& error) {
    ClassDesc* desc = max::findClassByName(name, error);
    if (!desc) {
        std::string spaced = name;
        std::replace(spaced.begin(), spaced.end(), '_', ' ');
        std::string ignored;
        desc = spaced != name ? max::findClassByName(spaced, ignored) : nullptr;
    }
    if (desc && desc->SuperClassID() != TEXMAP_CLASS_ID) {
        error = "class \"" + name + "\" is not a texture map";
        return nullptr;
    }
    return desc;
}

// The first texture map among the scene description's objects, with its values, and the scene's time.
MapHandle mapFromScene(const std::string& path, TimeValue& t, std::string& label, std::string& error) {
    SceneDescription scene;
    if (!readSceneDescription(path, scene, error)) return nullptr;
    SetFrameRate(scene.frameRate);
    t = scene.startFrame * GetTicksPerFrame();
    for (const NodeDescription& node : scene.nodes) {
        if (!node.object) continue;
        std::string ignored;
        ClassDesc* desc = findMapClass(node.object->className, ignored);
        if (!desc) continue;
        MapHandle map(static_cast<Texmap*>(static_cast<ReferenceTarget*>(desc->Create(FALSE))));
        if (!applyCreationValues(map.get(), *node.object, os::utf16ToUtf8(desc->ClassName()), error))
            return nullptr;
        label = "\"" + node.name + "\" (" + os::utf16ToUtf8(desc->ClassName()) + ")";
        return map;
    }
    error = path + ": no node's object is a texture map";
    return nullptr;
}

} // namespace

MapSamples shadeMapSamples(Texmap& map, int size, TimeValue t) {
    Interval valid = FOREVER;
    map.Update(t, valid);
    MapSamples samples;
    samples.size = size;
    samples.plane.resize(std::size_t(size) * std::size_t(size));
    samples.sphere.assign(samples.plane.size(), AColor(0.0f, 0.0f, 0.0f, 0.0f));
    samples.sphereLight.assign(samples.plane.size(), 0.0f);

    // Rows 0 .. size-1 are the plane's, size .. 2 size-1 the sphere's.
    std::atomic<int> nextRow{0};
    auto worker = [&]() {
        max::SampleShadeContext sc;
        sc.time = t;
        for (int row = nextRow++; row < 2 * size; row = nextRow++) {
            const bool sphere = row >= size;
            const int j = sphere ? row - size : row;
            sc.inMtlEditor = sphere;
            sc.SetRendering(!sphere);
            sc.SetTransforms(
                sphere ? ScaleMatrix(Point3(kSphereWorldRadius, kSphereWorldRadius, kSphereWorldRadius))
                       : Matrix3(),
                Matrix3());
            for (int i = 0; i < size; ++i) {
                const std::size_t at = std::size_t(j) * std::size_t(size) + std::size_t(i);
                if (!sphere) {
                    placeOnPlane(sc, size, i, j);
                    samples.plane[at] = map.EvalColor(sc);
                } else if (placeOnSphere(sc, size, i, j, samples.sphereLight[at])) {
                    const AColor c = map.EvalColor(sc);
                    samples.sphere[at] = AColor(c.r, c.g, c.b, 1.0f);
                }
            }
        }
    };
    std::vector<std::thread> threads(std::max(1u, std::thread::hardware_concurrency()));
    for (std::thread& thread : threads)
        thread = std::thread(worker);
    for (std::thread& thread : threads)
        thread.join();
    return samples;
}

SampleImage composeSampleImage(const MapSamples& samples) {
    const int size = samples.size;
    SampleImage image;
    image.width = 2 * size + 3 * kMargin;
    image.height = size + 2 * kMargin;
    image.rgba.assign(std::size_t(image.width) * std::size_t(image.height) * 4, 0);
    auto put = [&](int x, int y, float r, float g, float b) {
        std::uint8_t* p = &image.rgba[(std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * 4];
        p[0] = toByte(r), p[1] = toByte(g), p[2] = toByte(b), p[3] = 255;
    };
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            put(x, y, 0.16f, 0.16f, 0.17f);
    for (int j = 0; j < size; ++j)
        for (int i = 0; i < size; ++i) {
            const std::size_t at = std::size_t(j) * std::size_t(size) + std::size_t(i);
            const AColor& plane = samples.plane[at];
            put(kMargin + i, kMargin + j, plane.r, plane.g, plane.b);
            const AColor& sphere = samples.sphere[at];
            const float light = samples.sphereLight[at];
            if (sphere.a > 0.0f)
                put(2 * kMargin + size + i, kMargin + j, sphere.r * light, sphere.g * light,
                    sphere.b * light);
        }
    return image;
}

int runMap(const std::string& sceneOrClass, const std::string& outPath, const std::string& pluginFolder,
           std::ostream& out, std::ostream& err) {
    HostSession session(err);
    if (!session.loadPlugins(pluginFolder)) return 1;
    std::string error, label;
    TimeValue t = 0;
    MapHandle map;
    std::error_code ec;
    if (std::filesystem::is_regular_file(sceneOrClass, ec)) {
        map = mapFromScene(sceneOrClass, t, label, error);
    } else if (ClassDesc* desc = findMapClass(sceneOrClass, error)) {
        map.reset(static_cast<Texmap*>(static_cast<ReferenceTarget*>(desc->Create(FALSE))));
        label = "\"" + os::utf16ToUtf8(desc->ClassName()) + "\"";
    }
    if (!map) {
        err << "kfx: " << (error.empty() ? sceneOrClass + ": the class created nothing" : error) << "\n";
        return 1;
    }

    // As in the material editor, the map's rollup is open while its sample renders; it stays open (with the
    // map) until the scene closes, so that --snapshots pictures it.
    const std::shared_ptr<Texmap> shown(std::move(map));
    if (ParamDlg* rollup = shown->CreateParamDlg(nullptr, nullptr))
        session.closeWithScene([rollup, shown] { rollup->DeleteThis(); });
    else
        err << "kfx: map: the map shows no rollup\n";

    const MapSamples samples = shadeMapSamples(*shown, kSampleSize, t);
    const SampleImage image = composeSampleImage(samples);
    if (!writePng(outPath, image.width, image.height, image.rgba, error)) {
        err << "kfx: " << error << "\n";
        return 1;
    }
    float low = INFINITY, high = -INFINITY;
    for (const AColor& c : samples.plane)
        for (float v : {c.r, c.g, c.b})
            low = std::min(low, v), high = std::max(high, v);
    char line[200];
    std::snprintf(line, sizeof line, ": %dx%d sample written to %s (plane values %.3g .. %.3g)\n",
                  image.width, image.height, outPath.c_str(), double(low), double(high));
    out << "map " << label << line;
    return session.finish();
}

} // namespace kfx::host
