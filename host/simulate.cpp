// kfx simulate: the timeline moved frame by frame. At each frame the time is set, the frame's actions
// run, and the views are redrawn (every visible node evaluated); optionally the plug-in objects' meshes
// are written as OBJ. One progress line per frame and a timing summary at the end.
#include "commands.h"

#include "host_session.h"
#include "kfx_max_host.h"
#include "obj_mesh.h"
#include "preview.h"
#include "scene_input.h"

#include <triobj.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <cstdio>
#include <filesystem>

namespace kfx::host {

namespace {

bool fromPlugin(Object* object) {
    for (const max::ClassEntry& entry : max::registeredClasses())
        if (entry.desc->SuperClassID() == object->SuperClassID() &&
            entry.desc->ClassID() == object->ClassID())
            return entry.library != "(host)";
    return false;
}

std::string fileSafe(const std::string& name) {
    std::string safe = name;
    for (char& c : safe)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
    return safe;
}

// The render's view through the scene's camera (or the default camera description): world-to-view looking
// down -Z, the horizontal field of view and the output size, which the host also reports as its render size.
View renderViewOf(const std::optional<CameraDescription>& described) {
    const CameraDescription camera = described.value_or(CameraDescription{});
    const Point3 position(camera.position[0], camera.position[1], camera.position[2]);
    const Point3 target(camera.target[0], camera.target[1], camera.target[2]);
    Point3 back = Normalize(position - target);
    Point3 right = Point3(0.0f, 0.0f, 1.0f) ^ back;
    if (right.Length() < 1e-6f) right = Point3(1.0f, 0.0f, 0.0f);
    right = Normalize(right);
    const Point3 up = back ^ right;
    Matrix3 cameraToWorld;
    cameraToWorld.SetRow(0, right);
    cameraToWorld.SetRow(1, up);
    cameraToWorld.SetRow(2, back);
    cameraToWorld.SetTrans(position);
    View view;
    view.worldToView = Inverse(cameraToWorld);
    view.projType = PROJ_PERSPECTIVE;
    view.screenW = camera.size[0];
    view.screenH = camera.size[1];
    const float verticalHalf = camera.fov * 0.5f * 3.14159265f / 180.0f;
    view.fov = 2.0f * std::atan(std::tan(verticalHalf) * float(camera.size[0]) / float(camera.size[1]));
    max::setRenderSize(camera.size[0], camera.size[1]);
    return view;
}

// The mesh of a plug-in object at t as the file gets it: the evaluated (viewport) mesh, or with a render
// view the render mesh. Sets `release` to what the caller deletes afterwards.
Mesh* meshToWrite(Object* object, INode* node, TimeValue t, View* render, std::function<void()>& release) {
    if (render) {
        auto* geometry = dynamic_cast<GeomObject*>(object);
        if (!geometry) return nullptr;
        BOOL needDelete = FALSE;
        Mesh* mesh = geometry->GetRenderMesh(t, node, *render, needDelete);
        if (mesh && needDelete) release = [mesh] { delete mesh; };
        return mesh;
    }
    if (!object->CanConvertToType(triObjectClassID)) return nullptr;
    Object* converted = object->ConvertToType(t, triObjectClassID);
    if (!converted) return nullptr;
    if (converted != object) release = [converted] { converted->DeleteThis(); };
    return &static_cast<TriObject*>(converted)->GetMesh();
}

// Writes the mesh of every plug-in object at t; returns the number of files, -1 on failure.
int writeMeshes(TimeValue t, int frame, const std::string& folder, View* render, std::ostream& err) {
    int written = 0;
    for (INode* node : max::sceneNodes()) {
        Object* object = node->EvalWorldState(t).obj;
        if (!object || !fromPlugin(object)) continue;
        std::function<void()> release;
        Mesh* mesh = meshToWrite(object, node, t, render, release);
        if (!mesh) continue;
        char name[64];
        std::snprintf(name, sizeof name, "_%04d.obj", frame);
        const std::string path =
            (std::filesystem::path(folder) / (fileSafe(max::nodeName(node)) + name)).string();
        std::string error;
        const bool ok = writeObjMesh(path, *mesh, error);
        if (release) release();
        if (!ok) {
            err << "kfx: " << error << "\n";
            return -1;
        }
        ++written;
    }
    return written;
}

} // namespace

int runSimulate(const std::string& scene, const CommandOptions& options, std::ostream& out,
                std::ostream& err) {
    HostSession session(err);
    if (!session.loadPlugins(options.pluginFolder)) return 1;
    OpenedScene opened;
    std::string error;
    if (!openScene(scene, opened, error)) {
        err << "kfx: " << error << "\n";
        return 1;
    }
    const auto [first, last] = options.frames.value_or(std::make_pair(opened.startFrame, opened.endFrame));
    const int limit = maxSceneFrame(GetTicksPerFrame());
    if (first < -limit || last > limit) {
        err << "kfx: frames " << first << "-" << last << " lie outside the host's time range (-" << limit
            << " to " << limit << " at this frame rate)\n";
        return 1;
    }
    for (const ActionDescription& action : opened.actions)
        if (action.frame < first || action.frame > last)
            out << "note: " << action.spot.describe() << ": the action at frame " << action.frame
                << " lies outside frames " << first << "-" << last << " and does not run\n";
    if (!options.outFolder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.outFolder, ec);
        if (ec) {
            err << "kfx: " << options.outFolder << ": cannot create the output folder: " << ec.message()
                << "\n";
            return 1;
        }
    }
    max::setProgressListener([&out](const max::ProgressEvent& event) {
        if (event.kind == max::ProgressEvent::Start) out << "  progress: " << event.text << "\n";
        if (event.kind == max::ProgressEvent::Update)
            out << "  progress: " << event.percent << "%" << (event.text.empty() ? "" : " " + event.text)
                << "\n";
    });

