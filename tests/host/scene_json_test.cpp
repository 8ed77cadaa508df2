// Scene descriptions and the kfx command line: errors name the file and line, scenes build through the
// plug-ins, and the commands run end to end in-process.
#include "command_line.h"
#include "probe_host.h"
#include "platform/os/format_text.h"
#include "scene_input.h"
#include "tests/write_failures.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <regex>
#include <set>
#include <thread>

namespace {

// One description that must be refused, with the line its fault is reported on and a part of the
// expected message.
struct BadScene {
    const char* name;
    std::string text;
    int line; // 0: the fault has no line
    const char* what;
};

// Each case's text is written to the same file and read; the error must begin with the file's path
// and the fault's line (counted from 1) and must hold the expected words.
TEST(SceneDescription, MalformedFilesNameTheFileLineAndFault) {
    const BadScene cases[] = {
        {"empty", "  \n", 1, "the scene file is empty"},
        {"missing comma", "{\n  \"start\": 0\n  \"end\": 5\n}", 3, "syntax error"},
        {"unclosed array", "{\n  \"nodes\": [\n", 3, "syntax error"},
        {"unknown key", "{\n  \"frameRate\": 30,\n  \"nodez\": []\n}", 3, "unknown key \"nodez\""},
        {"frame rate", "{\"frameRate\": 7}", 1, "frameRate must divide 4800"},
        {"end before start", "{\"start\": 10,\n \"end\": 2}", 2, "end frame lies before the start frame"},
        {"node without name", "{\"nodes\": [\n  {\"mesh\": {\"type\": \"box\"}}\n]}", 2,
         "a node needs a \"name\""},
        {"fractional frame", "{\"nodes\": [{\"name\": \"a\",\n \"keys\": [{\"frame\": 1.5}]}]}", 2,
         "expected a whole number"},
        {"unknown mesh", "{\"nodes\": [{\"name\": \"a\",\n \"mesh\": {\"type\": \"torus\"}}]}", 2,
         "unknown mesh type \"torus\""},
        {"negative size",
         "{\"nodes\": [{\"name\": \"a\", \"mesh\": {\"type\": \"box\",\n \"size\": [1, -1, 1]}}]}", 2,
         "sizes must be above 0"},
        {"name with a NUL",
         "{\"nodes\": [{\"name\": \"Tank\",\n \"hidden\": true}, {\"name\":\n \"Tank\\u0000B\"}]}", 3,
         "a node's name cannot hold a NUL character"},
        {"duplicate names", "{\"nodes\": [{\"name\": \"a\"},\n {\"name\": \"a\"}]}", 2,
         "two nodes are named \"a\""},
        {"unknown parent", "{\"nodes\": [\n {\"name\": \"a\", \"parent\": \"b\"}]}", 2,
         "no node is named \"b\""},
        {"parent loop",
         "{\"nodes\": [{\"name\": \"a\", \"parent\": \"b\"},\n {\"name\": \"b\", \"parent\": \"a\"}]}", 1,
         "form a loop"},
        {"zero axis", "{\"nodes\": [{\"name\": \"a\",\n \"rotation\": [0, 0, 0, 45]}]}", 2, "non-zero axis"},
        {"bad answer", "{\"messageBoxes\": [\n \"maybe\"]}", 2, "unknown message-box answer \"maybe\""},
        {"action without call", "{\"actions\": [\n {\"frame\": 3}]}", 2, "an action has either a \"call\""},
        {"call and press", "{\"actions\": [\n{\"frame\": 3, \"call\": \"A.b\", \"press\": 2100}]}", 2,
         "an action has either a \"call\""},
        {"press of nothing", "{\"actions\": [{\"frame\": 0,\n \"press\": true}]}", 2,
         "expected a control id or the control's label"},
        {"press of a negative id", "{\"actions\": [{\"frame\": 0,\n \"press\": -2}]}", 2,
         "a control id lies in 1..65535"},
        {"press selecting a missing node",
         "{\"actions\": [{\"frame\": 0, \"press\": 2070,\n \"selection\": [\"b\"]}]}", 2,
         "no node is named \"b\""},
        {"press answer", "{\"actions\": [{\"frame\": 0, \"press\": 2070,\n \"messageBoxes\": [\"maybe\"]}]}",
         2, "unknown message-box answer \"maybe\""},
        {"dialog answers for a call",
         "{\"actions\": [{\"frame\": 0, \"call\": \"A.b\",\n \"fileDialogs\": []}]}", 2,
         "only a press has \"fileDialogs\""},
        {"press with arguments", "{\"actions\": [{\"frame\": 0, \"press\": 2070,\n \"args\": [1]}]}", 2,
         "a press takes no \"args\""},
        {"press choosing and typing",
         "{\"actions\": [{\"frame\": 0, \"press\": 2458, \"choose\": 1,\n \"type\": 2}]}", 2,
         "a press either chooses a list's entry or types a slider's value"},
        {"choice of nothing", "{\"actions\": [{\"frame\": 0, \"press\": 2458,\n \"choose\": \"\"}]}", 2,
         "expected a list entry's number (from 0) or its text"},
        {"typed nothing", "{\"actions\": [{\"frame\": 0, \"press\": 2001,\n \"type\": null}]}", 2,
         "expected the value to type into the slider's box"},
        {"choice for a call", "{\"actions\": [{\"frame\": 0, \"call\": \"A.b\",\n \"choose\": 1}]}", 2,
         "only a press has \"choose\""},
        {"the scene making an action's input named by a number",
         "{\"actions\": [{\"frame\": 0, \"call\": \"A.b\",\n \"madeBy\": 7}]}", 2, "expected a string"},
        {"file dialog answer of a number", "{\"fileDialogs\": [\n 3]}", 2,
         "a file dialog's answer is a path, or null to cancel"},
        {"unknown role", "{\"roles\": {\n \"walls\": []}}", 2, "unknown key \"walls\""},
        {"role of a missing node", "{\"nodes\": [{\"name\": \"a\"}], \"roles\": {\"colliders\":\n [\"b\"]}}",
         2, "no node is named \"b\""},
        {"substance out of range",
         "{\"roles\": {\"substanceSources\": [{\"nodes\": [],\n \"substance\": 15}]}}", 2,
         "the substance is a kind from 0 to 14"},
        {"source without nodes", "{\"roles\": {\"substanceSources\": [\n {\"substance\": 2}]}}", 2,
         "a substance source needs a \"substance\""},
        {"key without value", "{\"settingKeys\": [\n {\"setting\": \"viscosity\", \"frame\": 3}]}", 2,
         "a setting key needs a \"setting\", a \"frame\" and a \"value\""},
        {"number beyond a double", "{\"end\":\n 1e400}", 0, "number overflow"},
        {"nested too deep", "{\"nodes\":\n" + std::string(100, '[') + std::string(100, ']') + "}", 2,
         "the scene nests deeper than 64 levels"},
        {"frame beyond the time range", "{\"frameRate\": 30,\n \"end\": 20000000}", 2,
         "frame 20000000 lies outside the host's time range"},
        {"key frame beyond the time range",
         "{\"nodes\": [{\"name\": \"a\", \"keys\": [{\"frame\":\n -999999999}]}]}", 2,
         "lies outside the host's time range"},
        {"audio without file", "{\"audio\":\n {}}", 2, "audio needs a \"wav\" or a \"csv\" file"},
        {"audio of another kind", "{\"audio\": {\"wav\": \"a.wav\",\n \"mp3\": \"a.mp3\"}}", 2,
         "unknown key \"mp3\""},
        {"setting of text", "{\"settings\": {\"audioMode\":\n \"waves\"}}", 2, "expected a number"},
        {"camera without target", "{\"camera\":\n {\"position\": [0, -100, 50]}}", 2,
         "a camera needs a position and a target"},
        {"camera looking at itself", "{\"camera\": {\"position\": [1, 2, 3],\n \"target\": [1, 2, 3]}}", 2,
         "the camera's target lies on its position"},
        {"camera field of view",
         "{\"camera\": {\"position\": [0, -1, 0], \"target\": [0, 0, 0],\n \"fov\": 180}}", 2,
         "fov must lie within 1..170 degrees"},
        {"picture size",
         "{\"camera\": {\"position\": [0, -1, 0], \"target\": [0, 0, 0], \"size\": [640,\n 8]}}", 2,
         "picture sizes lie within 16..8192 pixels"},
        {"scrub back of a number", "{\"end\": 3,\n \"scrubBack\": 1}", 2, "expected true or false"},
        {"NUL before a closing bracket", std::string("{\"start\": 0,\n \"nodes\": [\0]}", 27), 2,
         "a NUL byte in the scene file"},
        {"NUL ending the scene early", std::string("{\"start\": 0}\n\0\n{\"nodez\": 1}", 27), 2,
         "a NUL byte in the scene file"},
    };
    // All cases share one scratch folder and one file name.
    ScratchFolder folder("json");
    for (const BadScene& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is overwritten for each case, so every prefix starts with the same path.
        const std::string path = folder.write("bad.json", c.text);
        kfx::host::SceneDescription scene;
        std::string error;
        EXPECT_FALSE(kfx::host::readSceneDescription(path, scene, error));
        // Appended piece by piece: GCC 12 misreads a literal + std::string chain here as an overlapping copy.
        std::string where = path;
        // A line of 0 expects "path: "; any other expects "path:N:".
        if (c.line) {
            where += ':';
            where += std::to_string(c.line);
            where += ':';
        } else {
            where += ": ";
        }
        // rfind at position 0 is a starts-with test.
        EXPECT_EQ(error.rfind(where, 0), 0u) << error;
        EXPECT_NE(error.find(c.what), std::string::npos) << error;
    }
}

TEST(SceneDescription, PressesAndFileDialogAnswersAreRead) {
    ScratchFolder folder("press");
    // Answers come both for the whole scene and for one press; one press names its control by
    // label, the other by id.
    const std::string path = folder.write("press.json", R"({
        "nodes": [{"name": "Post"}],
        "fileDialogs": ["out/a.prt", null, "/tmp/c.obj"],
        "actions": [
            {"frame": 2, "press": "FILL  &&  RESET"},
            {"frame": 3, "press": 2070, "selection": ["Post"], "fileDialogs": [null, "b.kes"],
             "messageBoxes": ["yes"]}
        ]})");
    kfx::host::SceneDescription scene;
    std::string error;
    ASSERT_TRUE(kfx::host::readSceneDescription(path, scene, error)) << error;
    // Paths are the scene file's, whatever folder kfx runs in; an absolute one is kept.
    const std::string sceneFolder = std::filesystem::path(path).parent_path().string();
    // A relative answer is joined to the scene file's folder, null becomes an empty optional (a
    // cancelled dialog), and the absolute path is kept as written.
    EXPECT_EQ(scene.fileDialogAnswers,
              (std::vector<kfx::host::FileDialogAnswer>{sceneFolder + "/out/a.prt", std::nullopt,
                                                        std::string("/tmp/c.obj")}));
    ASSERT_EQ(scene.actions.size(), 2u);
    ASSERT_TRUE(scene.actions[0].press);
    // The label is kept exactly as written, double spaces and "&&" included.
    EXPECT_EQ(scene.actions[0].press->label, "FILL  &&  RESET");
    EXPECT_FALSE(scene.actions[0].press->selection) << "no selection given: the scene's stays";
    const kfx::host::PressDescription& press = *scene.actions[1].press;
    EXPECT_EQ(press.controlId, 2070);
    // A press given by id has no label.
    EXPECT_TRUE(press.label.empty());
    EXPECT_EQ(press.selection, std::vector<std::string>{"Post"});
    EXPECT_EQ(press.fileDialogs,
              (std::vector<kfx::host::FileDialogAnswer>{std::nullopt, sceneFolder + "/b.kes"}));
    // The answer "yes" is read as IDYES.
    EXPECT_EQ(press.messageBoxes, std::vector<int>{IDYES});
}

