// Map channel 1 of the liquid surface: the flow velocity at each vertex, from the display particles
// splatted onto a coarse grid of three-cell boxes and gathered trilinearly.
#pragma once

#include "platform/cuda/kfx_cuda.h"
#include "solver/core/grid.h"

#include <mesh.h>

class KestrineFluidObject;

// Map channel 1 as every mesh of the plug-in carries velocity: one map vertex per vertex holding
// velocityOf(vertex) in scene units per second, and one map face per face with the face's own indices.
// Channels beyond 1 are kept.
template <class VelocityOf> void writeVertexVelocities(Mesh& mesh, const VelocityOf& velocityOf) {
    if (mesh.getNumMaps() < 2) mesh.setNumMaps(2, TRUE);
    mesh.setMapSupport(1);
    mesh.setNumMapVerts(1, mesh.numVerts);
    mesh.setNumMapFaces(1, mesh.numFaces);
    UVVert* values = mesh.mapVerts(1);
    TVFace* faces = mesh.mapFaces(1);
    for (int f = 0; f < mesh.numFaces; ++f)
        faces[f].setTVerts(mesh.faces[f].v);
    for (int v = 0; v < mesh.numVerts; ++v)
        values[v] = velocityOf(v);
}

// Gives the mesh (at least) two map channels with channel 1 in use: one map vertex per vertex, holding
// the velocity there in scene units per second (0 where no particle is near), and one map face per face
// with the face's own indices. particles: x, y, z (and a colour value); velocities: x, y, z (and a key).
void writeVelocityChannel(Mesh& mesh, const GridP& grid, const float4* particles, const float4* velocities,
                          int count);

// The frame's surface gets the velocity channel from the object's display sample (its particles and their
// velocities), live or played back alike; a sample without velocities or a mesh without vertices or faces
// leaves the mesh as it is.
void writeSampleVelocityChannel(const KestrineFluidObject& object, Mesh& mesh);
