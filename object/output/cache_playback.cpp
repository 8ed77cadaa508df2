// Reading the cache frame for the current time (the numbered sequence file, else one single held frame),
// the status line, the frame pushed into the solver (whitewater re-simulated when the file has none), the
// decimated display buffers and the comparison of the file's grid with the domain's.
#include "object/output/cache_playback.h"

#include "io/cache_file.h"
#include "object/scene/fluid_object.h"
#include "object/output/frame_evaluation.h"
#include "object/output/frame_output_velocity.h"
#include "object/output/placeholder_mesh.h"
#include "object/output/point_cloud.h"
#include "object/output/ram_frame_cache.h"
#include "object/live/live_stepping.h"
#include "object/scene/run_profile.h"
#include "object/scene/scene_node_lists.h"
#include "settings/settings_record.h"
#include "object/live/solver_bringup.h"
#include "solver/core/step_params.h"
#include "object/settings/step_params_fill.h"
#include "platform/os/format_text.h"
#include "platform/os/text.h"
#include "solver/solver.h"
#include "object/voxelise/collider_fill.h"
#include "object/surface/cpu_surface.h"
#include "object/surface/object_looks.h"

#include <maxapi.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kDisplayMin = 1000;
constexpr int kDisplayMax = 300000000;
constexpr int kWhitewaterShownMax = 10000000;

struct PlayedFrame {
    std::vector<float4> positions, velocities, wwPositions, wwVelocities;
    int wwCount = 0;
    CacheGridRecord grid{};
    std::vector<uint32_t> ids; // read only for a frame that goes into the solver
};

// Reads one file; a file that exists but is refused (an error: the frame asked for cannot be shown), or
// is read with parts dropped (a warning), is reported once in the event log (a missing file is not: the
// status line says so).
int readFrame(const std::optional<std::string>& path, PlayedFrame& frame, bool withIds) {
    if (!path) return 0;
    std::string problem;
    const int count =
        readCacheFrame(*path, frame.positions, frame.velocities, frame.wwPositions, frame.wwVelocities,
                       frame.wwCount, &frame.grid, withIds ? &frame.ids : nullptr, &problem);
    std::error_code ec;
    if (!problem.empty() && std::filesystem::exists(*path, ec))
        logEventFolded(count >= 1 ? kEventWarn : kEventError, "cache", "%s", problem.c_str());
    return count;
}

