// Read-back and mesh checks of the mesher's tests.
#include "mesh_checks.h"

#include "surface/surface_mesher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace meshtest {

// Reads `count` triangles back as 9 floats each and, when asked, 3 corner attributes each. A count
// of zero or below returns an empty soup without calling the read-backs. A short read is reported
// by EXPECT_EQ but does not stop the test, so any unread floats stay zero.
Soup readSoup(int count, bool withAttributes) {
    Soup soup;
    if (count <= 0) return soup;
    // The size_t cast comes before the multiply, so a large count cannot overflow int.
    std::vector<float> floats(static_cast<std::size_t>(count) * 9);
    EXPECT_EQ(readMeshTriangles(floats.data(), count), count);
    soup.triangles.resize(count);
    // Floats are laid out triangle by triangle, corner by corner, then axis. For example, triangle
    // 2, corner 1, y is floats[2 * 9 + 1 * 3 + 1] = floats[22].
    for (int t = 0; t < count; ++t)
        for (int c = 0; c < 3; ++c)
            for (int a = 0; a < 3; ++a)
                soup.triangles[t][c][a] = floats[t * 9 + c * 3 + a];
    if (withAttributes) {
        std::vector<float> values(static_cast<std::size_t>(count) * 3);
        EXPECT_EQ(readMeshAttributes(values.data(), count), count);
        soup.attributes.resize(count);
        for (int t = 0; t < count; ++t)
            for (int c = 0; c < 3; ++c)
                soup.attributes[t][c] = values[t * 3 + c];
    }
    return soup;
}

// Keys compare the float bit patterns, not the values, so 0.0f and -0.0f become two vertices.
// Vertex indices follow the order in which each bit pattern first appears.
Welded weldExact(const Soup& soup) {
    Welded mesh;
    std::map<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>, int> index;
    for (const Triangle& t : soup.triangles) {
        std::array<int, 3> face{};
        for (int c = 0; c < 3; ++c) {
            const auto key =
                std::make_tuple(std::bit_cast<std::uint32_t>(t[c][0]), std::bit_cast<std::uint32_t>(t[c][1]),
                                std::bit_cast<std::uint32_t>(t[c][2]));
            // emplace keeps the existing index for a repeated key. A new index equals
            // vertices.size() before the push_back, so the indices and the vertex list stay
            // aligned.
            const auto [it, added] = index.emplace(key, static_cast<int>(mesh.vertices.size()));
            if (added) mesh.vertices.push_back(t[c]);
            face[c] = it->second;
        }
        // Only faces whose corners weld together by index are dropped; a zero-area face with three
        // distinct points is kept.
        if (face[0] != face[1] && face[1] != face[2] && face[0] != face[2]) mesh.faces.push_back(face);
    }
    return mesh;
}

// Counts every directed half-edge, then folds each into its undirected edge. The first count holds
// the uses from the smaller to the larger index, and the second holds the uses the other way.
EdgeReport checkEdges(const Welded& mesh) {
    std::map<std::pair<int, int>, int> directed;
    for (const auto& f : mesh.faces)
        for (int c = 0; c < 3; ++c)
            ++directed[{f[c], f[(c + 1) % 3]}];
    EdgeReport report;
    std::map<std::pair<int, int>, std::pair<int, int>> undirected; // uses a->b with a < b, and b->a
    for (const auto& [edge, uses] : directed) {
        auto& entry = undirected[{std::min(edge.first, edge.second), std::max(edge.first, edge.second)}];
        (edge.first < edge.second ? entry.first : entry.second) += uses;
    }
    for (const auto& [edge, uses] : undirected) {
        ++report.edges;
        const int total = uses.first + uses.second;
        // An edge used three times counts only as overused, never as misoriented.
        if (total == 1) ++report.boundaryEdges;
        if (total > 2) ++report.overusedEdges;
        // Two uses both walked one way give (2, 0) or (0, 2). For example, faces (0,1,2) and
        // (0,1,3) both walk 0->1.
        if (total == 2 && uses.first != 1) ++report.misorientedEdges;
    }
    return report;
}

