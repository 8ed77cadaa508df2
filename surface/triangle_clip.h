// A moving triangle clipped to a box: the part of its current place inside the box, as a convex polygon
// whose corners carry the matching points of its previous place (Sutherland-Hodgman, one plane at a time,
// in double). For triangles far larger than the box, which a lattice over the whole face would miss.
#pragma once

#include <point3.h>

struct ClipCorner {
    double now[3];
    double before[3];
};

// At most one corner per box plane beyond the triangle's three.
inline constexpr int kMaxClipCorners = 9;

// The corners of the part of `now` inside the box [lo, hi], in order around the polygon, each with the
// point of `before` at the same place on the triangle; their count, 0 when no part is inside (or too
// little to form a polygon).
int clipToBox(const Point3 (&now)[3], const Point3 (&before)[3], const double (&lo)[3], const double (&hi)[3],
              ClipCorner (&corners)[kMaxClipCorners]);
