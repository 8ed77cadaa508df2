// KestrineFluidObject: the fluid domain the user places in the scene, its class descriptors (current and
// legacy) and parameter block, and the process-wide list of live fluid objects.
#pragma once

#include "object/avalanche/avalanche_host.h"
#include "object/live/built_from.h"
#include "object/live/domain_motion.h"
#include "object/output/point_cloud.h"
#include "platform/cuda/kfx_cuda.h"
#include "solver/core/solver_config.h"
#include "surface/colliders/collider_grid.h"

#include <Graphics/IObjectDisplay2.h>
#include <IParticleObjectExt.h>
#include <iparamb2.h>
#include <simpobj.h>

#include <memory>
#include <vector>

inline const Class_ID kFluidClassId(0xd5a8aef2, 0xbd4b4eca);
inline const Class_ID kFluidLegacyClassId(0x6f21d9b3, 0x41c8a7e5);

// The parameter block (reference 0 of every fluid object). Every simulation setting lives in the settings
// record instead; the block holds what the host's own machinery must see.
enum FluidParamBlockId { kFluidParams = 0 };
enum FluidParamId { kFluidParamMaxParticles = 0, kFluidParamForceMap = 1 };

// A grow-only array of float4 records: growing replaces the storage and drops the old contents, so a
// frame that needs no more room than the last one allocates nothing.
class DisplayBuffer {
public:
    // False (and the buffer left empty) when n records cannot be allocated.
    bool grow(int n);
    float4* data() { return records_.get(); }
    const float4* data() const { return records_.get(); }
    int capacity() const { return capacity_; }

private:
    std::unique_ptr<float4[]> records_;
    int capacity_ = 0;
};

struct FluidViewportItems;

