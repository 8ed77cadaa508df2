// ViewExp: one viewport of the headless host, an orthographic view with a construction plane.
// Screen y grows downwards; SnapPoint returns construction-plane coordinates, without grid snap.
#pragma once

#include "matrix3.h"
#include "point2.h"

#include <memory>

class GraphicsWindow;

#define SNAP_IN_3D 0
#define SNAP_IN_PLANE (1 << 0)

class CoreExport ViewExp {
public:
    ViewExp();
    virtual ~ViewExp();

    virtual BOOL IsAlive() { return alive_ ? TRUE : FALSE; }
    // The point of the construction plane under screen position `in`; `out` receives the position.
    Point3 SnapPoint(const IPoint2& in, IPoint2& out, Matrix3* plane2d = nullptr, DWORD flags = 0);
    Point3 GetPointOnCP(const IPoint2& ps);
    void getAffineTM(Matrix3& tm) const { tm = worldToView_; }
    void GetConstructionTM(Matrix3& tm) const { tm = construction_; }
    // Screen position of a point in view space; returns FALSE when it lies outside the viewport.
    int MapViewToScreen(const Point3& p, Point2& s) const;

    // The headless host's view set-up: world-to-view transform (the camera looks down view -Z),
    // pixels per scene unit and the viewport size in pixels.
    void SetView(const Matrix3& worldToView, float pixelsPerUnit, int width, int height);
    void SetConstructionTM(const Matrix3& tm) { construction_ = tm; }
    void SetAlive(bool alive) { alive_ = alive; }
    Point2 WorldToScreen(const Point3& world) const;
    float PixelsPerUnit() const { return pixelsPerUnit_; }
    // The viewport's drawing interface (gfx.h), made on first use.
    GraphicsWindow* getGW();

private:
    Matrix3 worldToView_;
    Matrix3 construction_;
    float pixelsPerUnit_ = 1.0f;
    int width_ = 800;
    int height_ = 600;
    bool alive_ = true;
    std::unique_ptr<GraphicsWindow> gw_;
};
