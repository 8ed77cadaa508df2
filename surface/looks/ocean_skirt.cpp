// The ocean skirt: ring geometry from the domain's rectangle to the horizon, the swell with its
// anti-aliasing by ring spacing, the detail waves, and the blend into the simulated liquid's top.
#include "surface/looks/ocean_skirt.h"

#include "surface/looks/face_materials.h"
#include "surface/looks/gerstner_waves.h"
#include "surface/looks/surface_colours.h"
#include "surface/surface_mesher.h"

#include "settings/settings_record.h"

#include <mesh.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979f;

// The mean liquid top of the 2 x 2 columns around (x, y), over the columns holding liquid; false when
// none does.
bool joinHeight(const ColumnTops& tops, float x, float y, float& height) {
    const GridP& g = tops.grid;
    const int i0 = int(std::floor((x - g.ox) / g.h - 0.5f)), j0 = int(std::floor((y - g.oy) / g.h - 0.5f));
    float sum = 0.0f;
    int found = 0;
    for (int dj = 0; dj <= 1; ++dj)
        for (int di = 0; di <= 1; ++di) {
            const int i = std::clamp(i0 + di, 0, g.nx - 1), j = std::clamp(j0 + dj, 0, g.ny - 1);
            const float top = tops.heights[std::size_t(j) * std::size_t(g.nx) + std::size_t(i)];
            if (top > -1e17f) {
                sum += top;
                ++found;
            }
        }
    if (found == 0) return false;
    height = sum / float(found);
    return true;
}

float smoothStep(float w) {
    return w * w * (3.0f - 2.0f * w);
}

// Where the meshed liquid surface meets the domain's walls. The surface marched from the particles stands
// up to a cell or more above the column tops of the liquid's cells, so joining those leaves a step; the
// skirt joins the surface's own top instead. Its vertices within `reach` of the walls are binned in xy,
// the highest of a bin standing for the surface's top there (below it, closed walls run down the wall).
class SurfaceEdge {
public:
    SurfaceEdge(const Mesh& mesh, const SurfaceJoin& join, float halfX, float halfY) : reach_(join.reach) {
        const int faces = std::min(join.surfaceFaces, mesh.numFaces);
        if (faces < 1 || !(reach_ > 0.0f)) return;
        bin_ = 0.25f * reach_;
        const bool coloured = mesh.mapSupport(0) && mesh.numCVerts >= 1 && mesh.vcFace;
        for (int f = 0; f < faces; ++f) {
            if (mesh.faces[f].getMatID() == kFoamShellMaterialId) continue;
            for (int c = 0; c < 3; ++c) {
                const int v = int(mesh.faces[f].v[c]);
                const Point3& p = mesh.verts[v];
                if (std::fabs(p.x) < halfX - reach_ && std::fabs(p.y) < halfY - reach_) continue;
                auto [top, added] =
                    tops_.try_emplace(key(binOf(p.x), binOf(p.y)), Top{p, Color(0.0f, 0.0f, 0.0f), false});
                if (!added && !(p.z > top->second.position.z)) continue;
                const DWORD colour = coloured ? mesh.vcFace[f].t[c] : DWORD(mesh.numCVerts);
                top->second = Top{
                    p, colour < DWORD(mesh.numCVerts) ? Color(mesh.vertCol[colour]) : Color(0.0f, 0.0f, 0.0f),
                    colour < DWORD(mesh.numCVerts)};
            }
        }
    }

    // The surface's highest top within reach of (x, y) along either axis; false when there is none. A
    // surface closed at the walls rounds down into them over its last fine cell: the skirt takes the
    // surface's level beside the wall and covers that rim, where joining the rim would leave a groove along
    // the wall. The square window reaches the surface's level diagonally in the domain's corners too.
    bool highest(float x, float y, float& height, Color& colour, bool& coloured) const {
        if (tops_.empty()) return false;
        const int bins = int(std::ceil(reach_ / bin_)), bx = binOf(x), by = binOf(y);
        bool found = false;
        for (int j = by - bins; j <= by + bins; ++j)
            for (int i = bx - bins; i <= bx + bins; ++i) {
                const auto top = tops_.find(key(i, j));
                if (top == tops_.end()) continue;
                const Point3& p = top->second.position;
                if (std::fabs(p.x - x) > reach_ || std::fabs(p.y - y) > reach_) continue;
                if (found && !(p.z > height)) continue;
                height = p.z;
                colour = top->second.colour;
                coloured = top->second.coloured;
                found = true;
            }
        return found;
    }

private:
    struct Top {
        Point3 position;
        Color colour;
        bool coloured;
    };
    int binOf(float coordinate) const { return int(std::floor(coordinate / bin_)); }
    static long long key(int i, int j) {
        return (static_cast<long long>(i) << 32) ^ static_cast<unsigned>(j);
    }

