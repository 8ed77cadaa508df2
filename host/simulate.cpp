// kfx simulate: the timeline moved frame by frame. At each frame the time is set, the frame's actions
// run, and the views are redrawn (every visible node evaluated); optionally the plug-in objects' meshes,
// and those of the nodes the plug-ins move (floating bodies, a dynamic domain's cargo), and the plug-in
// objects' render meshes as a renderer asks for them, are written as OBJ. One progress line per frame (with
// the particles the plug-in objects hand out through the particle interface), a scrub back over the frames
// when the scene asks for one, and a timing summary at the end.
#include "commands.h"

#include "host_session.h"
#include "kfx_max_host.h"
#include "editor_pictures.h"
#include "obj_mesh.h"
#include "plugin_objects.h"
#include "preview.h"
#include "scene_input.h"
#include "simulation_profile.h"
#include "window_snapshots.h"

#include <IParticleObjectExt.h>
#include <inode.h>
#include <triobj.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

namespace kfx::host {

namespace {

std::string fileSafe(const std::string& name) {
    std::string safe = name;
    for (char& c : safe)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
    return safe;
}

// The transforms of the scene's other nodes, before the plug-ins evaluate a frame.
std::map<INode*, Matrix3> hostNodeTransforms(TimeValue t) {
    std::map<INode*, Matrix3> transforms;
    for (INode* node : max::sceneNodes()) {
        Object* object = node->GetObjectRef();
        if (!object || !isPluginObject(object)) transforms[node] = node->GetNodeTM(t);
    }
    return transforms;
}

// Adds to `moved` every node whose transform the evaluation changed.
void noteMovedNodes(const std::map<INode*, Matrix3>& before, TimeValue t, std::set<INode*>& moved) {
    for (const auto& [node, tm] : before)
        if (!node->GetNodeTM(t).Equals(tm, 0.0f)) moved.insert(node);
}

// Writes the evaluated mesh of every plug-in object at t (in its object space), and of every node a
// plug-in has moved (in world space, so the file shows where it went); returns the number of files, -1 on
// failure.
int writeMeshes(TimeValue t, int frame, const std::string& folder, const std::set<INode*>& moved,
                std::ostream& err) {
    int written = 0;
    for (INode* node : max::sceneNodes()) {
        Object* object = node->EvalWorldState(t).obj;
        const bool movedNode = moved.count(node) > 0;
        if (!object || !(isPluginObject(object) || movedNode) || !object->CanConvertToType(triObjectClassID))
            continue;
        Object* converted = object->ConvertToType(t, triObjectClassID);
        if (!converted) continue;
        char name[64];
        std::snprintf(name, sizeof name, "_%04d.obj", frame);
        const std::string path =
            (std::filesystem::path(folder) / (fileSafe(max::nodeName(node)) + name)).string();
        std::string error;
        Mesh mesh = static_cast<TriObject*>(converted)->GetMesh();
        if (converted != object) converted->DeleteThis();
        if (movedNode) {
            const Matrix3 tm = node->GetObjectTM(t);
            for (int v = 0; v < mesh.getNumVerts(); ++v)
                mesh.setVert(v, tm.PointTransform(mesh.getVert(v)));
        }
        const bool ok = writeObjMesh(path, mesh, error);
        if (!ok) {
            err << "kfx: " << error << "\n";
            return -1;
        }
        ++written;
    }
    return written;
}

// The render view through the frame's camera: the world-to-camera transform and a horizontal field of view;
// the picture's size becomes the host's render size.
View renderView(TimeValue t, const std::optional<CameraDescription>& described) {
    const PreviewCamera camera = frameCamera(t, described);
    View view;
    view.affineTM = cameraWorldToView(camera);
    view.worldToView = view.affineTM;
    view.screenW = camera.width;
    view.screenH = camera.height;
    const float halfHeight = std::tan(0.5f * camera.fovDegrees * 3.14159265f / 180.0f);
    view.fov = 2.0f * std::atan(halfHeight * float(camera.width) / float(std::max(camera.height, 1)));
    max::setRenderSize(camera.width, camera.height); // what the host reports as its output size
    return view;
}

// Asks every visible, renderable plug-in geometry object for its render mesh at t, as a renderer does, and
// writes it as NAME_render_FRAME.obj; returns the number of files, -1 on failure.
int writeRenderMeshes(TimeValue t, int frame, const std::string& folder,
                      const std::optional<CameraDescription>& camera, std::ostream& err) {
    int written = 0;
    std::optional<View> view;
    for (INode* node : max::sceneNodes()) {
        if (node->IsHidden()) continue;
        auto* object = dynamic_cast<GeomObject*>(node->EvalWorldState(t).obj);
        if (!object || !isPluginObject(object) || !object->IsRenderable()) continue;
        if (!view) view = renderView(t, camera);
        BOOL needDelete = FALSE;
        Mesh* mesh = object->GetRenderMesh(t, node, *view, needDelete);
        if (!mesh) continue;
        char name[64];
        std::snprintf(name, sizeof name, "_render_%04d.obj", frame);
        const std::string path =
            (std::filesystem::path(folder) / (fileSafe(max::nodeName(node)) + name)).string();
        std::string error;
        const bool ok = writeObjMesh(path, *mesh, error);
        if (needDelete) delete mesh;
        if (!ok) {
            err << "kfx: " << error << "\n";
            return -1;
        }
        ++written;
    }
    return written;
}

// The particles the visible plug-in objects hand out through the particle interface at t, as a renderer
// that takes particles reads them; -1 when no object offers the interface.
long long interfaceParticles(TimeValue t) {
    long long particles = -1;
    for (INode* node : max::sceneNodes()) {
        if (node->IsHidden()) continue;
        Object* object = node->EvalWorldState(t).obj;
        if (!object || !isPluginObject(object)) continue;
        auto* particleObject =
            dynamic_cast<IParticleObjectExt*>(object->GetInterface(PARTICLEOBJECTEXT_INTERFACE));
        if (particleObject) particles = std::max(particles, 0LL) + particleObject->NumParticles();
    }
    return particles;
}

// The time slider dragged back from the frame before `last` to `first`, one frame at a time: every frame is
// evaluated as the viewports do, with one progress line each (no actions, no files).
void scrubBack(int first, int last, std::ostream& out) {
    Interface* ip = GetCOREInterface();
    for (int frame = last - 1; frame >= first; --frame) {
        const TimeValue t = frame * GetTicksPerFrame();
        ip->SetTime(t, FALSE);
        const auto start = std::chrono::steady_clock::now();
        ip->RedrawViews(t);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        char line[160];
        std::snprintf(line, sizeof line, "scrub back to frame %d  [%d/%d]  evaluated in %.2f ms", frame,
                      last - frame, last - first, ms);
        out << line;
        const long long particles = interfaceParticles(t);
        if (particles >= 0) out << ", " << particles << " particle(s) through the particle interface";
        out << "\n";
    }
}

} // namespace

int runSimulate(const std::string& scene, const CommandOptions& options, std::ostream& out,
                std::ostream& err) {
    HostSession session(err);
    if (!session.loadPlugins(options.pluginFolder)) return 1;
    if (options.profile && !startProfiling(session.loader())) {
        err << "kfx: --profile: no loaded plug-in offers a profile\n";
        return 1;
    }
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
    const int frameCount = last - first + 1;
    const std::size_t nodeCount = max::sceneNodes().size();
    using Clock = std::chrono::steady_clock;
    const Clock::time_point started = Clock::now();
    double slowestMs = 0.0;
    SimulationProfile profile;
    int slowestFrame = first, filesWritten = 0, picturesWritten = 0, renderMeshesWritten = 0;
    std::set<INode*> movedByPlugins;
    for (int frame = first; frame <= last; ++frame) {
        const TimeValue t = frame * GetTicksPerFrame();
        ip->SetTime(t, FALSE);
        if (!runFrameActions(opened.actions, frame, t, out, err)) return 1;
        const std::map<INode*, Matrix3> before = hostNodeTransforms(t);
        const Clock::time_point frameStart = Clock::now();
        ip->RedrawViews(t);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count();
        if (ms >= slowestMs) slowestMs = ms, slowestFrame = frame;
        profile.evaluationMs += ms;
        noteMovedNodes(before, t, movedByPlugins);
        const long long particles = interfaceParticles(t);
        const Clock::time_point outputStart = Clock::now();
        if (!options.outFolder.empty()) {
            const int written = writeMeshes(t, frame, options.outFolder, movedByPlugins, err);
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
        // Last: a render evaluation leaves the objects to be evaluated afresh for the viewports.
        if (options.render) {
            const int written = writeRenderMeshes(t, frame, options.outFolder, opened.camera, err);
            if (written < 0) return 1;
            renderMeshesWritten += written;
        }
        profile.outputMs += std::chrono::duration<double, std::milli>(Clock::now() - outputStart).count();
        char line[160];
        std::snprintf(line, sizeof line, "frame %d  [%d/%d]  %zu node(s) evaluated in %.2f ms", frame,
                      frame - first + 1, frameCount, nodeCount, ms);
        out << line;
        if (particles >= 0) out << ", " << particles << " particle(s) through the particle interface";
        out << "\n";
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (opened.scrubBack) scrubBack(first, last, out);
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
    if (options.render)
        out << renderMeshesWritten << " render mesh(es) written to " << options.outFolder << "\n";
    if (options.preview)
        out << picturesWritten << " preview picture(s) written to " << options.outFolder << "\n";
    if (options.profile) {
        profile.frames = frameCount;
        readPluginProfile(session.loader(), profile.plugin);
        printProfile(profile, out);
        if (options.profileOut) *options.profileOut = profile;
    }
    if (windowSnapshotsWanted()) pictureObjectEditing(session, err);
    return session.finish();
}

} // namespace kfx::host