class KestrineFluidObject : public SimpleObject2,
                            public MaxSDK::Graphics::IObjectDisplay2,
                            public IParticleObjectExt {
public:
    KestrineFluidObject();
    ~KestrineFluidObject() override;

    void GetClassName(MSTR& s, bool localized = true) const override;
    Class_ID ClassID() override { return kFluidClassId; }
    const MCHAR* GetObjectName(bool localized = true) const override;
    CreateMouseCallBack* GetCreateMouseCallBack() override;
    void BeginEditParams(IObjParam* ip, ULONG flags, Animatable* prev = nullptr) override;
    void EndEditParams(IObjParam* ip, ULONG flags, Animatable* next = nullptr) override;
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;
    RefTargetHandle Clone(RemapDir& remap) override;

    int HitTest(TimeValue t, INode* inode, int type, int crossing, int flags, IPoint2* p,
                ViewExp* vpt) override;
    // The legacy viewport (legacy_display.cpp): particles, whitewater and the cage over the mesh.
    int Display(TimeValue t, INode* inode, ViewExp* vpt, int flags) override;
    void GetWorldBoundBox(TimeValue t, INode* inode, ViewExp* vp, Box3& box) override;
    void GetLocalBoundBox(TimeValue t, INode* inode, ViewExp* vp, Box3& box) override;
    // The object is evaluated again at every time change.
    Interval ObjectValidity(TimeValue t) override { return Interval(t, t); }
    // The host's mesh request: the frame evaluation (frame_evaluation.cpp).
    void BuildMesh(TimeValue t) override;

    // The renderer's side (fluid_object_render.cpp): a render mesh the caller owns, rebuilt at t with the
    // particles as solids; and the particle interface over the display particles. The vectors the getters
    // return live in the object and are overwritten by the next call.
    Mesh* GetRenderMesh(TimeValue t, INode* inode, View& view, BOOL& needDelete) override;
    bool UpdateParticles(INode* node, TimeValue t) override;
    int NumParticles() override;
    Point3* GetParticlePositionByIndex(int index) override;
    Point3* GetParticlePositionByBornIndex(int bornIndex) override;
    Point3* GetParticleSpeedByIndex(int index) override;
    Point3* GetParticleSpeedByBornIndex(int bornIndex) override;
    Point3* GetParticleOrientationByIndex(int index) override;
    Point3* GetParticleOrientationByBornIndex(int bornIndex) override;
    AngAxis* GetParticleSpinByIndex(int index) override;
    AngAxis* GetParticleSpinByBornIndex(int bornIndex) override;
    float GetParticleScaleByIndex(int index) override;
    float GetParticleScaleByBornIndex(int bornIndex) override;
    Point3* GetParticleScaleXYZByIndex(int index) override;
    Point3* GetParticleScaleXYZByBornIndex(int bornIndex) override;
    Matrix3* GetParticleTMByIndex(int index) override;
    Matrix3* GetParticleTMByBornIndex(int bornIndex) override;

    // The modern viewport (viewport_items.cpp): the mark, the cage and the point cloud as custom items.
    // GetInterface also hands out the particle interface.
    BaseInterface* GetInterface(Interface_ID id) override;
    bool PrepareDisplay(const MaxSDK::Graphics::UpdateDisplayContext& displayContext) override;
    bool UpdatePerNodeItems(const MaxSDK::Graphics::UpdateDisplayContext& displayContext,
                            MaxSDK::Graphics::UpdateNodeContext& nodeContext,
                            MaxSDK::Graphics::IRenderItemContainer& targetRenderItemContainer) override;
    const FluidViewportItems& viewportItems() const { return *viewportItems_; }

    // --- Display buffers, filled by the frame evaluation ------------------------------------------------
    // Particles: x, y, z and a colour value (the speed, in playback).
    DisplayBuffer displayParticles;
    int displayCount = 0;
    // Per display particle: its velocity x, y, z and its random key, and its whitewater tag byte (written
    // only while ww2Preview is on). Filled with the live sample.
    DisplayBuffer displayVelocities;
    std::vector<uint8_t> displayTags;
    // Per display particle: its material id, read while substance sources are listed; empty otherwise.
    std::vector<uint8_t> displayMaterials;
    // Whitewater: x, y, z and the slot velocity's w (class + remaining life), and per point its velocity
    // (x, y, z in scene units per second, w again), both filled together.
    DisplayBuffer displayWhitewater;
    DisplayBuffer displayWhitewaterVelocities;
    int displayWhitewaterCount = 0;
    // Sand grains: x, y, z and their shade (darkened by wetness); read while the sand bed is on.
    DisplayBuffer displaySand;
    int displaySandCount = 0;
    // The viewport's point cloud (dotCloud), drawn by the point-cloud render item.
    PointCloud pointCloud;
    // How many of the mesh's faces, from the first, are the liquid's welded surface (with the foam shell);
    // 0 while the mesh holds none. The ocean skirt joins the surface these faces mesh.
    int surfaceFaces = 0;

    // --- Per-object frame state ----------------------------------------------------------------------
    uint8_t renderMode = 0;      // set while the render mesh is built
    uint8_t cacheFrameShown = 0; // a cache frame has been shown once; never cleared
    int lastPlayedFrame = -1;    // the cache frame last read and shown, -1 none
    // The first missing frame since lastPlayedFrame that the event log was told of, -1 none: a cache that
    // ends is said once, not at every frame after its last.
    int cacheEndTold = -1;
    float simTime = 0.0f;        // simulation time in seconds
    int lastFrame = -1;          // last simulated timeline frame, -1 none
    // The solver grid this object's simulation was last built for (nx = 0: none yet).
    SolverConfig builtGrid{};
    // The settings that build came from (ensureSolverGrid rebuilds when they change).
    BuiltFrom builtFrom;
    // The collider voxeliser's upload mark (the collider list's change counter at the last build) and
    // change key (hash of the collider transforms); a solver rebuild clears both, forcing a rebuild.
    int colliderGridUploaded = 0;
    uint64_t colliderChangeKey = 0;
    ColliderGrid colliderGrid;
    // The inverse of the domain node's object transform at the evaluated time (identity without a node):
    // everything taken from scene nodes into the simulation passes through it.
    Matrix3 domainInverseTM;
    // The avalanche's terrain, pack and snow display (avalanche_host.h).
    AvalancheHost avalanche;
    // The domain's own motion between evaluations: dynamic step, saved frame vectors, hand motion.
    DomainMotion domainMotion;

    // Whether a scene node has held this object (seen at an evaluation or at destruction).
    bool placedInScene() const { return placedInScene_; }

private:
    bool placedInScene_ = false;
    std::unique_ptr<FluidViewportItems> viewportItems_;
    // What the particle getters hand out.
    Point3 particlePosition_, particleSpeed_, particleOrientation_, particleScale_;
    AngAxis particleSpin_;
    Matrix3 particleTM_;
};

// Every existing fluid object, in construction order.
const std::vector<KestrineFluidObject*>& liveFluidObjects();

// The parameter block of the newest fluid object, or null when none exists.
IParamBlock2* newestFluidParamBlock();

// Whether `object` is a fluid object (either class id loads as one; every object reports the current id).
bool isFluidObject(Object* object);

// The command-panel rollup (dialog 3000): its dialog procedure, and a refill of its controls from the
// settings while it is open.
INT_PTR CALLBACK fluidRollupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void refreshFluidRollup();

// The class descriptors and the block descriptor, built at library load in this order.
extern ClassDesc2& KestrineFluidClassDesc;
extern ClassDesc2& KestrineFluidLegacyClassDesc;
extern ParamBlockDesc2& fluidParamBlockDesc;
