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

namespace {

KestrineFluidObject& fluidObject() {
    return *static_cast<KestrineFluidObject*>(g_fluid->GetObjectRef());
}

// The tank of the floating and emitter scenes: 120 x 40 x 60 cm at resolution 30.
void useDrawnTank(SimSettings& s, int maxParticles) {
    s.domX = 120.0f, s.domY = 40.0f, s.domZ = 60.0f, s.resolution = 30, s.maxParticles = maxParticles;
}

} // namespace

DropFigures runFloatingDrop(float density, float bottomOverWater) {
    openDrawnScene();
    SimSettings& s = simSettings();
    useDrawnTank(s, 200000);
    s.fillHeight = 0.4f; // 24 cm
    s.floatersOn = 1;
    s.bodyDensity = density;
    constexpr float kHalf = 7.3f, kHeight = 2.0f * kHalf, kWater = 24.0f;
    INode* crate = addDrawnBox(1.0, make_float3(kHalf, kHalf, kHalf),
                               make_float3(1.37f, 0.61f, kWater + bottomOverWater * kHeight));
    GetCOREInterface()->SelectNode(crate);
    addSelectedFloaters();
    GetCOREInterface()->ClearNodeSelection(FALSE);
    s.resetRequest = 1;
    // The water's level away from the crate: in every column two cells and more from it, the height its
    // particles fill at 8 to a cell, which the volume correction holds them to (the height of the top
    // particle stands a little fuzz above the surface, and the crate's own displacement is the voxelised
    // collider's, a cell more around it).
    const auto draftAt = [&](float3 crateAt) {
        constexpr int nx = 30, ny = 10;
        constexpr float cell = 4.0f;
        std::vector<int> count(nx * ny, 0);
        for (const float4& p : particlesById()) {
            const int i = std::clamp(int((p.x + 60.0f) / cell), 0, nx - 1);
            const int j = std::clamp(int((p.y + 20.0f) / cell), 0, ny - 1);
            ++count[std::size_t(j * nx + i)];
        }
        double sum = 0.0;
        int columns = 0;
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const float x = -60.0f + (i + 0.5f) * cell, y = -20.0f + (j + 0.5f) * cell;
                if (std::fabs(x - crateAt.x) < kHalf + 2.0f * cell &&
                    std::fabs(y - crateAt.y) < kHalf + 2.0f * cell)
                    continue;
                sum += count[std::size_t(j * nx + i)] * cell / 8.0;
                ++columns;
            }
        return (columns > 0 ? sum / columns : 0.0) - crateAt.z;
    };
    const double archimedes = density * kHeight;
    constexpr int kFrames = 150, kRestFrames = 30;
    DropFigures f{0.0, 0};
    int still = 0;
    float last = 0.0f;
    for (int frame = 0; frame <= kFrames; ++frame) {
        fluidObject().BuildMesh(frame * GetTicksPerFrame());
        // The draft an upright crate would have with its centre where this one's is: a cube half as dense
        // as water is not stable face up and may rest tilted (with its centre at the surface still), which
        // lifts the pivot at its bottom's middle by up to half its height.
        const Matrix3 tm = crate->GetNodeTM(frame * GetTicksPerFrame());
        const Point3 centre = tm.PointTransform(Point3(0.0f, 0.0f, kHalf));
        const float bottom = tm.GetTrans().z;
        const double draft = draftAt(make_float3(centre.x, centre.y, centre.z - kHalf));
        if (frame > kFrames - kRestFrames) f.draftOverArchimedes += draft / archimedes / kRestFrames;
        const bool off = std::fabs(draft / archimedes - 1.0) > kDraftTolerance;
        still = frame > 0 && bottom == last && off ? still + 1 : 0;
        f.longestStandstill = std::max(f.longestStandstill, still);
        last = bottom;
    }
    closeDrawnScene();
    return f;
}

double runEmitterRate(float particlesPerSecond, int emitters) {
    openDrawnScene();
    SimSettings& s = simSettings();
    useDrawnTank(s, 2000000);
    s.emitterOnly = 1;
    s.openNegZ = 1;
    s.emitRate = particlesPerSecond / 1000.0f; // thousands a second
    s.emitSpeed = 600.0f; // 20 cm a frame: each frame's particles spread over five cells of their path
    // Side by side along x, together covering most of the tank's floor plan, each a cell high, low enough
    // that the frame's spread of new particles back along their path stays in the tank.
    const float width = 104.0f / emitters;
    for (int e = 0; e < emitters; ++e) {
        INode* emitter = addDrawnBox(1.0, make_float3(0.5f * width - 0.3f, 17.7f, 1.9f),
                                     make_float3(-52.0f + (e + 0.5f) * width + 0.13f, 0.21f, 31.7f));
        // Upside down about x: its local z axis, along which it emits, points down.
        Matrix3 tm = emitter->GetNodeTM(0);
        tm.PreRotateX(3.14159265f);
        tm.SetTrans(tm.GetTrans() + Point3(0.0f, 0.0f, 3.8f));
        emitter->SetNodeTM(0, tm);
        putEmitterEntry({emitter->GetHandle(), 0, 1.0f, 0});
    }
    s.resetRequest = 1;
    constexpr int kFrames = 150;
    long long made = 0;
    double asked = 0.0;
    for (int frame = 0; frame < kFrames; ++frame) {
        fluidObject().BuildMesh(frame * GetTicksPerFrame());
        made += s.emitMade;
        asked += double(s.emitRate) * 1000.0 / 30.0;
    }
    closeDrawnScene();
    return double(made) / asked;
}

} // namespace physics
