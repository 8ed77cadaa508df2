// kfx simulate: the timeline moved frame by frame. At each frame the time is set, the frame's actions
// run, and the views are redrawn (every visible node evaluated); optionally the plug-in objects' meshes,
// and those of the nodes the plug-ins move (floating bodies, a dynamic domain's cargo), are written as OBJ. One progress line per frame and a timing summary at the end.
#include "commands.h"

#include "host_session.h"
#include "kfx_max_host.h"
#include "obj_mesh.h"
#include "preview.h"
#include "scene_input.h"

#include <triobj.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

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

// The transforms of the scene's other nodes, before the plug-ins evaluate a frame.
std::map<INode*, Matrix3> hostNodeTransforms(TimeValue t) {
    std::map<INode*, Matrix3> transforms;
    for (INode* node : max::sceneNodes()) {
        Object* object = node->GetObjectRef();
        if (!object || !fromPlugin(object)) transforms[node] = node->GetNodeTM(t);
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
        if (!object || !(fromPlugin(object) || movedNode) || !object->CanConvertToType(triObjectClassID))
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
            for (int v = 0; v < mesh.getNumVerts(); ++v) mesh.setVert(v, tm.PointTransform(mesh.getVert(v)));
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
    const int frameCount = last - first + 1;
    const std::size_t nodeCount = max::sceneNodes().size();
    using Clock = std::chrono::steady_clock;
    const Clock::time_point started = Clock::now();
    double slowestMs = 0.0;
    int slowestFrame = first, filesWritten = 0, picturesWritten = 0;
    std::set<INode*> movedByPlugins;
    for (int frame = first; frame <= last; ++frame) {
        const TimeValue t = frame * GetTicksPerFrame();
        ip->SetTime(t, FALSE);
        for (const ActionDescription& action : opened.actions) {
            if (action.frame != frame) continue;
            const max::CallOutcome outcome = max::callCoreFunction(action.call, action.args, t);
            if (!outcome.ok) {
                err << "kfx: " << action.spot.describe() << ": " << outcome.error << "\n";
                return 1;
            }
            out << "  frame " << frame << ": " << action.call << " -> " << outcome.result << "\n";
        }
        const std::map<INode*, Matrix3> before = hostNodeTransforms(t);
        const Clock::time_point frameStart = Clock::now();
        ip->RedrawViews(t);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count();
        if (ms >= slowestMs) slowestMs = ms, slowestFrame = frame;
        noteMovedNodes(before, t, movedByPlugins);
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
