// The object's mesh made of its particles when no surface is built: one small closed solid per particle
// (liquid, whitewater by class, sand grains, snow points) with optional vertex colours and the velocity in
// map channel 1; a faceless dot mesh in the viewport's dot-cloud mode; nothing for renderers that take the
// particles through the particle interface. A render mesh is first weighed against the free memory, and
// every mesh against what the host mesh's int counts hold: one that does not fit is not built.
#pragma once

#include "object/output/particle_solids.h"
#include "platform/cuda/kfx_cuda.h"

#include <color.h>
#include <point3.h>

class KestrineFluidObject;
struct SimSettings;

// Sand grains (x, y, z, shade 0..1) and snow points with their colours, drawn as liquid solids after the
// liquid and the whitewater while the mesh has room.
struct GroundParticles {
    const float4* sand = nullptr;
    int sandCount = 0;
    const Point3* snow = nullptr;
    const Color* snowColours = nullptr;
    int snowCount = 0;
};

// The memory a mesh takes, 2.5 times its raw bytes: geometry alone (12 bytes a vertex, 16 a face) and
// with the colour and velocity channels (12 bytes a vertex and a face each, twice).
struct RenderMeshEstimate {
    double geometryBytes = 0.0;
    double fullBytes = 0.0;
};
RenderMeshEstimate estimateMeshBytes(long long vertices, long long faces);
// A render mesh of `records` liquid solids.
RenderMeshEstimate estimateRenderMesh(long long records, const ParticleShape& liquid);

enum class RenderMeshFit { Whole, WithoutChannels, TooLarge };

// The memory guard of a render mesh against `availableBytes` of free physical memory (0: unknown, the
// mesh is built whole): renderMeshGB, and renderMeshText saying what had to give. TooLarge: even the
// geometry exceeds 85 % of the free memory, and the mesh must not be built.
RenderMeshFit guardRenderMesh(SimSettings& settings, const RenderMeshEstimate& estimate,
                              unsigned long long availableBytes);

// Whether a mesh of these counts fits the host mesh's int counts; if not, renderMeshText says so (naming
// the particle slider of the mode, Render or Viewport).
bool fitsHostMesh(SimSettings& settings, long long vertices, long long faces, bool rendering);

// Builds the object's mesh from its display buffers and `ground` (renderMode tells a render mesh from the
// viewport's). Main thread, at the end of a live frame evaluation.
void buildParticleMesh(KestrineFluidObject& object, SimSettings& settings, const GroundParticles& ground);