// Faults found while building the scene through the loaded plug-ins, after the description itself
// reads cleanly; each of these has a line.
TEST_F(ProbeHost, SceneBuildErrorsPointAtTheValue) {
    const BadScene cases[] = {
        {"unknown class", "{\"nodes\": [{\"name\": \"a\",\n \"object\": {\"class\": \"Teapot\"}}]}", 2,
         "no plug-in class named \"Teapot\" is loaded"},
        {"out of range",
         "{\"nodes\": [{\"name\": \"a\", \"object\": {\"class\": \"Probe\",\n \"values\": {\n \"segments\": "
         "500}}}]}",
         3, "500 lies outside the range 1..100 of \"segments\""},
        {"unknown parameter",
         "{\"nodes\": [{\"name\": \"a\", \"object\": {\"class\": \"Probe\", \"values\": {\n \"colour\": "
         "1}}}]}",
         2,
         "class \"Probe\" has no parameter \"colour\" (parameters: size, segments, animated, tint, map, "
         "renderOnly)"},
        {"wrong kind",
         "{\"nodes\": [{\"name\": \"a\", \"object\": {\"class\": \"Probe\", \"values\": {\n \"segments\": "
         "2.5}}}]}",
         2, "\"segments\" takes a whole number or true/false"},
        {"a switch that is neither on nor off",
         "{\"nodes\": [{\"name\": \"a\", \"object\": {\"class\": \"Probe\", \"values\": {\n \"animated\": "
         "7}}}]}",
         2, "\"animated\" takes true or false (or 1 or 0)"},
        {"a colour beyond its swatch",
         "{\"nodes\": [{\"name\": \"a\", \"object\": {\"class\": \"Probe\", \"values\": {\n \"tint\": "
         "[0.5, 2, 0]}}}]}",
         2, "\"tint\" is a colour: each of [r, g, b] lies in 0..1"},
        {"missing obj",
         "{\"nodes\": [{\"name\": \"a\",\n \"mesh\": {\"type\": \"obj\", \"file\": \"nothere.obj\"}}]}", 2,
         "nothere.obj"},
        {"roles without a panel", "{\"nodes\": [{\"name\": \"a\"}],\n \"roles\": {\"colliders\": [\"a\"]}}",
         2, "no loaded plug-in has an editor panel to drive"},
        {"missing audio", "{\"nodes\": [{\"name\": \"a\"}],\n \"audio\": {\"wav\": \"nothere.wav\"}}", 2,
         "no audio file"},
    };
    ScratchFolder folder("build");
    for (const BadScene& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.write("bad.json", c.text);
        kfx::host::OpenedScene opened;
        std::string error;
        EXPECT_FALSE(kfx::host::openScene(path, opened, error));
        // Every case here expects "path:N:", since each fault belongs to a value on a line.
        EXPECT_EQ(error.rfind(path + ":" + std::to_string(c.line) + ":", 0), 0u) << error;
        EXPECT_NE(error.find(c.what), std::string::npos) << error;
        // A failed build removes each node it made, and with them every probe object it created.
        EXPECT_TRUE(kfx::max::sceneNodes().empty()) << "a half-built scene is removed";
        EXPECT_EQ(probeCount(), 0);
    }
}

