// What a renderer asks of the fluid object: the render mesh (rebuilt at the render time with the
// particles as solids, handed over as a copy the renderer owns) and the particle interface, through which
// renderers and other plug-ins read the display particles.
#include "object/output/render_view.h"
#include "object/scene/fluid_object.h"
#include "settings/settings_record.h"
#include "solver/core/event_log.h"

#include <inode.h>
#include <object.h>

#include <algorithm>
#include <new>

namespace {

constexpr float kTicksPerSecond = 4800.0f;
constexpr float kMinimumScale = 0.001f;

// The camera's right and up directions (the rows of the view's inverse), in the object's space when a
// node is given; left invalid when either is degenerate.
void storeRenderViewAxes(TimeValue t, INode* node, View& view) {
    RenderViewAxes& axes = renderViewAxes();
    axes.valid = false;
    const Matrix3 cameraToWorld = Inverse(view.affineTM);
    Point3 right = cameraToWorld.GetRow(0), up = cameraToWorld.GetRow(1);
    if (node) {
        const Matrix3 worldToObject = Inverse(node->GetObjectTM(t));
        right = worldToObject.VectorTransform(right);
        up = worldToObject.VectorTransform(up);
    }
    if (right.Length() > 0.000001f && up.Length() > 0.000001f) {
        axes.right = right.Normalize();
        axes.up = up.Normalize();
        axes.valid = true;
    }
}

} // namespace

Mesh* KestrineFluidObject::GetRenderMesh(TimeValue t, INode* inode, View& view, BOOL& needDelete) {
    needDelete = FALSE;
    storeRenderViewAxes(t, inode, view);
    if (inode) {
        RenderNodeTransform& transform = renderNodeTransform();
        transform.tm = inode->GetObjectTM(t);
        transform.valid = true;
    }
    renderMode = 1;
    ivalid.SetEmpty();
    BuildMesh(t);
    renderMode = 0;
    // The next viewport evaluation rebuilds the display mesh.
    ivalid.SetEmpty();
    // A copy, so that a renderer asking again (motion blur) or the viewport rebuilding meanwhile never
    // changes a mesh the renderer still holds.
    try {
        Mesh* copy = new Mesh(mesh);
        needDelete = TRUE;
        return copy;
    } catch (const std::bad_alloc&) {
        logEventFolded(kEventWarn, "mesh", "render mesh of %d vertices and %d faces could not be copied",
                       mesh.numVerts, mesh.numFaces);
        mesh.FreeAll();
        return &mesh;
    }
}

bool KestrineFluidObject::UpdateParticles(INode*, TimeValue t) {
    BuildMesh(t);
    return true;
}

int KestrineFluidObject::NumParticles() {
    return displayCount;
}

Point3* KestrineFluidObject::GetParticlePositionByIndex(int index) {
    const bool held = index >= 0 && index < std::min(displayCount, displayParticles.capacity());
    if (held) {
        const float4& p = displayParticles.data()[index];
        particlePosition_ = Point3(p.x, p.y, p.z);
    } else {
        particlePosition_ = Point3(0.0f, 0.0f, 0.0f);
    }
    return &particlePosition_;
}

Point3* KestrineFluidObject::GetParticleSpeedByIndex(int index) {
    // Velocities beyond the shown particles are left over from an earlier, larger sample.
    const bool held = index >= 0 && index < std::min(displayCount, displayVelocities.capacity());
    if (held) {
        const float4& v = displayVelocities.data()[index];
        particleSpeed_ = Point3(v.x, v.y, v.z) * (1.0f / kTicksPerSecond);
    } else {
        particleSpeed_ = Point3(0.0f, 0.0f, 0.0f);
    }
    return &particleSpeed_;
}

Point3* KestrineFluidObject::GetParticleOrientationByIndex(int) {
    particleOrientation_ = Point3(0.0f, 0.0f, 0.0f);
    return &particleOrientation_;
}

AngAxis* KestrineFluidObject::GetParticleSpinByIndex(int) {
    particleSpin_ = AngAxis();
    return &particleSpin_;
}

float KestrineFluidObject::GetParticleScaleByIndex(int) {
    return std::max(simSettings().particleSize, kMinimumScale);
}

Point3* KestrineFluidObject::GetParticleScaleXYZByIndex(int index) {
    const float scale = GetParticleScaleByIndex(index);
    particleScale_ = Point3(scale, scale, scale);
    return &particleScale_;
}

Matrix3* KestrineFluidObject::GetParticleTMByIndex(int index) {
    particleTM_.IdentityMatrix();
    particleTM_.SetTrans(*GetParticlePositionByIndex(index));
    return &particleTM_;
}

// A particle's born index is its index.
Point3* KestrineFluidObject::GetParticlePositionByBornIndex(int bornIndex) {
    return GetParticlePositionByIndex(bornIndex);
}
Point3* KestrineFluidObject::GetParticleSpeedByBornIndex(int bornIndex) {
    return GetParticleSpeedByIndex(bornIndex);
}
Point3* KestrineFluidObject::GetParticleOrientationByBornIndex(int bornIndex) {
    return GetParticleOrientationByIndex(bornIndex);
}
AngAxis* KestrineFluidObject::GetParticleSpinByBornIndex(int bornIndex) {
    return GetParticleSpinByIndex(bornIndex);
}
float KestrineFluidObject::GetParticleScaleByBornIndex(int bornIndex) {
    return GetParticleScaleByIndex(bornIndex);
}
Point3* KestrineFluidObject::GetParticleScaleXYZByBornIndex(int bornIndex) {
    return GetParticleScaleXYZByIndex(bornIndex);
}
Matrix3* KestrineFluidObject::GetParticleTMByBornIndex(int bornIndex) {
    return GetParticleTMByIndex(bornIndex);
}
