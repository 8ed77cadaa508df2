// The reference graph (links, notification, dependent walks, self-deletion of orphans) and parameter
// blocks (the variable-argument descriptor, typed values, automatic blocks).
#include <iparamb2.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A target that counts the notifications it receives and reports its deletion.
class Recorder : public ReferenceTarget {
public:
    // Gives the recorder `slots` reference slots, all empty. When `deleted` is given, the recorder
    // marks it on destruction, so a test can see a heap recorder delete itself.
    explicit Recorder(int slots = 1, bool* deleted = nullptr)
        : refs(std::size_t(slots), nullptr), deleted_(deleted) {}
    ~Recorder() override {
        if (deleted_) *deleted_ = true;
    }
    SClass_ID SuperClassID() override { return sclass; }
    int NumRefs() override { return int(refs.size()); }
    RefTargetHandle GetReference(int i) override { return refs[std::size_t(i)]; }
    // Logs each message and its part, then answers with `answer`. Setting `answer` to REF_STOP
    // lets a test cut the notification flow at this recorder.
    RefResult NotifyRefChanged(const Interval&, RefTargetHandle target, PartID& part, RefMessage message,
                               BOOL) override {
        received.push_back(message);
        lastPart = part;
        return answer;
    }
    // Slot 0 serves as the parameter block, so only a recorder with a slot reports one.
    // MakeAutoParamBlocks fills that slot in the descriptor test.
    int NumParamBlocks() override { return refs.empty() ? 0 : 1; }
    IParamBlock2* GetParamBlock(int) override { return static_cast<IParamBlock2*>(refs[0]); }

    std::vector<ReferenceTarget*> refs;
    std::vector<RefMessage> received;
    PartID lastPart = 0;
    RefResult answer = REF_SUCCEED;
    // Starts equal to TestClassDesc's super class id. Tests change it to check that notifications
    // are filtered by super class.
    SClass_ID sclass = 0x999;

protected:
    // ReplaceReference stores the link through this, so `refs` always mirrors the maker's current
    // targets.
    void SetReference(int i, RefTargetHandle target) override { refs[std::size_t(i)] = target; }

private:
    bool* deleted_;
};

// `maker` is the only dependent of `first`. Replacing `first` with `second` leaves `first` an
// orphan, which deletes itself. DeleteAllRefs then does the same to `second`.
TEST(References, AReplacedTargetWithNoDependentLeftDeletesItself) {
    bool firstDeleted = false, secondDeleted = false;
    Recorder maker(1);
    auto* first = new Recorder(0, &firstDeleted);
    auto* second = new Recorder(0, &secondDeleted);
    maker.ReplaceReference(0, first);
    EXPECT_EQ(first->NumDependents(), 1);
    maker.ReplaceReference(0, second);
    EXPECT_TRUE(firstDeleted);
    EXPECT_FALSE(secondDeleted);
    maker.DeleteAllRefs();
    EXPECT_TRUE(secondDeleted);
}

// The chain is `bottom` -> `middle` -> `top`. `middle` is given super class 0x10, so a
// notification filtered to 0x20 passes it by.
TEST(References, NotificationsFlowThroughDependentsFilteredBySuperClass) {
    Recorder top(1), middle(1), bottom(0);
    top.ReplaceReference(0, &middle);
    middle.ReplaceReference(0, &bottom);
    middle.sclass = 0x10;
    bottom.NotifyDependents(FOREVER, PART_GEOM, REFMSG_CHANGE);
    EXPECT_EQ(middle.received, std::vector<RefMessage>{REFMSG_CHANGE});
    EXPECT_EQ(top.received, std::vector<RefMessage>{REFMSG_CHANGE});
    EXPECT_EQ(top.lastPart, PartID(PART_GEOM));
    bottom.NotifyDependents(FOREVER, PART_GEOM, REFMSG_CHANGE, 0x20);
    EXPECT_EQ(middle.received.size(), 1u) << "filtered out by super class";
    middle.answer = REF_STOP;
    bottom.NotifyDependents(FOREVER, PART_GEOM, REFMSG_CHANGE);
    EXPECT_EQ(top.received.size(), 1u) << "REF_STOP ends the flow below it";
    // Stack objects: unlink without letting the orphan delete itself.
    top.ReplaceReference(0, nullptr, FALSE);
    middle.ReplaceReference(0, nullptr, FALSE);
}

