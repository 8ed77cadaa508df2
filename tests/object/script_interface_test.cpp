// The KestrineFluidEngine script interface as scripts reach it: registered by id and name, calls by name
// with text arguments, short calls raising before any change, unpublished ids, and cache stems.
#include "plugin/script_interface.h"

#include "io/cache_file.h"
#include "object/scene/fluid_object.h"
#include "object/output/frame_evaluation.h"
#include "settings/settings_record.h"
#include "platform/os/text.h"

#include "kfx_max_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Returns the descriptor of the interface registered under KESTRINE_FLUID_ENGINE_ID, or null when
// no interface answers that id, so each caller asserts on null before using it.
FPInterfaceDesc* engine() {
    FPInterface* iface = GetCOREInterface(KESTRINE_FLUID_ENGINE_ID);
    return iface ? iface->GetDesc() : nullptr;
}

// Copies every byte of the shared SimSettings record, padding included, so two images compare
// equal only if no byte of the record differs between them.
std::vector<unsigned char> recordImage() {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&simSettings());
    return {bytes, bytes + sizeof(SimSettings)};
}

// Runs one line of script text, arguments written as text, through callCoreFunction; the outcome
// carries ok, the error text on failure and the result rendered as text.
kfx::max::CallOutcome call(const std::string& text) {
    return kfx::max::callCoreFunction(text, 0);
}

// Every test reads and writes the one record behind simSettings(), so it is reset before each test
// and again after, leaving no edit behind for the next test.
class ScriptInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override { resetSettingsToDefaults(); }
    void TearDown() override { resetSettingsToDefaults(); }
};

// The descriptor found by id must be the same object as the one found by name; the test then
// checks its name, the FP_CORE flag and an empty parse error before checking each function.
TEST_F(ScriptInterfaceTest, PublishedAsCoreInterfaceWithItsFixedIds) {
    FPInterfaceDesc* desc = engine();
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc, kfx::max::findCoreInterface("KestrineFluidEngine"));
    EXPECT_EQ(kfx::os::utf16ToUtf8(desc->internal_name.str()), "KestrineFluidEngine");
    EXPECT_EQ(desc->flags, ULONG(FP_CORE));
    EXPECT_TRUE(desc->ParseError().empty()) << desc->ParseError();
    // The whole scripting contract. A function is published once the work it forwards to is part of the
    // plug-in; `published` turns true with that work, and the check below then holds its signature.
    struct Function {
        // The id is looked up with GetFnDef; result and params are matched in order against the
        // published definition; a row with published false demands that no definition exists at
        // that id.
        FunctionID id;
        const char* name;
        ParamType2 result;
        std::vector<ParamType2> params;
        bool published;
    };
    // Sixteen rows with ids 6 and 8 to 22; 7 has no row, and the last test calls it as an
    // unpublished id.
    const Function contract[] = {
        {6, "writeDiag", TYPE_BOOL, {TYPE_STRING}, true},
        {8, "impactCount", TYPE_INT, {}, true},
        {9, "impactFrame", TYPE_INT, {}, true},
        {10, "impactHandle", TYPE_INT, {TYPE_INT}, true},
        {11, "impactForce", TYPE_FLOAT, {TYPE_INT}, true},
        {12, "impactVector", TYPE_POINT3, {TYPE_INT}, true},
        {13, "impactContacts", TYPE_INT, {TYPE_INT}, true},
        {14, "presetCount", TYPE_INT, {}, true},
        {15, "applyPresetByIndex", TYPE_STRING, {TYPE_INT}, true},
        {16, "exportSequence", TYPE_INT, {TYPE_STRING, TYPE_INT, TYPE_INT, TYPE_INT}, true},
        {17, "setValue", TYPE_BOOL, {TYPE_STRING, TYPE_FLOAT}, true},
        {18, "getValue", TYPE_FLOAT, {TYPE_STRING}, true},
        {19, "hasValue", TYPE_BOOL, {TYPE_STRING}, true},
        {20, "loadCache", TYPE_BOOL, {TYPE_STRING}, true},
        {21, "bakeWhitewater", TYPE_INT, {TYPE_STRING, TYPE_INT, TYPE_INT}, true},
        {22, "exportLayers", TYPE_INT, {TYPE_STRING, TYPE_INT, TYPE_INT}, true},
    };
    // The loop visits only ids in the table, so a function published under any other id escapes
    // it; comparing this count with desc->functions.size() at the end catches such a function.
    std::size_t publishedCount = 0;
    for (const Function& f : contract) {
        SCOPED_TRACE(f.name);
        const FPFunctionDef* fn = desc->GetFnDef(f.id);
        if (!f.published) {
            EXPECT_EQ(fn, nullptr) << "published: mark it so in this table";
            continue;
        }
        ++publishedCount;
        // ASSERT returns from the whole test, which is required because the lines below
        // dereference fn.
        ASSERT_NE(fn, nullptr);
        EXPECT_EQ(kfx::os::utf16ToUtf8(fn->internal_name.str()), f.name);
        EXPECT_EQ(fn->result_type, f.result);
        // Checked as an ASSERT before the loop indexes fn->params with a, so a shorter published
        // list ends the test instead of reading past its end.
        ASSERT_EQ(fn->params.size(), f.params.size());
        for (std::size_t a = 0; a < f.params.size(); ++a)
            EXPECT_EQ(fn->params[a].type, f.params[a]) << a;
    }
    EXPECT_EQ(desc->functions.size(), publishedCount) << "an id outside the contract is published";
}