// Every `stride`-th particle, with its speed as the colour value and its velocity (and random number) beside
// it, as a live sample holds them; whitewater: the live slots only.
void fillDisplayBuffers(KestrineFluidObject& object, const SimSettings& s, const PlayedFrame& frame,
                        int count) {
    const long long shown = std::clamp(s.displayMax, kDisplayMin, kDisplayMax);
    const long long stride = std::max(1LL, (count + shown - 1) / shown);
    const int entries = int(count / stride);
    object.displayCount = object.displayParticles.grow(entries) ? entries : 0;
    // Without room for the velocities the frame is still shown; its surface gets no velocity channel.
    float4* velocities = object.displayVelocities.grow(entries) ? object.displayVelocities.data() : nullptr;
    float4* display = object.displayParticles.data();
    for (int i = 0; i < object.displayCount; ++i) {
        const float4& p = frame.positions[std::size_t(i * stride)];
        const float4& v = frame.velocities[std::size_t(i * stride)];
        display[i] = make_float4(p.x, p.y, p.z, std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
        if (velocities) velocities[i] = v;
    }
    object.displayWhitewaterCount = 0;
    if (s.showWW && frame.wwCount > 0) {
        const int slots = std::min(frame.wwCount, kWhitewaterShownMax);
        if (object.displayWhitewater.grow(slots) && object.displayWhitewaterVelocities.grow(slots)) {
            float4* ww = object.displayWhitewater.data();
            float4* velocities = object.displayWhitewaterVelocities.data();
            for (int i = 0; i < slots; ++i) {
                const float4& p = frame.wwPositions[std::size_t(i)];
                const float4& v = frame.wwVelocities[std::size_t(i)];
                if (!(p.w >= 0.0f)) continue;
                velocities[object.displayWhitewaterCount] = v;
                ww[object.displayWhitewaterCount++] = make_float4(p.x, p.y, p.z, v.w);
            }
        }
    }
}

// The played frame becomes the solver's particles (with their ids when the file holds one per particle),
// so that turning playback off continues the simulation from it. False when it could not be uploaded.
bool uploadIntoSolver(KestrineFluidObject& object, const PlayedFrame& frame, int count, int frameNumber) {
    ensureSolverGrid(object); // a refusal leaves no solver ready, checked below
    if (!isSolverReady()) return false;
    const bool withIds = frame.ids.size() == std::size_t(count);
    if (!uploadParticles(frame.positions.data(), frame.velocities.data(), count,
                         withIds ? frame.ids.data() : nullptr))
        return false;
    // The mesher sizes its kernels by the grid's density: that of the played particles, not of whatever
    // the solver held before.
    refreshCellDensity();
    // The solver now holds this frame. A rebuild above asked for a reset and refill, and a fill from the
    // fill shapes may still be pending (playback never ran the live bring-up that takes it): either would
    // throw the frame away at the first live evaluation, which would show the run's start again. The
    // played frame already holds what they would have made. The live timeline counts on from this frame
    // at its time, so the next frame steps once from it instead of rewinding or catching up. What the live
    // run kept of its own frames goes: the RAM frame cache's frames belong to the run the played frame
    // replaced, and the played particles carry no substance, so they are stamped afresh.
    SimSettings& s = simSettings();
    s.resetRequest = 0;
    s.fillRequest = 0;
    LiveTimeline& timeline = liveTimeline();
    continueTimelineFrom(timeline, s, frameNumber);
    timeline.substancesDirty = true;
    clearFrameCache();
    return true;
}

// The frame's whitewater as shells in the object's mesh, when it is shown.
void appendShownWhitewater(KestrineFluidObject& object, const SimSettings& s) {
    if (s.showWW && object.displayWhitewaterCount >= 1 && object.displayWhitewater.data())
        appendWhitewaterShells(object, object.mesh, s);
}

// The surface of the uploaded frame, meshed as a live frame is, with the same velocity channel; a frame's
// substances are stamped before.
void buildPlayedSurface(KestrineFluidObject& object, TimeValue t, SimSettings& s) {
    stampSubstancesWhenDue(object, t, s, liveTimeline(), false);
    // Cache files carry no material channel: the substances meshed apart are today's labels, not the
    // frame's.
    s.cacheNoMaterial = s.meshEachSubstance && nodeKindCount() >= 1;
    const auto mesherStart = std::chrono::steady_clock::now();
    buildWaterSurface(object, object.mesh, s);
    noteProfiledMesherTime(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - mesherStart).count());
    writeSampleVelocityChannel(object, object.mesh);
    appendShownWhitewater(object, s);
    object.mesh.InvalidateGeomCache();
    object.mesh.InvalidateTopologyCache();
}

// The whitewater stored with the frame goes into the solver's pool; true when any slot arrived.
bool uploadFileWhitewater(const PlayedFrame& frame) {
    const std::size_t slots = std::size_t(frame.wwCount);
    return frame.wwCount >= 1 && isSolverReady() && frame.wwPositions.size() >= slots &&
           frame.wwVelocities.size() >= slots &&
           uploadWhitewater(frame.wwPositions.data(), frame.wwVelocities.data(), frame.wwCount) >= 1;
}

// One single-substep frame over the uploaded particles grows the whitewater a frame baked without it would
// have had. Only gravity acts: no emitters, motion, wind or audio, and the object's time does not advance.
void resimulateWhitewater(const KestrineFluidObject& object, SimSettings& s, int frameNumber) {
    StepParams params{};
    buildStepParams(params, s);
    const int frameRate = GetFrameRate();
    params.dt = 1.0f / float(frameRate >= 1 ? frameRate : 30);
    params.simTime = object.simTime;
    params.singleSubstep = 1;
    params.gravityVector[2] = s.gravity * s.sceneScale;
    params.seed = uint32_t(frameNumber + 17) * 0x9E3779B1u;
    stepFrame(&params);
}

// The frame is shown whatever its grid; a grid other than the domain's is flagged for the status lines.
void flagGridMismatch(const KestrineFluidObject& object, SimSettings& s, const PlayedFrame& frame,
                      int count) {
    const GridP& built = object.builtGrid.grid;
    s.cacheDomainMismatch = 0;
    s.cacheGridX = built.nx;
    s.cacheGridY = built.ny;
    s.cacheGridZ = built.nz;
    const CacheGridRecord& file = frame.grid;
    if (count < 1 || file.h <= 0.000001f || built.nx < 1) return;
    const int nx = int(file.nx), ny = int(file.ny), nz = int(file.nz);
    const bool mismatch =
        nx != built.nx || ny != built.ny || nz != built.nz || std::fabs(file.h - built.h) > 0.01f * built.h ||
        std::fabs(file.ox - built.ox) > 0.5f * built.h || std::fabs(file.oy - built.oy) > 0.5f * built.h ||
        std::fabs(file.oz - built.oz) > 0.5f * built.h;
    if (!mismatch) return;
    s.cacheDomainMismatch = 1;
    s.cacheGridNX = nx;
    s.cacheGridNY = ny;
    s.cacheGridNZ = nz;
    s.cacheCellSize = file.h;
}