// The walk starts at the target itself and then climbs its dependents. DoEnumDependents returns 0
// for a full walk. Halting at `middle` makes it return 1, with only `bottom` and `middle` visited.
TEST(References, DependentWalkVisitsTheTargetFirstAndCanHalt) {
    Recorder top(1), middle(1), bottom(0);
    top.ReplaceReference(0, &middle);
    middle.ReplaceReference(0, &bottom);
    struct Walk : DependentEnumProc {
        int proc(ReferenceMaker* maker) override {
            visited.push_back(maker);
            return maker == haltAt ? DEP_ENUM_HALT : DEP_ENUM_CONTINUE;
        }
        std::vector<ReferenceMaker*> visited;
        ReferenceMaker* haltAt = nullptr;
    } walk;
    EXPECT_EQ(bottom.DoEnumDependents(&walk), 0);
    EXPECT_EQ(walk.visited, (std::vector<ReferenceMaker*>{&bottom, &middle, &top}));
    walk.visited.clear();
    walk.haltAt = &middle;
    EXPECT_EQ(bottom.DoEnumDependents(&walk), 1);
    EXPECT_EQ(walk.visited.size(), 2u);
    // Stack objects: unlink without letting the orphan delete itself.
    top.ReplaceReference(0, nullptr, FALSE);
    middle.ReplaceReference(0, nullptr, FALSE);
}

// The target is on the heap and deletes itself. Its maker's slot is cleared, and the maker hears
// REFMSG_TARGET_DELETED as its last message.
TEST(References, ADeletedTargetIsDroppedFromItsMakersSlots) {
    Recorder maker(1);
    auto* target = new Recorder(0);
    maker.ReplaceReference(0, target);
    target->DeleteThis();
    EXPECT_EQ(maker.refs[0], nullptr);
    EXPECT_EQ(maker.received.back(), RefMessage(REFMSG_TARGET_DELETED));
}

// A class description with just enough to own parameter block descriptors. It is looked up by
// block id through GetParamBlockDescByID.
class TestClassDesc : public ClassDesc2 {
public:
    int IsPublic() override { return FALSE; }
    void* Create(BOOL) override { return nullptr; }
    const MCHAR* ClassName() override { return _M("Test"); }
    const MCHAR* NonLocalizedClassName() override { return _M("Test"); }
    SClass_ID SuperClassID() override { return 0x999; }
    Class_ID ClassID() override { return Class_ID(1, 2); }
    const MCHAR* Category() override { return _M(""); }
};

// These values serve as ParamIDs both in the descriptor's argument list and in the block's get and
// set calls.
enum { p_count, p_weight, p_flag, p_colour };