// Traces: resolution 127.9 reads back as 127; "Resolution" fails because names are matched
// exactly, and 127 stays; rk2 0.5 reads back as 1; 16777217 reaches the record as the float
// 16777216 and prints in six significant digits; nan and inf are refused; 1e30 is held at 1024;
// unknown or empty names read 0 and report false.
TEST_F(ScriptInterfaceTest, ScriptCallsSetAndReadNamedValues) {
    struct Step {
        const char* call;
        const char* result;
    };
    const Step steps[] = {
        {"KestrineFluidEngine.setValue resolution 127.9", "true"},
        {"KestrineFluidEngine.getValue resolution", "127"},
        {"KestrineFluidEngine.setValue Resolution 64", "false"},
        {"KestrineFluidEngine.getValue resolution", "127"},
        {"KestrineFluidEngine.setValue rk2 0.5", "true"},
        {"KestrineFluidEngine.getValue rk2", "1"},
        {"KestrineFluidEngine.setValue domX 312.5", "true"},
        {"KestrineFluidEngine.getValue domX", "312.5"},
        // The script's value is a float: an integer above 2^24 arrives rounded to the nearest float.
        {"KestrineFluidEngine.setValue maxParticles 16777217", "true"},
        {"KestrineFluidEngine.getValue maxParticles", "1.67772e+07"},
        {"KestrineFluidEngine.setValue resolution nan", "false"},
        {"KestrineFluidEngine.setValue resolution inf", "false"},
        {"KestrineFluidEngine.getValue resolution", "127"},
        // Beyond what the slider and its value box reach, a value is held at the reach: for the resolution,
        // an amount of work, the slider's top.
        {"KestrineFluidEngine.setValue resolution 1e30", "true"},
        {"KestrineFluidEngine.getValue resolution", "1024"},
        {"KestrineFluidEngine.setValue \"\" 1", "false"},
        {"KestrineFluidEngine.getValue nope", "0"},
        {"KestrineFluidEngine.getValue \"\"", "0"},
        {"KestrineFluidEngine.hasValue nope", "false"},
        {"KestrineFluidEngine.hasValue \"\"", "false"},
        {"KestrineFluidEngine.hasValue meshSparse", "true"},
    };
    // A step that fails has no result to compare, so the test stops at the first such step.
    for (const Step& step : steps) {
        const kfx::max::CallOutcome outcome = call(step.call);
        ASSERT_TRUE(outcome.ok) << step.call << ": " << outcome.error;
        EXPECT_EQ(outcome.result, step.result) << step.call;
    }
    // These are the record's final values: 1024 from the 1e30 step, 16777216 (2^24) because
    // 16777217 has no float form, and rk2 left at 1.
    EXPECT_EQ(simSettings().resolution, 1024);
    EXPECT_EQ(simSettings().maxParticles, 16777216);
    EXPECT_EQ(simSettings().rk2, 1);
}

