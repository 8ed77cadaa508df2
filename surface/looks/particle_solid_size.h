// The size a particle's solid (a display particle's tetrahedron, a whitewater shell, a render solid) is
// drawn at, held to the domain: a solid wider than the whole domain shows nothing more than one that wide,
// and only costs every picture of the mesh its area over and over.
#pragma once

struct SimSettings;

// `size` (scene units), or the domain's longest side when it is larger; `setting` names the setting it came
// from for the warning, logged once per size held.
float heldParticleSolidSize(const SimSettings& settings, const char* setting, float size);
