// A shade context that the host and tests fill themselves, by hand or from a face of a mesh: the headless
// stand-in for a renderer's shading sample, with object, world and camera frames. One instance per thread.
#pragma once

#include <imtl.h>
#include <matrix3.h>
#include <mesh.h>
#include <render.h>

#include <array>

namespace kfx::max {

class CoreExport SampleShadeContext : public ShadeContext {
public:
    SampleShadeContext();

    TimeValue time = 0;
    bool inMtlEditor = false;
    Point3 pObj;                            // shading point in object space
    std::array<Point3, MAX_MESHMAPS> uvw{}; // per map channel; channel 0 holds vertex colours
    int gbufferId = 0;                      // the last id a map handed over

    // Sets globContext to a shared render context (a renderer shades) or null (material-editor preview).
    void SetRendering(bool rendering);
    // objectToWorld places the object; worldToCamera is the view. Both default to the identity.
    void SetTransforms(const Matrix3& objectToWorld, const Matrix3& worldToCamera);
    // The point at barycentric coordinates bary of a face: its object-space position and every map channel
    // the mesh supports, interpolated. False (and nothing changed) for a face or map index outside the mesh.
    bool SetFromMeshFace(const Mesh& mesh, int face, const Point3& bary);

    TimeValue CurTime() override { return time; }
    BOOL InMtlEditor() override { return inMtlEditor ? TRUE : FALSE; }
    Point3 P() override;
    Point3 PObj() override { return pObj; }
    Point3 UVW(int channel = 0) override;
    Point3 PointTo(const Point3& p, RefFrame ito) override;
    Point3 VectorFrom(const Point3& v, RefFrame ifrom) override;
    Point3 VectorFromNoScale(const Point3& v, RefFrame ifrom) override;
    void SetGBufferID(int gbid) override { gbufferId = gbid; }

private:
    Matrix3 objectToWorld_, worldToCamera_;
    Matrix3 cameraToWorld_, worldToObject_;
    Matrix3 objectToWorldRotation_, worldToCameraRotation_; // rows normalised: the turn without the scale
};

} // namespace kfx::max
