// kfx simulate: the timeline moved frame by frame. At each frame the time is set, the frame's actions
// run, and the views are redrawn (every visible node evaluated); optionally the plug-in objects' meshes,
// and those of the nodes the plug-ins move (floating bodies, a dynamic domain's cargo), and the plug-in
// objects' render meshes as a renderer asks for them, are written as OBJ, and the frame's preview picture as
// PNG: copied out of the scene here and written on the writer thread while the next frames are evaluated
// (frame_writer.h). One progress line per frame (with the particles the plug-in objects hand out through the
// particle interface), a scrub back over the frames when the scene asks for one, and a timing summary at the
// end, each saying what its figures count.
#include "commands.h"

#include "host_session.h"
#include "kfx_max_host.h"
#include "editor_pictures.h"
#include "frame_writer.h"
#include "interrupt_catch.h"
#include "material_shades.h"
#include "mesh_file_names.h"
#include "obj_mesh.h"
#include "out_folder_lock.h"
#include "png_writer.h"
#include "plugin_objects.h"
#include "preview.h"
#include "run_timing.h"
#include "scene_input.h"
#include "simulation_profile.h"
#include "window_snapshots.h"

#include <IParticleObjectExt.h>
#include <inode.h>
#include <simpobj.h>
#include <triobj.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace kfx::host {

