// OBJ files of the frame's mesh. Lines end in a bare LF on every platform; a file replaces its
// predecessor only whole, so a failed or full-disk write leaves the last good export in place.
#include "io/obj_export.h"

#include "io/replace_file.h"
#include "platform/os/format_text.h"

#include <mesh.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

bool faceIsUsable(const Mesh& mesh, const Face& face) {
    for (DWORD v : face.v)
        if (v >= DWORD(mesh.numVerts)) return false;
    return true;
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
    std::string text =
        kfx::os::formatText("# KestrineFluid %s export\no %s\n", foam ? "foam shell" : "water surface",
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
