// Published functions called by name with text arguments: results of each type, the argument-count and
// type errors, scripted message-box answers and the record of MAXScript text.
#include "probe_host.h"
#include "scene_input.h"

#include "kfx_win32_driver.h"

namespace {

class ScriptCalls : public ProbeHost {
protected:
    // Prompt records are cleared after the base setup, so the message-box list read in a test
    // holds only that test's boxes.
    void SetUp() override {
        ProbeHost::SetUp();
        kfx::win32::clearPromptRecords();
    }
    // Runs one line of the form Interface.function followed by space-separated arguments and
    // returns either ok with the result rendered as text, or an error text.
    kfx::max::CallOutcome call(const std::string& text) { return kfx::max::callCoreFunction(text, 0); }
};

// Interface and function names match case-insensitively ("testprobe.ADD"). Numbers may carry a
// sign, and an integer is accepted for a float parameter (twice 3 gives 6). Quoted strings
// unescape \" while a bare word is also a string. Results are rendered as script values: strings
// quoted, booleans as false/true, floats trimmed (2.5) and points as [x,y,z] without spaces.
TEST_F(ScriptCalls, ArgumentsAreConvertedToTheDeclaredTypes) {
    const std::pair<const char*, const char*> cases[] = {
        {"TestProbe.add 2 3", "5"},
        {"testprobe.ADD -4 +1", "-3"},
        {"TestProbe.twice 1.25", "2.5"},
        {"TestProbe.twice 3", "6"},
        {"TestProbe.greet \"Ann \\\"A\\\" Lee\"", "\"hello Ann \"A\" Lee\""},
        {"TestProbe.greet bare", "\"hello bare\""},
        {"TestProbe.isPositive -1", "false"},
        {"TestProbe.offset [1, 2.5,3]", "[2,3.5,4]"},
    };
    for (const auto& [text, result] : cases) {
        const kfx::max::CallOutcome outcome = call(text);
        EXPECT_TRUE(outcome.ok) << text << ": " << outcome.error;
        EXPECT_EQ(outcome.result, result) << text;
    }
}

// The argument count is checked before any types, so "add one" alone would report a count error.
// Type errors give the 1-based argument position and the parameter name, and 1.5 is refused for an
// integer rather than truncated.
TEST_F(ScriptCalls, WrongArgumentsGiveTheScriptErrors) {
    const std::pair<const char*, const char*> cases[] = {
        {"TestProbe.add 1", "Argument count error: TestProbe.add wanted 2, got 1"},
        {"TestProbe.add", "Argument count error: TestProbe.add wanted 2, got 0"},
        {"TestProbe.add 1 2 3", "Argument count error: TestProbe.add wanted 2, got 3"},
        {"TestProbe.add one 2", "Type error: TestProbe.add argument 1 (a) wants an integer, got \"one\""},
        {"TestProbe.add 1.5 2", "Type error: TestProbe.add argument 1 (a) wants an integer, got \"1.5\""},
        {"TestProbe.isPositive maybe",
         "Type error: TestProbe.isPositive argument 1 (value) wants a float, got \"maybe\""},
        {"TestProbe.offset [1,2]",
         "Type error: TestProbe.offset argument 1 (point) wants a point [x,y,z], got \"[1,2]\""},
        {"Nowhere.add 1 2", "no core interface named \"Nowhere\" (loaded: TestProbe)"},
        {"TestProbe.subtract 1 2", "interface TestProbe has no function \"subtract\""},
        {"TestProbe add", "expected Interface.function, got \"TestProbe\""},
        {"TestProbe.greet \"open", "a quoted argument is not closed"},
    };
    for (const auto& [text, error] : cases) {
        const kfx::max::CallOutcome outcome = call(text);
        EXPECT_FALSE(outcome.ok) << text;
        // Errors are matched as substrings, so the outcome may carry more text around each
        // expected message.
        EXPECT_NE(outcome.error.find(error), std::string::npos) << text << " gave: " << outcome.error;
    }
}

// A count error stops the call before the function body runs, so runScript records no script. With
// its argument, the script text is recorded without its quotes.
TEST_F(ScriptCalls, TooFewArgumentsStopTheCallBeforeAnythingRuns) {
    EXPECT_FALSE(call("TestProbe.runScript").ok);
    EXPECT_TRUE(kfx::max::maxscriptRecord().empty());
    const kfx::max::CallOutcome ran = call("TestProbe.runScript \"print 1\"");
    EXPECT_EQ(ran.result, "true");
    EXPECT_EQ(kfx::max::maxscriptRecord(), std::vector<std::string>{"print 1"});
}

// The scene's messageBoxes list is a queue consumed one answer per box. "yes" gives IDYES and
// "cancel" gives IDCANCEL, and once the list is used up a box answers IDNO. Every box is recorded
// with its text and caption, the unscripted one included.
TEST_F(ScriptCalls, MessageBoxesAnswerFromTheSceneScript) {
    ScratchFolder folder("boxes");
    const std::string scene = folder.write("scene.json", R"({"messageBoxes": ["yes", "cancel"]})");
    kfx::host::OpenedScene opened;
    std::string error;
    ASSERT_TRUE(kfx::host::openScene(scene, opened, error)) << error;
    EXPECT_EQ(call("TestProbe.ask \"Bake 40 frames?\"").result, std::to_string(IDYES));
    EXPECT_EQ(call("TestProbe.ask again").result, std::to_string(IDCANCEL));
    EXPECT_EQ(call("TestProbe.ask unscripted").result, std::to_string(IDNO)) << "closed as the user would";
    const auto& boxes = kfx::win32::messageBoxCalls();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "Bake 40 frames?");
    EXPECT_EQ(boxes[0].caption, "Probe");
}