TEST_F(ProbeHost, ObjMeshesAreRead) {
    ScratchFolder folder("obj");
    // Four vertices and one four-sided face; OBJ face indices count from 1.
    folder.write("quad.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n");
    const std::string scene = folder.write(
        "scene.json", R"({"nodes": [{"name": "Q", "mesh": {"type": "obj", "file": "quad.obj"}}]})");
    kfx::host::OpenedScene opened;
    std::string error;
    ASSERT_TRUE(kfx::host::openScene(scene, opened, error)) << error;
    const ObjectState& state = ip->GetINodeByName(u"Q")->EvalWorldState(0);
    // The evaluated object of a mesh node is taken to be a triangle object.
    auto* tri = static_cast<TriObject*>(state.obj);
    EXPECT_EQ(tri->GetMesh().getNumVerts(), 4);
    // One quad becomes two triangles.
    EXPECT_EQ(tri->GetMesh().getNumFaces(), 2) << "the quad is triangulated";
}

// Runs kfx in-process on the given arguments and returns its exit code.
class CommandLine : public ::testing::Test {
protected:
    int run(std::vector<std::string> args) {
        // Both streams are cleared before each run, so a check after a run sees only that run's
        // output.
        out.str("");
        err.str("");
        return kfx::host::runKfx(args, out, err);
    }
    std::ostringstream out, err;
};

