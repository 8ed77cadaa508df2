// The whitewater render object's mesh builders: camera-facing sprites, icospheres and the cellular walls of
// the GPU mesher, from staged WhitewaterPoints (x, y, z, class + remaining-life fraction). Counts are
// computed in 64 bits and held below the host mesh's int limits; a mesh that cannot be sized is left empty.
#pragma once

#include "platform/cuda/kfx_cuda.h"

#include <mesh.h>
#include <point3.h>

#include <array>
#include <string>
#include <vector>

namespace foam {

constexpr int kDrawClasses = 4; // foam, spray, bubbles, mist: the material ids 0..3

// The largest vertex or face count a host mesh holds (its counts are int).
constexpr long long kMeshCountLimit = 0x7FFFFFFFLL;

struct WhitewaterLook {
    int mode = 0; // 0 sprites, 1 and 2 spheres, 3 cellular walls
    float size = 0.45f;
    float pointSize = 1.5f; // pixels
    float sizeVariation = 0.35f;
    int sphereDetail = 0;
    std::array<bool, kDrawClasses> enabled = {true, true, true, true};
    std::array<float, kDrawClasses> sizeFactor = {1.0f, 0.7f, 1.0f, 1.4f};
    float mergeRadius = 1.6f, wallLevel = 0.5f, wallCurvature = 2.0f, cellDetail = 2.0f;
};

// What sprites need of the view, in the object's space.
struct SpriteView {
    Point3 right{1.0f, 0.0f, 0.0f}, up{0.0f, 0.0f, 1.0f};
    Point3 camera{0.0f, 0.0f, 0.0f};
    bool perspective = false;
    float tanHalfFov = 0.41421356f;
    int renderWidth = 640;
};

// The material id a staged point is drawn with: its class 0, 1 or 2, mist (5) as 3; -1 for embers,
// smoke and negative codes, which are never drawn.
int drawClassOf(float w);
// The half-size of the index-th staged point of draw class c (a stable factor per index).
float pointHalfSize(const WhitewaterLook& look, long long index, int c);
// The unit icosphere of level 0, 1 or 2: 12, 72 or 312 vertices and 20, 80 or 320 faces.
void buildIcosphere(int level, std::vector<Point3>& vertices, std::vector<std::array<int, 3>>& faces);

// The staged whitewater: points and, index for index, their velocities (x, y, z in scene units per second;
// none when empty).
struct StagedWhitewater {
    std::vector<float4> points;
    std::vector<float4> velocities;
};

// Each builder replaces the mesh and returns false (the mesh then empty) when it could not be sized; why
// goes into `problem`, empty when all went well. Map channel 1 carries the velocity at each vertex, as the
// liquid's mesh does: a sprite's or sphere's vertices their particle's, the walls' the particles' nearby.
bool buildFoamSprites(Mesh& mesh, const StagedWhitewater& staged, const WhitewaterLook& look,
                      const SpriteView& view, std::string& problem);
// Falls back to sprites, saying so in `problem`, when the spheres would exceed countLimit vertices or
// faces.
bool buildFoamSpheres(Mesh& mesh, const StagedWhitewater& staged, const WhitewaterLook& look,
                      const SpriteView& view, std::string& problem, long long countLimit = kMeshCountLimit);
// Whether `drawable` spheres of the level keep both counts within countLimit (64-bit arithmetic).
bool sphereCountsFit(long long drawable, int level, long long countLimit = kMeshCountLimit);
// One GPU mesher pass per enabled class 0..2; false when no class yielded faces (nothing written).
bool buildFoamCells(Mesh& mesh, const StagedWhitewater& staged, const WhitewaterLook& look,
                    std::string& problem);

} // namespace foam