    Interface* ip = GetCOREInterface();
    View renderView;
    if (options.render) renderView = renderViewOf(opened.camera);
    const int frameCount = last - first + 1;
    const std::size_t nodeCount = max::sceneNodes().size();
    using Clock = std::chrono::steady_clock;
    const Clock::time_point started = Clock::now();
    double slowestMs = 0.0;
    int slowestFrame = first, filesWritten = 0, picturesWritten = 0;
    for (int frame = first; frame <= last; ++frame) {
        const TimeValue t = frame * GetTicksPerFrame();
        ip->SetTime(t, FALSE);
        if (!runFrameActions(opened.actions, frame, t, out, err)) return 1;
        const Clock::time_point frameStart = Clock::now();
        ip->RedrawViews(t);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count();
        if (ms >= slowestMs) slowestMs = ms, slowestFrame = frame;
        if (!options.outFolder.empty()) {
            const int written =
                writeMeshes(t, frame, options.outFolder, options.render ? &renderView : nullptr, err);
            if (written < 0) return 1;
            filesWritten += written;
        }
        if (options.preview) {
            char name[32];
            std::snprintf(name, sizeof name, "preview_%04d.png", frame);
            std::string error;
            if (!writeFramePreview(t, (std::filesystem::path(options.outFolder) / name).string(),
                                   opened.camera, error)) {
                err << "kfx: " << error << "\n";
                return 1;
            }
            ++picturesWritten;
        }
        char line[160];
        std::snprintf(line, sizeof line, "frame %d  [%d/%d]  %zu node(s) evaluated in %.2f ms", frame,
                      frame - first + 1, frameCount, nodeCount, ms);
        out << line << "\n";
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    char summary[320];
    std::snprintf(
        summary, sizeof summary,
        "simulated %d frame(s) (%d-%d) in %.3f s: %.2f ms per frame on average, slowest %.2f ms at frame %d; "
        "%d warning(s), %d error(s)",
        frameCount, first, last, seconds, seconds * 1000.0 / frameCount, slowestMs, slowestFrame,
        session.warnings(), session.errors());
    out << summary << "\n";
    if (!options.outFolder.empty())
        out << filesWritten << " OBJ file(s) written to " << options.outFolder << "\n";
    if (options.preview)
        out << picturesWritten << " preview picture(s) written to " << options.outFolder << "\n";
    return session.finish();
}

} // namespace kfx::host
