// Vertex colours by colour mode and the attribute channel of the liquid surface.
#include "surface/looks/surface_colours.h"

#include "surface/looks/colour_statistics.h"
#include "surface/looks/particle_colours.h"
#include "settings/settings_record.h"

#include <mesh.h>

#include <algorithm>
#include <cmath>

namespace {

// Bit ORed into displayPathFlags each time writeSurfaceColours writes vertex colours.
constexpr int kPathSurfaceColours = 0x80;
const Color kPlainWater(0.15f, 0.45f, 0.95f);

// How mode 2 turns an attribute into a value in 0..1 for this frame.
struct SpeedMapping {
    // The 5th percentile of this frame's attributes; width is the smoothed distance from it to the
    // white-point percentile, and byRank is set only when rankColour is asked and the rank table
    // came out valid.
    float low = 0.0f;
    float width = 1.0f; // the smoothed window
    bool byRank = false;
};

// Caps v at 1 and skips the pow when bias is within 0.001 of 1; otherwise negative v becomes 0 and
// bias is held to 0.05..8, so v 0.5 with bias 2 gives 0.25.
float shapedByBias(float v, float bias) {
    v = std::min(1.0f, v);
    if (bias > 0.999f && bias < 1.001f) return v;
    return std::pow(std::max(0.0f, v), std::clamp(bias, 0.05f, 8.0f));
}

Color speedColour(float a, const SpeedMapping& m, const SimSettings& s) {
    float v;
    // Window mapping: with low 0.2 and width 0.4, an attribute of 0.4 gives (0.4 - 0.2) / 0.4 =
    // 0.5; channel 1 on the automatic ramp instead takes the attribute as already in 0..1.
    if (s.colorChannel != 1 || s.rampManual) {
        v = m.byRank ? rankColourValue(rankColourState(), a) : std::max(0.0f, (a - m.low) / m.width);
    } else {
        v = a < 0.0f ? 0.0f : std::min(a, 1.0f);
    }
    return paletteColor(shapedByBias(v, s.rampBias), paletteTypeFor(s));
}

Color mainColour(float a, const SpeedMapping& m, const SimSettings& s) {
    const float level = std::min(a, 1.0f);
    // Mode 3 is grey by attribute, 1 the heat ramp, 2 the speed palette, and 0 or any unknown mode
    // plain water.
    switch (s.meshColorMode) {
    case 3: {
        const float g = a < 0.0f ? 0.0f : level;
        return Color(g, g, g);
    }
    case 1:
        return heatRampColor(a);
    case 2:
        return speedColour(a, m, s);
    default:
        return kPlainWater;
    }
}

// Brightness o runs from 0.45 with no foam to 1 at full foam (g 0.5 gives 0.725); hot liquid with
// viscosity over 200 scales by g alone, so a foam-free vertex stays near (0.1, 0.06, 0.05).
Color shellColour(float a, const SimSettings& s) {
    const float g = a < 0.0f ? 0.0f : std::min(a, 1.0f);
    const float o = 0.45f + 0.55f * g;
    if (s.granularOn)
        return s.temperatureOn ? Color(0.8f * o, 0.88f * o, o) : Color(0.93f * o, 0.86f * o, 0.7f * o);
    if (s.temperatureOn && s.viscosity > 200.0f)
        return Color(0.55f * g + 0.1f, 0.16f * g + 0.06f, 0.04f * g + 0.05f);
    return Color(o, o, o);
}

// Mode 2's window over every vertex's attribute, smoothed; the shared rank table is rebuilt from them.
SpeedMapping measureSpeeds(const std::vector<float>& attributes, const SimSettings& s) {
    // The attribute goes in w because speedPercentile and buildRankCdf read float4 records.
    std::vector<float4> records(attributes.size());
    for (std::size_t v = 0; v < attributes.size(); ++v)
        records[v] = float4{0.0f, 0.0f, 0.0f, attributes[v]};
    const int count = int(records.size());
    SpeedMapping m;
    m.low = speedPercentile(records.data(), count, 0.05f);
    const float high = speedPercentile(records.data(), count, clampedWhitePoint(s));
    // The 0.0001 floor keeps speedColour's division finite when every attribute is equal.
    m.width = surfaceSpeedWindow().follow(std::max(0.0001f, high - m.low));
    RankColourState& rank = rankColourState();
    buildRankCdf(rank, records.data(), count);
    m.byRank = s.rankColour && rank.valid;
    return m;
}

} // namespace

bool surfaceColoursOn(const SimSettings& s) {
    return s.meshColorMode != 0 || s.meshFoamLayer;
}

float SpeedWindow::follow(float window) {
    // The first call takes the window outright; later, from width 1.0 a window of 1.2 (20 % off)
    // gives 1.05, while 1.05 (5 % off) leaves it at 1.0.
    if (width < 0.0001f) {
        width = window;
    } else if (std::fabs(window - width) / width >= 0.06f) {
        width = std::max(0.0001f, width + 0.25f * (window - width));
    }
    return width;
}

SpeedWindow& surfaceSpeedWindow() {
    // One function-static window, shared by every call for the whole session.
    static SpeedWindow window;
    return window;
}

void writeSurfaceColours(Mesh& mesh, const std::vector<float>& attributes, int shellStart, SimSettings& s) {
    if (!surfaceColoursOn(s)) {
        mesh.setMapSupport(0, FALSE);
        return;
    }
    const int vertices = mesh.numVerts;
    // Colour faces repeat the geometry faces' vertex indices, so vertex v's colour is vertCol[v].
    mesh.setNumVertCol(vertices);
    mesh.setNumVCFaces(mesh.numFaces);
    for (int f = 0; f < mesh.numFaces; ++f)
        mesh.vcFace[f].setTVerts(mesh.faces[f].v);
    s.displayPathFlags |= kPathSurfaceColours;

    // Only mode 2 measures, so only mode 2 moves the speed window and rebuilds the rank table.
    const SpeedMapping mapping = s.meshColorMode == 2 ? measureSpeeds(attributes, s) : SpeedMapping{};
    for (int v = 0; v < vertices; ++v) {
        const float a = attributes[std::size_t(v)];
        mesh.vertCol[v] = v >= shellStart ? shellColour(a, s) : mainColour(a, mapping, s);
    }

    // Colours without an attribute channel: mode 0 with temperature off stops after the shell
    // colours.
    if (s.meshColorMode == 0 && !s.temperatureOn) return;
    // Channel 2 can only be written once at least three map channels exist.
    if (mesh.getNumMaps() < 3) mesh.setNumMaps(3, TRUE);
    mesh.setMapSupport(2);
    mesh.setNumMapVerts(2, vertices);
    mesh.setNumMapFaces(2, mesh.numFaces);
    for (int f = 0; f < mesh.numFaces; ++f)
        mesh.mapFaces(2)[f].setTVerts(mesh.faces[f].v);
    for (int v = 0; v < vertices; ++v)
        mesh.mapVerts(2)[v] =
            UVVert(std::clamp(attributes[std::size_t(v)], 0.0f, 1.0f), v >= shellStart ? 1.0f : 0.0f, 1.0f);
}

Color surfaceColourAtRest(const SimSettings& s) {
    // A mapping of low 0 and width 1 leaves the attribute 0 unscaled, as measured speeds never
    // reach this path.
    return mainColour(0.0f, SpeedMapping{0.0f, 1.0f, false}, s);
}