bool isClosedAndOriented(const EdgeReport& report) {
    // The edge count must be above zero, so an empty mesh is never reported closed.
    return report.edges > 0 && report.boundaryEdges == 0 && report.overusedEdges == 0 &&
           report.misorientedEdges == 0;
}

long long eulerCharacteristic(const Welded& mesh, const EdgeReport& report) {
    // The report must come from checkEdges on this same mesh. A closed tetrahedron gives 4 - 6 + 4
    // = 2.
    return static_cast<long long>(mesh.vertices.size()) - report.edges +
           static_cast<long long>(mesh.faces.size());
}

std::array<double, 3> faceNormal(const Triangle& t) {
    const double ax = t[1][0] - t[0][0], ay = t[1][1] - t[0][1], az = t[1][2] - t[0][2];
    const double bx = t[2][0] - t[0][0], by = t[2][1] - t[0][1], bz = t[2][2] - t[0][2];
    // The normal is not normalised: its length is twice the area, and it follows the right-hand
    // winding. For example, (0,0,0), (1,0,0), (0,1,0) gives (0,0,1).
    return {ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
}

double signedVolume(const Soup& soup) {
    double volume = 0.0;
    for (const Triangle& t : soup.triangles) {
        const double x0 = t[0][0], y0 = t[0][1], z0 = t[0][2];
        const double x1 = t[1][0], y1 = t[1][1], z1 = t[1][2];
        const double x2 = t[2][0], y2 = t[2][1], z2 = t[2][2];
        // This is c0 · (c1 × c2), six times the signed volume of the tetrahedron from the origin
        // to the triangle. Over a closed soup the origin's share cancels out.
        volume += x0 * (y1 * z2 - z1 * y2) - y0 * (x1 * z2 - z1 * x2) + z0 * (x1 * y2 - y1 * x2);
    }
    return volume / 6.0;
}

std::vector<Triangle> canonical(const Soup& soup) {
    std::vector<Triangle> out;
    out.reserve(soup.triangles.size());
    for (Triangle t : soup.triangles) {
        // Points compare lexicographically, and on ties the first smallest corner wins. Rotating
        // keeps the cyclic order, so the winding survives.
        const int first = static_cast<int>(std::min_element(t.begin(), t.end()) - t.begin());
        std::rotate(t.begin(), t.begin() + first, t.end());
        out.push_back(t);
    }
    // Triangles sort lexicographically by corner, then by axis.
    std::sort(out.begin(), out.end());
    return out;
}

namespace {

// Points bucketed by the cube of side `size` they lie in.
class PointBuckets {
public:
    PointBuckets(const std::vector<Point>& points, double size) : size_(size) {
        for (const Point& p : points)
            buckets_[keyOf(p, 0, 0, 0)].push_back(p);
    }
    // Distance from p to the nearest point within `size` (size when there is none).
    double nearest(const Point& p) const {
        // A point within size_ differs by at most one cube on each axis, so the 27 neighbouring
        // cubes hold every candidate. Anything farther stays capped at size_.
        double best = size_;
        for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const auto found = buckets_.find(keyOf(p, dx, dy, dz));
                    if (found == buckets_.end()) continue;
                    for (const Point& q : found->second)
                        best = std::min(
                            best, std::hypot(double(p[0]) - q[0], double(p[1]) - q[1], double(p[2]) - q[2]));
                }
        return best;
    }

private:
    std::uint64_t keyOf(const Point& p, int dx, int dy, int dz) const {
        const auto axis = [this](float coordinate, int offset) {
            // Cube indices are masked to 21 bits, so a negative index wraps. Index 0 with offset
            // -1 and index -1 both give 0x1FFFFF. Cubes that are 2^21 apart share a key, which
            // only adds points to scan; the distances are still measured exactly.
            return static_cast<std::uint64_t>(static_cast<std::int64_t>(std::floor(coordinate / size_)) +
                                              offset) &
                   0x1FFFFF;
        };
        return axis(p[0], dx) << 42 | axis(p[1], dy) << 21 | axis(p[2], dz);
    }
    double size_;
    std::unordered_map<std::uint64_t, std::vector<Point>> buckets_;
};

double directedDistance(const std::vector<Point>& from, const PointBuckets& to) {
    // An empty `from` gives 0.
    double farthest = 0.0;
    for (const Point& p : from)
        farthest = std::max(farthest, to.nearest(p));
    return farthest;
}

} // namespace

