// The fluid domain object: which creations start from default settings, the live-object list, the
// parameter block, bounds, the one-click creation, cloning, and the evaluation's re-entry guard.
#include "fluid_test_support.h"

#include "object/scene/drag_pump.h"
#include "object/output/frame_evaluation.h"

#include <gfx.h>

#include <algorithm>

namespace {

using FluidObjectTest = FluidSceneTest;

// Each case presets domX to 123 so a reset shows as the default 200; only the current class
// created outside scene loading resets, raising the reset counter by exactly one, while loading
// and either legacy creation leave both untouched.
TEST_F(FluidObjectTest, OnlyAUserCreationResetsTheSettings) {
    struct Case {
        const char* name;
        ClassDesc2* desc;
        BOOL loading;
        bool resets;
    };
    const Case cases[] = {
        {"user creation", &KestrineFluidClassDesc, FALSE, true},
        {"scene loading", &KestrineFluidClassDesc, TRUE, false},
        {"legacy class, loading", &KestrineFluidLegacyClassDesc, TRUE, false},
        {"legacy class, not loading", &KestrineFluidLegacyClassDesc, FALSE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        simSettings().domX = 123.0f;
        const uint32_t counter = settingsResetCounter();
        // Create's argument is the loading flag, so cases differ only in class descriptor and that
        // flag.
        auto* object = static_cast<KestrineFluidObject*>(c.desc->Create(c.loading));
        EXPECT_EQ(simSettings().domX, c.resets ? 200.0f : 123.0f);
        EXPECT_EQ(settingsResetCounter(), c.resets ? counter + 1 : counter);
        EXPECT_EQ(object->ClassID(), kFluidClassId); // a legacy object saves under the current id
        object->DeleteThis();
    }
}

// The newest parameter block follows the live list's last entry, and the drag pump stays
// registered while any fluid object lives.
TEST_F(FluidObjectTest, LiveObjectsAreKeptInConstructionOrder) {
    EXPECT_EQ(newestFluidParamBlock(), nullptr);
    EXPECT_FALSE(dragPumpRegistered());
    KestrineFluidObject* first = createFluid();
    EXPECT_TRUE(dragPumpRegistered()); // the first object starts the drag pump
    // A loading creation still joins the live list after the user-created one.
    KestrineFluidObject* second = createFluid(true);
    EXPECT_EQ(liveFluidObjects(), (std::vector<KestrineFluidObject*>{first, second}));
    EXPECT_EQ(newestFluidParamBlock(), second->pblock2);
    // Removing the newest object hands the newest-block role back to the earlier one, and the pump
    // keeps running because one object remains.
    second->DeleteThis();
    EXPECT_EQ(newestFluidParamBlock(), first->pblock2);
    EXPECT_TRUE(dragPumpRegistered());
    first->DeleteThis();
    EXPECT_TRUE(liveFluidObjects().empty());
    EXPECT_EQ(newestFluidParamBlock(), nullptr);
    EXPECT_FALSE(dragPumpRegistered()); // and the last one stops it
}

// The default of 1000000 maximum particles lies inside the declared range of 1000 to 10000000; an
// empty ParseError means the block description was read without complaint.
TEST_F(FluidObjectTest, CarriesItsParameterBlockAndNames) {
    KestrineFluidObject* object = createFluid();
    ASSERT_NE(object->pblock2, nullptr);
    EXPECT_EQ(object->pblock2->GetDesc(), &fluidParamBlockDesc);
    EXPECT_EQ(object->pblock2->GetInt(kFluidParamMaxParticles), 1000000);
    const ParamDef& maxParticles = fluidParamBlockDesc.GetParamDef(kFluidParamMaxParticles);
    EXPECT_EQ(maxParticles.rangeLowInt, 1000);
    EXPECT_EQ(maxParticles.rangeHighInt, 10000000);
    EXPECT_EQ(object->pblock2->GetTexmap(kFluidParamForceMap), nullptr);
    EXPECT_TRUE(fluidParamBlockDesc.ParseError().empty()) << fluidParamBlockDesc.ParseError();
    MSTR name;
    object->GetClassName(name);
    EXPECT_EQ(name, _M("KestrineFluid"));
    EXPECT_EQ(MSTR(object->GetObjectName()), _M("KestrineFluid"));
    EXPECT_EQ(object->SuperClassID(), SClass_ID(GEOMOBJECT_CLASS_ID));
    // Validity is the single instant asked for, so every new time re-evaluates the object.
    EXPECT_EQ(object->ObjectValidity(frameTime(4)), Interval(frameTime(4), frameTime(4)));
    object->DeleteThis();
}

// Even with an empty mesh the box is the domain: x and y are centred on the pivot and z rises from
// it, so 60 x 40 x 30 gives -30..30, -20..20 and 0..30.
TEST_F(FluidObjectTest, TheLocalBoxIsTheDomainStandingOnThePivot) {
    KestrineFluidObject* object = createFluid();
    simSettings().domX = 60.0f;
    simSettings().domY = 40.0f;
    simSettings().domZ = 30.0f;
    object->mesh.setNumVerts(0);
    object->mesh.setNumFaces(0);
    // Without a valid interval the call could rebuild the mesh instead of using the empty one.
    object->ivalid.SetInstant(0); // an evaluated, empty mesh
    Box3 box;
    object->GetLocalBoundBox(0, nullptr, nullptr, box);
    EXPECT_EQ(box.pmin, Point3(-30.0f, -20.0f, 0.0f));
    EXPECT_EQ(box.pmax, Point3(30.0f, 20.0f, 30.0f));
    object->DeleteThis();
}

TEST_F(FluidObjectTest, AnEmptyMeshIsStillPickedByTheDomainBoxEdges) {
    INode* node = addFluidNode();
    KestrineFluidObject* object = fluidOf(node);
    object->mesh.setNumVerts(0);
    object->mesh.setNumFaces(0);
    object->ivalid.SetInstant(0);
    ViewExp view; // looking down at the 200 x 200 domain: x = 400 + X, y = 300 - Y
    view.SetView(Matrix3(), 1.0f, 800, 600);
    struct Pick {
        const char* name;
        IPoint2 at;
        int hit;
    };
    // The front edge at Y = -100 maps to y = 400 and the right edge at X = 100 to x = 500; 3
    // pixels off still hits, 6 does not, and the inside misses because only the box edges are
    // tested.
    const Pick picks[] = {
        {"on the front edge", {400, 400}, 1},
        {"3 pixels off the right edge", {503, 250}, 1},
        {"6 pixels off an edge", {400, 406}, 0},
        {"inside the box", {400, 300}, 0},
    };
    for (const Pick& pick : picks) {
        IPoint2 p = pick.at;
        EXPECT_EQ(object->HitTest(0, node, HITTYPE_POINT, 0, 0, &p, &view), pick.hit) << pick.name;
    }
    // The window spans x 250..350, which holds the left edge at X = -100 (screen x 300).
    IPoint2 box[2] = {IPoint2(250, 250), IPoint2(350, 350)}; // a crossing window over the left edge
    EXPECT_EQ(object->HitTest(0, node, HITTYPE_BOX, 1, 0, box, &view), 1);
    // The pick render limit must be cleared again after hit testing, or later drawing in this view
    // would stay in pick mode.
    EXPECT_EQ(view.getGW()->getRndLimits() & GW_PICK, 0u);
    IPoint2 p(400, 400);
    // Without a node, or in a dead view, nothing is hit.
    EXPECT_EQ(object->HitTest(0, nullptr, HITTYPE_POINT, 0, 0, &p, &view), 0);
    view.SetAlive(false);
    EXPECT_EQ(object->HitTest(0, node, HITTYPE_POINT, 0, 0, &p, &view), 0);
}

// Computing the world box resets the node's vertex ticks to 0 and arms no cloud ticks, while still
// giving a non-empty box.
TEST_F(FluidObjectTest, TheWorldBoxKeepsTheNodesVertexTicksOff) {
    INode* node = addFluidNode();
    node->SetVertTicks(1);
    Box3 box;
    fluidOf(node)->GetWorldBoundBox(0, node, nullptr, box);
    EXPECT_EQ(node->GetVertTicks(), 0);
    EXPECT_EQ(simSettings().cloudTicksArmed, 0);
    EXPECT_FALSE(box.IsEmpty());
}

TEST_F(FluidObjectTest, OneClickPlacesTheDomain) {
    KestrineFluidObject* object = createFluid();
    CreateMouseCallBack* callback = object->GetCreateMouseCallBack();
    ViewExp view;
    view.SetView(Matrix3(), 1.0f, 800, 600);
    Matrix3 tm;
    struct Step {
        const char* name;
        int msg;
        int point;
        int answer;
    };
    // Only a MOUSE_POINT with point index 1 ends creation; the first point, moves, other messages
    // and later point indices all continue.
    const Step steps[] = {
        {"first point", MOUSE_POINT, 0, CREATE_CONTINUE},
        {"moving", MOUSE_MOVE, 0, CREATE_CONTINUE},
        {"other message", MOUSE_FREEMOVE, 1, CREATE_CONTINUE},
        {"later point", MOUSE_POINT, 2, CREATE_CONTINUE},
        {"second point", MOUSE_POINT, 1, CREATE_STOP},
        {"abort", MOUSE_ABORT, 0, CREATE_ABORT},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(callback->proc(&view, step.msg, step.point, 0, IPoint2(410, 280), tm), step.answer);
    }
    EXPECT_EQ(tm.GetTrans(), Point3(10.0f, 20.0f, 0.0f)); // 10 right, 20 up of the centre
    // A null or dead view aborts creation instead of placing anything.
    EXPECT_EQ(callback->proc(nullptr, MOUSE_POINT, 0, 0, IPoint2(0, 0), tm), CREATE_ABORT);
    view.SetAlive(false);
    EXPECT_EQ(callback->proc(&view, MOUSE_POINT, 0, 0, IPoint2(0, 0), tm), CREATE_ABORT);
    object->DeleteThis();
}

// Cloning copies the parameter values into a new block without resetting the settings, leaves the
// clone's validity empty so it rebuilds on its next evaluation, and appends it to the live list.
TEST_F(FluidObjectTest, ACloneHasItsOwnBlockAndRebuilds) {
    INode* node = addFluidNode();
    KestrineFluidObject* original = fluidOf(node);
    original->pblock2->SetValue(kFluidParamMaxParticles, 0, 5000);
    original->BuildMesh(0);
    const uint32_t counter = settingsResetCounter();
    RemapDir* remap = NewRemapDir();
    auto* clone = static_cast<KestrineFluidObject*>(remap->CloneRef(original));
    remap->DeleteThis();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(settingsResetCounter(), counter);
    ASSERT_NE(clone->pblock2, original->pblock2);
    EXPECT_EQ(clone->pblock2->GetInt(kFluidParamMaxParticles), 5000);
    EXPECT_TRUE(clone->ivalid.Empty());
    EXPECT_EQ(liveFluidObjects().back(), clone);
    clone->DeleteThis();
}

// Only the first guard on a clear flag enters and sets it to 1; a nested guard neither enters nor
// clears it, and the outer guard's exit returns it to 0.
TEST_F(FluidObjectTest, ANestedEvaluationOnlySetsTheValidity) {
    uint8_t flag = 0;
    {
        EvaluationGuard outer(flag);
        EXPECT_TRUE(outer.entered());
        {
            EvaluationGuard nested(flag);
            EXPECT_FALSE(nested.entered());
        }
        EXPECT_EQ(flag, 1); // the nested guard did not clear what the outer one set
    }
    EXPECT_EQ(flag, 0);
}

TEST_F(FluidObjectTest, TicksPerFrameFollowTheFrameRate) {
    // The expected ticks are 4800 divided by the rate (30 gives 160, 24 gives 200, 60 gives 80);
    // zero, negative and a rate as high as 9600 fall back to 160.
    const std::pair<int, int> cases[] = {{30, 160}, {24, 200}, {60, 80}, {0, 160}, {-5, 160}, {9600, 160}};
    for (const auto& [rate, ticks] : cases)
        EXPECT_EQ(ticksPerFrameAt(rate), ticks) << rate;
    // At 25 frames a second an evaluation stores 4800 / 25 = 192 ticks per frame in the settings.
    SetFrameRate(25);
    INode* node = addFluidNode();
    node->EvalWorldState(0);
    EXPECT_EQ(simSettings().ticksPerFrame, 192);
}

TEST_F(FluidObjectTest, AnEvaluationInTheSceneIsValidAtItsInstantOnly) {
    INode* node = addFluidNode();
    // Any evaluation writes 0 here, so this preset shows that one ran.
    simSettings().rippleVerts = 77;
    auto* object = static_cast<KestrineFluidObject*>(node->EvalWorldState(frameTime(3)).obj);
    EXPECT_EQ(object->ivalid, Interval(frameTime(3), frameTime(3)));
    EXPECT_EQ(simSettings().rippleVerts, 0);
    EXPECT_TRUE(object->placedInScene());
}

} // namespace
