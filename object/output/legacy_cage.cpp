// The legacy viewport's domain cage: the modern cage's edges and grid in the legacy colours, and ticks
// every few cells along the three edges that meet at the domain's low corner.
#include "object/output/legacy_display.h"

#include "object/output/viewport_segments.h"
#include "settings/settings_record.h"

#include <gfx.h>

#include <algorithm>

namespace {

constexpr int kMaxTicksPerEdge = 4096;
constexpr float kTicksAcross = 64.0f;
const Point3 kBoxColour(0.22f, 1.0f, 0.47f);
const Point3 kMajorColour(0.45f, 1.0f, 0.65f);
const Point3 kMinorColour(0.16f, 0.62f, 0.34f);
const Point3 kGridMajorColour(0.34f, 1.0f, 0.6f);

// The 1-2-5 series from one cell until at most 64 ticks lie across the longest side (or past 100,000).
int tickStep(float longest, float cell) {
    static constexpr int kMantissas[3] = {1, 2, 5};
    int step = 1;
    for (int i = 1, decade = 1; longest / (float(step) * cell) > kTicksAcross && step <= 100000; ++i) {
        if (i % 3 == 0) decade *= 10;
        step = kMantissas[i % 3] * decade;
    }
    return step;
}

void line(GraphicsWindow& gw, const Point3& a, const Point3& b, const Point3& colour) {
    gw.setColor(LINE_COLOR, colour.x, colour.y, colour.z);
    Point3 points[2] = {a, b};
    gw.segment(points, 1);
}

void drawTicks(GraphicsWindow& gw, SimSettings& s, float hx, float hy, float longest) {
    const float cell = longest / float(std::max(s.resolution, 1));
    if (!(cell > 0.000001f)) return;
    const int step = tickStep(longest, cell);
    const float minor = std::min(0.02f * longest, 1.2f * float(step) * cell), major = 2.2f * minor;
    const Point3 corner(-hx, -hy, 0.0f);
    const float sides[3] = {s.domX, s.domY, s.domZ};
    for (int axis = 0; axis < 3; ++axis) {
        // The two directions across the edge, pointing out of the box.
        Point3 across[2] = {Point3(0, 0, 0), Point3(0, 0, 0)};
        across[0][(axis + 1) % 3] = -1.0f;
        across[1][(axis + 2) % 3] = -1.0f;
        const int ticks = std::min(int(sides[axis] / (float(step) * cell)), kMaxTicksPerEdge);
        for (int k = 0; k <= ticks; ++k) {
            Point3 at = corner;
            at[axis] += float(k * step) * cell;
            const bool isMajor = (k * step) % (5 * step) == 0;
            for (const Point3& out : across)
                line(gw, at, at + out * (isMajor ? major : minor), isMajor ? kMajorColour : kMinorColour);
        }
    }
    s.tickCellSize = cell;
    s.cellsPerTick = step;
}

Point3 legacyColour(std::uint32_t packed) {
    if (packed == kCageMajorColour) return kGridMajorColour;
    if (packed == kCageMinorColour) return kMinorColour;
    return kBoxColour;
}

} // namespace

void drawDomainCage(GraphicsWindow& gw, SimSettings& s) {
    const float hx = s.domX / 2.0f, hy = s.domY / 2.0f;
    SegmentList cage;
    const float tickCellSize = s.tickCellSize;
    buildCageSegments(cage, s);
    for (std::size_t i = 0; i + 1 < cage.points.size(); i += 2)
        line(gw, cage.points[i], cage.points[i + 1], legacyColour(cage.colours[i]));
    if (cage.points.empty()) return;
    if (!s.domainGridCage) s.tickCellSize = tickCellSize;
    if (s.gizmoTicks) drawTicks(gw, s, hx, hy, std::max({s.domX, s.domY, s.domZ}));
}
