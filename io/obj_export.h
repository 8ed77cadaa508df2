// The liquid's surface or foam shell as Wavefront OBJ: one file per material id of the frame's mesh, run
// once per request of the panel's export commands, with the outcome in the notice line.
#pragma once

#include <string>

class Mesh;
struct SimSettings;

constexpr int kFoamShellMaterialId = 16;

// Writes the faces of material id `materialId` and the vertices they use (numbered in order of first use)
// to `path` (UTF-8), replacing a file there only once the new one is complete. Returns the faces written:
// 0, with no file touched, for a mesh of at most 2 vertices, no face of that id, or a failed write.
int exportObj(const Mesh& mesh, const std::string& path, int materialId);

// Carries out a pending objExportRequest (1 water surface, 2 foam shell) to objExportPath: the water
// surface of several substances goes to one file per material id ("<stem>_id<id + 1><ext>"). The result
// goes to noticeText; the request and the path are cleared whatever the outcome.
void runObjExportRequest(const Mesh& mesh, SimSettings& settings);