TEST_F(CommandLine, InfoListsTheVersionsDeviceAndPlugInClasses) {
    // --plugins names the folder the probe plug-in loads from.
    ASSERT_EQ(run({"--plugins", KFX_PROBE_PLUGIN_DIR, "info"}), 0) << err.str();
    const std::string text = out.str();
    // The version line must match the SDK version the build uses.
    EXPECT_NE(text.find("host SDK version: " + std::to_string(KFX_MAX_VERSION)), std::string::npos) << text;
    EXPECT_NE(text.find("device: "), std::string::npos);
    // The probe plug-in's file is listed with its description and its count of classes.
    EXPECT_NE(text.find("plug-in Probe.dlo: \"Probe - host test plug-in\", 2 class(es)"), std::string::npos)
        << text;
    // The class line gives its name, internal name, kind, id pair and category.
    EXPECT_NE(text.find("class \"Probe\" [ProbeObject] geometry (0x1f2e3d4c, 0x5b6a7988), category \"Test\""),
              std::string::npos)
        << text;
    // The plug-in's script interface is listed with its function count.
    EXPECT_NE(text.find("interface TestProbe: 9 function(s)"), std::string::npos) << text;
}

TEST_F(CommandLine, TheExampleSceneSimulates) {
    // --frames 0-3 includes both ends: 4 frames.
    ASSERT_EQ(run({"--plugins", KFX_PROBE_PLUGIN_DIR, "simulate",
                   std::string(KFX_EXAMPLES_DIR) + "/bouncing_crates.json", "--frames", "0-3"}),
              0)
        << err.str();
    // The progress line of the last frame counts it as 4 of 4.
    EXPECT_NE(out.str().find("frame 3  [4/4]"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("simulated 4 frame(s) (0-3)"), std::string::npos) << out.str();
}

// Names that make one file name (characters a file name does not take, or case) never share a file: the
// first node keeps the name, the others are numbered, and kfx says so once.
TEST_F(CommandLine, NodesWhoseNamesMakeOneFileNameWriteFilesOfTheirOwn) {
    // All three names come to Tank_1: '/' and '?' become '_', and case is not told apart. The
    // first node keeps the stem, the others get _2 and _3 in node order; three nodes at frames 0
    // and 1 make 6 files.
    ScratchFolder folder("names");
    const std::string scene = folder.write("scene.json", R"({
        "start": 0, "end": 1,
        "nodes": [{"name": "Tank/1", "object": {"class": "Probe"}},
                  {"name": "Tank_1", "object": {"class": "Probe"}},
                  {"name": "tank?1", "object": {"class": "Probe"}}]
    })");
    const std::string meshes = folder.file("meshes");
    ASSERT_EQ(run({"--plugins", KFX_PROBE_PLUGIN_DIR, "simulate", scene, "--out", meshes}), 0) << err.str();
    EXPECT_NE(out.str().find("6 OBJ file(s) written"), std::string::npos) << out.str();
    for (const char* name : {"Tank_1_0001.obj", "Tank_1_2_0001.obj", "tank_1_3_0001.obj"})
        EXPECT_TRUE(std::filesystem::exists(meshes + "/" + name)) << name;
    const std::string said = err.str();
    // Names the node that already holds the stem and the one being renumbered.
    EXPECT_NE(said.find("nodes \"Tank/1\" and \"Tank_1\" would write the same Tank_1_NNNN.obj"),
              std::string::npos)
        << said;
    // Two lines: one for each renumbered node, not one per frame.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << "once per node, not per frame: " << said;
}

