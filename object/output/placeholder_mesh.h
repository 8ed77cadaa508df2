// The mesh that stands for the domain while there is no liquid to show: the live step is blocked, or the
// cache has no frame.
#pragma once

class Mesh;
struct SimSettings;

// The domain's placeholder: the base rectangle of the domain box as two faces, plus the four top corners
// so that the mesh bounds the whole domain.
void buildPlaceholderMesh(Mesh& mesh, const SimSettings& settings);
