// The point cloud's builder: fluid particles in their display colours, live whitewater in white, and the
// optional slice of solver cells (solid red, empty grey, else blue-white by particle count).
#include "object/output/point_cloud.h"

#include "surface/looks/colour_statistics.h"
#include "surface/looks/particle_colours.h"
#include "object/scene/fluid_object.h"
#include "settings/settings_record.h"
#include "particles/staging.h"
#include "solver/solver.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::uint32_t kWhite = 0xffffffffu;
constexpr std::uint32_t kSolidCell = 0xffe03020u;
constexpr std::uint32_t kEmptyCell = 0xff303030u;
constexpr std::uint8_t kSolidByte = 200;

// Colour precedence: the fixed blue, then the temperature ramp or the palette when colouring, then
// a whitewater tag pulls it toward white, and a non-zero material replaces all of these.
void appendFluid(PointCloud& cloud, KestrineFluidObject& object, SimSettings& s, int count, bool colouring) {
    const float4* records = object.displayParticles.data();
    if (!records) return;
    // Clamping to the buffer's capacity keeps a count larger than the buffer from reading past its
    // end.
    count = std::min(count, object.displayParticles.capacity());
    // colorChannel is clamped into 0..kColourChannels-1 before indexing, and a reference at or
    // below 0.0001 falls back to 1.0.
    const float autoReference =
        channelAutoReference()[std::size_t(std::clamp(s.colorChannel, 0, kColourChannels - 1))];
    const float reference = autoReference > 0.0001f ? autoReference : 1.0f;
    const int palette = paletteTypeFor(s);
    const float* velocities = reinterpret_cast<const float*>(object.displayVelocities.data());
    const bool tagged = s.ww2Preview != 0;
    // colorJitter gets the number of floats the velocity buffer holds, four per record.
    const long long velocityFloats = 4LL * object.displayVelocities.capacity();
    for (int i = 0; i < count; ++i) {
        const float w = records[i].w;
        Color colour(0.15f, 0.45f, 0.95f);
        if (colouring && s.colorByTemperature)
            colour = temperatureRampColor(w);
        else if (colouring)
            colour = paletteColor(std::clamp(mapColorValue(w, reference, s) +
                                                 colorJitter(velocities, velocityFloats, i, s.rampJitter),
                                             0.0f, 1.0f),
                                  palette);
        // Tags and materials can be shorter than the particle run; particles past their ends keep
        // the colour chosen so far.
        if (tagged && i < int(object.displayTags.size())) colour = towardWhite(colour, object.displayTags[i]);
        if (i < int(object.displayMaterials.size()) && object.displayMaterials[i] != 0)
            colour = substanceColor(object.displayMaterials[i], w, s.temperatureOn != 0);
        cloud.positions.emplace_back(records[i].x, records[i].y, records[i].z);
        cloud.colours.push_back(packColour(colour));
    }
}

void appendSand(PointCloud& cloud, const KestrineFluidObject& object, const SimSettings& s) {
    const float4* grains = object.displaySand.data();
    if (!grains) return;
    // Sand uses its own stored count, clamped to capacity, not a count from the caller.
    const int count = std::min(object.displaySandCount, object.displaySand.capacity());
    for (int i = 0; i < count; ++i) {
        cloud.positions.emplace_back(grains[i].x, grains[i].y, grains[i].z);
        cloud.colours.push_back(packColour(sandColor(grains[i].w, s.sandEarthyTint)));
    }
}

void appendWhitewater(PointCloud& cloud, const KestrineFluidObject& object, int count) {
    const float4* points = object.displayWhitewater.data();
    if (!points) return;
    count = std::min(count, object.displayWhitewater.capacity());
    for (int i = 0; i < count; ++i) {
        // A negative w marks a dead point, which is skipped, so the cloud can hold fewer
        // whitewater points than `count`.
        if (points[i].w < 0.0f) continue;
        cloud.positions.emplace_back(points[i].x, points[i].y, points[i].z);
        cloud.colours.push_back(kWhite);
    }
}

// Bytes of 200 and up are solid and 0 is empty; any other value v gives f = min(1, v / 8). For v =
// 4, f = 0.5, so red is 157, green is 182 and blue is 255. Every value from 8 to 199 saturates at
// red 255 and green 255.
std::uint32_t cellColour(std::uint8_t value) {
    if (value >= kSolidByte) return kSolidCell;
    if (value == 0) return kEmptyCell;
    const float f = std::min(1.0f, float(value) * 0.125f);
    const auto red = std::uint32_t(f * 195.0f + 60.0f), green = std::uint32_t(f * 145.0f + 110.0f);
    return 0xff000000u | red << 16 | green << 8 | 0xffu;
}

// One point at the cell's centre and, for larger dots, n rings of six around it.
void appendCell(PointCloud& cloud, const Point3& centre, std::uint32_t colour, float cell, float dotSize) {
    cloud.positions.push_back(centre);
    cloud.colours.push_back(colour);
    // The negated test also returns for a NaN size. Sizes up to 1.05 give one point, up to 2.5
    // give one ring (7 points), and larger sizes give three rings (19 points).
    if (!(dotSize > 1.05f)) return;
    const int rings = dotSize > 2.5f ? 3 : 1;
    for (int l = 1; l <= rings; ++l) {
        // Rings are spaced evenly out to 0.16 · cell · dotSize: with a cell of 0.1 and dotSize 3
        // the rings sit at 0.016, 0.032 and 0.048.
        const float d = cell * 0.16f * dotSize * float(l) / float(rings);
        const Point3 offsets[6] = {Point3(d, 0.0f, 0.0f),  Point3(-d, 0.0f, 0.0f), Point3(0.0f, d, 0.0f),
                                   Point3(0.0f, -d, 0.0f), Point3(0.0f, 0.0f, d),  Point3(0.0f, 0.0f, -d)};
        for (const Point3& offset : offsets) {
            cloud.positions.push_back(centre + offset);
            cloud.colours.push_back(colour);
        }
    }
}

