// The colours kfx gives material ids where it shows them: the diffuse colour of each material in the MTL
// files beside its OBJ meshes, and the shading of render meshes in preview pictures.
#pragma once

#include <maxtypes.h>
#include <point3.h>

#include <string>

namespace kfx::host {

// The shade of material id `id` (0 based, as the face flags hold it); the table repeats past its end.
Point3 materialShade(MtlID id);

// The water blue the preview draws a plug-in object's own mesh in (its node's colour in the viewport).
Point3 liquidShade();

// The shade of material id `id` on a plug-in object's own mesh as the preview draws it: id 0, the liquid, in
// liquidShade(), every other id (a second substance, the foam shell) by the table.
Point3 objectMeshShade(MtlID id);

// The material's name in OBJ and MTL files: "id" and the number 3ds Max shows, one more than the id
// ("id1" for id 0), as the plug-in's per-substance OBJ files are numbered.
std::string materialName(MtlID id);

} // namespace kfx::host
