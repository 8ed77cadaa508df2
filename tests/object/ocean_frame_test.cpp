// The frame's mesh after the evaluation: detail waves over the built mesh, then one ocean skirt, also on the
// mesh of a run that a rewind restarted within the evaluation. The skirt's inner ring meets the meshed
// surface in height and colour, in simulated frames and in frames the RAM cache serves.
#include "live_test_support.h"

#include "object/settings/settings_record.h"
#include "surface/surface_mesher.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

class OceanFrameTest : public LiveFrameTest {};

int skirtFaces(const Mesh& mesh) {
    int faces = 0;
    for (int f = 0; f < mesh.numFaces; ++f)
        faces += mesh.faces[f].getSmGroup() == 1 ? 1 : 0;
    return faces;
}

TEST_F(OceanFrameTest, EachEvaluationEndsWithOneSkirtAfterTheDetailWaves) {
    SimSettings& s = simSettings();
    s.surfaceMesh = 1;
    s.showFluidPoints = 0;
    s.infiniteOcean = 1;
    s.oceanRings = 8;
    s.meshRipple = 1;
    s.rippleHeight = 0.2f;
    constexpr int kSkirtVertices = 16 * 9, kSkirtFaces = 2 * 8 * 16;
    for (int frame : {1, 2}) {
        evaluate(frame);
        const Mesh& mesh = fluid().mesh;
        EXPECT_EQ(s.oceanTriangles, kSkirtFaces);
        EXPECT_EQ(skirtFaces(mesh), kSkirtFaces) << "frame " << frame;
        EXPECT_GT(s.rippleVerts, 0);
        EXPECT_EQ(s.rippleVerts, mesh.numVerts - kSkirtVertices)
            << "the waves move the surface, not the skirt";
        EXPECT_FLOAT_EQ(s.oceanLevelUsed, getMeanFluidHeight());
    }
    // Back to frame 1: the rewind restarts the run within the evaluation, whose new mesh gets one skirt.
    evaluate(1);
    EXPECT_EQ(skirtFaces(fluid().mesh), kSkirtFaces);

    s.infiniteOcean = 0;
    evaluate(2);
    EXPECT_EQ(s.oceanTriangles, 0);
    EXPECT_EQ(skirtFaces(fluid().mesh), 0);
}

// The most the skirt's inner ring stands off the meshed surface, and the largest difference of their
// colours, against the surface's level beside the walls: its highest vertex within `reach` of each ring
// point along either axis (a closed surface rounds down into the wall over its last fine cell).
struct JoinGap {
    float step = 0.0f;
    float colour = 0.0f;
    int joined = 0; // ring points with the surface within reach
};

JoinGap skirtJoinGap(const Mesh& mesh, int surfaceFaces, int segments, float reach, float levelBand) {
    JoinGap gap;
    const int ring = mesh.numVerts - segments * 9; // the skirt's vertices come last, ring 0 first
    std::vector<int> colourOf(std::size_t(mesh.numVerts), -1);
    for (int f = 0; f < mesh.numFaces; ++f)
        for (int c = 0; c < 3; ++c)
            colourOf[mesh.faces[f].v[c]] = int(mesh.vcFace[f].t[c]);
    for (int k = 0; k < segments; ++k) {
        const Point3& p = mesh.verts[ring + k];
        // The surface's vertices within reach of the ring point along either axis.
        std::vector<int> near;
        for (int f = 0; f < surfaceFaces; ++f)
            for (int c = 0; c < 3; ++c) {
                const Point3& q = mesh.verts[mesh.faces[f].v[c]];
                if (std::fabs(q.x - p.x) <= reach && std::fabs(q.y - p.y) <= reach)
                    near.push_back(int(mesh.faces[f].v[c]));
            }
        if (near.empty()) continue;
        ++gap.joined;
        float topZ = -std::numeric_limits<float>::max();
        for (int v : near) topZ = std::max(topZ, mesh.verts[v].z);
        gap.step = std::max(gap.step, std::fabs(p.z - topZ));
        // The surface's tops within reach stand within a few hundredths of a cell of each other and their
        // colours may differ from vertex to vertex: the ring takes the colour of one of them.
        float colour = std::numeric_limits<float>::max();
        for (int v : near) {
            if (mesh.verts[v].z < topZ - levelBand) continue;
            const Point3 difference =
                mesh.vertCol[colourOf[std::size_t(ring + k)]] - mesh.vertCol[colourOf[std::size_t(v)]];
            colour = std::min(colour, std::max({std::fabs(difference.x), std::fabs(difference.y),
                                                std::fabs(difference.z)}));
        }
        gap.colour = std::max(gap.colour, colour);
    }
    return gap;
}

// 20 x 10 x 10 of 1.25-unit cells, half full, closed at the walls and coloured by speed: the inner ring
// takes the meshed surface's level and colour beside the walls (within two fine cells) to a tenth of a cell
// and a few hundredths, where joining the column tops of the liquid's cells stepped down by one to two
// cells, in the still water's colour.
TEST_F(OceanFrameTest, SkirtMeetsTheMeshedSurfaceInHeightAndColour) {
    SimSettings& s = simSettings();
    s.surfaceMesh = 1;
    s.showFluidPoints = 0;
    s.capWave = 1;
    s.meshColorMode = 2;
    s.infiniteOcean = 1;
    s.oceanRings = 8;
    s.oceanSegments = 96;
    s.ramCache = 1;
    const float h = 1.25f;
    for (int frame : {1, 2, 3, 2}) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        evaluate(frame);
        const KestrineFluidObject& object = fluid();
        ASSERT_GT(object.surfaceFaces, 0);
        const JoinGap gap =
            skirtJoinGap(object.mesh, object.surfaceFaces, 96, 2.0f * meshCellSize(), 0.1f * h);
        EXPECT_EQ(gap.joined, 96) << "every ring point meets the surface";
        EXPECT_LE(gap.step, 0.1f * h);
        EXPECT_LE(gap.colour, 0.05f);
    }
}

} // namespace
