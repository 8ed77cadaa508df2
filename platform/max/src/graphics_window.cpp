// Picking by drawing: the lines an object draws in pick mode, projected through its viewport and tested
// against the hit region (a point with a tolerance, a box or a circle; crossing or wholly inside).
#include "gfx.h"
#include "mesh_picking.h"

#include <algorithm>
#include <cmath>

namespace {

// Inclusive on all four edges, so a point on the border counts as inside. It expects left <= right
// and top <= bottom, which is how MakeHitRegion orders the corners.
bool insideRect(Point2 p, const RECT& r) {
    return p.x >= float(r.left) && p.x <= float(r.right) && p.y >= float(r.top) && p.y <= float(r.bottom);
}

// Whether segment a-b crosses the rectangle: an end inside, or it meets one of the four edges.
bool segmentMeetsRect(Point2 a, Point2 b, const RECT& r) {
    if (insideRect(a, r) || insideRect(b, r)) return true;
    // The sign of this cross product shows which side of the line p-q the point s lies on. It is
    // zero when s is on that line.
    const auto side = [](Point2 p, Point2 q, Point2 s) {
        return (q.x - p.x) * (s.y - p.y) - (q.y - p.y) * (s.x - p.x);
    };
    const auto crosses = [&](Point2 c, Point2 d) {
        const float d1 = side(a, b, c), d2 = side(a, b, d), d3 = side(c, d, a), d4 = side(c, d, b);
        // A proper crossing needs c and d on opposite sides of a-b, and a and b on opposite sides
        // of c-d. A zero side value is grouped with the negative ones.
        return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
    };
    const Point2 c0(float(r.left), float(r.top)), c1(float(r.right), float(r.top)),
        c2(float(r.right), float(r.bottom)), c3(float(r.left), float(r.bottom));
    // This catches a segment whose ends are both outside the box. For example, a=(0,5) to b=(20,5)
    // against a box spanning 5..10 on both axes meets the left and right edges.
    return crosses(c0, c1) || crosses(c1, c2) || crosses(c2, c3) || crosses(c3, c0);
}

} // namespace

// The region is reset first so that no fields are left from an earlier type. With a null p, only
// crossing and epsilon are set, and the type stays at the default.
void MakeHitRegion(HitRegion& hr, int type, int crossing, int epsi, IPoint2* p) {
    hr = HitRegion();
    hr.crossing = crossing;
    hr.epsilon = epsi;
    if (!p) return;
    switch (type) {
    case HITTYPE_BOX:
        hr.type = RECT_RGN;
        // The corners are normalised so the drag direction doesn't matter. For example, p0=(10,20)
        // and p1=(4,8) give left 4, top 8, right 10, bottom 20.
        hr.rect = RECT{std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y), std::max(p[0].x, p[1].x),
                       std::max(p[0].y, p[1].y)};
        break;
    case HITTYPE_CIRCLE: {
        hr.type = CIRCLE_RGN;
        const float dx = float(p[1].x - p[0].x), dy = float(p[1].y - p[0].y);
        // The radius is the distance from the centre p0 to p1, rounded to the nearest pixel. For
        // example, (0,0) to (3,4) gives 5.
        hr.circle = CIRCLE{p[0].x, p[0].y, LONG(std::lround(std::sqrt(dx * dx + dy * dy)))};
        break;
    }
    // Any other type becomes a point region at p[0]. testLine compares against it with the epsilon
    // tolerance.
    default:
        hr.type = POINT_RGN;
        hr.pt = POINT{p[0].x, p[0].y};
        break;
    }
}

void GraphicsWindow::setHitRegion(HitRegion* rgn) {
    // A null region turns picking off: testLine then returns without testing anything.
    hasRegion_ = rgn != nullptr;
    if (rgn) region_ = *rgn;
}

// ct points give ct-1 segments. The closing edge is added only for more than two points, so a
// two-point line isn't tested twice.
void GraphicsWindow::polyline(int ct, Point3* xyz, Point3*, int closed, int*) {
    if (!xyz) return;
    for (int i = 0; i + 1 < ct; ++i)
        testLine(xyz[i], xyz[i + 1]);
    if (closed && ct > 2) testLine(xyz[ct - 1], xyz[0]);
}

void GraphicsWindow::segment(Point3* xyz, int vis) {
    // A segment whose vis is zero is neither recorded nor tested.
    if (xyz && vis) testLine(xyz[0], xyz[1]);
}

void GraphicsWindow::setColor(ColorType t, float r, float g, float b) {
    // Only the line colour is kept. Later lines and markers take it when they are recorded.
    if (t == LINE_COLOR) lineColour_ = Point3(r, g, b);
}

void GraphicsWindow::marker(Point3* xyz, MarkerType type) {
    // Markers are recorded only outside pick mode; hit tests use lines alone.
    if (xyz && !(limits_ & GW_PICK)) markers_.push_back({*xyz, lineColour_, type, transform_});
}

void GraphicsWindow::recordMesh(int faces) {
    // Only the face count and current transform are recorded, and only outside pick mode.
    if (!(limits_ & GW_PICK)) meshes_.push_back({faces, transform_});
}

void GraphicsWindow::clearDrawn() {
    lines_.clear();
    markers_.clear();
    meshes_.clear();
}

// Outside pick mode the line is only stored with the current colour. In pick mode it is projected
// and tested against the region.
void GraphicsWindow::testLine(const Point3& from, const Point3& to) {
    if (!(limits_ & GW_PICK)) {
        lines_.push_back({from, to, lineColour_});
        return;
    }
    // Once hit_ is set, the remaining lines are skipped, because one hit is enough.
    if (!hasRegion_ || hit_) return;
    // Points are taken through the object's transform_ first (row-vector product), then projected
    // to screen by the viewport.
    const Point2 a = view_.WorldToScreen(from * transform_), b = view_.WorldToScreen(to * transform_);
    switch (region_.type) {
    case RECT_RGN:
        // In crossing mode any overlap counts. Otherwise both ends must be inside, and a box is
        // convex, so that puts the whole segment inside.
        hit_ = region_.crossing ? segmentMeetsRect(a, b, region_.rect)
                                : insideRect(a, region_.rect) && insideRect(b, region_.rect);
        break;
    case CIRCLE_RGN: {
        const Point2 c(float(region_.circle.x), float(region_.circle.y));
        const float r = float(region_.circle.r);
        const auto within = [&](Point2 p) { return std::hypot(p.x - c.x, p.y - c.y) <= r; };
        // In crossing mode the test is the segment's closest distance to the centre. A window
        // needs both ends inside the circle, and the circle's convexity then covers the whole
        // segment.
        hit_ = region_.crossing ? kfx::max::segmentDistance(c, a, b) <= r : within(a) && within(b);
        break;
    }
    default:
        // A point pick hits when the segment passes within epsilon pixels of the point.
        hit_ = kfx::max::segmentDistance(Point2(float(region_.pt.x), float(region_.pt.y)), a, b) <=
               float(region_.epsilon);
        break;
    }
}