void appendGridSlice(PointCloud& cloud, const SimSettings& s) {
    int n[3] = {0, 0, 0};
    float h = 0.0f, origin[3] = {0.0f, 0.0f, 0.0f};
    // Nothing is added when there is no grid or the cell size is zero, negative or NaN.
    if (getGridInfo(n[0], n[1], n[2], h, origin[0], origin[1], origin[2]) <= 0 || !(h > 0.0f)) return;
    const int axis = std::clamp(s.gridAxis, 0, 2);
    // A NaN slice goes to 0, and the fraction is rounded to the nearest cell: with 64 cells and
    // 0.5, floor(63 · 0.5 + 0.5) = 32.
    const float along = std::isnan(s.gridSlice) ? 0.0f : std::clamp(s.gridSlice, 0.0f, 1.0f);
    const int slice = int(std::floor(float(n[axis] - 1) * along + 0.5f));
    // The slice image's columns and rows: y and z across X, x and z across Y, x and y across Z.
    const int across = axis == 0 ? 1 : 0, up = axis == 2 ? 1 : 2;
    std::vector<std::uint8_t> bytes(std::size_t(n[across]) * std::size_t(n[up]));
    int width = 0, height = 0;
    // Byte b of the slice image is the cell at column b % width and row b / width. The loop never
    // runs when nothing was read or the width is 0.
    const long long read = readGridSlice(axis, slice, bytes.data(), (long long)bytes.size(), width, height);
    for (long long b = 0; b < read && width > 0; ++b) {
        float centre[3];
        // Each coordinate is taken at the cell's centre, (index + 0.5) · h past the grid origin.
        centre[axis] = (float(slice) + 0.5f) * h + origin[axis];
        centre[across] = (float(b % width) + 0.5f) * h + origin[across];
        centre[up] = (float(b / width) + 0.5f) * h + origin[up];
        appendCell(cloud, Point3(centre[0], centre[1], centre[2]), cellColour(bytes[std::size_t(b)]), h,
                   s.voxelDotSize);
    }
}

// The snow display's points in their colours, refreshed from the avalanche's last read-back.
void appendSnow(PointCloud& cloud, KestrineFluidObject& object, const SimSettings& s) {
    AvalancheHost& avalanche = object.avalanche;
    // The sample refreshes the avalanche's points and colours before they are copied.
    sampleSnowParticles(avalanche, s);
    cloud.positions.insert(cloud.positions.end(), avalanche.snowPoints.begin(), avalanche.snowPoints.end());
    for (const Color& colour : avalanche.snowColours)
        cloud.colours.push_back(packColour(colour));
}

} // namespace

void buildPointCloud(KestrineFluidObject& object, SimSettings& s, int fluidCount, int whitewaterCount,
                     int whitewaterReserve, bool colouring) {
    PointCloud& cloud = object.pointCloud;
    // Fluid points are left out only when a surface mesh is built and showFluidPoints is off.
    const bool fluid = !(s.surfaceMesh && !s.showFluidPoints);
    cloud.positions.clear();
    cloud.colours.clear();
    // The reservation covers the fluid and the whitewater reserve only; grid, snow and sand points
    // grow the vectors past it.
    const std::size_t room =
        std::size_t(std::max(0, fluid ? fluidCount : 0)) + std::size_t(std::max(0, whitewaterReserve));
    cloud.positions.reserve(room);
    cloud.colours.reserve(room);
    if (fluid) appendFluid(cloud, object, s, fluidCount, colouring);
    appendWhitewater(cloud, object, whitewaterCount);
    if (s.gridShow) appendGridSlice(cloud, s);
    if (s.avalancheOn) appendSnow(cloud, object, s);
    if (s.sandBed) appendSand(cloud, object, s);
    // The generation moves on with every rebuild, even if the points came out the same.
    ++cloud.generation;
    s.cloudVerts = int(cloud.positions.size());
}

bool showPointCloud(KestrineFluidObject& object, SimSettings& s) {
    // In render mode or with dotCloud off, the cloud is left as it is.
    if (!s.dotCloud || object.renderMode) return false;
    int aliveWhitewater = 0;
    // Only live whitewater points (w ≥ 0) are counted, and only when whitewater is shown; the
    // count sets the room reserved in buildPointCloud.
    if (s.showWW && object.displayWhitewater.data())
        for (int i = 0; i < object.displayWhitewaterCount; ++i)
            aliveWhitewater += object.displayWhitewater.data()[i].w >= 0.0f ? 1 : 0;
    const bool colouring = s.colorBySpeed || s.colorByTemperature || s.activeDebugChannel >= 0 ||
                           (s.showWW && s.wwEnable && s.wwMax > 0);
    buildPointCloud(object, s, object.displayCount, object.displayWhitewaterCount, aliveWhitewater,
                    colouring);
    return true;
}

void clearPointCloud(KestrineFluidObject& object) {
    PointCloud& cloud = object.pointCloud;
    if (cloud.positions.empty() && cloud.colours.empty()) return;
    // Assigning empty vectors releases their storage, which clear() would keep.
    cloud.positions = {};
    cloud.colours = {};
    ++cloud.generation;
    // No settings are passed in here, so the process-wide settings record is reset.
    simSettings().cloudVerts = 0;
}