// Names too long for a file name (300 characters, which stopped the run with "File name too long") write
// under a shortened stem that keeps them apart, said once per node; the render meshes' longer names too.
TEST_F(CommandLine, NodesWithNamesTooLongForAFileWriteUnderShortenedStems) {
    ScratchFolder folder("long");
    // The names differ only in their last character, so a stem cut short must still keep them
    // apart.
    const std::string a(300, 'a'), b = std::string(299, 'a') + "b";
    const std::string scene = folder.write("scene.json", R"({"start": 0, "end": 1,
        "nodes": [{"name": ")" + a + R"(", "object": {"class": "Probe"}},
                  {"name": ")" + b + R"(", "object": {"class": "Probe"}}]})");
    const std::string meshes = folder.file("meshes");
    ASSERT_EQ(run({"--plugins", KFX_PROBE_PLUGIN_DIR, "simulate", scene, "--out", meshes, "--render"}), 0)
        << err.str();
    // The stems of all files written: a render file's name is cut at "_render_", any other at its
    // last '_', before the frame number.
    std::set<std::string> stems;
    for (const auto& entry : std::filesystem::directory_iterator(meshes)) {
        const std::string name = entry.path().filename().string();
        // Every file name stays within 200 characters.
        EXPECT_LE(name.size(), 200u) << name;
        const std::size_t render = name.find("_render_");
        stems.insert(name.substr(0, render != std::string::npos ? render : name.rfind('_')));
    }
    // Two stems: the shortening keeps the two nodes' files apart.
    EXPECT_EQ(stems.size(), 2u) << "the two nodes keep files of their own";
    EXPECT_NE(out.str().find("4 OBJ file(s) written"), std::string::npos) << out.str();
    const std::string said = err.str();
    // One line for each node, not one per frame.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << "once per node, not per frame: " << said;
    EXPECT_NE(said.find("has a name too long for a file name; its meshes are written as aaaa"),
              std::string::npos)
        << said;
}

// A file that cannot be written mid-run (here a folder stands at its name) stops the run with its frame
// named, though the files are written on a thread of their own: the frames before it are all there, no
// frame after it is written, and no temporary file is left behind.
TEST_F(CommandLine, AFileThatCannotBeWrittenStopsTheRunNamingItsFrame) {
    // Blocks frame 1's mesh in one pass and frame 1's preview picture in the other, each by a
    // folder standing at the file's name.
    for (const char* blocked : {"P_0001.obj", "preview_0001.png"}) {
        SCOPED_TRACE(blocked);
        ScratchFolder folder("blocked");
        const std::string scene = folder.write("scene.json", R"({"start": 0, "end": 3,
            "nodes": [{"name": "P", "object": {"class": "Probe"}}]})");
        const std::string files = folder.file("out");
        std::filesystem::create_directories(files + "/" + blocked);
        // The blocked write ends the run with exit code 1.
        EXPECT_EQ(run({"--plugins", KFX_PROBE_PLUGIN_DIR, "simulate", scene, "--out", files, "--preview"}),
                  1);
        // The error names frame 1, though that frame's files are written on the writer thread.
        EXPECT_NE(err.str().find("kfx: frame 1: "), std::string::npos) << err.str();
        EXPECT_NE(err.str().find(blocked), std::string::npos) << err.str();
        // Frame 0 has all its files, its material file included.
        for (const char* name : {"P_0000.obj", "P_0000.mtl", "preview_0000.png"})
            EXPECT_TRUE(std::filesystem::is_regular_file(files + "/" + name)) << name;
        // No file of frame 2 or 3: the run stops at the failing frame.
        for (const char* name : {"P_0002.obj", "preview_0002.png", "P_0003.obj"})
            EXPECT_FALSE(std::filesystem::exists(files + "/" + name)) << name;
        // The blocking folder is left as it was.
        EXPECT_TRUE(std::filesystem::is_directory(files + "/" + blocked));
        // The failed write leaves no temporary file.
        EXPECT_TRUE(temporaryFilesIn(files).empty());
    }
}