    float reach_ = 0.0f, bin_ = 1.0f;
    std::unordered_map<long long, Top> tops_;
};

// What the skirt takes from the liquid along its inner ring, per segment, and how it spreads outwards. A
// ring at distance d outside the rim takes the rim's mean over 2 d of its length around the segment: a
// detail of the rim (one segment's crest, a colour stripe) fades within its own size, as the liquid's own
// waves would, instead of running out along its segment as a spoke across the whole join.
class RimProfile {
public:
    struct Values {
        float height = 0.0f, heightCover = 0.0f; // cover: the share of the window that joins the liquid
        Color colour{0.0f, 0.0f, 0.0f};
        float colourCover = 0.0f;
    };

    // Ring points (x, y) of the inner ring, one per segment, with what each joins (none: cover 0).
    explicit RimProfile(const std::vector<Point3>& points, std::vector<Values> values)
        : values_(std::move(values)) {
        const std::size_t n = points.size();
        std::vector<float> gap(n);
        for (std::size_t k = 0; k < n; ++k) {
            const Point3& a = points[k];
            const Point3& b = points[(k + 1) % n];
            gap[k] = std::hypot(b.x - a.x, b.y - a.y);
        }
        start_.resize(n + 1);
        centre_.resize(n);
        sums_.resize(n + 1);
        start_[0] = 0.0f;
        for (std::size_t k = 0; k < n; ++k) {
            const float before = 0.5f * gap[(k + n - 1) % n], length = before + 0.5f * gap[k];
            centre_[k] = start_[k] + before;
            start_[k + 1] = start_[k] + length;
            sums_[k + 1] = sums_[k] + weighted(values_[k]) * length;
        }
    }

    // Segment k's values over the rim within `reach` of it either way (its own at reach 0).
    Values around(std::size_t k, float reach) const {
        const float perimeter = start_.back();
        if (!(reach > 0.0f) || !(perimeter > 0.0f)) return values_[k];
        const float span = std::min(2.0f * reach, perimeter);
        const Weighted sum = (integral(centre_[k] + 0.5f * span) - integral(centre_[k] - 0.5f * span)) / span;
        Values mean;
        mean.heightCover = sum.heightCover;
        mean.height = sum.heightCover > 0.0f ? sum.height / sum.heightCover : 0.0f;
        mean.colourCover = sum.colourCover;
        if (sum.colourCover > 0.0f) mean.colour = sum.colour / sum.colourCover;
        return mean;
    }

private:
    // A segment's values weighted by their cover, which sum and average linearly.
    struct Weighted {
        float heightCover = 0.0f, height = 0.0f, colourCover = 0.0f;
        Color colour{0.0f, 0.0f, 0.0f};
        Weighted operator+(const Weighted& o) const {
            return {heightCover + o.heightCover, height + o.height, colourCover + o.colourCover,
                    colour + o.colour};
        }
        Weighted operator-(const Weighted& o) const {
            return {heightCover - o.heightCover, height - o.height, colourCover - o.colourCover,
                    colour - o.colour};
        }
        Weighted operator*(float f) const {
            return {heightCover * f, height * f, colourCover * f, colour * f};
        }
        Weighted operator/(float f) const { return *this * (1.0f / f); }
    };
    static Weighted weighted(const Values& v) {
        return {v.heightCover, v.heightCover * v.height, v.colourCover, v.colour * v.colourCover};
    }

    // The values integrated along the rim from its start to arc length s, any number of laps either way.
    Weighted integral(float s) const {
        const float perimeter = start_.back();
        const float laps = std::floor(s / perimeter);
        const float t = s - laps * perimeter;
        const std::size_t n = values_.size();
        const std::size_t k = std::min<std::size_t>(
            n - 1, std::size_t(std::upper_bound(start_.begin(), start_.end(), t) - start_.begin()) - 1);
        return sums_[n] * laps + sums_[k] + weighted(values_[k]) * (t - start_[k]);
    }

    std::vector<Values> values_;
    std::vector<float> start_;   // arc length where each segment's stretch of the rim begins; last: perimeter
    std::vector<float> centre_;  // arc length of each segment's ring point
    std::vector<Weighted> sums_; // the values integrated up to each start
};

