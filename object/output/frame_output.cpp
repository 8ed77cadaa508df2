// The output assembly of a live frame, stage by stage: the display sample (or a served frame's), then the
// liquid surface with its velocity channel (or a served frame's mesh) and the point cloud, or the particle
// mesh, or the placeholder; and the blocked output that stands in when the live path cannot start.
#include "object/output/frame_output.h"

#include "io/obj_export.h"
#include "object/avalanche/avalanche_host.h"
#include "object/avalanche/snow_shells.h"
#include "object/scene/fluid_object.h"
#include "object/scene/run_profile.h"
#include "object/live/live_stepping.h"
#include "object/output/colour_statistics.h"
#include "object/output/frame_evaluation.h"
#include "object/output/frame_output_colours.h"
#include "object/output/frame_output_export.h"
#include "object/output/frame_output_sample.h"
#include "object/output/frame_output_velocity.h"
#include "object/output/particle_mesh.h"
#include "object/output/point_cloud.h"
#include "object/output/ram_frame_cache.h"
#include "object/settings/settings_record.h"
#include "platform/os/text.h"
#include "solver/solver.h"
#include "surface/collider_fill.h"
#include "surface/cpu_surface.h"
#include "surface/whitewater_shells.h"

#include <mesh.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

float millisecondsSince(Clock::time_point start) {
    return float(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count()) /
           1000.0f;
}

// The liquid surface of the frame with the flow velocity in map channel 1, and how long both took. A
// frame served from the RAM frame cache restores its stored mesh instead; a simulated one is stored.
void buildSurfaceOutput(KestrineFluidObject& object, SimSettings& s, const FrameCacheEntry* served,
                        TimeValue t) {
    const Clock::time_point surfaceStart = Clock::now();
    Mesh& mesh = object.mesh;
    if (restoreFrameMesh(served, mesh)) {
        object.surfaceFaces = served->surfaceFaces;
        s.surfaceMs = millisecondsSince(surfaceStart);
        return;
    }
    buildWaterSurface(object, mesh, s);
    noteProfiledMesherTime(millisecondsSince(surfaceStart));
    const Clock::time_point channelStart = Clock::now();
    writeSampleVelocityChannel(object, mesh);
    runObjExportRequest(mesh, s, exportObj);
    s.velocityChannelMs = millisecondsSince(channelStart);
    s.surfaceMs = millisecondsSince(surfaceStart);
    if (s.ramCache && s.simWithTimeline && !object.renderMode && !served)
        storeFrameMesh(t / std::max(1, s.ticksPerFrame), frameCacheBudget(s), mesh, object.surfaceFaces);
}

// A served frame shows its stored sample; its colour statistics are those of the frame it was stored
// from, so only the channel's auto reference follows it.
int showServedSample(KestrineFluidObject& object, SimSettings& s, const FrameCacheEntry& served) {
    const int count = served.count;
    if (count >= 1 && object.displayParticles.grow(count)) {
        std::copy(served.particles.begin(), served.particles.begin() + count, object.displayParticles.data());
        trackColorRange(
            channelAutoReference()[std::size_t(std::clamp(s.colorChannel, 0, kColourChannels - 1))],
            speedPercentile(object.displayParticles.data(), count, clampedWhitePoint(s)));
    }
    const int shown = object.displayParticles.capacity() >= count ? count : 0;
    s.simulatedParticles = count;
    s.shownParticles = shown;
    object.displayCount = shown;
    return shown;
}

// What the particle mesh draws besides the liquid: the sand sample's grains (with the sand bed on) and,
// with the avalanche on, the snow points refreshed for this frame (emptied otherwise).
GroundParticles groundParticles(KestrineFluidObject& object, const SimSettings& s) {
    AvalancheHost& avalanche = object.avalanche;
    if (s.avalancheOn) {
        sampleSnowParticles(avalanche, s);
    } else {
        avalanche.snowPoints.clear();
        avalanche.snowColours.clear();
    }
    GroundParticles ground;
    if (s.sandBed && object.displaySandCount >= 1 && object.displaySand.data()) {
        ground.sand = object.displaySand.data();
        ground.sandCount = object.displaySandCount;
    }
    const std::size_t snow = std::min(avalanche.snowPoints.size(), avalanche.snowColours.size());
    ground.snow = snow > 0 ? avalanche.snowPoints.data() : nullptr;
    ground.snowColours = snow > 0 ? avalanche.snowColours.data() : nullptr;
    ground.snowCount = int(snow);
    return ground;
}

} // namespace

void assembleFrameOutput(KestrineFluidObject& object, TimeValue t) {
    SimSettings& s = simSettings();
    const LiveTimeline& timeline = liveTimeline();
    const FrameCacheEntry* served =
        timeline.servedFrame >= 0 ? findCachedFrame(timeline.servedFrame) : nullptr;
    if (served) {
        // The pool holds the newest simulated frame's whitewater, not the served one's.
        showServedSample(object, s, *served);
        object.displayWhitewaterCount = 0;
    } else {
        const int shown = readDisplaySample(object, s);
        measureSampleColours(s, object.displayParticles.data(), shown);
    }
    readSandDisplaySample(object, s);
    if (!object.renderMode) measureColliderFill(object, t);
    const bool surface = s.surfaceMesh && !s.offlineRunning;
    if (surface) buildSurfaceOutput(object, s, served, t);
    // After the surface: its passes may have pinned the pool's foam onto it, and the frame shows the foam
    // where it now is.
    if (!served) readWhitewaterDisplaySample(object, s);
    if (surface) {
        if (!showPointCloud(object, s)) {
            clearPointCloud(object);
            if (s.showWW && object.displayWhitewaterCount > 0 && object.displayWhitewater.data())
                appendWhitewaterShells(object, object.mesh, s);
            if (!s.dotCloud) appendSnowShells(object, object.mesh, s);
        }
    } else if (s.meshInViewport || (object.renderMode && !s.renderDomainBox)) {
        buildParticleMesh(object, s, groundParticles(object, s));
    } else {
        buildPlaceholderMesh(object.mesh, s);
    }
    object.mesh.InvalidateGeomCache();
    object.mesh.InvalidateTopologyCache();
}

void showBlockedOutput(Mesh& mesh, SimSettings& s) {
    const std::string status = hasCudaDevice() ? std::string("blocked: ") + getSolverErrorText()
                                               : std::string("blocked: no CUDA device");
    kfx::os::copyCut(s.statusText, std::string_view(status));
    s.simulatedParticles = 0;

    const Point3 base[4] = {
        {-10.0f, -10.0f, 0.0f}, {10.0f, -10.0f, 0.0f}, {10.0f, 10.0f, 0.0f}, {-10.0f, 10.0f, 0.0f}};
    mesh.setNumVerts(8);
    for (int v = 0; v < 4; ++v) {
        mesh.setVert(v, base[v]);
        mesh.setVert(v + 4, base[v] + Point3(0.0f, 0.0f, 20.0f));
    }
    static const int kCubeFaces[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                          {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    mesh.setNumFaces(12);
    for (int f = 0; f < 12; ++f) {
        mesh.faces[f].setVerts(kCubeFaces[f][0], kCubeFaces[f][1], kCubeFaces[f][2]);
        mesh.faces[f].setEdgeVisFlags(EDGE_VIS, EDGE_VIS, EDGE_VIS);
        mesh.faces[f].setSmGroup(1);
    }
    mesh.InvalidateGeomCache();
    mesh.InvalidateTopologyCache();
}