// With files written on the writer thread, the frames' parts still make up the run (the last frame's output
// waits for every file), and the summary says what the writer spent and what share of it went alongside.
TEST_F(CommandLine, TheSummaryTellsTheWritersTimeApartFromTheRuns) {
    ScratchFolder folder("writer-times");
    const std::string scene = folder.write("scene.json", R"({"start": 0, "end": 3,
        "nodes": [{"name": "P", "object": {"class": "Probe"}}]})");
    ASSERT_EQ(
        run({"--plugins", KFX_PROBE_PLUGIN_DIR, "simulate", scene, "--out", folder.file("out"), "--preview"}),
        0)
        << err.str();
    const std::string text = out.str();
    std::smatch summary;
    // Groups: 1 the run's seconds; 2, 3 and 4 the average milliseconds per frame of evaluation,
    // output and actions (".*" skips what follows the evaluation figure); 5 the writer's average
    // milliseconds per frame; 6 the share written while the run went on.
    ASSERT_TRUE(std::regex_search(
        text, summary,
        std::regex("in ([0-9.]+) s; per frame on average: evaluation ([0-9.]+) ms .*, output ([0-9.]+) ms, "
                   "actions ([0-9.]+) ms; the writer thread wrote the files in ([0-9.]+) ms per frame on "
                   "average, ([0-9]+)% of it while the run went on; 0 warning\\(s\\)")))
        << text;
    // Seconds to milliseconds, to compare with the per-frame figures.
    const double runMs = 1000.0 * std::stod(summary[1]);
    // Frames 0-3 are 4 frames, so four times the sum of the per-frame averages must come within 1
    // ms of the run's total.
    EXPECT_NEAR(4.0 * (std::stod(summary[2]) + std::stod(summary[3]) + std::stod(summary[4])), runMs, 1.0)
        << text;
    // The previews give the writer work, so its time is above 0.
    EXPECT_GT(std::stod(summary[5]), 0.0) << "four pictures were drawn and written";
    // The share is a percentage, at most 100.
    EXPECT_LE(std::stoi(summary[6]), 100);
}

// An interrupt while the files are being written ends the run as the signal does, but only once the frame
// in hand and every frame before it have all their files: none is missing, none half-written.
TEST(InterruptedRun, EveryFrameBeforeTheInterruptHasAllItsFiles) {
    // 100,000 frames keep the run going when the signal comes.
    ScratchFolder folder("interrupted");
    const std::string scene = folder.write("scene.json", R"({"start": 0, "end": 100000,
        "nodes": [{"name": "P", "object": {"class": "Probe"}}],
        "camera": {"position": [0, -60, 30], "target": [0, 0, 5], "fov": 35, "size": [160, 90]}})");
    const std::string files = folder.file("out");
    // EXPECT_EXIT runs the block in a child process, which must die by SIGTERM with stderr
    // matching the pattern; had runKfx returned first, std::exit(0) would end the child normally
    // and the check would fail.
    EXPECT_EXIT(
        {
            std::thread([] {
                // The detached thread raises SIGTERM 300 ms into the run, while frames are being
                // written.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                std::raise(SIGTERM);
            }).detach();
            std::ostringstream out;
            kfx::host::runKfx(
                {"--plugins", KFX_PROBE_PLUGIN_DIR, "simulate", scene, "--out", files, "--preview"}, out,
                std::cerr);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGTERM),
        "interrupted after frame [0-9]+; the files of every frame up to it");
    // Counts the frames whose mesh exists, from frame 0 on without a gap.
    int frames = 0;
    while (std::filesystem::exists(files + "/" + kfx::os::formatText("P_%04d.obj", frames)))
        ++frames;
    ASSERT_GT(frames, 0);
    // Each counted frame has its mesh, material and preview.
    for (int frame = 0; frame < frames; ++frame)
        for (const char* name : {"P_%04d.obj", "P_%04d.mtl", "preview_%04d.png"})
            EXPECT_TRUE(std::filesystem::is_regular_file(files + "/" + kfx::os::formatText(name, frame)))
                << kfx::os::formatText(name, frame);
    // Exactly three entries per counted frame: nothing of a later frame and no temporary file.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(files), std::filesystem::directory_iterator()),
        3 * frames)
        << "no file of a later frame, and no temporary file";
}

TEST_F(CommandLine, SimulateRunsActionsAndWritesPlugInMeshes) {
    ScratchFolder folder("simulate");
    const std::string scene = folder.write("scene.json", R"({
        "start": 0, "end": 2,
        "nodes": [{"name": "Probe A", "object": {"class": "Probe", "values": {"animated": true}}},
                  {"name": "Floor", "mesh": {"type": "plane", "size": [10, 10]}}],
        "actions": [{"frame": 1, "call": "TestProbe.setLabel", "args": ["wet"]},
                    {"frame": 9, "call": "TestProbe.touch"}]
    })");
    const std::string meshes = folder.file("meshes");
    ASSERT_EQ(run({"--plugins", KFX_PROBE_PLUGIN_DIR, "simulate", scene, "--out", meshes}), 0) << err.str();
    // The call at frame 1 is reported with its result.
    EXPECT_NE(out.str().find("frame 1: TestProbe.setLabel -> 1"), std::string::npos) << out.str();
    // An action outside the frames is reported with its line and skipped; the run still succeeds.
    EXPECT_NE(out.str().find(":6: the action at frame 9 lies outside frames 0-2"), std::string::npos)
        << out.str();
    // 3 files: "Probe A" at frames 0, 1 and 2; "Floor" is a mesh of the host's.
    EXPECT_NE(out.str().find("3 OBJ file(s) written"), std::string::npos) << out.str();
    EXPECT_TRUE(std::filesystem::exists(meshes + "/Probe_A_0002.obj"));
    EXPECT_FALSE(std::filesystem::exists(meshes + "/Floor_0000.obj")) << "only plug-in objects are written";
    // A vertex of the animated probe at frame 2, in the written text form.
    EXPECT_NE(readBytes(meshes + "/Probe_A_0002.obj").find("v 10.000000 10.000000 10.666667"),
              std::string::npos);

    // TestProbe.add gets 1 argument, though it takes 2.
    folder.write("failing.json", R"({"actions": [{"frame": 0, "call": "TestProbe.add", "args": [1]}]})");
    // The failing call ends the run with exit code 1, and the error names file and line.
    EXPECT_EQ(run({"--plugins", KFX_PROBE_PLUGIN_DIR, "simulate", folder.file("failing.json")}), 1);
    EXPECT_NE(err.str().find("failing.json:1: Argument count error: TestProbe.add wanted 2, got 1"),
              std::string::npos)
        << err.str();
}

