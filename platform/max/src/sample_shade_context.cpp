// A shade context that the host and tests fill themselves, by hand or from a face of a mesh.
// Frame conversions use inverses and rotation-only copies computed once per SetTransforms.
#include "kfx_shade_context.h"

namespace kfx::max {
namespace {

RenderGlobalContext& sharedRenderContext() {
    // A function-local static: every instance that renders points to this one context.
    static RenderGlobalContext context;
    return context;
}

// Normalizing each row strips scale, and dropping translation leaves a matrix that only turns
// directions, provided the rows are orthogonal.
Matrix3 rotationOnly(const Matrix3& m) {
    Matrix3 r;
    for (int i = 0; i < 3; ++i)
        r.SetRow(i, m.GetRow(i).Normalize());
    r.NoTrans();
    return r;
}

} // namespace

SampleShadeContext::SampleShadeContext() {
    // Both transforms are set at construction, so the cached inverses and rotation copies exist
    // before the first call.
    SetTransforms(Matrix3(), Matrix3());
}

void SampleShadeContext::SetRendering(bool rendering) {
    // Switching rendering on points globContext at the shared context; switching it off sets it to
    // null.
    globContext = rendering ? &sharedRenderContext() : nullptr;
}

// All four cached matrices are recomputed here. Writing the transform fields any other way would
// leave them stale.
void SampleShadeContext::SetTransforms(const Matrix3& objectToWorld, const Matrix3& worldToCamera) {
    objectToWorld_ = objectToWorld;
    worldToCamera_ = worldToCamera;
    cameraToWorld_ = Inverse(worldToCamera);
    worldToObject_ = Inverse(objectToWorld);
    objectToWorldRotation_ = rotationOnly(objectToWorld);
    worldToCameraRotation_ = rotationOnly(worldToCamera);
}

bool SampleShadeContext::SetFromMeshFace(const Mesh& mesh, int face, const Point3& bary) {
    // Every index is checked before any field is written, so a false return leaves the context as
    // it was.
    if (face < 0 || face >= mesh.numFaces) return false;
    const Face& f = mesh.faces[face];
    for (DWORD v : f.v)
        if (v >= DWORD(mesh.numVerts)) return false;
    // Channels are bounded by MAX_MESHMAPS because uvw holds that many entries.
    for (int channel = 0; channel < mesh.getNumMaps() && channel < MAX_MESHMAPS; ++channel) {
        if (!mesh.mapSupport(channel)) continue;
        const MeshMap& map = mesh.Map(channel);
        if (face >= map.fnum) return false;
        for (DWORD t : map.tf[face].t)
            if (t >= DWORD(map.vnum)) return false;
    }

    // The weights are applied as given, without being normalized. bary = (1, 0, 0) gives vertex 0
    // exactly.
    pObj = mesh.verts[f.v[0]] * bary.x + mesh.verts[f.v[1]] * bary.y + mesh.verts[f.v[2]] * bary.z;
    // Channels without map support read as zero.
    uvw.fill(Point3());
    for (int channel = 0; channel < mesh.getNumMaps() && channel < MAX_MESHMAPS; ++channel) {
        if (!mesh.mapSupport(channel)) continue;
        const MeshMap& map = mesh.Map(channel);
        const TVFace& tf = map.tf[face];
        uvw[std::size_t(channel)] =
            map.tv[tf.t[0]] * bary.x + map.tv[tf.t[1]] * bary.y + map.tv[tf.t[2]] * bary.z;
    }
    return true;
}

Point3 SampleShadeContext::P() {
    // The stored point is in object space; P returns it in camera space, going through world
    // space.
    return worldToCamera_.PointTransform(objectToWorld_.PointTransform(pObj));
}

Point3 SampleShadeContext::UVW(int channel) {
    return channel >= 0 && channel < MAX_MESHMAPS ? uvw[std::size_t(channel)] : Point3();
}

Point3 SampleShadeContext::PointTo(const Point3& p, RefFrame ito) {
    // The input point is in camera space. Frames other than world and object return it unchanged.
    switch (ito) {
    case REF_WORLD:
        return cameraToWorld_.PointTransform(p);
    case REF_OBJECT:
        return worldToObject_.PointTransform(cameraToWorld_.PointTransform(p));
    default:
        return p;
    }
}

Point3 SampleShadeContext::VectorFrom(const Point3& v, RefFrame ifrom) {
    switch (ifrom) {
    case REF_WORLD:
        return worldToCamera_.VectorTransform(v);
    case REF_OBJECT:
        return worldToCamera_.VectorTransform(objectToWorld_.VectorTransform(v));
    default:
        return v;
    }
}

Point3 SampleShadeContext::VectorFromNoScale(const Point3& v, RefFrame ifrom) {
    // The rotation-only copies keep object or world scale from stretching the vector; only its
    // direction is turned.
    switch (ifrom) {
    case REF_WORLD:
        return worldToCameraRotation_.VectorTransform(v);
    case REF_OBJECT:
        return worldToCameraRotation_.VectorTransform(objectToWorldRotation_.VectorTransform(v));
    default:
        return v;
    }
}

} // namespace kfx::max
