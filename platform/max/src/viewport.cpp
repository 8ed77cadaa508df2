// The headless viewport: an orthographic view with a construction plane, screen mapping, and picking
// of meshes by their projected triangles.
#include "gfx.h"
#include "mesh_picking.h"

#include <algorithm>
#include <cmath>

ViewExp::ViewExp() = default;
ViewExp::~ViewExp() = default;

GraphicsWindow* ViewExp::getGW() {
    if (!gw_) gw_ = std::make_unique<GraphicsWindow>(*this);
    return gw_.get();
}

void ViewExp::SetView(const Matrix3& worldToView, float pixelsPerUnit, int width, int height) {
    worldToView_ = worldToView;
    // A non-positive scale becomes 1 and sizes at least 1, so the centre and the divisions in
    // GetPointOnCP stay defined.
    pixelsPerUnit_ = pixelsPerUnit > 0.0f ? pixelsPerUnit : 1.0f;
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
}

int ViewExp::MapViewToScreen(const Point3& p, Point2& s) const {
    // View origin at the screen centre, y up: width 200, height 100, 10 pixels a unit, view point
    // (2, 1) maps to (220, 40); nonzero only inside the window.
    s = Point2(float(width_) * 0.5f + p.x * pixelsPerUnit_, float(height_) * 0.5f - p.y * pixelsPerUnit_);
    return s.x >= 0.0f && s.y >= 0.0f && s.x < float(width_) && s.y < float(height_);
}

Point2 ViewExp::WorldToScreen(const Point3& world) const {
    Point2 s;
    // The on-screen result is ignored, so points outside the window still map, which triangles
    // partly off screen need.
    MapViewToScreen(world * worldToView_, s);
    return s;
}

Point3 ViewExp::GetPointOnCP(const IPoint2& ps) {
    // The ray through the pixel runs along view -Z; intersect it with the plane z = 0 of the
    // construction plane, in that plane's coordinates.
    const Point3 viewPoint((float(ps.x) - float(width_) * 0.5f) / pixelsPerUnit_,
                           (float(height_) * 0.5f - float(ps.y)) / pixelsPerUnit_, 0.0f);
    // Points are row vectors, so this goes view to world, then through the inverse of
    // construction_ into plane coordinates.
    const Matrix3 viewToPlane = Inverse(worldToView_) * Inverse(construction_);
    const Point3 origin = viewPoint * viewToPlane;
    const Point3 direction = viewToPlane.VectorTransform(Point3(0.0f, 0.0f, -1.0f));
    // A ray parallel to the plane never meets it; the press point is dropped onto the plane
    // instead.
    if (std::fabs(direction.z) < 1e-12f) return Point3(origin.x, origin.y, 0.0f);
    const float along = -origin.z / direction.z;
    return origin + direction * along;
}

Point3 ViewExp::SnapPoint(const IPoint2& in, IPoint2& out, Matrix3*, DWORD) {
    out = in;
    return GetPointOnCP(in);
}

namespace kfx::max {

namespace {

// Positive, negative or zero as c lies on one side of the line a to b, the other, or on it.
float cross2(Point2 a, Point2 b, Point2 c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

} // namespace

// p (15, 3) against a (0, 0), b (10, 0): u = 1.5 clamps to 1, the nearest point is b, distance
// sqrt(34), about 5.83. A zero-length segment measures to a.
float segmentDistance(Point2 p, Point2 a, Point2 b) {
    const Point2 ab = b - a;
    const float length2 = ab.x * ab.x + ab.y * ab.y;
    float u = length2 > 0.0f ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / length2 : 0.0f;
    u = std::clamp(u, 0.0f, 1.0f);
    const Point2 d = p - (a + ab * u);
    return std::sqrt(d.x * d.x + d.y * d.y);
}

bool meshHit(const Mesh& mesh, const Matrix3& objectToWorld, const ViewExp& view, IPoint2 p,
             float tolerance) {
    const Point2 pick(float(p.x), float(p.y));
    for (int f = 0; f < mesh.numFaces; ++f) {
        const DWORD* v = mesh.faces[f].v;
        if (v[0] >= DWORD(mesh.numVerts) || v[1] >= DWORD(mesh.numVerts) || v[2] >= DWORD(mesh.numVerts))
            continue;
        Point2 s[3];
        for (int c = 0; c < 3; ++c)
            s[c] = view.WorldToScreen(mesh.verts[v[c]] * objectToWorld);
        const float d0 = cross2(s[0], s[1], pick), d1 = cross2(s[1], s[2], pick),
                    d2 = cross2(s[2], s[0], pick);
        // The same sign on all three edges in either winding, so faces of both orientations hit,
        // and points on an edge count.
        const bool inside = (d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0);
        if (inside) return true;
        // Being within tolerance of an edge also hits, which catches triangles seen edge-on.
        for (int c = 0; c < 3; ++c)
            if (segmentDistance(pick, s[c], s[(c + 1) % 3]) <= tolerance) return true;
    }
    return false;
}

int hitTestMeshObject(Mesh& mesh, TimeValue t, INode* inode, IPoint2* p, ViewExp* vpt) {
    // A missing or dead view, node or point is no hit.
    if (!vpt || !vpt->IsAlive() || !inode || !p) return 0;
    return meshHit(mesh, inode->GetObjectTM(t), *vpt, *p, 4.0f) ? 1 : 0;
}

void meshWorldBox(Mesh& mesh, TimeValue t, INode* inode, Box3& box) {
    if (!inode) {
        box = mesh.getBoundingBox();
        return;
    }
    Matrix3 tm = inode->GetObjectTM(t);
    box = mesh.getBoundingBox(&tm);
}

} // namespace kfx::max