// The count of OBJ files says why an object has none (its mesh is empty at every time: it draws nothing in
// a viewport) and why a scene has none at all, so that a count of 0 does not read as a failure; a mesh empty
// at one frame only is written, so a sequence has every frame.
TEST_F(CommandLine, TheObjCountSaysWhyAnObjectOrTheSceneHasNoFiles) {
    ScratchFolder folder("obj_count");
    // "Rendered" draws nothing in a viewport; "Empty Now" is renderOnly too, but animated.
    const std::string scene = folder.write("scene.json", R"({
        "start": 0, "end": 1,
        "nodes": [{"name": "Seen", "object": {"class": "Probe"}},
                  {"name": "Rendered", "object": {"class": "Probe", "values": {"renderOnly": true}}},
                  {"name": "Empty Now", "object": {"class": "Probe",
                                                   "values": {"renderOnly": true, "animated": true}}}]
    })");
    // One run without --render and one with it, each into its own folder.
    for (const bool render : {false, true}) {
        const std::string meshes = folder.file(render ? "rendered" : "viewport");
        std::vector<std::string> args = {"--plugins", KFX_PROBE_PLUGIN_DIR, "simulate", scene, "--out",
                                         meshes};
        if (render) args.push_back("--render");
        ASSERT_EQ(run(args), 0) << err.str();
        const std::string said = out.str();
        // 4 files: "Seen" and "Empty Now" at frames 0 and 1. "Rendered" is named as the one object
        // without a viewport file, and the message ends by pointing to --render or to the render
        // files.
        EXPECT_NE(said.find("4 OBJ file(s) written to " + meshes +
                            "; no file of 1 object(s) that draw nothing in a viewport (Rendered)" +
                            (render ? ", whose render meshes are the _render files\n"
                                    : ": --render writes their render meshes\n")),
                  std::string::npos)
            << said;
        // "Empty Now" has a file at each frame, so the sequence has every frame.
        for (const char* name : {"Seen_0001.obj", "Empty_Now_0000.obj", "Empty_Now_0001.obj"})
            EXPECT_TRUE(std::filesystem::exists(meshes + "/" + name)) << name;
        EXPECT_FALSE(std::filesystem::exists(meshes + "/Rendered_0000.obj"));
        // Rendered's render mesh is written only with --render.
        EXPECT_EQ(std::filesystem::exists(meshes + "/Rendered_render_0001.obj"), render);
    }

    // A host box moved by its own keys: no plug-in object and no node a plug-in moves.
    const std::string hostOnly = folder.write("host_only.json", R"({
        "start": 0, "end": 1,
        "nodes": [{"name": "Crate", "mesh": {"type": "box", "size": [1, 1, 1]},
                   "keys": [{"frame": 0, "position": [0, 0, 0]}, {"frame": 1, "position": [0, 0, 5]}]}]
    })");
    ASSERT_EQ(run({"--plugins", KFX_PROBE_PLUGIN_DIR, "simulate", hostOnly, "--out", folder.file("none")}), 0)
        << err.str();
    // 0 files, and the message gives the reason, so the count does not read as a failure.
    EXPECT_NE(
        out.str().find("0 OBJ file(s) written to " + folder.file("none") +
                       ": they hold the plug-in objects' meshes and the nodes the plug-ins move, and this "
                       "scene has neither\n"),
        std::string::npos)
        << out.str();
}

