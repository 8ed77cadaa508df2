// A kfx scene as read from its JSON file: time settings, nodes (mesh or plug-in object, transform, keys,
// parent), selection, message-box and file-dialog answers, the nodes' roles and the settings' keys in the
// simulation, and the actions to run at given frames. Every part remembers the line it came from, so later
// errors point into the file.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace kfx::host {

struct SourceSpot {
    std::string file;
    int line = 0;
    std::string describe() const { return file + ":" + std::to_string(line); }
};

struct TransformDescription {
    std::array<float, 3> position{0.0f, 0.0f, 0.0f};
    // Axis and angle in degrees.
    std::array<float, 4> rotation{0.0f, 0.0f, 1.0f, 0.0f};
    std::array<float, 3> scale{1.0f, 1.0f, 1.0f};
};

struct KeyDescription {
    int frame = 0;
    TransformDescription transform;
};

struct MeshDescription {
    enum Kind { Box, Plane, Sphere, ObjFile } kind = Box;
    std::array<float, 3> size{10.0f, 10.0f, 10.0f}; // box: width, length, height; plane: width, length
    std::array<int, 2> segments{1, 1};              // plane: across width and length
    float radius = 5.0f;
    int sphereSegments = 16;
    std::string file; // OBJ, resolved against the scene file's folder
    SourceSpot spot;
};

struct CreationValue {
    std::string name;
    // One of: integer, number, bool, a three-number array (colour or point), or an array of node names (a
    // node list, naming nodes the scene lists before this one).
    enum Kind { Integer, Number, Bool, Triple, NodeNames } kind = Number;
    double number = 0.0;
    std::array<float, 3> triple{};
    std::vector<std::string> nodeNames;
    SourceSpot spot;
};

struct ObjectDescription {
    std::string className;
    std::vector<CreationValue> values;
    SourceSpot spot;
};

struct NodeDescription {
    std::string name;
    std::optional<MeshDescription> mesh;
    std::optional<ObjectDescription> object;
    TransformDescription transform;
    std::vector<KeyDescription> keys;
    std::string parent;
    bool hidden = false;
    SourceSpot spot;
};

// A file dialog's answer: the path the user picks or types, or nothing for Cancel.
using FileDialogAnswer = std::optional<std::string>;

// A press on the editor panel, as a user makes it: the nodes selected first (when given), the answers to
// the dialogs the press opens queued, then the control found by its id or label operated: clicked, or a
// list's entry chosen (by number or text), or a value typed into a slider's box.
struct PressDescription {
    int controlId = 0;
    std::string label; // when not empty, the control is found by it
    std::optional<std::variant<int, std::string>> choose;
    std::optional<std::string> type;
    std::optional<std::vector<std::string>> selection;
    std::vector<FileDialogAnswer> fileDialogs;
    std::vector<int> messageBoxes;
};

// At `frame`, either a script-interface call or a press.
struct ActionDescription {
    int frame = 0;
    std::string call; // Interface.function
    std::vector<std::string> args;
    std::optional<PressDescription> press;
    // The scene whose run makes what the action reads (a bake scene for a cache), from the scene file's
    // folder: a failed action names it to run first. Empty when none is given.
    std::string madeBy;
    SourceSpot spot;
};

// Nodes given a role in the fluid simulation, as the user gives it at the editor panel: the nodes are
// selected and the role's button pressed. Substance sources carry their substance kind.
struct RoleDescription {
    enum Kind { Colliders, FillShapes, Floaters, Emitters, SubstanceSources } kind = Colliders;
    std::vector<std::string> nodes;
    int substance = 0;
    SourceSpot spot;
};

// A setting given its value at the editor panel's control, as a user would set it.
struct PanelSettingDescription {
    std::string setting;
    double value = 0.0;
    SourceSpot spot;
};

// Audio loaded at the editor panel as the user would: the file dialog answered with the file (relative to
// the scene file's folder) and LOAD MUSIC WAV, then LOAD MUSIC CSV, pressed.
struct AudioDescription {
    std::string wav;
    std::string csv;
    SourceSpot spot;
};

// A key laid on a setting's track: at `frame` the setting takes `value`, between keys it is interpolated.
struct SettingKeyDescription {
    std::string setting;
    int frame = 0;
    double value = 0.0;
    SourceSpot spot;
};

// The camera of kfx simulate's preview pictures.
struct CameraDescription {
    std::array<float, 3> position{0.0f, -100.0f, 50.0f};
    std::array<float, 3> target{0.0f, 0.0f, 0.0f};
    float fov = 40.0f;                 // vertical, degrees
    std::array<int, 2> size{960, 540}; // pixels
    SourceSpot spot;
};

struct SceneDescription {
    std::string file;
    int frameRate = 30;
    int startFrame = 0;
    int endFrame = 100;
    std::vector<NodeDescription> nodes;
    std::vector<std::string> selection;
    std::vector<int> messageBoxAnswers; // IDYES, IDNO, ...
    std::vector<FileDialogAnswer> fileDialogAnswers;
    // Answers to the host's material/map browser, in order: a texture map's class with values for its
    // parameters (a new map of that class is picked), or no class name (the browser is cancelled).
    std::vector<ObjectDescription> mapBrowserAnswers;
    std::vector<PanelSettingDescription> settings;
    std::vector<RoleDescription> roles;
    std::vector<SettingKeyDescription> settingKeys;
    std::optional<AudioDescription> audio;
    std::vector<ActionDescription> actions;
    std::optional<CameraDescription> camera;
    // After the last frame the time slider is dragged back to the first, frame by frame, each frame
    // evaluated again as the viewports do (what a RAM frame cache serves).
    bool scrubBack = false;
};

// The largest frame number whose time in ticks, and the next frame's, a 32-bit TimeValue holds.
constexpr int maxSceneFrame(int ticksPerFrame) {
    return 2147483647 / ticksPerFrame - 1;
}

// Reads a scene file; false with "file:line: what is wrong" in error.
bool readSceneDescription(const std::string& path, SceneDescription& scene, std::string& error);

} // namespace kfx::host
