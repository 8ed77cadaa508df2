// The cage's edges and cell grid, and the mark's emblem and stroke font.
#include "object/output/viewport_segments.h"

#include "settings/settings_record.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Caps the lines on one side however small the spacing gets.
constexpr int kMaxLinesPerEdge = 4096;
// The most grid lines cageLineStep allows across the longest side.
constexpr float kLinesAcross = 48.0f;

// Two points and two equal colours per segment keep both arrays the same length, which upload
// requires.
void add(SegmentList& list, const Point3& a, const Point3& b, std::uint32_t colour) {
    list.points.push_back(a);
    list.points.push_back(b);
    list.colours.push_back(colour);
    list.colours.push_back(colour);
}

int linesAlong(float side, float spacing) {
    // Rounds to the nearest count: side 100 with spacing 12 gives int(8.33 + 0.5) = 8.
    return std::min(int(side / spacing + 0.5f), kMaxLinesPerEdge);
}

// Lines at i x u from the low faces: across bottom and top along each axis, rings around the sides at
// every z, and verticals on the side faces at every x and y.
void addCellGrid(SegmentList& list, float hx, float hy, float h, float u, int nx, int ny, int nz) {
    // Every fifth line, counted from the low face, takes the major colour.
    const auto colour = [](int i) { return i % 5 == 0 ? kCageMajorColour : kCageMinorColour; };
    // Indices run from 1 to n - 1, so only inner lines are drawn and the box edges are not
    // doubled. Example: hx 50, u 12, nx 8 places lines at x = -38 up to 34.
    for (int i = 1; i < nx; ++i) {
        const float x = float(i) * u - hx;
        for (float z : {0.0f, h})
            add(list, Point3(x, -hy, z), Point3(x, hy, z), colour(i));
        for (float y : {-hy, hy})
            add(list, Point3(x, y, 0.0f), Point3(x, y, h), colour(i));
    }
    for (int i = 1; i < ny; ++i) {
        const float y = float(i) * u - hy;
        for (float z : {0.0f, h})
            add(list, Point3(-hx, y, z), Point3(hx, y, z), colour(i));
        for (float x : {-hx, hx})
            add(list, Point3(x, y, 0.0f), Point3(x, y, h), colour(i));
    }
    // Each z level gets one closed ring of four segments around the side faces.
    for (int i = 1; i < nz; ++i) {
        const float z = float(i) * u;
        const Point3 ring[4] = {Point3(-hx, -hy, z), Point3(hx, -hy, z), Point3(hx, hy, z),
                                Point3(-hx, hy, z)};
        for (int c = 0; c < 4; ++c)
            add(list, ring[c], ring[(c + 1) % 4], colour(i));
    }
}

// Strokes of each letter on a unit cell (x 0..1 across the letter width, y 0..1 up its height).
struct Stroke {
    float ax, ay, bx, by;
};
struct Glyph {
    char letter;
    std::array<Stroke, 5> strokes;
    // How many of the five stroke slots this letter uses.
    int count;
};

