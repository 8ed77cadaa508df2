// The RAM frame cache: every frame the timeline simulates, held in system memory (a display sample of its
// particles and, for surface frames, the finished mesh) so that scrubbing back serves it instead of
// simulating again. A byte budget bounds it; a frame that does not fit is not stored. Main thread only.
#pragma once

#include "platform/cuda/kfx_cuda.h"

#include <mesh.h>

#include <array>
#include <cstdint>
#include <vector>

struct SimSettings;

// One cached frame: its particle sample, its mesh, or both.
struct FrameCacheEntry {
    int frame = 0;   // time / ticks per frame
    int count = 0;   // particles in the sample
    int channel = 0; // colour channel the sample's fourth float was taken with (0 speed ... 4 tear)
    std::vector<float4> particles;
    std::vector<Point3> vertices;
    std::vector<Face> faces;
    std::vector<VertColor> vertexColours; // empty when the mesh had none
    std::vector<TVFace> colourFaces;      // empty when the mesh had none
    // Map channels 1 (particle velocity) and 2.
    std::array<std::vector<UVVert>, 2> mapVertices;
    std::array<std::vector<TVFace>, 2> mapFaces;
    int surfaceFaces = 0; // the liquid's welded surface: the mesh's first faces
    bool hasMesh = false;
    // A dynamic domain's node transform as the frame left it.
    Matrix3 domainPose;
    bool hasDomainPose = false;
};

// The budget in bytes: max(ramCacheBudgetGB, 1) GiB.
std::uint64_t frameCacheBudget(const SimSettings& settings);

// Destroys every entry; the used bytes become 0.
void clearFrameCache();
// The first entry of that frame, in insertion order, or null. Valid until the next clear.
const FrameCacheEntry* findCachedFrame(int frame);
// Bytes the entries take, as the budget counts them.
std::uint64_t frameCacheUsedBytes();

// Adds a display sample of at most n particles of the solver's pool, with colour channel `channel`, as a
// new entry of `frame`: nothing when the frame is already cached, the pool is empty, or the sample would
// take more than an eighth of the budget or more than what is left of it.
void storeFrameParticles(int frame, std::uint64_t budget, int n, int channel);
// Adds the mesh (vertices, faces, vertex colours and map channels 1 and 2) to the frame's entry, or to a
// new one, under the same budget rules; nothing when the frame already holds a mesh or the mesh is empty.
// Its first surfaceFaces faces are the liquid's welded surface.
void storeFrameMesh(int frame, std::uint64_t budget, const Mesh& mesh, int surfaceFaces);
// Keeps the domain's pose with the frame's entry; nothing when the frame is not cached.
void storeFrameDomainPose(int frame, const Matrix3& pose);
// Whether the entry's mesh was copied into `mesh`. A stored colour or map channel whose faces do not match
// the face count is left out, so the restored mesh never carries faces that index nothing.
bool restoreFrameMesh(const FrameCacheEntry* entry, Mesh& mesh);

// ramCacheFrames and ramCacheGB, and a coverage line in the event log whenever the span or count of the
// cached frames changes, saying how many holes (frames neither served nor simulated) it has.
void logFrameCacheCoverage(SimSettings& settings);
