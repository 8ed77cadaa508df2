// KestrineFluidObject::Display for the legacy viewport: the mesh through the base object, then the
// particles sorted into eight colour buckets (one colour change a bucket), the whitewater in classes and
// age buckets, and the cage. Every 30th draw leaves a trace of what it showed in the temporary folder.
#include "object/output/legacy_display.h"

#include "io/replace_file.h"
#include "object/output/colour_statistics.h"
#include "object/output/particle_colours.h"
#include "object/scene/fluid_object.h"
#include "object/settings/settings_record.h"
#include "platform/os/folders.h"
#include "platform/os/format_text.h"

#include <gfx.h>
#include <inode.h>
#include <viewexp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A colour value t in [0, 0.999] goes to bucket floor(t x 8), so each bucket needs only one
// setColor.
constexpr int kBuckets = 8;
// Both trace counters write on call 0, then on calls 30, 60, and so on.
constexpr int kTraceEvery = 30;
// These path bits sit above the low four bits that drawParticles rewrites with the colour state.
constexpr int kPathViewport = 0x100, kPathDrawn = 0x200, kPathParticles = 0x400;

// Replaced each time, whole (the temporary folder is shared: another program's file, pipe or device of
// that name is never written into); every line end written as CR LF, as a text-mode file on the host.
void writeTrace(const std::string& text) {
    replaceFileWith(kfx::os::temporaryFolder() + "/KestrineFluid_arbiter.txt", withWindowsLineEnds(text));
}

// One colour change per list. An empty list returns before setColor, so it changes nothing in the
// window.
void drawMarkers(GraphicsWindow& gw, const Point3& colour, const std::vector<Point3>& points,
                 MarkerType type) {
    if (points.empty()) return;
    gw.setColor(LINE_COLOR, colour.x, colour.y, colour.z);
    for (Point3 p : points)
        gw.marker(&p, type);
}

// True when colouring by speed, by temperature, or by a chosen debug channel.
bool colouring(const SimSettings& s) {
    return s.colorBySpeed || s.colorByTemperature || s.activeDebugChannel >= 0;
}

// Every 30th colouring draw (the first included): the colour state it drew with.
int colourTraceCalls = 0;

void drawParticles(GraphicsWindow& gw, KestrineFluidObject& object, SimSettings& s) {
    const float4* records = object.displayParticles.data();
    // The count is capped at the buffer's capacity, so a stale displayCount cannot read past the
    // records.
    const int count = std::min(object.displayCount, object.displayParticles.capacity());
    std::vector<Point3> points;
    // Point markers are used in point display or for particles smaller than 0.3, dots otherwise.
    const MarkerType type = s.pointDisplay || s.particleSize < 0.3f ? POINT_MRKR : DOT_MRKR;
    if (!colouring(s)) {
        // A colorReference of -1 records that this draw used the flat colour.
        s.colorReference = -1.0f;
        for (int i = 0; i < count; ++i)
            points.emplace_back(records[i].x, records[i].y, records[i].z);
        drawMarkers(gw, s.pointDisplay ? Point3(0.55f, 0.78f, 1.0f) : Point3(0.15f, 0.45f, 0.95f), points,
                    type);
        return;
    }
    // The channel's automatic reference, with the channel clamped to a valid index. A reference of
    // 0.0001 or less falls back to 1 so that mapColorValue never divides by near zero.
    const float automatic =
        channelAutoReference()[std::size_t(std::clamp(s.colorChannel, 0, kColourChannels - 1))];
    const float reference = automatic > 0.0001f ? automatic : 1.0f;
    s.colorReference = reference;
    // Low four bits: 1 speed, 2 temperature, 4 point display, 8 the mesh has faces. Bits above
    // them, such as the viewport path flags, are kept.
    s.displayPathFlags = (s.displayPathFlags & ~0xf) | (s.colorBySpeed ? 1 : 0) |
                         (s.colorByTemperature ? 2 : 0) | (s.pointDisplay ? 4 : 0) |
                         (object.mesh.numFaces > 0 ? 8 : 0);
    // Post-increment, so the first colouring draw writes a trace. With no particles, the three
    // sample values read -999.
    if (colourTraceCalls++ % kTraceEvery == 0)
        writeTrace(kfx::os::formatText(
            "version=%s\nspeedTick=%d tempTick=%d pointDisp=%d cachePlay=%d\nautoRef=%.3f "
            "shown=%d\nw[first]=%.4f w[mid]=%.4f w[last]=%.4f\n",
            "v1.06", int(s.colorBySpeed), int(s.colorByTemperature), int(s.pointDisplay),
            int(s.playFromCache), reference, count, count ? records[0].w : -999.0f,
            count ? records[count / 2].w : -999.0f, count ? records[count - 1].w : -999.0f));
    std::array<std::vector<Point3>, kBuckets> buckets;
    std::vector<Point3> boundary;
    const float* velocities = reinterpret_cast<const float*>(object.displayVelocities.data());
    // The velocity buffer is read as flat floats, four per record. velocityFloats bounds
    // colorJitter's reads.
    const long long velocityFloats = 4LL * object.displayVelocities.capacity();
    const bool clusters = s.showClusters && s.clusterCells >= 1;
    for (int i = 0; i < count; ++i) {
        const Point3 at(records[i].x, records[i].y, records[i].z);
        // Temperature uses the record's value as it is. Other channels are normalised by the
        // reference.
        const float v = s.colorByTemperature ? records[i].w : mapColorValue(records[i].w, reference, s);
        float t;
        if (clusters) {
            // In cluster view a value below -0.5 marks a boundary particle, drawn red at the end
            // with no jitter.
            if (v < -0.5f) {
                boundary.push_back(at);
                continue;
            }
            // Capped at 0.999 so floor(t x 8) is at most 7.
            t = std::min(v, 0.999f);
        } else {
            t = std::min(v + colorJitter(velocities, velocityFloats, i, s.rampJitter), 0.999f);
        }
        // Negative t goes to bucket 0. For t = 0.43: 3.44, so bucket 3.
        const int bucket = std::clamp(int(std::floor(std::max(t, 0.0f) * kBuckets)), 0, kBuckets - 1);
        buckets[std::size_t(bucket)].push_back(at);
    }
    const int palette = paletteTypeFor(s);
    for (int b = 0; b < kBuckets; ++b) {
        // The bucket's centre on the ramp: bucket 3 gives 0.4375.
        const float c = (float(b) + 0.5f) * 0.125f;
        Point3 colour;
        if (s.colorByTemperature) {
            const Color p = temperatureRampColor(c);
            colour = Point3(p.r, p.g, p.b);
        } else {
            const Color p = paletteColor(c, palette);
            // Point display lifts each channel toward white, for example red becomes 0.6 r + 0.4.
            colour = s.pointDisplay ? Point3(0.6f * p.r + 0.4f, 0.5f * p.g + 0.5f, 0.45f * p.b + 0.55f)
                                    : Point3(p.r, p.g, p.b);
        }
        drawMarkers(gw, colour, buckets[std::size_t(b)], type);
    }
    drawMarkers(gw, Point3(1.0f, 0.05f, 0.05f), boundary, type);
}

