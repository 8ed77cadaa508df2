// OBJ files of the frame's mesh. Lines end in a bare LF on every platform; a file replaces its
// predecessor only whole, so a failed or full-disk write leaves the last good export in place.
#include "io/obj_export.h"

#include "io/file_stem.h"
#include "io/replace_file.h"
#include "object/settings/settings_record.h"
#include "platform/os/format_text.h"
#include "platform/os/text.h"

#include <mesh.h>

#include <cstdio>
#include <vector>

namespace {

using kfx::os::formatText;

constexpr std::size_t kSplitNameLimit = 300;

bool faceIsUsable(const Mesh& mesh, const Face& face) {
    for (DWORD v : face.v)
        if (v >= DWORD(mesh.numVerts)) return false;
    return true;
}

void exportFoamShell(const Mesh& mesh, SimSettings& s, const std::string& path) {
    const int faces = exportObj(mesh, path, kFoamShellMaterialId);
    const std::string notice = faces > 0 ? formatText("export: OK - %d foam faces", faces)
                               : !s.meshFoamLayer
                                   ? std::string("export: no foam mesh - turn FOAM SHELL on first")
                                   : std::string("export: FAILED (0 foam faces)");
    kfx::os::copyCut(s.noticeText, std::string_view(notice));
}

void exportWaterSurface(const Mesh& mesh, SimSettings& s, const std::string& path) {
    std::vector<int> ids;
    for (int id = 0; id < 16; ++id)
        if (s.substancePassCounts[id] > 0) ids.push_back(id);
    std::string notice;
    if (ids.size() <= 1) {
        const int faces = exportObj(mesh, path, ids.empty() ? 0 : ids.front());
        notice = faces > 0 ? formatText("export: OK - %d faces", faces) : "export: FAILED (0 faces)";
    } else {
        // A dot in a folder name is no extension.
        auto [stem, ext] = splitExtension(path);
        if (ext.empty()) ext = ".obj";
        int files = 0, total = 0;
        for (int id : ids) {
            const std::string name = formatText("%s_id%d%s", stem.c_str(), id + 1, ext.c_str());
            // A name cut to the limit would be some other file: such an id is not written.
            if (name.size() > kSplitNameLimit) continue;
            const int faces = exportObj(mesh, name, id);
            if (faces > 0) ++files, total += faces;
        }
        notice = files > 0
                     ? formatText("export: OK - %d substances, %d faces, one file each (_id2, _id3, ...)",
                                  files, total)
                     : "export: FAILED (0 faces)";
    }
    kfx::os::copyCut(s.noticeText, std::string_view(notice));
}

} // namespace

int exportObj(const Mesh& mesh, const std::string& path, int materialId) {
    if (mesh.numVerts <= 2 || mesh.numFaces <= 0 || !mesh.verts || !mesh.faces) return 0;
    // Position of each used vertex in the file, 0 for unused, numbered in order of first use.
    std::vector<int> number(std::size_t(mesh.numVerts), 0);
    std::vector<int> order;
    int faces = 0;
    for (int f = 0; f < mesh.numFaces; ++f) {
        const Face& face = mesh.faces[f];
        if (face.getMatID() != materialId || !faceIsUsable(mesh, face)) continue;
        ++faces;
        for (DWORD v : face.v)
            if (number[v] == 0) {
                order.push_back(int(v));
                number[v] = int(order.size());
            }
    }
    if (faces == 0) return 0;
    const bool foam = materialId != 0;
    std::string text = formatText("# KestrineFluid %s export\no %s\n", foam ? "foam shell" : "water surface",
                                  foam ? "KF_Foam" : "KF_Domain");
    char line[512]; // room for three coordinates of any float
    for (int v : order) {
        const Point3& p = mesh.verts[v];
        const int n =
            std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", double(p.x), double(p.y), double(p.z));
        text.append(line, std::size_t(n));
    }
    for (int f = 0; f < mesh.numFaces; ++f) {
        const Face& face = mesh.faces[f];
        if (face.getMatID() != materialId || !faceIsUsable(mesh, face)) continue;
        const int n = std::snprintf(line, sizeof line, "f %d %d %d\n", number[face.v[0]], number[face.v[1]],
                                    number[face.v[2]]);
        text.append(line, std::size_t(n));
    }
    return replaceFileWith(path, text) ? faces : 0;
}

void runObjExportRequest(const Mesh& mesh, SimSettings& s) {
    if (s.objExportRequest == 0 || s.objExportPath[0] == u'\0') return;
    const std::string path = kfx::os::fieldToUtf8(s.objExportPath);
    if (s.objExportRequest == 2)
        exportFoamShell(mesh, s, path);
    else
        exportWaterSurface(mesh, s, path);
    s.objExportRequest = 0;
    s.objExportPath[0] = u'\0';
}