// A frame missing after a shown one: the event log hears it once per stretch of missing frames (the
// status line says it at each), so a bake that stopped early is not mistaken for a still liquid.
void tellCacheEnded(KestrineFluidObject& object, int frameNumber) {
    if (object.cacheEndTold >= 0) return;
    object.cacheEndTold = frameNumber;
    logEvent(kEventWarn, "cache",
             "frame %d is not in the cache - frame %d, the last one played, stays on screen until a cached "
             "frame comes",
             frameNumber, object.lastPlayedFrame);
}

} // namespace

std::string_view cacheFileName(std::string_view path) {
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

bool playCacheFrame(KestrineFluidObject& object, TimeValue t) {
    SimSettings& s = simSettings();
    const std::string stem = kfx::os::fieldToUtf8(s.cacheStem);
    const int frameNumber = t / std::max(s.ticksPerFrame, 1);
    const bool intoSolver = s.resimWW || s.surfaceMesh;
    PlayedFrame frame;
    int count = readFrame(cacheFramePath(stem, frameNumber), frame, intoSolver);
    std::string text;
    if (count >= 1) {
        text = kfx::os::formatText("cache: frame %d -> %d particles%s", frameNumber, count,
                                   s.liveRun ? "  (LIVE RUN is advancing time)"
                                             : "  - press PLAY or drag the time slider, or tick LIVE RUN");
    } else {
        const std::optional<std::string> single = cacheSinglePath(stem);
        count = readFrame(single, frame, intoSolver);
        const std::string name(cacheFileName(stem));
        if (count >= 1)
            text = kfx::os::formatText("cache: %s (ONE frame, held on every frame) -> %d particles",
                                       std::string(cacheFileName(*single)).c_str(), count);
        else
            text = kfx::os::formatText(
                "cache: %s NOT FOUND, and no single %s.kes either. RUN OFFLINE SIM writes the numbered "
                "sequence; SAVE .kes writes one frame.",
                cacheFramePath(name, frameNumber).value_or(name).c_str(), stem.c_str());
    }
    kfx::os::copyCut(s.cacheStatusText, text);
    s.resimState = 0;
    const bool uploaded = count >= 1 && intoSolver && uploadIntoSolver(object, frame, count, frameNumber);
    const bool wwFromFile = uploadFileWhitewater(frame);
    if (count >= 1 && s.resimWW && uploaded && !wwFromFile) {
        resimulateWhitewater(object, s, frameNumber);
        s.resimState = count;
    } else if (wwFromFile) {
        s.resimState = count;
        kfx::os::copyCut(s.cacheStatusText,
                         kfx::os::formatText(
                             "cache: frame %d -> %d particles + %d whitewater FROM THE FILE (already baked - "
                             "resim not needed)",
                             frameNumber, count, frame.wwCount));
    }

    if (count >= 1) {
        fillDisplayBuffers(object, s, frame, count);
        if (!object.renderMode) measureColliderFill(object, t);
        s.simulatedParticles = count;
        object.cacheFrameShown = 1;
        object.lastPlayedFrame = frameNumber;
        object.cacheEndTold = -1;
    }
    flagGridMismatch(object, s, frame, count);
    if (count < 1 && !object.cacheFrameShown) return false;
    if (count < 1) tellCacheEnded(object, frameNumber);

    // Past the cache's end the last frame stays on screen as it was shown: with the surface on, that is
    // the surface of the particles the solver still holds, not the placeholder.
    const bool keptSurface = count < 1 && isSolverReady() && getParticleCount() >= 1;
    if (s.surfaceMesh && (uploaded || keptSurface)) {
        buildPlayedSurface(object, t, s);
        return true;
    }
    if (object.displayCount >= 1 && object.displayParticles.data() && showPointCloud(object, s))
        s.shownParticles = object.displayCount;
    else
        clearPointCloud(object);

    // Rendering without the domain box: the frame's particles are what renders, so the mesh is empty.
    const bool renderEmpty =
        object.renderMode && !s.renderDomainBox &&
        (s.surfaceMesh || object.displayCount >= 1 || object.displayWhitewaterCount >= 1);
    if (renderEmpty) {
        object.mesh.setNumVerts(0);
        object.mesh.setNumFaces(0);
        appendShownWhitewater(object, s);
        object.mesh.InvalidateGeomCache();
        object.mesh.InvalidateTopologyCache();
    } else {
        buildPlaceholderMesh(object.mesh, s);
    }
    return true;
}
