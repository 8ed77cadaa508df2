// What the mesher's tests read back and check: the triangle soup of a pass, its exact welding (vertices
// with identical bits become one), edge manifoldness and orientation, signed volume and a canonical order.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace meshtest {

using Point = std::array<float, 3>;
using Triangle = std::array<Point, 3>;

struct Soup {
    std::vector<Triangle> triangles;
    std::vector<std::array<float, 3>> attributes; // corner attributes, when read
};

// The readable triangles of the last pass (and their corner attributes when withAttributes).
Soup readSoup(int count, bool withAttributes = false);

struct Welded {
    std::vector<Point> vertices;
    std::vector<std::array<int, 3>> faces; // faces with a repeated vertex are dropped
};
Welded weldExact(const Soup& soup);

struct EdgeReport {
    long long edges = 0;            // undirected edges
    long long boundaryEdges = 0;    // used by one face
    long long overusedEdges = 0;    // used by more than two faces
    long long misorientedEdges = 0; // shared by two faces that walk it in the same direction
};
EdgeReport checkEdges(const Welded& mesh);

// Closed, consistently oriented 2-manifold: every edge in exactly two faces, walked once each way.
bool isClosedAndOriented(const EdgeReport& report);

// V - E + F of the welded mesh.
long long eulerCharacteristic(const Welded& mesh, const EdgeReport& report);

// Volume enclosed by an outward-wound closed soup (negative when wound inward).
double signedVolume(const Soup& soup);

// (c1 - c0) x (c2 - c0) in double.
std::array<double, 3> faceNormal(const Triangle& t);

// Symmetric Hausdorff distance between the corner sets of two soups, capped at reach: the farthest any
// corner of one lies from the nearest corner of the other (reach when some corner has none within reach).
// Corners lie at most a cell's diagonal apart on a surface, so a reach of a cell bounds the surfaces'
// distance too.
double cornerHausdorff(const Soup& a, const Soup& b, double reach);

// The distance from p to the nearest point of any triangle of the soup, when it is below reach (reach
// otherwise; infinity for an empty soup without one).
double distanceToSoup(const Soup& soup, const Point& p,
                      double reach = std::numeric_limits<double>::infinity());

// Each triangle rotated to start at its smallest corner (winding kept), then the list sorted: two marches
// of the same surface compare equal whatever their triangle order.
std::vector<Triangle> canonical(const Soup& soup);

} // namespace meshtest
