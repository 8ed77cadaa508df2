// The whitewater render object: vertex and face counts of every look for a known pool, material ids per
// class, each vertex's velocity in map channel 1, the sprite's pixel minimum, the count limit with its
// fall-back to sprites, and the render mesh built from a real pool through the object's parameter block.
#include "foam/foam_object.h"
#include "tests/whitewater/pool_test_support.h"

#include <cmath>

namespace {

using FluidCuda::g_solver;
using foam::WhitewaterLook;

// One point of every class code: foam, spray, bubbles, embers, smoke, mist, and a free code; each with a
// velocity of its own.
foam::StagedWhitewater everyClass() {
    foam::StagedWhitewater staged;
    staged.points = {make_float4(0, 0, 0, 0.5f), make_float4(1, 0, 0, 1.25f), make_float4(2, 0, 0, 2.9f),
                     make_float4(3, 0, 0, 3.5f), make_float4(4, 0, 0, 4.5f),  make_float4(5, 0, 0, 5.75f),
                     make_float4(6, 0, 0, -0.5f)};
    for (std::size_t i = 0; i < staged.points.size(); ++i)
        staged.velocities.push_back(make_float4(10.0f + i, -2.5f * i, 0.25f * i, staged.points[i].w));
    return staged;
}

// The velocity of the staged point whose draw class a face's material id names (one point per class here).
Point3 velocityOfClass(const foam::StagedWhitewater& staged, int drawClass) {
    for (std::size_t i = 0; i < staged.points.size(); ++i)
        if (foam::drawClassOf(staged.points[i].w) == drawClass) {
            const float4& v = staged.velocities[i];
            return Point3(v.x, v.y, v.z);
        }
    return Point3(0.0f, 0.0f, 0.0f);
}

WhitewaterLook lookOf(int mode, int sphereDetail = 0) {
    WhitewaterLook look;
    look.mode = mode;
    look.sphereDetail = sphereDetail;
    return look;
}

struct CountCase {
    const char* name;
    WhitewaterLook look;
    int vertices, faces;
};

void PrintTo(const CountCase& c, std::ostream* os) {
    *os << c.name;
}

WhitewaterLook withoutClasses(WhitewaterLook look) {
    look.enabled = {false, false, false, false};
    return look;
}

class LookCounts : public ::testing::TestWithParam<CountCase> {};

// Four of the seven points are drawn (embers, smoke and the free code never are); every corner carries its
// own point's velocity in map channel 1.
TEST_P(LookCounts, FollowThePointsDrawn) {
    const CountCase& c = GetParam();
    const foam::StagedWhitewater staged = everyClass();
    Mesh mesh;
    std::string problem;
    if (c.look.mode == 0)
        ASSERT_TRUE(foam::buildFoamSprites(mesh, staged, c.look, foam::SpriteView{}, problem));
    else
        ASSERT_TRUE(foam::buildFoamSpheres(mesh, staged, c.look, foam::SpriteView{}, problem));
    EXPECT_EQ(mesh.getNumVerts(), c.vertices);
    EXPECT_EQ(mesh.getNumFaces(), c.faces);
    EXPECT_TRUE(problem.empty()) << problem;
    std::vector<int> materials;
    for (int f = 0; f < mesh.getNumFaces(); ++f)
        if (materials.empty() || materials.back() != mesh.faces[f].getMatID())
            materials.push_back(mesh.faces[f].getMatID());
    if (c.faces > 0) {
        EXPECT_EQ(materials, (std::vector<int>{0, 1, 2, 3}));
        ASSERT_TRUE(mesh.mapSupport(1));
        ASSERT_EQ(mesh.getNumMapVerts(1), mesh.getNumVerts());
        for (int f = 0; f < mesh.getNumFaces(); ++f)
            for (int corner = 0; corner < 3; ++corner)
                ASSERT_EQ(mesh.mapVerts(1)[mesh.mapFaces(1)[f].t[corner]],
                          velocityOfClass(staged, mesh.faces[f].getMatID()))
                    << "face " << f;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, LookCounts,
    ::testing::Values(CountCase{"Sprites", lookOf(0), 16, 8},
                      CountCase{"BubblesLevel0", lookOf(1, 0), 48, 80},
                      CountCase{"SplashesLevel1", lookOf(2, 1), 4 * 72, 4 * 80},
                      CountCase{"BubblesLevel2", lookOf(1, 2), 4 * 312, 4 * 320},
                      CountCase{"SpritesWithEveryClassOff", withoutClasses(lookOf(0)), 0, 0},
                      CountCase{"SpheresWithEveryClassOff", withoutClasses(lookOf(1, 2)), 0, 0}),
    [](const ::testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

TEST(WhitewaterRender, IcosphereVerticesLieOnTheUnitSphereAndFacesPointOutward) {
    for (int level = 0; level <= 2; ++level) {
        std::vector<Point3> vertices;
        std::vector<std::array<int, 3>> faces;
        foam::buildIcosphere(level, vertices, faces);
        for (const Point3& v : vertices)
            ASSERT_NEAR(v.Length(), 1.0f, 1e-5f);
        for (const std::array<int, 3>& f : faces) {
            const Point3 n = (vertices[f[1]] - vertices[f[0]]) ^ (vertices[f[2]] - vertices[f[0]]);
            ASSERT_GT(n % (vertices[f[0]] + vertices[f[1]] + vertices[f[2]]), 0.0f) << "level " << level;
        }
    }
}

// The limit is checked in 64 bits: at level 2 the faces (320 a sphere) reach 2^31 - 1 first.
TEST(WhitewaterRender, SphereCountsAreCheckedAgainstTheMeshLimitIn64Bits) {
    EXPECT_TRUE(foam::sphereCountsFit(6710886, 2));
    EXPECT_FALSE(foam::sphereCountsFit(6710887, 2));
    EXPECT_FALSE(foam::sphereCountsFit(50000000, 2));
    EXPECT_TRUE(foam::sphereCountsFit(50000000, 0));
}

TEST(WhitewaterRender, SpheresPastTheLimitAreDrawnAsSpritesWithAStatus) {
    Mesh mesh;
    std::string problem;
    ASSERT_TRUE(foam::buildFoamSpheres(mesh, everyClass(), lookOf(1, 1), foam::SpriteView{}, problem, 100));
    EXPECT_EQ(mesh.getNumVerts(), 16);
    EXPECT_EQ(mesh.getNumFaces(), 8);
    EXPECT_NE(problem.find("drawn as sprites"), std::string::npos) << problem;
}

// 100 units from a perspective camera with a 45-degree view, 640 pixels wide and a point size of 1.5, a
// sprite is at least 2 x 100 x tan(22.5) / 640 x 1.5 x 0.5 = 0.097 units across half its width.
TEST(WhitewaterRender, SpritesKeepTheirPixelMinimumInPerspectiveOnly) {
    WhitewaterLook look = lookOf(0);
    look.size = 0.001f;
    look.sizeVariation = 0.0f;
    foam::SpriteView view;
    view.camera = Point3(0.0f, -100.0f, 0.0f);
    view.tanHalfFov = std::tan(0.3926991f);
    view.perspective = true;
    foam::StagedWhitewater one;
    one.points = {make_float4(0, 0, 0, 0.5f)};
    Mesh mesh;
    std::string problem;
    ASSERT_TRUE(foam::buildFoamSprites(mesh, one, look, view, problem));
    EXPECT_NEAR(mesh.verts[1].x - mesh.verts[0].x, 2.0f * 0.0971f, 0.001f);
    view.perspective = false;
    ASSERT_TRUE(foam::buildFoamSprites(mesh, one, look, view, problem));
    EXPECT_NEAR(mesh.verts[1].x - mesh.verts[0].x, 0.002f, 1e-6f);
}

TEST(WhitewaterRender, SizeVariationIsStablePerPointAndWithinItsBand) {
    WhitewaterLook look = lookOf(0);
    for (long long i = 0; i < 1000; ++i) {
        const float s = foam::pointHalfSize(look, i, 0);
        ASSERT_GE(s, look.size * (1.0f - 0.35f / 2.0f));
        ASSERT_LT(s, look.size * (1.0f + 0.35f / 2.0f));
        ASSERT_EQ(s, foam::pointHalfSize(look, i, 0));
    }
    look.sizeVariation = 0.0f;
    EXPECT_EQ(foam::pointHalfSize(look, 3, 1), foam::pointHalfSize(look, 7, 1));
}

struct ObjectDeleter {
    void operator()(KFXFoamObj* o) const { o->DeleteThis(); }
};

class FoamObjectTest : public wwtest::PoolFixture {
protected:
    void SetUp() override {
        PoolFixture::SetUp();
        setUpPool(8, 8, 8, 1024);
        object_.reset(static_cast<KFXFoamObj*>(KFXFoamObjClassDesc.Create(FALSE)));
    }
    void TearDown() override {
        object_.reset();
        PoolFixture::TearDown();
    }

    // Slots 0..count-1 live at the grid's middle, cycling through foam, spray, bubbles and mist.
    void fillPool(int count) {
        std::vector<float4> positions(static_cast<std::size_t>(pool().capacity), make_float4(0, 0, 0, -1.0f));
        std::vector<float4> velocities(positions.size(), make_float4(0, 0, 0, 0));
        const float codes[4] = {0.5f, 1.5f, 2.5f, 5.5f};
        for (int i = 0; i < count; ++i) {
            positions[static_cast<std::size_t>(i)] = make_float4(0.4f + 0.01f * (i % 7), 0.4f, 0.4f, 0.1f);
            velocities[static_cast<std::size_t>(i)] = make_float4(0, 0, 0, codes[i % 4]);
        }
        steptest::writeDevice(pool().position, positions);
        steptest::writeDevice(pool().velocity, velocities);
    }

    Mesh* renderAt(int mode) {
        object_->pblock2->SetValue(foam_obj_param::mode, 0, mode);
        View view;
        BOOL needDelete = TRUE;
        Mesh* mesh = object_->GetRenderMesh(0, nullptr, view, needDelete);
        EXPECT_FALSE(needDelete);
        return mesh;
    }

    std::unique_ptr<KFXFoamObj, ObjectDeleter> object_;
};

TEST_F(FoamObjectTest, RendersThePoolInEveryLook) {
    fillPool(8);
    EXPECT_EQ(renderAt(0)->getNumFaces(), 8 * 2);
    EXPECT_EQ(renderAt(1)->getNumFaces(), 8 * 20);
    EXPECT_EQ(renderAt(2)->getNumVerts(), 8 * 12);
    // Eight particles make too few cellular walls (a class pass under 1,000 triangles adds nothing): spheres.
    EXPECT_EQ(renderAt(3)->getNumFaces(), 8 * 20);
    EXPECT_TRUE(object_->renderStatus().empty()) << object_->renderStatus();
}

// A block of foam four cells wide makes walls enough (a pass of 1,000 triangles or more): triangles with
// three corners each, all of material 0, and no spheres; the walls move with the foam.
TEST_F(FoamObjectTest, CellularLookMergesABlockOfFoamIntoWalls) {
    std::vector<float4> positions(static_cast<std::size_t>(pool().capacity), make_float4(0, 0, 0, -1.0f));
    std::vector<float4> velocities(positions.size(), make_float4(3.0f, -1.0f, 0.5f, 0.5f));
    int slot = 0;
    for (int k = 0; k < 9; ++k)
        for (int j = 0; j < 9; ++j)
            for (int i = 0; i < 9; ++i)
                positions[static_cast<std::size_t>(slot++)] =
                    make_float4(0.2f + 0.05f * i, 0.2f + 0.05f * j, 0.2f + 0.05f * k, 0.1f);
    steptest::writeDevice(pool().position, positions);
    steptest::writeDevice(pool().velocity, velocities);
    Mesh* mesh = renderAt(3);
    ASSERT_GE(mesh->getNumFaces(), 1000);
    EXPECT_EQ(mesh->getNumVerts(), 3 * mesh->getNumFaces());
    EXPECT_NE(mesh->getNumFaces(), slot * 20) << "drawn as spheres";
    for (int f = 0; f < mesh->getNumFaces(); ++f)
        ASSERT_EQ(mesh->faces[f].getMatID(), 0);
    ASSERT_TRUE(mesh->mapSupport(1));
    for (int v = 0; v < mesh->getNumMapVerts(1); ++v) {
        const Point3 velocity = mesh->mapVerts(1)[v];
        ASSERT_NEAR(velocity.x, 3.0f, 1e-5f) << "vertex " << v;
        ASSERT_NEAR(velocity.y, -1.0f, 1e-5f) << "vertex " << v;
        ASSERT_NEAR(velocity.z, 0.5f, 1e-5f) << "vertex " << v;
    }
}

TEST_F(FoamObjectTest, AnEmptyPoolRendersTheEmptyViewportMesh) {
    fillPool(0);
    Mesh* mesh = renderAt(0);
    EXPECT_EQ(mesh->getNumVerts(), 0);
    EXPECT_EQ(mesh->getNumFaces(), 0);
}

} // namespace
