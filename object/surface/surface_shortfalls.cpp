// The surface's shortfalls said in the event log, once each while they last.
#include "object/surface/surface_shortfalls.h"

#include "surface/surface_mesher.h"

#include "platform/os/format_text.h"
#include "solver/core/event_log.h"

#include <algorithm>

namespace {

using kfx::os::formatText;

// The line each kind of shortfall said last; empty while it does not last. Main thread only, as the builds.
struct SaidLines {
    std::string missing;   // no surface, or part of it lost
    std::string coarsened; // meshed coarser than asked
};

SaidLines& said() {
    static SaidLines lines;
    return lines;
}

void sayOnce(std::string& last, int level, const std::string& line) {
    if (line == last) return;
    last = line;
    if (!line.empty()) logEvent(level, "mesh", "%s", line.c_str());
}

} // namespace

void SurfaceShortfalls::addMesherPass(float detail) {
    deviceMemory = deviceMemory || meshShortOfMemory();
    if (meshCoarsened() != 0 && (coarsestDetail == 0.0f || meshRefinement() < coarsestDetail)) {
        coarsestDetail = meshRefinement();
        detailAsked = std::clamp(detail, kLeastMeshDetail, kMostMeshDetail);
    }
    droppedTriangles += droppedTriangleCount();
}

void reportSurfaceShortfalls(const SurfaceShortfalls& s, int faces) {
    std::string missing;
    int level = kEventWarn;
    if (s.hostMemory) {
        missing = "no surface: the computer's memory ran out while the surface was built";
        level = kEventError;
    } else if (s.deviceMemory && faces == 0) {
        missing = "no surface: the graphics card's memory is too small for the mesher even at its coarsest "
                  "detail - lower Resolution or Max particles";
        level = kEventError;
    } else if (s.deviceMemory || s.droppedTriangles > 0) {
        missing =
            "part of the surface is missing: the graphics card's memory is too small for all of it - lower "
            "Mesh detail or Resolution";
    } else if (s.hostLeftOut > 0) {
        missing = "part of the surface is missing: the computer's memory held too little to copy all of its "
                  "triangles";
    }
    sayOnce(said().missing, level, missing);
    sayOnce(said().coarsened, kEventWarn,
            s.coarsestDetail > 0.0f
                ? formatText(
                      "surface meshed at detail %.2f where %.2f was asked: a finer lattice does not fit the "
                      "graphics card's memory",
                      double(s.coarsestDetail), double(s.detailAsked))
                : std::string());
}
