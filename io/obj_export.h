// The liquid's surface or foam shell as Wavefront OBJ: the faces of one material id of the frame's mesh.
#pragma once

#include <string>

class Mesh;

// Writes the faces of material id `materialId` and the vertices they use (numbered in order of first use)
// to `path` (UTF-8), replacing a file there only once the new one is complete. Returns the faces written:
// 0, with no file touched, for a mesh of at most 2 vertices, no face of that id, or a failed write - whose
// reason goes to `problem` when given (left empty when there was nothing to write).
int exportObj(const Mesh& mesh, const std::string& path, int materialId, std::string* problem = nullptr);