// Sand grains in two earth tones by shade, in the whitewater's marker type; drawn before the whitewater.
void drawSand(GraphicsWindow& gw, const KestrineFluidObject& object, const SimSettings& s) {
    const MarkerType type = s.pointDisplay || s.wwSize < 0.3f ? POINT_MRKR : DOT_MRKR;
    std::array<std::vector<Point3>, 2> tones;
    const float4* grains = object.displaySand.data();
    const int count = std::min(object.displaySandCount, object.displaySand.capacity());
    for (int i = 0; i < count; ++i)
        tones[grains[i].w > 0.5f ? 1 : 0].emplace_back(grains[i].x, grains[i].y, grains[i].z);
    drawMarkers(gw, Point3(0.58f, 0.42f, 0.24f), tones[0], type);
    drawMarkers(gw, Point3(0.78f, 0.62f, 0.40f), tones[1], type);
}

// Six classes by three age buckets; points near a class boundary (fresh or expiring) are left out.
void drawWhitewater(GraphicsWindow& gw, const KestrineFluidObject& object, const SimSettings& s) {
    const MarkerType type = s.pointDisplay || s.wwSize < 0.3f ? POINT_MRKR : DOT_MRKR;
    std::array<std::array<std::vector<Point3>, 3>, 6> groups;
    const float4* points = object.displayWhitewater.data();
    const int count = std::min(object.displayWhitewaterCount, object.displayWhitewater.capacity());
    for (int i = 0; i < count; ++i) {
        const float w = points[i].w;
        const float fraction = w - std::floor(w);
        // The integer part of w is the class and the fraction its age. Negative or NaN values
        // (failing w >= 0) are skipped, as are fractions under 0.06 or over 0.97.
        if (!(w >= 0.0f) || fraction < 0.06f || fraction > 0.97f) continue;
        const int k = std::min(int(std::floor(w)), 5);
        // Age bucket from the fraction: w = 2.5 gives class 2 and bucket floor(0.5 x 3) = 1.
        const int a = std::min(int(std::floor((w - float(k)) * 3.0f)), 2);
        groups[std::size_t(k)][std::size_t(a)].emplace_back(points[i].x, points[i].y, points[i].z);
    }
    const int palette = paletteTypeFor(s);
    // Hot, thick, non-granular liquid switches the palette factors of classes 0, 2 and 5. Classes
    // 3 and 4 have fixed colours, so their 0 factors are never used.
    const bool hotThick = s.temperatureOn && s.viscosity > 200.0f && !s.granularOn;
    const float factors[6] = {hotThick ? 0.55f : 0.86f, 1.0f, hotThick ? 0.88f : 0.58f, 0.0f, 0.0f,
                              hotThick ? 0.7f : 0.94f};
    for (int k = 0; k < 6; ++k)
        for (int a = 0; a < 3; ++a) {
            // Brightness by age bucket: 0.4, 0.7, 1.0.
            const float q = 0.3f * float(a) + 0.4f;
            Point3 colour;
            if (k == 3) {
                colour = Point3(q, 0.55f * q, 0.12f * q);
            } else if (k == 4) {
                colour = Point3(0.45f * q, 0.45f * q, 0.48f * q);
            } else {
                // Palette position (0.19 a + 0.62) x factor; class 1 keeps factor 1.
                const Color p = paletteColor((0.19f * float(a) + 0.62f) * factors[k], palette);
                colour = Point3(p.r, p.g, p.b);
            }
            drawMarkers(gw, colour, groups[std::size_t(k)][std::size_t(a)], type);
        }
}