// Q's tail runs past the unit cell, to (1.1, -0.1).
constexpr Glyph kGlyphs[] = {
    {'A', {{{0, 0, 0.5f, 1}, {0.5f, 1, 1, 0}, {0.2f, 0.45f, 0.8f, 0.45f}}}, 3},
    {'B',
     {{{0, 0, 0, 1}, {0, 1, 0.8f, 0.75f}, {0.8f, 0.75f, 0, 0.5f}, {0, 0.5f, 1, 0.25f}, {1, 0.25f, 0, 0}}},
     5},
    {'C', {{{1, 1, 0, 1}, {0, 1, 0, 0}, {0, 0, 1, 0}}}, 3},
    {'D', {{{0, 0, 0, 1}, {0, 1, 1, 0.7f}, {1, 0.7f, 1, 0.3f}, {1, 0.3f, 0, 0}}}, 4},
    {'E', {{{1, 1, 0, 1}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0.5f, 0.7f, 0.5f}}}, 4},
    {'F', {{{1, 1, 0, 1}, {0, 1, 0, 0}, {0, 0.5f, 0.7f, 0.5f}}}, 3},
    {'G', {{{1, 1, 0, 1}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 1, 0.45f}, {1, 0.45f, 0.5f, 0.45f}}}, 5},
    {'H', {{{0, 0, 0, 1}, {1, 0, 1, 1}, {0, 0.5f, 1, 0.5f}}}, 3},
    {'I', {{{0.5f, 0, 0.5f, 1}, {0.2f, 1, 0.8f, 1}, {0.2f, 0, 0.8f, 0}}}, 3},
    {'L', {{{0, 1, 0, 0}, {0, 0, 1, 0}}}, 2},
    {'M', {{{0, 0, 0, 1}, {0, 1, 0.5f, 0.5f}, {0.5f, 0.5f, 1, 1}, {1, 1, 1, 0}}}, 4},
    {'N', {{{0, 0, 0, 1}, {0, 1, 1, 0}, {1, 0, 1, 1}}}, 3},
    {'O', {{{0, 0, 0, 1}, {0, 1, 1, 1}, {1, 1, 1, 0}, {1, 0, 0, 0}}}, 4},
    {'P', {{{0, 0, 0, 1}, {0, 1, 1, 1}, {1, 1, 1, 0.5f}, {1, 0.5f, 0, 0.5f}}}, 4},
    {'Q', {{{0, 0, 0, 1}, {0, 1, 1, 1}, {1, 1, 1, 0}, {1, 0, 0, 0}, {0.6f, 0.3f, 1.1f, -0.1f}}}, 5},
    {'R', {{{0, 0, 0, 1}, {0, 1, 1, 1}, {1, 1, 1, 0.5f}, {1, 0.5f, 0, 0.5f}, {0.3f, 0.5f, 1, 0}}}, 5},
    {'S', {{{1, 1, 0, 1}, {0, 1, 0, 0.5f}, {0, 0.5f, 1, 0.5f}, {1, 0.5f, 1, 0}, {1, 0, 0, 0}}}, 5},
    {'T', {{{0, 1, 1, 1}, {0.5f, 1, 0.5f, 0}}}, 2},
    {'U', {{{0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 1, 1}}}, 3},
    {'V', {{{0, 1, 0.5f, 0}, {0.5f, 0, 1, 1}}}, 2},
    {'W', {{{0, 1, 0.25f, 0}, {0.25f, 0, 0.5f, 0.6f}, {0.5f, 0.6f, 0.75f, 0}, {0.75f, 0, 1, 1}}}, 4},
    {'X', {{{0, 0, 1, 1}, {0, 1, 1, 0}}}, 2},
    {'Y', {{{0, 1, 0.5f, 0.5f}, {1, 1, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0}}}, 3},
};

// Linear search. Returns null for any character not in the table, such as J, K, Z, lowercase
// letters, digits or spaces.
const Glyph* glyphOf(char letter) {
    for (const Glyph& glyph : kGlyphs)
        if (glyph.letter == letter) return &glyph;
    return nullptr;
}

} // namespace

int cageLineStep(float longest, float cell) {
    // Example: longest 100 and resolution 256 give cell 0.390625. Step 1 gives 256 lines, 2 gives
    // 128, 5 gives 51.2, and 10 gives 25.6, the first at or under 48, so the step is 10.
    static constexpr int kSteps[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000};
    for (int step : kSteps)
        if (longest / (float(step) * cell) <= kLinesAcross) return step;
    // Even 5000 cells per line leaves more than 48 lines, so the coarsest step is used anyway.
    return kSteps[std::size(kSteps) - 1];
}

void buildCageSegments(SegmentList& list, SimSettings& s) {
    list.clear();
    const float hx = s.domX / 2.0f, hy = s.domY / 2.0f, h = s.domZ;
    // Written as a negated test so that NaN sides are rejected too.
    if (!(hx >= 0.0001f && hy >= 0.0001f && h >= 0.0001f)) return;
    const Point3 corners[8] = {Point3(-hx, -hy, 0.0f), Point3(hx, -hy, 0.0f), Point3(hx, hy, 0.0f),
                               Point3(-hx, hy, 0.0f),  Point3(-hx, -hy, h),   Point3(hx, -hy, h),
                               Point3(hx, hy, h),      Point3(-hx, hy, h)};
    // Corners 0-3 make the bottom ring and 4-7 the top ring; the last four pairs are the
    // verticals.
    constexpr int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                   {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& edge : kEdges)
        add(list, corners[edge[0]], corners[edge[1]], kCageBoxColour);
    if (!s.domainGridCage) {
        // Only these two are zeroed here; cageLinesY, cageLinesZ and tickCellSize keep their last
        // values.
        s.cageLinesX = 0;
        s.cageCellsPerLine = 0;
        return;
    }
    const float longest = std::max({s.domX, s.domY, s.domZ});
    // A resolution below 1 counts as 1.
    const float cell = longest / float(std::max(s.resolution, 1));
    // The box edges stay in the list, but the settings' grid values are left unchanged.
    if (!(cell > 0.000001f)) return;
    const int step = cageLineStep(longest, cell);
    const float u = float(step) * cell;
    // Continuing the example: u = 10 × 0.390625 = 3.90625, so a side of 100 gives int(25.6 + 0.5)
    // = 26 lines.
    const int nx = linesAlong(s.domX, u), ny = linesAlong(s.domY, u), nz = linesAlong(s.domZ, u);
    addCellGrid(list, hx, hy, h, u, nx, ny, nz);
    s.cageLinesX = nx;
    s.cageLinesY = ny;
    s.cageLinesZ = nz;
    s.cageCellsPerLine = step;
    s.tickCellSize = cell;
}