// Each mapBrowser entry answers one browse call in order. "cancel" returns null and sets
// cancelled. A class name returns a new map of that class, and an object also sets the named
// parameters. The caller owns each returned map, hence DeleteThis.
TEST_F(ScriptCalls, MapBrowserAnswersFromTheSceneScript) {
    ScratchFolder folder("browser");
    const std::string scene = folder.write(
        "scene.json",
        R"({"mapBrowser": ["cancel", "ProbeMap", {"class": "ProbeMap", "values": {"colour": [0.2, 0.4, 0.6]}}]})");
    kfx::host::OpenedScene opened;
    std::string error;
    ASSERT_TRUE(kfx::host::openScene(scene, opened, error)) << error;
    Interface* ip = GetCOREInterface();
    BOOL newMap = FALSE, cancelled = FALSE;
    EXPECT_EQ(ip->DoMaterialBrowseDlg(nullptr, BROWSE_MAPSONLY, newMap, cancelled), nullptr);
    EXPECT_TRUE(cancelled);
    MtlBase* picked = ip->DoMaterialBrowseDlg(nullptr, BROWSE_MAPSONLY, newMap, cancelled);
    ASSERT_NE(picked, nullptr);
    EXPECT_FALSE(cancelled);
    // The picked map is of the class the answer named.
    EXPECT_EQ(picked->ClassID(), Class_ID(0x2a3b4c5d, 0x6e7f8091));
    picked->DeleteThis();
    // A map the scene gives values to is picked with them.
    picked = ip->DoMaterialBrowseDlg(nullptr, BROWSE_MAPSONLY, newMap, cancelled);
    ASSERT_NE(picked, nullptr);
    // The scene's colour triple reads back from the map's parameter block as a Color.
    EXPECT_EQ(picked->GetParamBlock(0)->GetColor(1), Color(0.2f, 0.4f, 0.6f));
    picked->DeleteThis();
    // The queue now holds no entries, so this fourth call falls back to cancelling.
    ip->DoMaterialBrowseDlg(nullptr, BROWSE_MAPSONLY, newMap, cancelled);
    EXPECT_TRUE(cancelled) << "an unscripted browser is cancelled";

    const std::string notAMap = folder.write("object.json", R"({"mapBrowser": [
      "ProbeObject"]})");
    EXPECT_FALSE(kfx::host::openScene(notAMap, opened, error));
    EXPECT_NE(error.find("object.json:2: class \"ProbeObject\" is not a texture map"), std::string::npos)
        << error;
    const std::string unknownValue = folder.write("value.json", R"({"mapBrowser": [
      {"class": "ProbeMap", "values": {"shine": 1}}]})");
    EXPECT_FALSE(kfx::host::openScene(unknownValue, opened, error));
    EXPECT_NE(error.find("value.json:2: class \"ProbeMap\" has no parameter \"shine\""), std::string::npos)
        << error;
}

// A map made for a browser answer that no browser asked for belongs to the queue, and goes with the scene:
// the next scene's browser finds no answer of the last one's (and nothing is leaked).
TEST_F(ScriptCalls, AnUnusedMapBrowserAnswerGoesWithTheScene) {
    // The two ProbeMap answers are built when the scene opens, and closeScene must drop them. The
    // browser afterwards finds an empty queue and cancels.
    ScratchFolder folder("unused");
    const std::string scene = folder.write("scene.json", R"({"mapBrowser": ["ProbeMap", "ProbeMap"]})");
    kfx::host::OpenedScene opened;
    std::string error;
    ASSERT_TRUE(kfx::host::openScene(scene, opened, error)) << error;
    kfx::max::closeScene();
    BOOL newMap = FALSE, cancelled = FALSE;
    EXPECT_EQ(GetCOREInterface()->DoMaterialBrowseDlg(nullptr, BROWSE_MAPSONLY, newMap, cancelled), nullptr);
    EXPECT_TRUE(cancelled);
}

} // namespace