double cornerHausdorff(const Soup& a, const Soup& b, double reach) {
    // Welding removes repeated corners, so each distinct point is measured once. Reach serves both
    // as the bucket side and as the cap.
    const std::vector<Point> cornersA = weldExact(a).vertices, cornersB = weldExact(b).vertices;
    return std::max(directedDistance(cornersA, PointBuckets(cornersB, reach)),
                    directedDistance(cornersB, PointBuckets(cornersA, reach)));
}

namespace {

using Vec = std::array<double, 3>;

Vec minus(const Point& a, const Point& b) {
    // Each coordinate is widened to double before subtracting.
    return {double(a[0]) - b[0], double(a[1]) - b[1], double(a[2]) - b[2]};
}
double dot(const Vec& a, const Vec& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Squared distance from p to triangle t: the closest point by the triangle's Voronoi regions (vertices,
// edges, face) in barycentric terms.
double squaredDistanceToTriangle(const Triangle& t, const Point& p) {
    const Vec ab = minus(t[1], t[0]), ac = minus(t[2], t[0]), ap = minus(p, t[0]);
    const double d1 = dot(ab, ap), d2 = dot(ac, ap);
    // Gives the squared distance from p to t0 + v·ab + w·ac.
    const auto at = [&](double v, double w) {
        const Vec q = {ap[0] - v * ab[0] - w * ac[0], ap[1] - v * ab[1] - w * ac[1],
                       ap[2] - v * ab[2] - w * ac[2]};
        return dot(q, q);
    };
    // p lies in corner t0's region.
    if (d1 <= 0.0 && d2 <= 0.0) return at(0.0, 0.0);
    const Vec bp = minus(p, t[1]);
    const double d3 = dot(ab, bp), d4 = dot(ac, bp);
    // p lies in corner t1's region.
    if (d3 >= 0.0 && d4 <= d3) return at(1.0, 0.0);
    const double vc = d1 * d4 - d3 * d2;
    // p lies on edge t0-t1, with parameter d1/(d1 - d3) along ab.
    if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) return at(d1 / (d1 - d3), 0.0);
    const Vec cp = minus(p, t[2]);
    const double d5 = dot(ab, cp), d6 = dot(ac, cp);
    // p lies in corner t2's region.
    if (d6 >= 0.0 && d5 <= d6) return at(0.0, 1.0);
    const double vb = d5 * d2 - d1 * d6;
    // p lies on edge t0-t2, with parameter d2/(d2 - d6) along ac.
    if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) return at(0.0, d2 / (d2 - d6));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0.0 && d4 - d3 >= 0.0 && d5 - d6 >= 0.0) {
        // w runs from t1 to t2, so the closest point is t1 + w(t2 - t1) = t0 + (1 - w)ab + w·ac.
        const double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        return at(1.0 - w, w);
    }
    // Inside the face, the barycentric weights are vb and vc over va + vb + vc.
    const double denominator = 1.0 / (va + vb + vc);
    return at(vb * denominator, vc * denominator);
}

} // namespace

double distanceToSoup(const Soup& soup, const Point& p, double reach) {
    // best is kept squared. Starting it at reach² caps the result at reach, and an empty soup
    // returns reach itself.
    double best = reach * reach;
    for (const Triangle& t : soup.triangles) {
        // A triangle lies within its edges' lengths of its first corner: far ones need no closer look.
        const Vec ab = minus(t[1], t[0]), ac = minus(t[2], t[0]), ap = minus(p, t[0]);
        const double around = std::sqrt(dot(ab, ab)) + std::sqrt(dot(ac, ac));
        // If |ap| exceeds √best + around, every point of the triangle is farther than √best. For
        // example, with best 1, around 3 and |ap| 5, 25 > 16 skips it.
        if (dot(ap, ap) > (std::sqrt(best) + around) * (std::sqrt(best) + around)) continue;
        best = std::min(best, squaredDistanceToTriangle(t, p));
    }
    return std::sqrt(best);
}

} // namespace meshtest
