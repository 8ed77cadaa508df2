// OBJ files of the frame's mesh. Lines end in a bare LF on every platform; a file replaces its
// predecessor only whole, so a failed or full-disk write leaves the last good export in place. The text is
// built in memory and written at once; numbers go in without a printf format parse each.
#include "io/obj_export.h"

#include "io/replace_file.h"
#include "platform/os/format_text.h"
#include "platform/os/number_text.h"

#include <mesh.h>

#include <string>
#include <vector>

namespace {

bool faceIsUsable(const Mesh& mesh, const Face& face) {
    for (DWORD v : face.v)
        if (v >= DWORD(mesh.numVerts)) return false;
    return true;
}

} // namespace

int exportObj(const Mesh& mesh, const std::string& path, int materialId, std::string* problem) {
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
    std::string text =
        kfx::os::formatText("# KestrineFluid %s export\no %s\n", foam ? "foam shell" : "water surface",
                            foam ? "KF_Foam" : "KF_Domain");
    text.reserve(text.size() + order.size() * 36 + std::size_t(faces) * 24);
    for (int v : order) {
        const Point3& p = mesh.verts[v];
        kfx::os::appendFixedLine<6>(text, "v", p.x, p.y, p.z);
    }
    for (int f = 0; f < mesh.numFaces; ++f) {
        const Face& face = mesh.faces[f];
        if (face.getMatID() != materialId || !faceIsUsable(mesh, face)) continue;
        text += 'f';
        for (DWORD v : face.v) {
            text += ' ';
            kfx::os::appendInteger(text, number[v]);
        }
        text += '\n';
    }
    return replaceFileWith(path, text, problem) ? faces : 0;
}
