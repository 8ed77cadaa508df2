// Scenes through the whole frame pipeline, drawn at any unit.
#include "tests/physics/drawn_scenes.h"

#include "object/live/live_stepping.h"
#include "object/scene/fluid_object.h"
#include "object/scene/scene_node_lists.h"
#include "settings/settings_record.h"
#include "solver/core/solver_state.h"
#include "solver/solver.h"
#include "tests/collider_meshes.h"
#include "tests/process_buffers.h"

#include "kfx_max_host.h"
#include "platform/cuda/kfx_sim_device.h"
#include "platform/win32/kfx_win32_driver.h"

#include <algorithm>
#include <cstdint>

namespace physics {

namespace {

constexpr std::size_t kGiB = std::size_t(1) << 30;

INode* g_fluid = nullptr;

} // namespace

// The scenes keep every face off the cells' faces: a face on one lies on it or a rounding to either side of
// it depending on the unit, and the cells it takes differ.
INode* addDrawnBox(double unitsPerCm, float3 half, float3 base) {
    const auto u = [unitsPerCm](float cm) { return static_cast<float>(cm * unitsPerCm); };
    INode* node = addMeshNode(
        boxMesh(Point3(-u(half.x), -u(half.y), 0.0f), Point3(u(half.x), u(half.y), u(2.0f * half.z))));
    Matrix3 tm;
    tm.SetTrans(Point3(u(base.x), u(base.y), u(base.z)));
    node->SetNodeTM(0, tm);
    return node;
}

namespace {

std::vector<float4> particlesById() {
    const FluidCuda::ParticlePool& pool = FluidCuda::g_solver.pool;
    const std::size_t live = static_cast<std::size_t>(std::max(pool.live, 0));
    std::vector<float4> position(live);
    std::vector<std::uint32_t> id(live);
    if (live > 0) {
        cudaMemcpy(position.data(), pool.position, live * sizeof(float4), cudaMemcpyDeviceToHost);
        if (pool.id) cudaMemcpy(id.data(), pool.id, live * sizeof(std::uint32_t), cudaMemcpyDeviceToHost);
    }
    std::vector<std::size_t> order(live);
    for (std::size_t i = 0; i < live; ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return id[a] < id[b]; });
    std::vector<float4> out;
    out.reserve(live);
    for (const std::size_t i : order)
        out.push_back(make_float4(position[i].x, position[i].y, position[i].z, static_cast<float>(id[i])));
    return out;
}

} // namespace

INode* openDrawnScene() {
    kfx::max::registerClass(&KestrineFluidClassDesc, "KestrineFluid.dlo");
    kfx::max::registerClass(&KestrineFluidLegacyClassDesc, "KestrineFluid.dlo");
    kfx::max::closeScene();
    clearSceneNodeLists();
    SetFrameRate(30);
    releaseSolver();
    releaseProcessBuffers();
    kfxsim::resetDevice();
    kfxsim::setCpuThreads(1);
    kfxsim::setDeviceMemory(8 * kGiB, 8 * kGiB);
    kfx::win32::setMemoryFigures(64 * kGiB, 60 * kGiB);
    kfx::win32::useManualClock(true);
    FluidCuda::g_solver.deviceChecked = false;
    liveTimeline() = LiveTimeline{};
    updateThermalHold(50); // a cool reading ends any hold an earlier scene left
    resetSettingsToDefaults();
    g_fluid = GetCOREInterface()->CreateObjectNode(
        static_cast<KestrineFluidObject*>(KestrineFluidClassDesc.Create(FALSE)));
    SimSettings& s = simSettings();
    s.wwEnable = 0;
    s.surfaceMesh = 0;
    s.fillFollowRes = 0;
    s.vramGuard = 0;
    s.stableParticleId = 1;
    s.simWithTimeline = 1;
    return g_fluid;
}

void closeDrawnScene() {
    kfx::max::closeScene();
    clearSceneNodeLists();
    releaseSolver();
    releaseProcessBuffers();
    kfx::win32::useManualClock(false);
    kfxsim::resetDevice();
    kfxsim::setCpuThreads(0);
    g_fluid = nullptr;
}

std::vector<DrawnFrame> runDrawnScene(DrawnKind kind, double unitsPerCm, int frames,
                                      const std::function<void(SimSettings&)>& tweak) {
    INode* fluid = openDrawnScene();
    SimSettings& s = simSettings();
    const auto u = [unitsPerCm](double cm) { return static_cast<float>(cm * unitsPerCm); };
    s.domX = u(120.0), s.domY = u(40.0), s.domZ = u(60.0);
    s.resolution = 30;
    s.maxParticles = 200000;
    s.worldScale = static_cast<float>(1.0 / unitsPerCm);
    s.fillHeight = 0.4f; // 24 cm: six layers
    INode* crate = nullptr;
    switch (kind) {
    case DrawnKind::StillPool:
        break;
    case DrawnKind::DamBreak: {
        s.emitterOnly = 1; // the reset leaves the pool empty; the block comes from the fill shape
        INode* block =
            addDrawnBox(unitsPerCm, make_float3(15.7f, 20.0f, 15.8f), make_float3(-44.3f, 0.0f, 0.0f));
        GetCOREInterface()->SelectNode(block);
        pickFillShapes();
        GetCOREInterface()->ClearNodeSelection(FALSE);
        s.fillRequest = 1;
        break;
    }
    case DrawnKind::FloatingCrate:
        s.floatersOn = 1;
        s.bodyDensity = 0.5f;
        // Off the cells' faces: a face on one is on it or a rounding off it, depending on the unit.
        crate = addDrawnBox(unitsPerCm, make_float3(7.3f, 7.3f, 7.3f), make_float3(1.37f, 0.61f, 25.3f));
        GetCOREInterface()->SelectNode(crate);
        addSelectedFloaters();
        GetCOREInterface()->ClearNodeSelection(FALSE);
        break;
    case DrawnKind::Emitter: {
        s.emitterOnly = 1;
        s.emitRate = 0.9f; // 900 a second, 30 a frame
        s.emitSpeed = u(60.0);
        INode* emitter =
            addDrawnBox(unitsPerCm, make_float3(7.7f, 7.9f, 3.9f), make_float3(0.37f, 0.61f, 36.3f));
        putEmitterEntry({emitter->GetHandle(), 0, 1.0f, 0});
        break;
    }
    }
    if (tweak) tweak(s);
    s.resetRequest = 1;
    KestrineFluidObject& object = *static_cast<KestrineFluidObject*>(fluid->GetObjectRef());
    std::vector<DrawnFrame> out;
    for (int frame = 0; frame <= frames; ++frame) {
        object.BuildMesh(frame * GetTicksPerFrame());
        DrawnFrame f;
        f.particles = particlesById();
        f.crate = make_float3(0.0f, 0.0f, 0.0f);
        if (crate) {
            const Point3 at = crate->GetNodeTM(frame * GetTicksPerFrame()).GetTrans();
            f.crate = make_float3(at.x, at.y, at.z);
        }
        f.emitted = static_cast<long long>(f.particles.size()); // a closed domain loses none
        out.push_back(std::move(f));
    }
    closeDrawnScene();
    return out;
}

} // namespace physics
