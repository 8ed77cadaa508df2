// The domain's placeholder mesh.
#include "object/output/placeholder_mesh.h"

#include "settings/settings_record.h"

#include <mesh.h>

// Only the two base faces are drawn; the top vertices belong to no face.
void buildPlaceholderMesh(Mesh& mesh, const SimSettings& s) {
    // The box is centred on the origin in x and y with its base at z = 0: a domX of 4 puts the
    // corners at x = -2 and x = 2.
    const float x = s.domX * 0.5f, y = s.domY * 0.5f;
    mesh.setNumVerts(8);
    mesh.setNumFaces(2);
    const Point3 base[4] = {{-x, -y, 0.0f}, {x, -y, 0.0f}, {x, y, 0.0f}, {-x, y, 0.0f}};
    for (int i = 0; i < 4; ++i) {
        mesh.setVert(i, base[i]);
        mesh.setVert(i + 4, base[i] + Point3(0.0f, 0.0f, s.domZ));
    }
    mesh.faces[0].setVerts(0, 1, 2);
    mesh.faces[1].setVerts(0, 2, 3);
    for (int f = 0; f < 2; ++f) {
        mesh.faces[f].setEdgeVisFlags(EDGE_VIS, EDGE_VIS, EDGE_VIS);
        mesh.faces[f].setSmGroup(1);
    }
    // Both caches are invalidated because vertices and faces were set directly, so bounds and
    // topology are recomputed.
    mesh.InvalidateGeomCache();
    mesh.InvalidateTopologyCache();
}
