// Carrying out the OBJ export request: foam shell, single water surface, or one file per material id.
#include "object/output/frame_output_export.h"

#include "settings/settings_record.h"
#include "platform/os/text.h"
#include "solver/core/event_log.h"
#include "surface/looks/face_materials.h"

#include <cstdio>

namespace {

// Material ids 0 to 15 are scanned in substancePassCounts; an id with a positive count is in use.
constexpr int kSurfaceMaterials = 16;
constexpr std::size_t kLongestSplitName = 300;

void notice(SimSettings& s, const char* text) {
    kfx::os::copyCut(s.noticeText, std::string_view(text));
}

// The faces of one material id written to `path`; a write that failed is said with its reason.
int exportFaces(ObjFaceExport write, const Mesh& mesh, const std::string& path, int materialId) {
    // Only a write that produced no faces and gave a reason is logged. A zero with an empty reason
    // passes silently to the notice line.
    std::string problem;
    const int faces = write(mesh, path, materialId, &problem);
    if (faces == 0 && !problem.empty()) logEvent(kEventError, "export", "%s", problem.c_str());
    return faces;
}

// When no faces are written, the notice tells a failed write with the foam layer on apart from a
// foam shell that was never turned on.
void exportFoamShell(const Mesh& mesh, SimSettings& s, const std::string& path, ObjFaceExport write) {
    const int faces = exportFaces(write, mesh, path, kFoamShellMaterialId);
    char text[160];
    if (faces > 0)
        std::snprintf(text, sizeof text, "export: OK - %d foam faces", faces);
    else
        std::snprintf(text, sizeof text, "%s",
                      s.meshFoamLayer ? "export: FAILED (0 foam faces)"
                                      : "export: no foam mesh - turn FOAM SHELL on first");
    notice(s, text);
}

void exportWaterSurface(const Mesh& mesh, SimSettings& s, const std::string& path, ObjFaceExport write) {
    int idsInUse = 0, firstId = -1;
    for (int id = 0; id < kSurfaceMaterials; ++id)
        if (s.substancePassCounts[id] > 0) {
            ++idsInUse;
            if (firstId < 0) firstId = id;
        }
    char text[160];
    // With one id in use, or none, a single file is written at the path itself, holding that id's
    // faces, or id 0 when none is in use.
    if (idsInUse <= 1) {
        const int faces = exportFaces(write, mesh, path, firstId < 0 ? 0 : firstId);
        if (faces > 0)
            std::snprintf(text, sizeof text, "export: OK - %d faces", faces);
        else
            std::snprintf(text, sizeof text, "export: FAILED (0 faces)");
        notice(s, text);
        return;
    }
    int files = 0, totalFaces = 0;
    // With several ids in use, each gets its own file. An id whose name came back empty is skipped
    // and counts as no faces, so files counts only files actually written.
    for (int id = 0; id < kSurfaceMaterials; ++id) {
        if (s.substancePassCounts[id] <= 0) continue;
        const std::string name = substanceExportPath(path, id);
        const int faces = name.empty() ? 0 : exportFaces(write, mesh, name, id);
        if (faces > 0) ++files, totalFaces += faces;
    }
    if (files > 0)
        std::snprintf(text, sizeof text,
                      "export: OK - %d substances, %d faces, one file each (_id2, _id3, ...)", files,
                      totalFaces);
    else
        std::snprintf(text, sizeof text, "export: FAILED (0 faces)");
    notice(s, text);
}

} // namespace

// For example, path "D:\out.v2\water" with id 2: the last dot lies before the file name's start,
// so there is no extension, and the result is "D:\out.v2\water_id3.obj". The length limit is
// measured in UTF-16 units of the whole path.
std::string substanceExportPath(std::string_view path, int materialId) {
    const std::size_t separator = path.find_last_of("\\/");
    const std::size_t fileStart = separator == std::string_view::npos ? 0 : separator + 1;
    const std::size_t dot = path.find_last_of('.');
    const bool hasExtension = dot != std::string_view::npos && dot >= fileStart;
    const std::string_view stem = hasExtension ? path.substr(0, dot) : path;
    const std::string_view extension = hasExtension ? path.substr(dot) : std::string_view(".obj");
    std::string name = std::string(stem) + "_id" + std::to_string(materialId + 1) + std::string(extension);
    return kfx::os::utf8ToUtf16(name).size() > kLongestSplitName ? std::string() : name;
}

void runObjExportRequest(const Mesh& mesh, SimSettings& s, ObjFaceExport write) {
    // Request 2 exports the foam shell; any other nonzero value exports the water surface.
    if (s.objExportRequest == 0 || s.objExportPath[0] == u'\0') return;
    const std::string path = kfx::os::fieldToUtf8(s.objExportPath);
    if (s.objExportRequest == 2)
        exportFoamShell(mesh, s, path, write);
    else
        exportWaterSurface(mesh, s, path, write);
    // Clearing the request and path after any outcome makes each request run only once.
    s.objExportRequest = 0;
    s.objExportPath[0] = u'\0';
}