void appendSegment(SegmentList& list, float x0, float y0, float ax, float ay, float bx, float by) {
    add(list, Point3(x0 + ax, y0 + ay, 0.0f), Point3(x0 + bx, y0 + by, 0.0f), kMarkColour);
}

void appendCircle(SegmentList& list, float x0, float y0, float cx, float cy, float r, int n) {
    // The max guards the division; for n ≤ 0 the loop adds nothing.
    const float step = 2.0f * 3.14159265f / float(std::max(n, 1));
    for (int i = 0; i < n; ++i) {
        const float a = step * float(i), b = step * float(i + 1);
        appendSegment(list, x0, y0, cx + r * std::cos(a), cy + r * std::sin(a), cx + r * std::cos(b),
                      cy + r * std::sin(b));
    }
}

void buildMarkLogo(SegmentList& list, float x0, float y0, float size) {
    // Five drops on an arc over a face: an oval head with two eyes, and two triangles below it.
    for (int i = 0; i < 5; ++i) {
        // Five drops on an arc of radius 0.8 size, from 0.15π to 0.85π in steps of 0.175π, each
        // with radius 0.12 size.
        const float angle = 3.14159265f * (0.15f + 0.175f * float(i));
        appendCircle(list, x0, y0, 0.8f * size * std::cos(angle), 0.8f * size * std::sin(angle), 0.12f * size,
                     14);
    }
    // The head is a 24-segment oval with half-axes 0.5 and 0.38 size.
    const float step = 2.0f * 3.14159265f / 24.0f;
    for (int i = 0; i < 24; ++i) {
        const float a = step * float(i), b = step * float(i + 1);
        appendSegment(list, x0, y0, 0.5f * size * std::cos(a), 0.38f * size * std::sin(a),
                      0.5f * size * std::cos(b), 0.38f * size * std::sin(b));
    }
    // The eyes sit at ±0.18 size, just above the head's centre.
    appendCircle(list, x0, y0, -0.18f * size, 0.08f * size, 0.07f * size, 8);
    appendCircle(list, x0, y0, 0.18f * size, 0.08f * size, 0.07f * size, 8);
    // Each triangle is closed by joining corner c to corner (c + 1) % 3.
    const float tri[2][3][2] = {{{-0.7f, -0.5f}, {-0.3f, -0.5f}, {-0.5f, -0.9f}},
                                {{0.3f, -0.5f}, {0.7f, -0.5f}, {0.5f, -0.9f}}};
    for (const auto& t : tri)
        for (int c = 0; c < 3; ++c)
            appendSegment(list, x0, y0, t[c][0] * size, t[c][1] * size, t[(c + 1) % 3][0] * size,
                          t[(c + 1) % 3][1] * size);
}

void buildMarkText(SegmentList& list, float x0, float y0, float size, std::string_view text) {
    // Letter height e is 0.3 size and width w is 0.62 e. At size 3.5 that gives e 1.05, w 0.651
    // and an advance of 1.008.
    const float e = 0.3f * size, w = 0.62f * e;
    // Text starts 1.15 size right of the emblem centre, with its baseline 0.42 size below it.
    float x = x0 + 1.15f * size;
    const float bottom = y0 - 0.42f * size;
    for (char letter : text) {
        if (const Glyph* glyph = glyphOf(letter))
            for (int i = 0; i < glyph->count; ++i) {
                const Stroke& st = glyph->strokes[std::size_t(i)];
                appendSegment(list, x, bottom, st.ax * w, st.ay * e, st.bx * w, st.by * e);
            }
        // Advances even for a character without a glyph, so it leaves a gap of one letter.
        x += w + 0.34f * e;
    }
}