namespace {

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

// The OBJ file of a mesh the writer thread owns.
FileWrite objFile(std::string path, std::unique_ptr<Mesh> mesh, Point3 (*shadeOf)(MtlID)) {
    return [path = std::move(path), mesh = std::shared_ptr<Mesh>(std::move(mesh)),
            shadeOf](std::string& error) { return writeObjMesh(path, *mesh, shadeOf, error); };
}

std::string frameFilePath(const std::string& folder, const std::string& stem, const char* suffix, int frame) {
    char name[64];
    std::snprintf(name, sizeof name, "%s_%04d.obj", suffix, frame);
    return (std::filesystem::path(folder) / (stem + name)).string();
}

// An object whose mesh is empty whatever the time draws nothing in a viewport (the whitewater render object
// is seen only in a render): a file of it per frame would hold nothing. A mesh empty at this frame only (a
// domain before its emitter starts) is written, so that a sequence of files has every frame.
bool emptyAtEveryTime(Object* object, TimeValue t, const Mesh& mesh) {
    if (mesh.getNumVerts() > 0 || mesh.getNumFaces() > 0) return false;
    const Interval valid = object->ObjectValidity(t);
    return valid.Start() == TIME_NegInfinity && valid.End() == TIME_PosInfinity;
}

// The evaluated mesh of every plug-in object at t (in its object space), and of every node a plug-in has
// moved (in world space, so the file shows where it went), as OBJ files to write; objects with no mesh at
// any time join `withoutMesh` instead.
void gatherMeshes(TimeValue t, int frame, const std::string& folder, const std::set<INode*>& moved,
                  MeshFileNames& names, std::ostream& err, std::vector<FileWrite>& files,
                  std::set<INode*>& withoutMesh) {
    for (INode* node : max::sceneNodes()) {
        Object* object = node->EvalWorldState(t).obj;
        const bool movedNode = moved.count(node) > 0;
        if (!object || !(isPluginObject(object) || movedNode) || !object->CanConvertToType(triObjectClassID))
            continue;
        Object* converted = object->ConvertToType(t, triObjectClassID);
        if (!converted) continue;
        auto mesh = std::make_unique<Mesh>(static_cast<TriObject*>(converted)->GetMesh());
        if (converted != object) converted->DeleteThis();
        if (!movedNode && emptyAtEveryTime(object, t, *mesh)) {
            withoutMesh.insert(node);
            continue;
        }
        const std::string path = frameFilePath(folder, names.stemOf(node, err), "", frame);
        if (movedNode) {
            const Matrix3 tm = node->GetObjectTM(t);
            for (int v = 0; v < mesh->getNumVerts(); ++v)
                mesh->setVert(v, tm.PointTransform(mesh->getVert(v)));
        }
        // Shaded as the preview draws them: the plug-in object's liquid in water blue.
        files.push_back(objFile(path, std::move(mesh), movedNode ? materialShade : objectMeshShade));
    }
}

// Asks every visible, renderable plug-in geometry object for its render mesh at t, as a renderer does, to be
// written as NAME_render_FRAME.obj.
void gatherRenderMeshes(TimeValue t, int frame, const std::string& folder,
                        const std::optional<CameraDescription>& camera, MeshFileNames& names,
                        std::ostream& err, std::vector<FileWrite>& files) {
    std::optional<View> view;
    for (INode* node : max::sceneNodes()) {
        if (node->IsHidden()) continue;
        auto* object = dynamic_cast<GeomObject*>(node->EvalWorldState(t).obj);
        if (!object || !isPluginObject(object) || !object->IsRenderable()) continue;
        if (!view) view = renderViewThrough(frameCamera(t, camera));
        // Shaded as the preview draws them: an object seen only in a render (nothing in the viewport, as the
        // whitewater render object) by the table, its classes apart; any other's liquid in water blue.
        const auto* simple = dynamic_cast<SimpleObject2*>(object);
        const bool renderOnly = simple && simple->mesh.getNumVerts() == 0;
        BOOL needDelete = FALSE;
        Mesh* mesh = object->GetRenderMesh(t, node, *view, needDelete);
        if (!mesh) continue;
        // A copy the object handed over is taken as it is; one it keeps is copied.
        std::unique_ptr<Mesh> owned(needDelete ? mesh : new Mesh(*mesh));
        files.push_back(objFile(frameFilePath(folder, names.stemOf(node, err), "_render", frame),
                                std::move(owned), renderOnly ? materialShade : objectMeshShade));
    }
}

// The frame's picture, drawn and written on the writer thread.
FileWrite previewFile(std::string path, PreviewScene scene) {
    return [path = std::move(path),
            scene = std::make_shared<PreviewScene>(std::move(scene))](std::string& error) {
        const FramePicture picture = drawPreviewScene(*scene);
        return writePng(path, picture.width, picture.height, picture.rgba, error);
    };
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

// "N OBJ file(s) written to DIR", saying why a plug-in object has no files, or why there are none at all:
// a count of 0 alone reads as a failure.
std::string objFilesLine(int written, const std::string& folder, const std::set<INode*>& withoutMesh,
                         bool render) {
    std::string line = std::to_string(written) + " OBJ file(s) written to " + folder;
    if (!withoutMesh.empty()) {
        std::vector<std::string> names;
        for (INode* node : max::sceneNodes())
            if (withoutMesh.count(node)) names.push_back(max::nodeName(node));
        line +=
            "; no file of " + std::to_string(names.size()) + " object(s) that draw nothing in a viewport (";
        for (std::size_t i = 0; i < names.size(); ++i)
            line += (i ? ", " : "") + names[i];
        line += render ? "), whose render meshes are the _render files"
                       : "): --render writes their render meshes";
    } else if (written == 0) {
        line += ": they hold the plug-in objects' meshes and the nodes the plug-ins move, and this scene has "
                "neither";
    }
    return line;
}

using Clock = std::chrono::steady_clock;

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The time slider dragged back from the frame before `last` to `first`, one frame at a time: every frame is
// evaluated as the viewports do, with one progress line each (no actions, no files).
void scrubBack(int first, int last, std::ostream& out) {
    Interface* ip = GetCOREInterface();
    for (int frame = last - 1; frame >= first; --frame) {
        const TimeValue t = frame * GetTicksPerFrame();
        ip->SetTime(t, FALSE);
        const Clock::time_point start = Clock::now();
        ip->RedrawViews(t);
        const double ms = millisecondsBetween(start, Clock::now());
        out << scrubLine(frame, last - frame, last - first, ms, interfaceParticles(t)) << "\n";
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
    OutFolderLock outLock;
    if (!options.outFolder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.outFolder, ec);
        if (ec) {
            err << "kfx: " << options.outFolder << ": cannot create the output folder: " << ec.message()
                << "\n";
            return 1;
        }
        std::string problem;
        const bool locked = outLock.take(options.outFolder, problem);
        if (!problem.empty())
            err << "kfx: " << options.outFolder << ": " << (locked ? "warning: " : "") << problem << "\n";
        if (!locked) return 1;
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
    const Clock::time_point started = Clock::now();
    // Each frame's time starts where the previous one's ended, so that the parts make up the whole run.
    Clock::time_point frameStart = started;
    RunTimes times;
    SimulationProfile profile;
    int filesWritten = 0, picturesWritten = 0, renderMeshesWritten = 0;
    std::set<INode*> movedByPlugins, withoutMesh;
    MeshFileNames fileNames;
    // Each frame's files are written while the next frames are evaluated; a file that fails stops the run
    // at the next frame, and a return on any path first writes every file handed over.
    std::optional<FrameWriter> writer;
    if (!options.outFolder.empty()) writer.emplace();
    std::optional<InterruptCatch> interrupts(std::in_place);
    // Waits for every file handed over; false, with the failed file on err, when one could not be written.
    const auto finishWriting = [&err, &writer] {
        const bool written = !writer || writer->finish();
        if (!written) err << "kfx: " << writer->failure() << "\n";
        return written;
    };
    const auto stop = [&finishWriting] {
        finishWriting();
        return 1;
    };
    // Ctrl+C or a termination request ends the run at the frame in hand, once what it handed over is written.
    const auto endIfInterrupted = [&](const std::string& where) {
        if (!interrupts->caught()) return;
        finishWriting();
        outLock.release();
        interrupts->endIfCaught(where, out, err);
    };
    for (int frame = first; frame <= last; ++frame) {
        const TimeValue t = frame * GetTicksPerFrame();
        ip->SetTime(t, FALSE);
        // Before the actions: a query among them may evaluate the frame, and with it move nodes.
        const std::map<INode*, Matrix3> before = hostNodeTransforms(t);
        max::clearTimeSliderMoves();
        if (!runFrameActions(opened.actions, frame, t, out, err)) return stop();
        const max::TimeSliderMoves moved = max::timeSliderMoves();
        times.addActionMoves(moved.moves, moved.earliest / GetTicksPerFrame(),
                             moved.latest / GetTicksPerFrame());
        endIfInterrupted("in the actions of frame " + std::to_string(frame) +
                         (writer ? "; the files of every frame before it are written" : ""));
        const Clock::time_point evaluationStart = Clock::now();
        ip->RedrawViews(t);
        noteMovedNodes(before, t, movedByPlugins);
        const long long particles = interfaceParticles(t);
        const Clock::time_point outputStart = Clock::now();
        if (writer) {
            std::vector<FileWrite> files;
            gatherMeshes(t, frame, options.outFolder, movedByPlugins, fileNames, err, files, withoutMesh);
            filesWritten += int(files.size());
            if (options.preview) {
                char name[32];
                std::snprintf(name, sizeof name, "preview_%04d.png", frame);
                files.push_back(previewFile((std::filesystem::path(options.outFolder) / name).string(),
                                            capturePreviewScene(t, opened.camera)));
                ++picturesWritten;
            }
            // Last: a render evaluation leaves the objects to be evaluated afresh for the viewports.
            if (options.render) {
                const std::size_t before = files.size();
                gatherRenderMeshes(t, frame, options.outFolder, opened.camera, fileNames, err, files);
                renderMeshesWritten += int(files.size() - before);
            }
            if (!writer->submit(frame, std::move(files))) return stop();
            if (frame == last && !finishWriting()) return 1;
        }
        const Clock::time_point frameEnd = Clock::now();
        const FrameTimes spent{millisecondsBetween(frameStart, evaluationStart),
                               millisecondsBetween(evaluationStart, outputStart),
                               millisecondsBetween(outputStart, frameEnd)};
        frameStart = frameEnd;
        times.add(frame, spent);
        const bool withActions =
            std::any_of(opened.actions.begin(), opened.actions.end(),
                        [frame](const ActionDescription& a) { return a.frame == frame; });
        out << progressLine(frame, frame - first + 1, frameCount, nodeCount, spent, withActions, particles)
            << "\n";
        endIfInterrupted("after frame " + std::to_string(frame) +
                         (writer ? "; the files of every frame up to it are written" : ""));
    }
    interrupts.reset(); // what follows writes no frame's files: an interrupt ends it at once again
    const double seconds = millisecondsBetween(started, frameStart) / 1000.0;
    if (opened.scrubBack) scrubBack(first, last, out);
    int windowPictures = 0;
    if (windowSnapshotsWanted()) {
        const int folded = pictureObjectEditing(session, err);
        const int windows = session.writeWindowPictures();
        if (windows < 0) return 1;
        windowPictures = folded + windows;
    }
    const std::optional<WriterTimes> written = writer ? std::optional(writer->times()) : std::nullopt;
    out << runSummary(times, first, last, seconds, session.warnings(), session.errors(),
                      written ? &*written : nullptr)
        << "\n";
    if (!options.outFolder.empty())
        out << objFilesLine(filesWritten, options.outFolder, withoutMesh, options.render) << "\n";
    if (options.render)
        out << renderMeshesWritten << " render mesh(es) written to " << options.outFolder << "\n";
    if (options.preview)
        out << picturesWritten << " preview picture(s) written to " << options.outFolder << "\n";
    if (windowSnapshotsWanted())
        out << windowPictures << " window picture(s) written to " << windowSnapshotFolder() << "\n";
    if (options.profile) {
        profile.frames = frameCount;
        profile.evaluationMs = times.total.evaluationMs;
        profile.outputMs = times.total.outputMs;
        profile.writerMs = written ? written->writingMs : 0.0;
        profile.actionsMs = times.total.actionsMs;
        readPluginProfile(session.loader(), profile.plugin);
        printProfile(profile, out);
        if (options.profileOut) *options.profileOut = profile;
    }
    return session.finish();
}

} // namespace kfx::host
