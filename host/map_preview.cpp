// kfx map: the sample-slot picture of a texture map. Both panels are shaded row by row on all cores, which
// also runs the map's evaluation from many threads at once, as a renderer does.
#include "map_preview.h"

#include "host_session.h"
#include "kfx_max_host.h"
#include "platform/max/kfx_shade_context.h"
#include "platform/os/text.h"
#include "png_writer.h"
#include "scene_builder.h"
#include "scene_input.h"
#include "side_by_side.h"

#include <box3.h>
#include <triobj.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <memory>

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

// The first texture map among the scene description's objects, with its values, and the scene's time; the
// rest of the scene (every node but the maps) goes to `rest`.
MapHandle mapFromScene(const std::string& path, TimeValue& t, std::string& label, SceneDescription& rest,
                       std::string& error) {
    SceneDescription scene;
    if (!readSceneDescription(path, scene, error)) return nullptr;
    SetFrameRate(scene.frameRate);
    t = scene.startFrame * GetTicksPerFrame();
    rest = scene;
    rest.nodes.clear();
    MapHandle found;
    for (const NodeDescription& node : scene.nodes) {
        std::string ignored;
        ClassDesc* desc = node.object ? findMapClass(node.object->className, ignored) : nullptr;
        if (!desc) {
            rest.nodes.push_back(node);
            continue;
        }
        if (found) continue;
        found.reset(static_cast<Texmap*>(static_cast<ReferenceTarget*>(desc->Create(FALSE))));
        if (!applyCreationValues(found.get(), *node.object, os::utf16ToUtf8(desc->ClassName()), error))
            return nullptr;
        label = "\"" + node.name + "\" (" + os::utf16ToUtf8(desc->ClassName()) + ")";
    }
    if (!found) error = path + ": no node's object is a texture map";
    return found;
}

// Whether the scene holds anything for the map to be shown over: a plug-in object (a fluid domain).
bool holdsPluginObjects(const SceneDescription& scene) {
    return std::any_of(scene.nodes.begin(), scene.nodes.end(),
                       [](const NodeDescription& node) { return node.object.has_value(); });
}

// Builds the scene and plays it from its start to its end frame as simulate does; t becomes the end time.
bool playScene(const SceneDescription& scene, TimeValue& t, std::ostream& out, std::ostream& err) {
    std::string error;
    if (!buildScene(scene, error)) {
        err << "kfx: " << error << "\n";
        return false;
    }
    Interface* ip = GetCOREInterface();
    for (int frame = scene.startFrame; frame <= scene.endFrame; ++frame) {
        t = frame * GetTicksPerFrame();
        ip->SetTime(t, FALSE);
        if (!runFrameActions(scene.actions, frame, t, out, err)) return false;
        ip->RedrawViews(t);
    }
    return true;
}

// The first plug-in object with faces at t, as a mesh of its own, with its node's name and transform.
struct SceneSurface {
    Mesh mesh;
    Matrix3 tm;
    std::string name;
};
bool firstPluginSurface(TimeValue t, SceneSurface& surface) {
    for (INode* node : max::sceneNodes()) {
        Object* object = node->EvalWorldState(t).obj;
        if (!object || object->ClassID() == triObjectClassID || !object->CanConvertToType(triObjectClassID))
            continue;
        Object* converted = object->ConvertToType(t, triObjectClassID);
        if (!converted) continue;
        surface.mesh = static_cast<TriObject*>(converted)->GetMesh();
        if (converted != object) converted->DeleteThis();
        if (surface.mesh.numFaces <= 0) continue;
        surface.tm = node->GetObjectTM(t);
        surface.name = max::nodeName(node);
        return true;
    }
    return false;
}

// The surface seen from straight above: per pixel of a size x size panel over the mesh's square xy extent,
// the world point of the topmost face under the pixel's centre (covered false where there is none).
struct TopView {
    std::vector<Point3> points;
    std::vector<bool> covered;
};