// With 21 presets, index 1 applies the glass-of-water preset, and its name comes back as a quoted
// string.
TEST_F(ScriptInterfaceTest, ScriptsApplyThePresetButtonsByNumber) {
    simSettings().presetsKeepDomain = 0;
    const kfx::max::CallOutcome count = call("KestrineFluidEngine.presetCount");
    ASSERT_TRUE(count.ok) << count.error;
    EXPECT_EQ(count.result, "21");
    const kfx::max::CallOutcome glass = call("KestrineFluidEngine.applyPresetByIndex 1");
    ASSERT_TRUE(glass.ok) << glass.error;
    EXPECT_EQ(glass.result, "\"GLASS OF WATER (small, high-res)\"");
    EXPECT_EQ(simSettings().resolution, 112);
    // The image is taken after the valid preset, so the out-of-range calls are compared against
    // that preset's state.
    const std::vector<unsigned char> before = recordImage();
    // 21 equals the count, -1 lies below any index and 64 lies far beyond; each returns an empty
    // quoted name and must not touch the record.
    for (const char* outside : {"21", "-1", "64"}) {
        const kfx::max::CallOutcome none =
            call(std::string("KestrineFluidEngine.applyPresetByIndex ") + outside);
        ASSERT_TRUE(none.ok) << none.error;
        EXPECT_EQ(none.result, "\"\"") << outside;
    }
    EXPECT_EQ(recordImage(), before);
}

// Every published function that takes arguments is invoked with one too few or more; each must
// throw OutOfRangeException and leave the record unchanged.
TEST_F(ScriptInterfaceTest, ShortCallsRaiseBeforeAnythingRuns) {
    FPInterfaceDesc* desc = engine();
    ASSERT_NE(desc, nullptr);
    const std::vector<unsigned char> before = recordImage();
    for (const FPFunctionDef& fn : desc->functions) {
        // A function with no parameters cannot be called short, so it is skipped.
        if (fn.params.empty()) continue; // no call is short of arguments
        FPParams params;
        // Every multi-argument function in the contract takes a string first, so the single "domX"
        // matches its type and only the argument count falls short; functions with one parameter
        // get no arguments.
        if (fn.params.size() > 1)
            params.params.append([] {
                FPValue name;
                name.Load(TYPE_STRING, u"domX");
                return name;
            }());
        FPValue result;
        EXPECT_THROW(desc->Invoke(fn.ID, 0, result, &params), MaxSDK::Util::OutOfRangeException)
            << kfx::os::utf16ToUtf8(fn.internal_name.str());
    }
    // A single comparison after all the invokes shows that none of them wrote into the record
    // before raising.
    EXPECT_EQ(recordImage(), before);
    // Through the script path the same shortfall comes back as ok false, with an error naming the
    // wanted and received counts.
    const kfx::max::CallOutcome outcome = call("KestrineFluidEngine.setValue domX");
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, "Argument count error: KestrineFluidEngine.setValue wanted 2, got 1");
}

// 0 and 5 lie below the contract, 7 sits in its gap, 23 is one past its last id and -1 is
// negative; Invoke returns FPS_NO_SUCH_FUNCTION for each instead of throwing.
TEST_F(ScriptInterfaceTest, UnpublishedIdsAreNoSuchFunction) {
    FPInterfaceDesc* desc = engine();
    ASSERT_NE(desc, nullptr);
    for (FunctionID id : {0, 5, 7, 23, -1}) {
        // The arguments have setValue's shape, so the refusal can only come from the id.
        FPParams params(2, TYPE_STRING, u"domX", TYPE_FLOAT, 1.0);
        FPValue result;
        EXPECT_EQ(desc->Invoke(id, 0, result, &params), FPS_NO_SUCH_FUNCTION) << id;
    }
}

