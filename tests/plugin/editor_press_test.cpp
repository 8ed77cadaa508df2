// A scene that drives the editor panel as a person would: presses by control id and by label, with a
// selection and the file dialogs answered from the scene, through the panel the press opens.
#include "plugin_test_support.h"

#include "commands.h"

namespace {

namespace fs = std::filesystem;

// Each test writes press.json under root and runs it through runSimulate. The out and err streams
// are members that simulate never clears, so a test that runs more than one scene must clear them
// between runs.
class EditorPressTest : public FluidPluginTest {
protected:
    void SetUp() override {
        FluidPluginTest::SetUp();
        unload(); // kfx simulate loads the plug-in in a session of its own
        options.pluginFolder = (root / "plugins").string();
    }
    // Simulates frames 0 and 1 of a small tank and a post with these actions after the set-up calls.
    int simulate(const std::string& actions, const std::string& extra = "") {
        // Every call rewrites the same scene file, which is why the error messages below cite
        // press.json by name.
        const fs::path scene = root / "press.json";
        std::ofstream(scene) << R"({
    "start": 0, "end": 1,
    "nodes": [
        {"name": "Tank", "object": {"class": "KestrineFluid"}},
        {"name": "Post", "mesh": {"type": "box", "size": [10, 10, 40]}}
    ],)" << extra << R"(
    "actions": [
        {"frame": 0, "call": "KestrineFluidEngine.setValue", "args": ["resolution", 16]},
        {"frame": 0, "call": "KestrineFluidEngine.setValue", "args": ["maxParticles", 1000]},
)" << actions << "\n    ]\n}\n";
        // This matches the scene's start and end, so both frames of actions run.
        options.frames = std::make_pair(0, 1);
        return kfx::host::runSimulate(scene.string(), options, out, err);
    }
    // Dialog answers are given as absolute paths under root, so exports land where the test looks
    // for them.
    std::string at(const char* name) const { return (root / name).string(); }
    bool printed(const std::string& line) const { return out.str().find(line) != std::string::npos; }

    kfx::host::CommandOptions options;
    std::ostringstream out, err;
};

TEST_F(EditorPressTest, PressesByIdAndLabelWithTheirSelectionAndDialogAnswers) {
    // The scene-level fileDialogs answer comes from `extra` and serves the frame 1 EXPORT .PRT
    // press, which carries no answer of its own. Press 2126 uses its own answer, and 2125 is
    // answered with null.
    const int status = simulate(
        R"json(        {"frame": 0, "press": "add selected objects", "selection": ["Post"]},
        {"frame": 0, "press": 2020},
        {"frame": 1, "press": "EXPORT .PRT (Krakatoa / tyFlow)"},
        {"frame": 1, "press": 2126, "fileDialogs": [")json" +
            at("frame.kes") + R"json("]},
        {"frame": 1, "press": 2125, "fileDialogs": [null]},
        {"frame": 1, "call": "KestrineFluidEngine.getValue", "args": ["surfaceMesh"]})json",
        R"json("fileDialogs": [")json" + at("liquid") + R"json("],)json");
    ASSERT_EQ(status, 0) << err.str();
    // The lowercase label is expected to resolve to control 2070, printed with its own uppercase
    // text.
    EXPECT_TRUE(printed("frame 0: press \"ADD SELECTED OBJECTS\" (2070)")) << out.str();
    EXPECT_TRUE(printed("frame 0: press \"BUILD SURFACE MESH\" (2020)"));
    EXPECT_TRUE(printed("frame 1: KestrineFluidEngine.getValue -> 1")) << "the checkbox was toggled on";
    EXPECT_TRUE(fs::exists(root / "liquid.prt")) << "the scene's answer, with the dialog's extension";
    EXPECT_TRUE(fs::exists(root / "frame.kes")) << "the press's own answer";
    int exports = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(root))
        exports += entry.path().extension() == ".prt" || entry.path().extension() == ".kes" ? 1 : 0;
    // Two files are expected, liquid.prt and frame.kes, so the null answer at 2125 must add none.
    EXPECT_EQ(exports, 2) << "the cancelled export wrote nothing";
}

