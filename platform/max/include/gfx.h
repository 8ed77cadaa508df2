// GraphicsWindow: a viewport's drawing interface as objects use it to draw and pick themselves. The
// headless host rasterises nothing: outside pick mode it records the lines, markers and meshes drawn (in
// the current transform's space, with the current line colour) for tests to read; in pick mode (GW_PICK)
// every line drawn is tested against the hit region instead, and a line that meets it sets the hit code.
#pragma once

#include "matrix3.h"
#include "maxtypes.h"
#include "point2.h"

#include <vector>

class ViewExp;

enum ColorType { LINE_COLOR = 0, FILL_COLOR, TEXT_COLOR, CLEAR_COLOR };

enum MarkerType {
    POINT_MRKR = 0,
    HOLLOW_BOX_MRKR,
    PLUS_SIGN_MRKR,
    ASTERISK_MRKR,
    X_MRKR,
    BIG_BOX_MRKR,
    CIRCLE_MRKR,
    TRIANGLE_MRKR,
    DIAMOND_MRKR,
    SM_HOLLOW_BOX_MRKR,
    SM_CIRCLE_MRKR,
    SM_TRIANGLE_MRKR,
    SM_DIAMOND_MRKR,
    DOT_MRKR,
    SM_DOT_MRKR,
    BOX2_MRKR,
};

// Render limits.
#define GW_PICK 0x00000001
#define GW_ILLUM 0x00000002
#define GW_WIREFRAME 0x00000004
#define GW_Z_BUFFER 0x00000008

// Hit regions.
#define POINT_RGN 0x0001
#define RECT_RGN 0x0002
#define CIRCLE_RGN 0x0004

struct CIRCLE {
    LONG x, y; // centre, pixels
    LONG r;    // radius, pixels
};

class CoreExport HitRegion {
public:
    DWORD type = POINT_RGN;
    int crossing = TRUE; // a region met partly counts (else the line must lie wholly inside)
    int epsilon = 0;     // pick tolerance in pixels around a point region
    POINT pt{};
    RECT rect{};
    CIRCLE circle{};
};

// A point region around p[0] with `epsi` pixels of tolerance (HITTYPE_POINT), the box spanned by p[0] and
// p[1] (HITTYPE_BOX), or the circle about p[0] through p[1] (HITTYPE_CIRCLE).
CoreExport void MakeHitRegion(HitRegion& hr, int type, int crossing, int epsi, IPoint2* p);

class CoreExport GraphicsWindow {
public:
    explicit GraphicsWindow(const ViewExp& view) : view_(view) {}

    void setTransform(const Matrix3& m) { transform_ = m; }
    const Matrix3& getTransform() const { return transform_; }
    DWORD getRndLimits() const { return limits_; }
    void setRndLimits(DWORD limits) { limits_ = limits; }
    // The region is copied; pass null to clear it.
    void setHitRegion(HitRegion* rgn);
    void clearHitCode() { hit_ = false; }
    BOOL checkHitCode() const { return hit_ ? TRUE : FALSE; }

    // Lines between consecutive points (and back to the first when closed), in the current transform's
    // space; colours and edge flags are accepted and, drawing nothing, ignored.
    void polyline(int ct, Point3* xyz, Point3* rgb, int closed, int* es);
    // One line from xyz[0] to xyz[1]; vis 0 skips it.
    void segment(Point3* xyz, int vis);
    // The colour later lines and markers are drawn in (0..1).
    void setColor(ColorType t, float r, float g, float b);
    void marker(Point3* xyz, MarkerType type);

    // What was drawn outside pick mode, in the space of the transform set when it was drawn.
    struct DrawnLine {
        Point3 from, to, colour;
    };
    struct DrawnMarker {
        Point3 at, colour;
        MarkerType type;
        Matrix3 transform; // the one set when it was drawn, taking `at` to world space
    };
    // A mesh drawn through Mesh::render: how many faces it had, and the transform set then.
    struct DrawnMesh {
        int faces;
        Matrix3 transform;
    };
    const std::vector<DrawnLine>& drawnLines() const { return lines_; }
    const std::vector<DrawnMarker>& drawnMarkers() const { return markers_; }
    const std::vector<DrawnMesh>& drawnMeshes() const { return meshes_; }
    // Mesh::render's record of a mesh it drew (nothing in pick mode).
    void recordMesh(int faces);
    void clearDrawn();

private:
    void testLine(const Point3& a, const Point3& b);

    const ViewExp& view_;
    Matrix3 transform_;
    DWORD limits_ = GW_Z_BUFFER;
    HitRegion region_;
    bool hasRegion_ = false;
    bool hit_ = false;
    Point3 lineColour_{1.0f, 1.0f, 1.0f};
    std::vector<DrawnLine> lines_;
    std::vector<DrawnMarker> markers_;
    std::vector<DrawnMesh> meshes_;
};