TEST_F(ScriptInterfaceTest, LoadCacheStoresTheSequenceStem) {
    struct Case {
        const char* name;
        std::u16string stem;
        bool accepted;
        std::u16string stored;
    };
    const std::u16string longest(250, u'a'); // "<stem>_0000.kes" then fills 259 units
    // Traces: a trailing underscore and exactly four digits are stripped only together with a .kes
    // extension, in any case; the extension alone is also stripped, but not when nothing comes
    // before it; three or five digits, or no underscore, keep the digits; 251 units are refused;
    // forbidden characters, a lone surrogate, an empty stem or a missing file are refused.
    const Case cases[] = {
        {"frame and extension", u"C:\\sim\\water_0012.kes", true, u"C:\\sim\\water"},
        {"extension in any case", u"/tmp/water_0012.KeS", true, u"/tmp/water"},
        {"extension alone", u"water.kes", true, u"water"},
        {"frame number without extension", u"water_0012", true, u"water_0012"},
        {"three digits", u"water_012.kes", true, u"water_012"},
        {"five digits", u"water_00012.kes", true, u"water_00012"},
        {"no underscore", u"water0012.kes", true, u"water0012"},
        {"nothing before the frame", u"_0012.kes", true, u"_0012"},
        {"extension only", u".kes", true, u".kes"},
        {"other extension", u"water_0012.prt", true, u"water_0012.prt"},
        {"longest", longest + u"_0001.kes", true, longest},
        {"one too long", longest + u"a", false, u""},
        {"far too long", std::u16string(400, u'b') + u".kes", false, u""},
        {"empty", u"", false, u""},
        {"control character", u"wa\u0001ter", false, u""},
        {"question mark", u"water?", false, u""},
        {"quote", u"wa\"ter", false, u""},
        {"pipe", u"a|b", false, u""},
        {"lone surrogate", std::u16string(u"wa") + char16_t(0xD800) + u"ter", false, u""},
        {"no file of the stem", u"elsewhere/water.kes", false, u""},
    };
    // Relative stems, in a folder of the case's own; each accepted stem names its single frame there.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kfx-load-stem-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path workingFolder = std::filesystem::current_path();
    // The working folder is switched so relative stems resolve inside the test's folder; it is
    // restored before the folder is removed.
    std::filesystem::current_path(folder);
    std::vector<std::string> made;
    for (const Case& c : cases)
        if (c.accepted)
            std::ofstream(made.emplace_back(kfx::os::utf16ToUtf8(c.stored) + ".kes")) << "a frame";
    for (const Case& c : cases) {
        resetSettingsToDefaults();
        // A non-empty "previous" stem means an accepted call must overwrite it, and a refused call
        // must leave it byte for byte.
        kfx::os::copyCut(simSettings().cacheStem, u"previous");
        const std::vector<unsigned char> before = recordImage();
        FPParams params(1, TYPE_STRING, c.stem.c_str());
        FPValue result;
        // Invoke returns FPS_OK even for a refused stem; acceptance is reported only through
        // result.i.
        ASSERT_EQ(engine()->Invoke(kFluidLoadCache, 0, result, &params), FPS_OK) << c.name;
        EXPECT_EQ(result.i != 0, c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_EQ(std::u16string(simSettings().cacheStem), c.stored) << c.name;
            // Accepting a stem also switches playback to the cache.
            EXPECT_EQ(simSettings().playFromCache, 1) << c.name;
        } else {
            EXPECT_EQ(recordImage(), before) << c.name;
        }
    }
    for (const std::string& file : made)
        std::filesystem::remove(file);
    std::filesystem::current_path(workingFolder);
    std::filesystem::remove_all(folder);
}

// Three frames hold 10, 11 and 12 particles; naming only the middle frame, with an upper-case
// extension, must still play each frame with its own count.
TEST_F(ScriptInterfaceTest, LoadCacheNamedByAnyFrameOfTheSequencePlaysEveryFrame) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kfx-load-cache-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string stem = (folder / "tank").string();
    for (int frame = 0; frame < 3; ++frame) {
        // The particle count grows with the frame, so displayCount tells which frame's file was
        // read.
        const std::vector<float4> positions(std::size_t(10 + frame), make_float4(0.0f, 0.0f, 5.0f, 20.0f));
        const std::vector<float4> velocities(positions.size(), make_float4(0.0f, 0.0f, -1.0f, 0.5f));
        const CacheFrameView view{
            GridP{8, 8, 8, 25.0f, -100.0f, -100.0f, 0.0f}, positions, velocities, {}, {}, {}};
        ASSERT_TRUE(writeCacheFrameFile(*cacheFramePath(stem, frame), view));
    }
    FPParams params(1, TYPE_STRING, kfx::os::utf8ToUtf16(stem + "_0001.KES").c_str());
    FPValue result;
    ASSERT_EQ(engine()->Invoke(kFluidLoadCache, 0, result, &params), FPS_OK);
    EXPECT_TRUE(result.i);
    // The object is released with DeleteThis rather than delete.
    auto* object = new KestrineFluidObject();
    for (int frame = 0; frame < 3; ++frame) {
        // The frame number is turned into ticks at the current frame rate before evaluation.
        evaluateFrame(*object, frame * ticksPerFrameAt(GetFrameRate()));
        EXPECT_EQ(object->displayCount, 10 + frame) << "frame " << frame;
    }
    object->DeleteThis();
    std::filesystem::remove_all(folder);
}

} // namespace