// The skirt's vertex colours, one map vertex per skirt vertex (when the mesh has vertex colours), and one
// value for the whole skirt in every other used map channel: zero.
void writeSkirtChannels(Mesh& mesh, int firstFace, int firstVertex, const std::vector<Color>& colours) {
    for (int channel = 0; channel < mesh.getNumMaps(); ++channel) {
        if (!mesh.mapSupport(channel)) continue;
        const int first = mesh.getNumMapVerts(channel);
        if (channel == 0) {
            mesh.setNumMapVerts(channel, first + int(colours.size()), TRUE);
            TVFace* faces = mesh.mapFaces(channel);
            std::copy(colours.begin(), colours.end(), mesh.mapVerts(channel) + first);
            for (int f = firstFace; f < mesh.numFaces; ++f)
                faces[f].setTVerts(first + int(mesh.faces[f].v[0]) - firstVertex,
                                   first + int(mesh.faces[f].v[1]) - firstVertex,
                                   first + int(mesh.faces[f].v[2]) - firstVertex);
            continue;
        }
        mesh.setNumMapVerts(channel, first + 1, TRUE);
        mesh.mapVerts(channel)[first] = UVVert(0.0f, 0.0f, 0.0f);
        TVFace* faces = mesh.mapFaces(channel);
        for (int f = firstFace; f < mesh.numFaces; ++f)
            faces[f].setTVerts(first, first, first);
    }
}

} // namespace

float oceanSwell(float x, float y, float t, const SimSettings& s) {
    const int octaves = s.seaDetail <= 0 ? 1 : std::min(s.seaDetail, 8);
    float wavelength = s.waveSpacing > 0.001f ? s.waveSpacing : 1.0f;
    float amplitude = s.waveAmp;
    float sum = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        const float alpha =
            (float(i) - float(octaves) / 2.0f) * s.waveDirSpread * 0.35f + s.waveDirection * kPi / 180.0f;
        const float k = 2.0f * kPi / std::max(wavelength, 0.001f);
        const float phase = (x * std::cos(alpha) + y * std::sin(alpha)) * k -
                            std::sqrt(9.81f * wavelength / (2.0f * kPi)) * k * t;
        sum += (0.5f * s.crestSharpness * std::sin(2.0f * phase) + std::sin(phase)) * amplitude;
        wavelength *= 0.5f;
        amplitude *= s.smallWaveStrength;
    }
    return s.oceanWaveScale * sum;
}

