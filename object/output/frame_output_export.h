// The one-shot OBJ export request of the frame output: the water surface (one file, or one per material
// id in use) or the foam shell, carried out on the frame's mesh with the result in noticeText.
#pragma once

#include <string>
#include <string_view>

class Mesh;
struct SimSettings;

// Writes the faces of one material id of the mesh to an OBJ file; returns the faces written (0: no file, with
// the reason in `problem` when a write failed).
using ObjFaceExport = int (*)(const Mesh& mesh, const std::string& path, int materialId,
                              std::string* problem);

// The file of material id `materialId` when the surface is split per substance: the path's stem, "_id",
// materialId + 1, and its extension (".obj" when the file name has none). Only the file name's last dot
// starts the extension; a dot in a folder name is part of the stem. Empty when the name would exceed 300
// characters (the file is then not written rather than written under a cut name).
std::string substanceExportPath(std::string_view path, int materialId);

// Carries out objExportRequest when it is set and objExportPath is not empty, writes the outcome to
// noticeText, and clears the request and the path whatever the outcome. A file that could not be written
// (a folder or a read-only file in its place, a path nothing can be written at) is logged as an error with
// the reason, which the notice line has no room for.
void runObjExportRequest(const Mesh& mesh, SimSettings& settings, ObjFaceExport exportFaces);
