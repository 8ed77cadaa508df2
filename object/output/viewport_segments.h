// Line geometry the viewport items draw: the domain cage with its cell grid, and the mark (emblem and
// stroke-font text). Segments are point pairs with one packed colour per point.
#pragma once

#include <point3.h>

#include <cstdint>
#include <string_view>
#include <vector>

struct SimSettings;

struct SegmentList {
    std::vector<Point3> points; // two per segment
    std::vector<std::uint32_t> colours;
    void clear() {
        points.clear();
        colours.clear();
    }
};

// Packed colours of the cage and the mark.
inline constexpr std::uint32_t kCageBoxColour = 0xff39ff7au;
inline constexpr std::uint32_t kCageMajorColour = 0xff57ff99u;
inline constexpr std::uint32_t kCageMinorColour = 0xff2a9e56u;
inline constexpr std::uint32_t kMarkColour = 0xffb4ffe0u;

// The grid's line step in cells: the first of 1, 2, 5, ... 5000 with at most 48 lines across the longest
// side (5000 when none).
int cageLineStep(float longest, float cell);

// The twelve box edges and, with domainGridCage, the cell grid on the six faces, writing cageLinesX/Y/Z,
// cageCellsPerLine and tickCellSize (all 0 but the first two without the grid). Nothing for a side below
// 0.0001.
void buildCageSegments(SegmentList& list, SimSettings& settings);

// (x0 + ax, y0 + ay, 0) to (x0 + bx, y0 + by, 0), in the mark colour.
void appendSegment(SegmentList& list, float x0, float y0, float ax, float ay, float bx, float by);
// n segments of the circle of radius r about (x0 + cx, y0 + cy), from angle 0.
void appendCircle(SegmentList& list, float x0, float y0, float cx, float cy, float r, int n);
// The emblem, about 2 x size wide and high around (x0, y0).
void buildMarkLogo(SegmentList& list, float x0, float y0, float size);
// Capital letters A to I and L to Y in strokes; any other character only advances.
void buildMarkText(SegmentList& list, float x0, float y0, float size, std::string_view text);