void appendOceanSkirt(Mesh& mesh, SimSettings& s, float level, float t, const ColumnTops& tops,
                      const SurfaceJoin& join) {
    const float width = std::max(s.domX, s.domY);
    const float g = width < 0.001f ? 100.0f : width;
    const float inner = g / 2.0f;
    const float blendWidth = std::max(0.0f, s.oceanJoinBlend) * g;
    const int rings = std::clamp(s.oceanRings, 8, 512);
    const int segments = std::clamp(s.oceanSegments > 0 ? s.oceanSegments : 2 * rings, 8, 2048);
    const float falloff = std::clamp(s.oceanDetailFalloff, 0.5f, 6.0f);
    const float horizon = std::max(1.0f, s.oceanHorizon) * g;
    const float growth = std::pow(horizon / inner, 1.0f / float(rings));
    const float halfSwell = 0.5f * (s.waveSpacing > 0.001f ? s.waveSpacing : 1.0f);
    const bool joined = !tops.heights.empty() && tops.grid.nx >= 1 && tops.grid.ny >= 1 && tops.grid.h > 0.0f;
    const bool detail = s.meshRipple && s.rippleHeight > 0.00001f;
    const SurfaceEdge edge(mesh, join, 0.5f * s.domX, 0.5f * s.domY);
    const Color stillWater = surfaceColourAtRest(s);

    const int baseVertex = mesh.numVerts, baseFace = mesh.numFaces;
    mesh.setNumVerts(baseVertex + segments * (rings + 1), TRUE);
    mesh.setNumFaces(baseFace + 2 * rings * segments, TRUE);
    std::vector<Color> colours(std::size_t(segments) * std::size_t(rings + 1), stillWater);
    const auto ringRadius = [&](int j) {
        return inner * std::pow(growth, float(rings) * std::pow(float(j) / float(rings), falloff));
    };
    // The segments' directions, and where they stand on the domain's rectangle. Towards the domain the ring
    // follows its rectangle; outwards it rounds into a circle.
    const std::size_t segmentCount = std::size_t(segments);
    std::vector<float> cosines(segmentCount), sines(segmentCount), stretches(segmentCount);
    std::vector<Point3> rimPoints(segmentCount);
    for (int k = 0; k < segments; ++k) {
        const float theta = 2.0f * kPi * float(k) / float(segments);
        const float c = std::cos(theta), sn = std::sin(theta);
        const float q =
            std::max(std::fabs(c) / (s.domX / (2.0f * inner)), std::fabs(sn) / (s.domY / (2.0f * inner)));
        cosines[std::size_t(k)] = c;
        sines[std::size_t(k)] = sn;
        stretches[std::size_t(k)] = 1.0f / std::max(q, 0.0001f) - 1.0f;
        rimPoints[std::size_t(k)] =
            Point3(c * inner / std::max(q, 0.0001f), sn * inner / std::max(q, 0.0001f), 0.0f);
    }
    const auto ringPoint = [&](int j, int k, float radius) {
        const float toward = float(rings - j) / float(rings);
        const float stretch = stretches[std::size_t(k)] * toward * toward + 1.0f;
        return Point3(cosines[std::size_t(k)] * radius * stretch, sines[std::size_t(k)] * radius * stretch,
                      0.0f);
    };
    // What each segment joins where the inner ring meets the liquid: the meshed surface's top and colour
    // within reach, else the liquid's column tops.
    std::vector<RimProfile::Values> rim(segmentCount);
    for (int k = 0; k < segments; ++k) {
        Point3 p = ringPoint(0, k, inner);
        if (detail) {
            float dx = 0.0f, dy = 0.0f;
            gerstnerWaves(p.x, p.y, t, s, &dx, &dy);
            p.x += dx;
            p.y += dy;
        }
        RimProfile::Values& v = rim[std::size_t(k)];
        bool coloured = false;
        Color colour = stillWater;
        if (edge.highest(p.x, p.y, v.height, colour, coloured)) {
            v.heightCover = 1.0f;
            if (coloured) {
                v.colour = colour;
                v.colourCover = 1.0f;
            }
        } else if (joined && joinHeight(tops, p.x, p.y, v.height)) {
            v.heightCover = 1.0f;
        }
    }
    const RimProfile profile(rimPoints, std::move(rim));
    for (int j = 0; j <= rings; ++j) {
        const float radius = ringRadius(j);
        const float spacing = radius * (growth - 1.0f);
        const float w = blendWidth <= 0.0001f ? 1.0f : std::clamp((radius - inner) / blendWidth, 0.0f, 1.0f);
        // The surface's colour eases into still water over a quarter of the join.
        const float wc = std::min(1.0f, 4.0f * w);
        for (int k = 0; k < segments; ++k) {
            Point3 p = ringPoint(j, k, radius);
            float z = oceanSwell(p.x, p.y, t, s);
            if (detail) {
                float dx = 0.0f, dy = 0.0f;
                z += gerstnerWaves(p.x, p.y, t, s, &dx, &dy);
                p.x += dx;
                p.y += dy;
            }
            // Waves shorter than the ring spacing would alias into noise: they fade out.
            if (spacing > halfSwell) z *= (halfSwell / spacing) * (halfSwell / spacing);
            z += level;
            const RimProfile::Values liquid = profile.around(std::size_t(k), radius - inner);
            z += (liquid.height - z) * liquid.heightCover * (1.0f - smoothStep(w));
            colours[std::size_t(j) * std::size_t(segments) + std::size_t(k)] =
                stillWater + (liquid.colour - stillWater) * (liquid.colourCover * (1.0f - smoothStep(wc)));
            p.z = z;
            mesh.verts[baseVertex + j * segments + k] = p;
        }
    }
    int f = baseFace;
    for (int j = 0; j < rings; ++j)
        for (int k = 0; k < segments; ++k) {
            const int next = (k + 1) % segments;
            const int a = baseVertex + j * segments + k, b = baseVertex + (j + 1) * segments + k;
            const int b2 = baseVertex + (j + 1) * segments + next, a2 = baseVertex + j * segments + next;
            mesh.faces[f].setVerts(a, b, b2);
            mesh.faces[f + 1].setVerts(a, b2, a2);
            for (int half = 0; half < 2; ++half) {
                mesh.faces[f + half].setEdgeVisFlags(EDGE_VIS, EDGE_VIS, EDGE_VIS);
                mesh.faces[f + half].setSmGroup(1);
            }
            f += 2;
        }
    writeSkirtChannels(mesh, baseFace, baseVertex, colours);
    s.oceanTriangles = 2 * rings * segments;
    mesh.InvalidateGeomCache();
    mesh.InvalidateTopologyCache();
}