TEST_F(CommandLine, CallAndSaveWorkOnDescriptionsAndSavedScenes) {
    ScratchFolder folder("call");
    const std::string scene =
        folder.write("scene.json", R"({"nodes": [{"name": "P", "object": {"class": "Probe"}}]})");
    // The command and its arguments in one string.
    ASSERT_EQ(run({"--plugins", KFX_PROBE_PLUGIN_DIR, "call", scene, "TestProbe.add 2 40"}), 0) << err.str();
    EXPECT_EQ(out.str(), "42\n");
    // An argument after the command is passed as one, its space kept.
    ASSERT_EQ(run({"--plugins", KFX_PROBE_PLUGIN_DIR, "call", scene, "TestProbe.greet", "two words"}), 0)
        << err.str();
    EXPECT_EQ(out.str(), "\"hello two words\"\n");
    const std::string saved = folder.file("saved.kfxscene");
    // save reads the description and writes a saved scene.
    ASSERT_EQ(run({"--plugins", KFX_PROBE_PLUGIN_DIR, "save", scene, saved}), 0) << err.str();
    EXPECT_EQ(out.str(), "saved 1 node(s) to " + saved + "\n");
    // call also reads a saved scene; the probe it brings back answers touch with 1.
    ASSERT_EQ(run({"--plugins", KFX_PROBE_PLUGIN_DIR, "call", saved, "TestProbe.touch"}), 0) << err.str();
    EXPECT_EQ(out.str(), "1\n") << "the saved scene brings its probe back";
    // A wrong argument count exits with 1.
    EXPECT_EQ(run({"--plugins", KFX_PROBE_PLUGIN_DIR, "call", scene, "TestProbe.add 1"}), 1);
    EXPECT_NE(err.str().find("Argument count error"), std::string::npos);
}

TEST_F(CommandLine, FilesFromOtherEditorsAndOtherKindsOfFileAreReadOrRefused) {
    ScratchFolder folder("hostile");
    // A byte-order mark is read past; a long chain of parents is read in a moment.
    std::string chain = "{\"nodes\": [{\"name\": \"n0\"}";
    // 3,000 nodes, each the parent of the next: a chain 3,000 deep.
    for (int i = 1; i < 3000; ++i)
        chain +=
            ", {\"name\": \"n" + std::to_string(i) + "\", \"parent\": \"n" + std::to_string(i - 1) + "\"}";
    // The UTF-8 byte-order mark is put before the text.
    const std::string bom = folder.write("bom.json", "\xEF\xBB\xBF" + chain + "]}");
    EXPECT_EQ(run({"--plugins", KFX_PROBE_PLUGIN_DIR, "save", bom, folder.file("bom.kfxscene")}), 0)
        << err.str();
    EXPECT_NE(out.str().find("saved 3000 node(s)"), std::string::npos);
    // A pipe or a device named as a scene, a mesh or a saved scene is refused, not read for ever.
    const std::string pipe = folder.file("pipe.json");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string devMesh = folder.write(
        "mesh.json", R"({"nodes": [{"name": "a", "mesh": {"type": "obj", "file": "/dev/zero"}}]})");
    // A FIFO named as the scene, a device named as the scene, and a device named as an OBJ mesh
    // inside a scene.
    for (const std::string& scene : {pipe, std::string("/dev/zero"), devMesh}) {
        SCOPED_TRACE(scene);
        // Each is refused with exit code 1 before being read.
        EXPECT_EQ(run({"--plugins", KFX_PROBE_PLUGIN_DIR, "save", scene, folder.file("x.kfxscene")}), 1);
        EXPECT_NE(err.str().find("not an ordinary file"), std::string::npos) << err.str();
    }
    // Frames whose time a 32-bit tick count cannot hold.
    const std::string small = folder.write("small.json", R"({"end": 1})");
    // Frames next to the largest signed 32-bit value, whose tick counts at any rate above 1 tick a
    // frame cannot fit in 32 bits.
    EXPECT_EQ(
        run({"--plugins", KFX_PROBE_PLUGIN_DIR, "simulate", small, "--frames", "2147483646-2147483647"}), 1);
    EXPECT_NE(err.str().find("lie outside the host's time range"), std::string::npos) << err.str();
}

TEST_F(CommandLine, UsageErrorsExitWithTwo) {
    // No arguments, an unknown command, an extra argument, an unknown option, a frame range that
    // runs backwards, --frames with no range, call with no command, and save with an option it
    // does not take.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"bake"},
        {"info", "extra"},
        {"--colour", "info"},
        {"simulate", "a.json", "--frames", "9-2"},
        {"simulate", "a.json", "--frames"},
        {"call", "a.json"},
        {"save", "a.json", "--out", "x", "b.kfxscene"},
    };
    for (const auto& args : cases) {
        // Each usage error exits with 2 and prints the usage.
        EXPECT_EQ(run(args), 2) << (args.empty() ? "(no arguments)" : args.front());
        EXPECT_NE(err.str().find("usage: kfx"), std::string::npos);
    }
    // --help exits with 0.
    EXPECT_EQ(run({"--help"}), 0);
    // A missing scene file is not a usage error: it exits with 1 and names the file.
    EXPECT_EQ(run({"--plugins", KFX_PROBE_PLUGIN_DIR, "simulate", "/nonexistent/scene.json"}), 1);
    EXPECT_NE(err.str().find("/nonexistent/scene.json: cannot open the scene file"), std::string::npos)
        << err.str();
}

} // namespace
