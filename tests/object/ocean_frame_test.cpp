// The frame's mesh after the evaluation: detail waves over the built mesh, then one ocean skirt; a mesh the
// evaluation kept (a rewind that ended early) keeps the skirt it has and gets no second one.
#include "live_test_support.h"

#include "settings/settings_record.h"

#include <gtest/gtest.h>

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
    // Back to frame 1: the rewind asks for a reset and ends the evaluation with the mesh as it was.
    const int faces = fluid().mesh.numFaces;
    evaluate(1);
    EXPECT_EQ(fluid().mesh.numFaces, faces);
    EXPECT_EQ(skirtFaces(fluid().mesh), kSkirtFaces);

    s.infiniteOcean = 0;
    evaluate(2);
    EXPECT_EQ(s.oceanTriangles, 0);
    EXPECT_EQ(skirtFaces(fluid().mesh), 0);
}

} // namespace