int displayCalls = 0;

} // namespace

int KestrineFluidObject::Display(TimeValue t, INode* inode, ViewExp* vpt, int flags) {
    SimSettings& s = simSettings();
    // Trace every 30th display. The first particle's value is read only when displayCount is at
    // least 1.
    if (displayCalls++ % kTraceEvery == 0)
        writeTrace(kfx::os::formatText(
            "version=v1.07 phase=display\nshownF=%d shownW=%d cache=%d\nspd=%d temp=%d "
            "pointDisp=%d meshVp=%d surfMesh=%d\nw0=%.4f gpuC=%d\n",
            displayCount, displayWhitewaterCount, s.gpuTemperature, int(s.colorBySpeed),
            int(s.colorByTemperature), int(s.pointDisplay), int(s.meshInViewport), int(s.surfaceMesh),
            displayCount >= 1 ? displayParticles.data()[0].w : -999.0f, displayParticles.data() ? 1 : 0));
    // When any colours are shown, the node is told to shade with vertex colours and not to draw
    // vertex ticks.
    const bool coloursShown = s.colorBySpeed || s.colorByTemperature || s.meshInViewport ||
                              (s.surfaceMesh && (s.meshColorMode != 0 || s.meshFoamLayer));
    if (inode && coloursShown) {
        inode->SetCVertMode(1);
        inode->SetShadeCVerts(1);
        inode->SetVertTicks(0);
    }
    // Without a live viewport only the base object draws.
    if (!vpt || !vpt->IsAlive()) return SimpleObject2::Display(t, inode, vpt, flags);
    s.displayPathFlags |= kPathViewport;
    GraphicsWindow& gw = *vpt->getGW();
    const DWORD limits = gw.getRndLimits();
    const bool meshPath = s.surfaceMesh || (s.meshInViewport && !s.pointDisplay);
    const bool whitewaterWanted = s.showWW && displayWhitewaterCount >= 1;
    // Sand shows with the whitewater, and like it only while SHOW WHITEWATER is on.
    const bool sandWanted = s.showWW && s.sandBed && displaySandCount >= 1;
    bool particlesWanted = displayCount >= 1;
    // The mesh is drawn once: first on the mesh path, else after the markers and the cage.
    const int meshResult = meshPath ? SimpleObject2::Display(t, inode, vpt, flags) : 0;
    if (meshPath) {
        // With a mesh showing, particles are added only for a surface mesh with showFluidPoints,
        // or for the viewport mesh (no surface) while colouring by speed or temperature.
        particlesWanted = particlesWanted &&
                          ((s.surfaceMesh && s.showFluidPoints) ||
                           (s.meshInViewport && !s.surfaceMesh && (s.colorBySpeed || s.colorByTemperature)));
        if (!particlesWanted && !whitewaterWanted && !sandWanted) {
            // With nothing but the mesh, the cage is drawn with the depth test off so it shows
            // through the mesh. The render limits are restored afterward.
            gw.setRndLimits(limits & ~DWORD(GW_Z_BUFFER));
            if (inode) gw.setTransform(inode->GetObjectTM(t));
            drawDomainCage(gw, s);
            gw.setRndLimits(limits);
            return meshResult;
        }
    }
    s.displayPathFlags |= kPathDrawn;
    // Markers draw as unlit wireframe with depth testing.
    gw.setRndLimits((limits | GW_WIREFRAME | GW_Z_BUFFER) & ~DWORD(GW_ILLUM));
    if (inode) gw.setTransform(inode->GetObjectTM(t));
    if (particlesWanted) {
        s.displayPathFlags |= kPathParticles;
        drawParticles(gw, *this, s);
    }
    // Order: liquid particles, sand, whitewater, then the cage on top.
    if (sandWanted) drawSand(gw, *this, s);
    if (whitewaterWanted) drawWhitewater(gw, *this, s);
    drawDomainCage(gw, s);
    gw.setRndLimits(limits);
    // Off the mesh path the base object draws after the markers and cage.
    return meshPath ? meshResult : SimpleObject2::Display(t, inode, vpt, flags);
}