// Every kind of control a user operates: a list's entry entered from "settings" and chosen by its text and
// by its number, a value typed into a slider's box (also of a slider without a setting of its own), and a
// section folded by its header.
TEST_F(EditorPressTest, EveryKindOfControlIsOperatedAsTheHandWould) {
    // Trace of wwThresh: preset entry 4 from "settings" gives 75. Choosing "storm sea" and
    // applying gives 150. Entry 9 chosen by number, applied on frame 1, gives 45.
    const int status = simulate(
        R"json(        {"frame": 0, "press": "APPLY FOAM PRESET"},
        {"frame": 0, "call": "KestrineFluidEngine.getValue", "args": ["wwThresh"]},
        {"frame": 0, "press": "Foam preset", "choose": "storm sea"},
        {"frame": 0, "press": "APPLY FOAM PRESET"},
        {"frame": 0, "call": "KestrineFluidEngine.getValue", "args": ["wwThresh"]},
        {"frame": 0, "press": 2458, "choose": 9},
        {"frame": 0, "press": "Resolution (longest axis)", "type": 24},
        {"frame": 0, "press": 2078, "type": "1,0"},
        {"frame": 0, "press": "FORCES"},
        {"frame": 0, "press": "DOMAIN & GRID"},
        {"frame": 0, "press": "DOMAIN & GRID"},
        {"frame": 1, "press": "APPLY FOAM PRESET"},
        {"frame": 1, "call": "KestrineFluidEngine.getValue", "args": ["wwThresh"]},
        {"frame": 1, "call": "KestrineFluidEngine.getValue", "args": ["resolution"]})json",
        R"json("settings": {"foamPresetIndex": 4},)json");
    ASSERT_EQ(status, 0) << err.str();
    // The FORCES and DOMAIN lines are matched only up to "(40", so the header's full id is not
    // checked. The press names DOMAIN & GRID with single spaces, while the printed title has
    // double spaces.
    for (const char* line : {
             "frame 0: KestrineFluidEngine.getValue -> 75", // RIVER RAPIDS, from "settings"
             "frame 0: press \"Foam preset\" (2458) chose \"STORM SEA  (big, torn, gusty)\"",
             "frame 0: KestrineFluidEngine.getValue -> 150",
             "frame 0: press \"Foam preset\" (2458) chose \"WATERLINE FROTH  (thin film, quiet)\"",
             "frame 0: press \"Resolution (longest axis)\" (2000) typed \"24\", shows \"24\"",
             "frame 0: press \"Shape (0 box / 1 sphere / 2 FACE-nozzle)\" (2078) typed \"1,0\", shows \"1\"",
             "frame 0: press \"FORCES\" (40",
             "frame 0: press \"DOMAIN  &  GRID\" (40", // a title shows its '&'
             "frame 1: KestrineFluidEngine.getValue -> 45",
             "frame 1: KestrineFluidEngine.getValue -> 24",
         })
        EXPECT_TRUE(printed(line)) << line << "\n" << out.str();
}

TEST_F(EditorPressTest, WhatCannotBePressedStopsTheRunWithItsLine) {
    const struct {
        const char* name;
        std::string actions;
        const char* error;
    } cases[] = {
        {"unknown label", R"(        {"frame": 0, "press": "PRESS ME"})",
         "press.json:10: the editor panel has no control labelled \"PRESS ME\""},
        {"unknown id", R"(        {"frame": 0, "press": 4})",
         "press.json:10: the editor panel has no control 4"},
        {"a read-out, not a control", R"(        {"frame": 0, "press": "export: ready"})",
         "has no control labelled \"export: ready\""},
        {"a list without an entry", R"(        {"frame": 0, "press": "Foam preset"})",
         "\"Foam preset\" (2458) is a list: pick an entry with \"choose\""},
        {"an entry beyond the list", R"(        {"frame": 0, "press": 2458, "choose": 11})",
         "\"Foam preset\" (2458) has entries 0 to 10, not 11"},
        {"an entry the list lacks", R"(        {"frame": 0, "press": "Substance", "choose": "LEAD"})",
         "\"Substance\" (2438) has no entry \"LEAD\""},
        {"a slider without a value", R"(        {"frame": 0, "press": "Domain X"})",
         "\"Domain X\" (2001) is a slider: type its value with \"type\""},
        {"a slider given no number", R"(        {"frame": 0, "press": "Domain X", "type": "wide"})",
         "\"Domain X\" (2001) takes a number, not \"wide\""},
        {"a button given an entry", R"(        {"frame": 0, "press": 2065, "choose": 1})",
         "\"FILL  &&  RESET\" (2065) is a button: press it without \"choose\" or \"type\""},
    };
    // Only a nonzero exit is required, and the message is found by substring anywhere in err.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this clearing, an earlier case's message left in err could satisfy a later
        // case's search.
        out.str("");
        err.str("");
        EXPECT_NE(simulate(c.actions), 0);
        EXPECT_NE(err.str().find(c.error), std::string::npos) << err.str();
    }
}

} // namespace