// Each parameter is written as its id, name, type, flags and a 0, followed by tagged values, and
// ends with p_end. A final p_end ends the list. `p_ui` carries its control ids: two for the
// spinner, one for the check box, and a count of 2 before the radio ids.
TEST(ParameterBlocks, DescriptorReadsDefaultsRangesAndControls) {
    TestClassDesc cd;
    // clang-format off
    ParamBlockDesc2 desc(7, _M("TestParams"), 0, &cd, P_AUTO_CONSTRUCT | P_AUTO_UI, 0, 300, 301, 0, 0, nullptr,
        p_count, _M("count"), TYPE_INT, 0, 0, p_default, 5, p_range, 1, 9, p_ui, TYPE_SPINNER, EDITTYPE_INT, 10, 11, 1.0f, p_end,
        p_weight, _M("weight"), TYPE_FLOAT, P_ANIMATABLE, 0, p_default, 0.25f, p_range, 0.0f, 1.0f, p_end,
        p_flag, _M("flag"), TYPE_BOOL, 0, 0, p_default, TRUE, p_ui, TYPE_SINGLECHEKBOX, 12, p_end,
        p_colour, _M("colour"), TYPE_RGBA, 0, 0, p_default, Color(0.1f, 0.2f, 0.3f), p_ui, TYPE_RADIO, 2, 13, 14, p_end,
        p_end);
    // clang-format on
    EXPECT_TRUE(desc.ParseError().empty()) << desc.ParseError();
    ASSERT_EQ(desc.Count(), 4);
    EXPECT_EQ(desc.dlg_template, 300);
    const ParamDef& count = desc.GetParamDef(p_count);
    EXPECT_EQ(count.defInt, 5);
    EXPECT_EQ(count.rangeHighInt, 9);
    EXPECT_EQ(count.ctrlIDs, (std::vector<int>{10, 11}));
    EXPECT_FLOAT_EQ(desc.GetParamDef(p_weight).defFloat, 0.25f);
    EXPECT_EQ(desc.GetParamDef(p_colour).defPoint, Point3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(desc.GetParamDef(p_colour).ctrlIDs.size(), 2u);
    EXPECT_EQ(cd.GetParamBlockDescByID(7), &desc);

    // P_AUTO_CONSTRUCT lets MakeAutoParamBlocks build the block with its defaults. The block lands
    // in the owner's single slot.
    Recorder owner(1);
    cd.MakeAutoParamBlocks(&owner);
    auto* block = static_cast<IParamBlock2*>(owner.refs[0]);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GetInt(p_count), 5);
    EXPECT_EQ(block->GetColor(p_colour), Color(0.1f, 0.2f, 0.3f));
    owner.received.clear();
    // `received` was cleared just before, so this checks that one change sends exactly one
    // REFMSG_CHANGE.
    EXPECT_TRUE(block->SetValue(p_weight, 0, 0.75f));
    EXPECT_EQ(owner.received, std::vector<RefMessage>{REFMSG_CHANGE}) << "a change notifies the owner";
    // Values are checked by type: an int for a float parameter is refused, not converted.
    EXPECT_FALSE(block->SetValue(p_weight, 0, 3)) << "an int for a float parameter";
    EXPECT_FALSE(block->SetValue(ParamID(42), 0, 1.0f)) << "an unknown parameter";
    // GetValue returns the value set earlier even at time 100, and leaves the validity interval at
    // FOREVER.
    Interval valid = FOREVER;
    float weight = 0.0f;
    EXPECT_TRUE(block->GetValue(p_weight, 100, weight, valid));
    EXPECT_FLOAT_EQ(weight, 0.75f);
    EXPECT_EQ(valid, FOREVER);
    // ResetAll puts every parameter back to its descriptor default, so weight returns to 0.25.
    block->ResetAll();
    EXPECT_FLOAT_EQ(block->GetFloat(p_weight), 0.25f);
    // Drops the block from the stack-held owner before the owner goes out of scope.
    owner.DeleteAllRefs();
}

// Parsing stops at the first unsupported entry and reports the parameter's name and the tag's
// value. Parameters parsed before that point are kept, so Count is 1. An unsupported type and a
// repeated id are refused the same way.
TEST(ParameterBlocks, DescriptorOutsideTheSubsetIsRefusedWithItsReason) {
    TestClassDesc cd;
    // clang-format off
    ParamBlockDesc2 unknownTag(0, _M("Tagged"), 0, &cd, 0,
        p_count, _M("count"), TYPE_INT, 0, 0, p_default, 1, p_end,
        p_weight, _M("weight"), TYPE_FLOAT, 0, 0, p_accessor, nullptr, p_end,
        p_end);
    EXPECT_NE(unknownTag.ParseError().find("parameter \"weight\": tag -7 is not supported"), std::string::npos)
        << unknownTag.ParseError();
    EXPECT_EQ(unknownTag.Count(), 1) << "parameters before the fault stay usable";
    ParamBlockDesc2 unknownType(1, _M("Typed"), 0, &cd, 0, p_count, _M("label"), TYPE_STRING, 0, 0, p_end, p_end);
    EXPECT_NE(unknownType.ParseError().find("is not supported"), std::string::npos);
    ParamBlockDesc2 repeated(2, _M("Repeated"), 0, &cd, 0,
        p_count, _M("a"), TYPE_INT, 0, 0, p_end, p_count, _M("b"), TYPE_INT, 0, 0, p_end, p_end);
    // clang-format on
    EXPECT_NE(repeated.ParseError().find("used twice"), std::string::npos);
}

} // namespace