TopView topViewOf(const TopSurface& surface, int size) {
    TopView view;
    view.points.assign(std::size_t(size) * std::size_t(size), Point3());
    view.covered.assign(view.points.size(), false);
    const Mesh& mesh = *surface.mesh;
    std::vector<Point3> world(std::size_t(std::max(0, mesh.numVerts)));
    Box3 box;
    for (std::size_t v = 0; v < world.size(); ++v)
        box += world[v] = mesh.verts[v] * surface.tm;
    if (world.empty()) return view;
    const float side = std::max({box.pmax.x - box.pmin.x, box.pmax.y - box.pmin.y, 1e-6f});
    const Point3 centre = (box.pmin + box.pmax) * 0.5f;
    const float x0 = centre.x - 0.5f * side, y0 = centre.y - 0.5f * side, pixel = side / float(size);
    for (int f = 0; f < mesh.numFaces; ++f) {
        const Point3& a = world[mesh.faces[f].v[0]];
        const Point3& b = world[mesh.faces[f].v[1]];
        const Point3& c = world[mesh.faces[f].v[2]];
        const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (std::fabs(area) < 1e-12f) continue;
        const int i0 = std::max(0, int(std::floor((std::min({a.x, b.x, c.x}) - x0) / pixel)));
        const int i1 = std::min(size - 1, int(std::floor((std::max({a.x, b.x, c.x}) - x0) / pixel)));
        const int r0 = std::max(0, int(std::floor((y0 + side - std::max({a.y, b.y, c.y})) / pixel)));
        const int r1 = std::min(size - 1, int(std::floor((y0 + side - std::min({a.y, b.y, c.y})) / pixel)));
        for (int r = r0; r <= r1; ++r)
            for (int i = i0; i <= i1; ++i) {
                const float x = x0 + (float(i) + 0.5f) * pixel, y = y0 + side - (float(r) + 0.5f) * pixel;
                const float wb = ((x - a.x) * (c.y - a.y) - (c.x - a.x) * (y - a.y)) / area;
                const float wc = ((b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y)) / area;
                const float wa = 1.0f - wb - wc;
                if (wa < 0.0f || wb < 0.0f || wc < 0.0f) continue;
                const float z = wa * a.z + wb * b.z + wc * c.z;
                const std::size_t at = std::size_t(r) * std::size_t(size) + std::size_t(i);
                if (view.covered[at] && view.points[at].z >= z) continue;
                view.points[at] = Point3(x, y, z);
                view.covered[at] = true;
            }
    }
    return view;
}

} // namespace

MapSamples shadeMapSamples(Texmap& map, int size, TimeValue t, const TopSurface& surface) {
    Interval valid = FOREVER;
    map.Update(t, valid);
    MapSamples samples;
    samples.size = size;
    TopView top;
    if (surface.mesh) {
        top = topViewOf(surface, size);
        samples.planeCovered = top.covered;
    }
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
                if (!sphere && surface.mesh) {
                    if (!top.covered[at]) continue;
                    sc.pObj = top.points[at];
                    samples.plane[at] = map.EvalColor(sc);
                } else if (!sphere) {
                    placeOnPlane(sc, size, i, j);
                    samples.plane[at] = map.EvalColor(sc);
                } else if (placeOnSphere(sc, size, i, j, samples.sphereLight[at])) {
                    const AColor c = map.EvalColor(sc);
                    samples.sphere[at] = AColor(c.r, c.g, c.b, 1.0f);
                }
            }
        }
    };
    runSideBySide(hostThreads(), [&worker](int) { worker(); });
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
            if (samples.planeCovered.empty() || samples.planeCovered[at])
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
    SceneDescription rest;
    std::error_code ec;
    if (std::filesystem::is_regular_file(sceneOrClass, ec)) {
        map = mapFromScene(sceneOrClass, t, label, rest, error);
    } else if (ClassDesc* desc = findMapClass(sceneOrClass, error)) {
        map.reset(static_cast<Texmap*>(static_cast<ReferenceTarget*>(desc->Create(FALSE))));
        // Appended, not a literal put before a temporary string: GCC 12 takes that for overlapping copies.
        label = std::string("\"").append(os::utf16ToUtf8(desc->ClassName())).append("\"");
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

    // Over a liquid: the scene plays with the map in it, so that what the map samples is published for it.
    SceneSurface surface;
    TopSurface top;
    if (holdsPluginObjects(rest)) {
        if (!playScene(rest, t, out, err)) return 1;
        if (!firstPluginSurface(t, surface)) {
            err << "kfx: map: no plug-in object has a surface at frame " << t / GetTicksPerFrame() << "\n";
            return 1;
        }
        top = TopSurface{&surface.mesh, surface.tm};
        label += " over the surface of \"" + surface.name + "\" at frame " +
                 std::to_string(t / GetTicksPerFrame());
    }
    const MapSamples samples = shadeMapSamples(*shown, kSampleSize, t, top);
    const SampleImage image = composeSampleImage(samples);
    // The picture's folder is made when missing, as simulate makes its --out folder: a first run into out/
    // failed with "cannot create a temporary file beside it". A folder that cannot be made is said by the
    // write that follows.
    if (const std::filesystem::path folder = std::filesystem::path(outPath).parent_path(); !folder.empty()) {
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
    }
    if (!writePng(outPath, image.width, image.height, image.rgba, error)) {
        err << "kfx: " << error << "\n";
        return 1;
    }
    float low = INFINITY, high = -INFINITY;
    for (std::size_t at = 0; at < samples.plane.size(); ++at) {
        if (!samples.planeCovered.empty() && !samples.planeCovered[at]) continue;
        const AColor& c = samples.plane[at];
        for (float v : {c.r, c.g, c.b})
            low = std::min(low, v), high = std::max(high, v);
    }
    char line[200];
    std::snprintf(line, sizeof line, ": %dx%d sample written to %s (plane values %.3g .. %.3g)\n",
                  image.width, image.height, outPath.c_str(), double(low), double(high));
    out << "map " << label << line;
    return session.finish();
}

} // namespace kfx::host
