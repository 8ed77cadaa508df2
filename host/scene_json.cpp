// Reading a kfx scene description from JSON: syntax errors with their line and column, then every key
// checked (unknown keys, wrong types, out-of-range values, dangling names) with the line of the value.
#include "json_locations.h"
#include "platform/os/regular_file.h"
#include "scene_description.h"
#include "scene_paths.h"

#include <nlohmann/json.hpp>
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <unordered_map>
#include <vector>

namespace kfx::host {

namespace {

using nlohmann::json;

// A scene description is a page of text; a file far beyond that is not one.
constexpr std::uintmax_t kSceneFileLimit = 64u << 20;
// The deepest bracket nesting tooDeep lets through: the 65th '{' or '[' open at once is refused
// before the parser sees the text.
constexpr int kMaxNesting = 64;

// Thrown by fail with the whole "file:line: what" text and caught only in readSceneDescription,
// which turns it into the error string, so the first problem found ends the reading.
struct SceneError {
    std::string message;
};

// Checks the parsed JSON and fills a SceneDescription. Each value is addressed by a path built
// from keys and indices ("/nodes/2/keys/0/frame"), used both in messages and to find the value's
// line. Any check that fails throws through fail, so nothing after the first fault is read.
class SceneReader {
public:
    // folder_ is taken from file_ after file_ has been moved into; this works because file_ is
    // declared first and so is initialised first. The map of value lines is built once from the
    // raw text.
    SceneReader(std::string file, const std::string& text)
        : file_(std::move(file)), folder_(std::filesystem::path(file_).parent_path().string()),
          lines_(jsonValueLines(text)) {}

    // The order of the steps matters. frameRate is read before start and end because frame()
    // checks against ticksPerFrame_. All nodes are read and checked before the selection, roles
    // and actions, which look names up with findNode. When a check throws, the scene is left
    // partly filled and the caller returns false.
    void read(const json& root, SceneDescription& scene) {
        scene.file = file_;
        // The root's path is empty, so an unknown top-level key is reported at "/key".
        object(root, "",
               {"frameRate", "start", "end", "nodes", "selection", "messageBoxes", "fileDialogs", "settings",
                "roles", "settingKeys", "audio", "actions", "camera", "mapBrowser", "scrubBack"});
        if (root.contains("frameRate")) {
            scene.frameRate = integer(root["frameRate"], "/frameRate");
            // The rate must divide 4800 so a frame is a whole number of ticks: 30 gives 160, 24
            // gives 200, while 7 is refused because 4800 / 7 leaves a remainder.
            if (scene.frameRate < 1 || scene.frameRate > 4800 || 4800 % scene.frameRate != 0)
                fail("/frameRate", "frameRate must divide 4800 ticks a second (24, 25, 30, 60, ...)");
        }
        // This is set even without a "frameRate" key; the default 30 gives 160, the member's own
        // default.
        ticksPerFrame_ = 4800 / scene.frameRate;
        if (root.contains("start")) scene.startFrame = frame(root["start"], "/start");
        if (root.contains("end")) scene.endFrame = frame(root["end"], "/end");
        // An equal start and end is accepted, a one-frame scene.
        if (scene.endFrame < scene.startFrame) fail("/end", "end frame lies before the start frame");
        if (root.contains("nodes")) {
            array(root["nodes"], "/nodes");
            // Nodes are kept in file order. A node's parent may name a node listed later, which is
            // why parents are resolved only after the whole list is read.
            for (std::size_t i = 0; i < root["nodes"].size(); ++i)
                scene.nodes.push_back(node(root["nodes"][i], "/nodes/" + std::to_string(i)));
        }
        // Refuses duplicate names, parents that name no node, and parent loops, before anything
        // else looks a name up.
        checkNodeNames(scene);
        if (root.contains("selection")) {
            array(root["selection"], "/selection");
            for (std::size_t i = 0; i < root["selection"].size(); ++i) {
                const std::string path = "/selection/" + std::to_string(i);
                const std::string name = text(root["selection"][i], path);
                if (!findNode(scene, name)) fail(path, "no node is named \"" + name + "\"");
                scene.selection.push_back(name);
            }
        }
        if (root.contains("messageBoxes"))
            scene.messageBoxAnswers = answers(root["messageBoxes"], "/messageBoxes");
        if (root.contains("fileDialogs"))
            scene.fileDialogAnswers = fileDialogs(root["fileDialogs"], "/fileDialogs");
        if (root.contains("mapBrowser")) {
            array(root["mapBrowser"], "/mapBrowser");
            for (std::size_t i = 0; i < root["mapBrowser"].size(); ++i) {
                const std::string path = "/mapBrowser/" + std::to_string(i);
                const json& answer = root["mapBrowser"][i];
                // An object answer names a map class with its values. A string answer is either
                // "cancel", stored as an empty class name that cancels the browser, or a class
                // name picked with no values.
                if (answer.is_object()) {
                    scene.mapBrowserAnswers.push_back(plugInObject(answer, path));
                    continue;
                }
                const std::string word = text(answer, path);
                scene.mapBrowserAnswers.push_back({word == "cancel" ? std::string() : word, {}, spot(path)});
            }
        }
        // Setting names are not checked here, only that each value is a number or a boolean.
        if (root.contains("settings")) settings(root["settings"], "/settings", scene);
        if (root.contains("roles")) roles(root["roles"], "/roles", scene);
        if (root.contains("settingKeys")) {
            array(root["settingKeys"], "/settingKeys");
            for (std::size_t i = 0; i < root["settingKeys"].size(); ++i)
                scene.settingKeys.push_back(
                    settingKey(root["settingKeys"][i], "/settingKeys/" + std::to_string(i)));
        }
        if (root.contains("audio")) scene.audio = audio(root["audio"], "/audio");
        if (root.contains("actions")) {
            array(root["actions"], "/actions");
            // The scene is passed so that a press's selection can be checked against the nodes
            // already read.
            for (std::size_t i = 0; i < root["actions"].size(); ++i)
                scene.actions.push_back(action(root["actions"][i], "/actions/" + std::to_string(i), scene));
        }
        if (root.contains("camera")) scene.camera = camera(root["camera"], "/camera");
        // Only a JSON boolean is accepted; 1 or "true" is refused.
        if (root.contains("scrubBack")) {
            if (!root["scrubBack"].is_boolean()) fail("/scrubBack", "expected true or false");
            scene.scrubBack = root["scrubBack"].get<bool>();
        }
    }

private:
    int lineOf(std::string path) const {
        for (;;) {
            const auto it = lines_.find(path);
            if (it != lines_.end()) return it->second;
            if (path.empty()) return 1;
            path.erase(path.rfind('/'));
        }
    }

    SourceSpot spot(const std::string& path) const { return {file_, lineOf(path)}; }

    // Never returns. This lets checks read as guards and lets functions that return a value end
    // with it, as answer and argument do.
    [[noreturn]] void fail(const std::string& path, const std::string& what) const {
        throw SceneError{spot(path).describe() + ": " + what};
    }

    // Checks only the shape and the key names; required keys are checked by each caller. The
    // message lists the allowed keys in the set's sorted order and points at the unknown key's own
    // path.
    void object(const json& value, const std::string& path, const std::set<std::string>& allowed) const {
        if (!value.is_object()) fail(path, "expected an object { ... }");
        for (const auto& item : value.items()) {
            if (allowed.count(item.key())) continue;
            std::string list;
            for (const std::string& key : allowed)
                list += (list.empty() ? "" : ", ") + key;
            fail(path + "/" + item.key(),
                 "unknown key \"" + item.key() + "\" (expected one of: " + list + ")");
        }
    }

    void array(const json& value, const std::string& path) const {
        if (!value.is_array()) fail(path, "expected an array [ ... ]");
    }

    // Only JSON integers pass: 3.0 parses as a float and is refused. The ±1e9 bound keeps the
    // value inside an int before the cast.
    int integer(const json& value, const std::string& path) const {
        if (!value.is_number_integer()) fail(path, "expected a whole number");
        const auto n = value.get<long long>();
        if (n < -1000000000LL || n > 1000000000LL) fail(path, "the number is too large");
        return int(n);
    }

    // A frame whose time in ticks the host can hold (a 32-bit count of 1/4800 s).
    int frame(const json& value, const std::string& path) const {
        const int n = integer(value, path);
        // At 30 frames a second (160 ticks a frame) the limit is 2147483647 / 160 - 1 = 13421771.
        // The range is symmetric, from -13421771 to 13421771.
        const int limit = maxSceneFrame(ticksPerFrame_);
        if (n < -limit || n > limit)
            fail(path, "frame " + std::to_string(n) + " lies outside the host's time range (-" +
                           std::to_string(limit) + " to " + std::to_string(limit) + " at this frame rate)");
        return n;
    }

    float number(const json& value, const std::string& path) const {
        if (!value.is_number()) fail(path, "expected a number");
        const double n = value.get<double>();
        // Refusing non-finite values and anything beyond 1e30 keeps the value inside a float's
        // range, so the cast below never overflows; the value is still rounded to float precision.
        if (!std::isfinite(n) || std::fabs(n) > 1e30) fail(path, "the number is out of range");
        return float(n);
    }

    std::string text(const json& value, const std::string& path) const {
        if (!value.is_string()) fail(path, "expected a string");
        return value.get<std::string>();
    }

    // The array must have exactly N entries. Each entry is checked on its own path, so a bad
    // second entry is reported at ".../1".
    template <std::size_t N> std::array<float, N> numbers(const json& value, const std::string& path) const {
        if (!value.is_array() || value.size() != N)
            fail(path, "expected an array of " + std::to_string(N) + " numbers");
        std::array<float, N> out{};
        for (std::size_t i = 0; i < N; ++i)
            out[i] = number(value[i], path + "/" + std::to_string(i));
        return out;
    }

    // Only the keys present overwrite t, so what the caller passes in (defaults, or a node's own
    // transform for a key) stays for the rest. The caller's object() call has already checked the
    // key names.
    void transform(const json& value, const std::string& path, TransformDescription& t) const {
        if (value.contains("position")) t.position = numbers<3>(value["position"], path + "/position");
        if (value.contains("rotation")) {
            t.rotation = numbers<4>(value["rotation"], path + "/rotation");
            // A zero axis is accepted only with a zero angle: [0,0,0,0] passes as "no rotation",
            // but [0,0,0,90] is refused.
            if (t.rotation[3] != 0.0f && t.rotation[0] == 0.0f && t.rotation[1] == 0.0f &&
                t.rotation[2] == 0.0f)
                fail(path + "/rotation", "a rotation needs a non-zero axis: [x, y, z, degrees]");
        }
        if (value.contains("scale")) t.scale = numbers<3>(value["scale"], path + "/scale");
    }

    CameraDescription camera(const json& value, const std::string& path) const {
        object(value, path, {"position", "target", "fov", "size"});
        CameraDescription c;
        c.spot = spot(path);
        // Both points are required; there is no default view to fall back on once a camera is
        // given.
        if (!value.contains("position") || !value.contains("target"))
            fail(path, "a camera needs a position and a target");
        c.position = numbers<3>(value["position"], path + "/position");
        c.target = numbers<3>(value["target"], path + "/target");
        if (c.position == c.target) fail(path + "/target", "the camera's target lies on its position");
        if (value.contains("fov")) {
            c.fov = number(value["fov"], path + "/fov");
            if (c.fov < 1.0f || c.fov > 170.0f) fail(path + "/fov", "fov must lie within 1..170 degrees");
        }
        if (value.contains("size")) {
            const json& size = value["size"];
            if (!size.is_array() || size.size() != 2)
                fail(path + "/size", "expected [width, height] in pixels");
            for (int i = 0; i < 2; ++i) {
                c.size[std::size_t(i)] = integer(size[std::size_t(i)], path + "/size/" + std::to_string(i));
                // Each side is checked on its own, so [16, 8192] passes and [15, 100] fails at
                // "/size/0".
                if (c.size[std::size_t(i)] < 16 || c.size[std::size_t(i)] > 8192)
                    fail(path + "/size/" + std::to_string(i), "picture sizes lie within 16..8192 pixels");
            }
        }
        return c;
    }

    // Reads one node. Its transform comes from its own "position", "rotation" and "scale" keys. A
    // node with neither a mesh nor an object is accepted. The parent is kept only as text here;
    // checkNodeNames resolves it.
    NodeDescription node(const json& value, const std::string& path) const {
        object(value, path,
               {"name", "mesh", "object", "position", "rotation", "scale", "keys", "parent", "hidden"});
        NodeDescription node;
        node.spot = spot(path);
        if (!value.contains("name")) fail(path, "a node needs a \"name\"");
        node.name = text(value["name"], path + "/name");
        if (node.name.empty()) fail(path + "/name", "a node's name cannot be empty");
        // The host keeps names as C strings: one cut at a NUL would be another node's name.
        if (node.name.find('\0') != std::string::npos)
            fail(path + "/name", "a node's name cannot hold a NUL character (\\u0000)");
        // Having both is refused; having neither is allowed.
        if (value.contains("mesh") && value.contains("object"))
            fail(path + "/object", "a node has either a \"mesh\" or an \"object\", not both");
        if (value.contains("mesh")) node.mesh = mesh(value["mesh"], path + "/mesh");
        if (value.contains("object")) node.object = plugInObject(value["object"], path + "/object");
        transform(value, path, node.transform);
        if (value.contains("keys")) {
            array(value["keys"], path + "/keys");
            for (std::size_t i = 0; i < value["keys"].size(); ++i) {
                const std::string keyPath = path + "/keys/" + std::to_string(i);
                const json& k = value["keys"][i];
                // Key frames are neither sorted nor checked for duplicates; they are kept as
                // written.
                object(k, keyPath, {"frame", "position", "rotation", "scale"});
                if (!k.contains("frame")) fail(keyPath, "a key needs a \"frame\"");
                // Each key starts as a copy of the node's transform, so a key giving only
                // "position" keeps the node's rotation and scale. For example, with a node scale
                // of [2,2,2], a key {"frame": 10, "position": [0,0,5]} still has scale [2,2,2].
                KeyDescription key{frame(k["frame"], keyPath + "/frame"), node.transform};
                transform(k, keyPath, key.transform);
                node.keys.push_back(key);
            }
        }
        if (value.contains("parent")) node.parent = text(value["parent"], path + "/parent");
        if (value.contains("hidden")) {
            if (!value["hidden"].is_boolean()) fail(path + "/hidden", "expected true or false");
            node.hidden = value["hidden"].get<bool>();
        }
        return node;
    }

    // The keys allowed are the same for every type, and each branch reads only its own. Sizes
    // start from the defaults of 10, 10, 10 when "size" is absent, and the radius from 5.
    MeshDescription mesh(const json& value, const std::string& path) const {
        object(value, path, {"type", "size", "segments", "radius", "file"});
        MeshDescription mesh;
        mesh.spot = spot(path);
        if (!value.contains("type")) fail(path, "a mesh needs a \"type\": box, plane, sphere or obj");
        const std::string type = text(value["type"], path + "/type");
        // Zero and negative sizes are refused; NaN cannot reach here because number() already
        // refuses non-finite values.
        const auto positive = [&](float v, const std::string& at) {
            if (v <= 0.0f) fail(at, "sizes must be above 0");
        };
        if (type == "box") {
            mesh.kind = MeshDescription::Box;
            if (value.contains("size")) mesh.size = numbers<3>(value["size"], path + "/size");
            for (float v : mesh.size)
                positive(v, path + "/size");
        } else if (type == "plane") {
            mesh.kind = MeshDescription::Plane;
            if (value.contains("size")) {
                const auto size = numbers<2>(value["size"], path + "/size");
                // A plane keeps only width and length; the third size is set to 0, which is why
                // only the first two are checked.
                mesh.size = {size[0], size[1], 0.0f};
            }
            positive(mesh.size[0], path + "/size");
            positive(mesh.size[1], path + "/size");
            if (value.contains("segments")) {
                array(value["segments"], path + "/segments");
                if (value["segments"].size() != 2)
                    fail(path + "/segments", "expected [across width, across length]");
                for (int i = 0; i < 2; ++i) {
                    mesh.segments[std::size_t(i)] =
                        integer(value["segments"][std::size_t(i)], path + "/segments/" + std::to_string(i));
                    if (mesh.segments[std::size_t(i)] < 1 || mesh.segments[std::size_t(i)] > 1000)
                        fail(path + "/segments", "plane segments lie in 1..1000");
                }
            }
        } else if (type == "sphere") {
            mesh.kind = MeshDescription::Sphere;
            if (value.contains("radius")) mesh.radius = number(value["radius"], path + "/radius");
            positive(mesh.radius, path + "/radius");
            if (value.contains("segments")) {
                mesh.sphereSegments = integer(value["segments"], path + "/segments");
                if (mesh.sphereSegments < 4 || mesh.sphereSegments > 256)
                    fail(path + "/segments", "sphere segments lie in 4..256");
            }
        } else if (type == "obj") {
            mesh.kind = MeshDescription::ObjFile;
            if (!value.contains("file")) fail(path, "an obj mesh needs a \"file\"");
            // The path is kept as written; it is not resolved against the scene's folder at this
            // point.
            mesh.file = text(value["file"], path + "/file");
        } else {
            fail(path + "/type", "unknown mesh type \"" + type + "\" (expected box, plane, sphere or obj)");
        }
        return mesh;
    }

    // The kind of each value follows its JSON type. true becomes Bool 1.0, 3 becomes Integer, 2.5
    // or 1.0 becomes Number, ["Box01"] becomes NodeNames, and [1,2,3] becomes Triple. Node names
    // in a list are not checked against the nodes here.
    ObjectDescription plugInObject(const json& value, const std::string& path) const {
        object(value, path, {"class", "values"});
        ObjectDescription object;
        object.spot = spot(path);
        if (!value.contains("class")) fail(path, "an object needs a \"class\"");
        object.className = text(value["class"], path + "/class");
        if (value.contains("values")) {
            if (!value["values"].is_object())
                fail(path + "/values", "expected an object of parameter values");
            // nlohmann's default object iterates its keys in sorted order, so the values are
            // stored alphabetically, not in file order.
            for (const auto& item : value["values"].items()) {
                const std::string at = path + "/values/" + item.key();
                CreationValue v;
                v.name = item.key();
                v.spot = spot(at);
                const json& x = item.value();
                if (x.is_boolean()) {
                    v.kind = CreationValue::Bool;
                    v.number = x.get<bool>() ? 1.0 : 0.0;
                } else if (x.is_number_integer()) {
                    v.kind = CreationValue::Integer;
                    v.number = integer(x, at);
                } else if (x.is_number()) {
                    v.kind = CreationValue::Number;
                    v.number = number(x, at);
                } else if (x.is_array() && !x.empty() && x[0].is_string()) {
                    v.kind = CreationValue::NodeNames;
                    for (std::size_t i = 0; i < x.size(); ++i)
                        v.nodeNames.push_back(text(x[i], at + "/" + std::to_string(i)));
                } else if (x.is_array()) {
                    v.kind = CreationValue::Triple;
                    v.triple = numbers<3>(x, at);
                } else {
                    fail(at, "expected a number, true/false, [x, y, z] or a list of node names");
                }
                object.values.push_back(v);
            }
        }
        return object;
    }

    int answer(const json& value, const std::string& path) const {
        // Matching is case-sensitive ("Yes" is unknown), and each word maps to the Win32 dialog
        // result of the same name.
        static const std::pair<const char*, int> answers[] = {
            {"yes", IDYES},     {"no", IDNO},       {"ok", IDOK},        {"cancel", IDCANCEL},
            {"abort", IDABORT}, {"retry", IDRETRY}, {"ignore", IDIGNORE}};
        const std::string word = text(value, path);
        for (const auto& [name, id] : answers)
            if (word == name) return id;
        fail(path, "unknown message-box answer \"" + word +
                       "\" (expected yes, no, ok, cancel, abort, retry or ignore)");
    }

    std::vector<int> answers(const json& value, const std::string& path) const {
        array(value, path);
        std::vector<int> list;
        for (std::size_t i = 0; i < value.size(); ++i)
            list.push_back(answer(value[i], path + "/" + std::to_string(i)));
        return list;
    }

    // [path or null, ...]: null cancels the dialog.
    std::vector<FileDialogAnswer> fileDialogs(const json& value, const std::string& path) const {
        array(value, path);
        std::vector<FileDialogAnswer> list;
        for (std::size_t i = 0; i < value.size(); ++i) {
            const std::string at = path + "/" + std::to_string(i);
            // A null is stored as an empty optional, which the dialog answers as Cancel.
            if (value[i].is_null()) {
                list.emplace_back();
                continue;
            }
            // An empty string is refused, because Cancel has its own spelling, null.
            if (!value[i].is_string() || value[i].get<std::string>().empty())
                fail(at, "a file dialog's answer is a path, or null to cancel");
            // The path is resolved against the scene file's folder, so a relative answer does not
            // depend on the working directory.
            list.emplace_back(sceneRelativePath(folder_, value[i].get<std::string>()));
        }
        return list;
    }

    // "press": a control id or its label, with an optional selection and dialog answers.
    PressDescription press(const json& value, const std::string& path, const SceneDescription& scene) const {
        PressDescription press;
        const json& target = value["press"];
        if (target.is_number_integer()) {
            press.controlId = integer(target, path + "/press");
            // The id is kept within 1..65535 and 0 is refused.
            if (press.controlId <= 0 || press.controlId > 65535)
                fail(path + "/press", "a control id lies in 1..65535");
        } else if (target.is_string() && !target.get<std::string>().empty()) {
            press.label = target.get<std::string>();
        } else {
            fail(path + "/press", "expected a control id or the control's label");
        }
        if (value.contains("choose") && value.contains("type"))
            fail(path + "/type", "a press either chooses a list's entry or types a slider's value");
        if (value.contains("choose")) {
            const json& entry = value["choose"];
            if (entry.is_number_integer())
                press.choose = integer(entry, path + "/choose");
            else if (entry.is_string() && !entry.get<std::string>().empty())
                press.choose = entry.get<std::string>();
            else
                fail(path + "/choose", "expected a list entry's number (from 0) or its text");
        }
        if (value.contains("type")) {
            const json& typed = value["type"];
            // A number is stored as its JSON text, so 2.5 is typed as "2.5" and 3 as "3".
            if (typed.is_number())
                press.type = typed.dump();
            else if (typed.is_string() && !typed.get<std::string>().empty())
                press.type = typed.get<std::string>();
            else
                fail(path + "/type", "expected the value to type into the slider's box, a number or text");
        }
        if (value.contains("selection"))
            press.selection = nodeNames(value["selection"], path + "/selection", scene);
        if (value.contains("fileDialogs"))
            press.fileDialogs = fileDialogs(value["fileDialogs"], path + "/fileDialogs");
        if (value.contains("messageBoxes"))
            press.messageBoxes = answers(value["messageBoxes"], path + "/messageBoxes");
        return press;
    }

    ActionDescription action(const json& value, const std::string& path,
                             const SceneDescription& scene) const {
        object(value, path,
               {"frame", "call", "args", "press", "choose", "type", "selection", "fileDialogs",
                "messageBoxes", "madeBy"});
        ActionDescription action;
        action.spot = spot(path);
        // The path is resolved against the scene's folder, as the message on failure names it for
        // the user to run.
        if (value.contains("madeBy"))
            action.madeBy = sceneRelativePath(folder_, text(value["madeBy"], path + "/madeBy"));
        if (!value.contains("frame")) fail(path, "an action needs a \"frame\"");
        action.frame = frame(value["frame"], path + "/frame");
        // Comparing the two tests catches both mistakes: an action with both keys and an action
        // with neither.
        if (value.contains("press") == value.contains("call"))
            fail(path,
                 "an action has either a \"call\": \"Interface.function\" or a \"press\": control id or "
                 "label");
        if (value.contains("press")) {
            if (value.contains("args")) fail(path + "/args", "a press takes no \"args\"");
            action.press = press(value, path, scene);
            return action;
        }
        // These keys are allowed by the object() check only so a press can use them; a call that
        // carries one is refused here.
        for (const char* key : {"choose", "type", "selection", "fileDialogs", "messageBoxes"})
            if (value.contains(key)) fail(path + "/" + key, std::string("only a press has \"") + key + "\"");
        action.call = text(value["call"], path + "/call");
        // Only the presence of a dot is checked; whether the interface and function exist is found
        // out when the call runs.
        if (action.call.find('.') == std::string::npos)
            fail(path + "/call", "expected \"Interface.function\"");
        if (value.contains("args")) {
            array(value["args"], path + "/args");
            for (std::size_t i = 0; i < value["args"].size(); ++i)
                action.args.push_back(argument(value["args"][i], path + "/args/" + std::to_string(i)));
        }
        return action;
    }

    // {"setting": number or true/false, ...}
    void settings(const json& value, const std::string& path, SceneDescription& scene) const {
        if (!value.is_object()) fail(path, "expected an object { \"setting\": value, ... }");
        for (const auto& item : value.items()) {
            const std::string at = path + "/" + item.key();
            PanelSettingDescription setting{item.key(), 0.0, spot(at)};
            if (item.value().is_boolean())
                setting.value = item.value().get<bool>() ? 1.0 : 0.0;
            else
                setting.value = number(item.value(), at);
            scene.settings.push_back(setting);
        }
    }

    // {"wav": file, "csv": file}, at least one of them.
    AudioDescription audio(const json& value, const std::string& path) const {
        object(value, path, {"wav", "csv"});
        AudioDescription audio;
        audio.spot = spot(path);
        if (value.contains("wav")) audio.wav = text(value["wav"], path + "/wav");
        if (value.contains("csv")) audio.csv = text(value["csv"], path + "/csv");
        // An empty string counts as absent, so {"wav": ""} alone is refused.
        if (audio.wav.empty() && audio.csv.empty()) fail(path, "audio needs a \"wav\" or a \"csv\" file");
        return audio;
    }

    // {"colliders": [names], "fillShapes": [...], "floaters": [...], "emitters": [...],
    //  "substanceSources": [{"substance": kind, "nodes": [names]}, ...]}
    void roles(const json& value, const std::string& path, SceneDescription& scene) const {
        // Roles come out in this table's order (colliders, fillShapes, floaters, emitters), then
        // the substance sources, whatever the order in the file. An empty list still makes a role
        // with no nodes.
        const std::pair<const char*, RoleDescription::Kind> lists[] = {
            {"colliders", RoleDescription::Colliders},
            {"fillShapes", RoleDescription::FillShapes},
            {"floaters", RoleDescription::Floaters},
            {"emitters", RoleDescription::Emitters},
        };
        object(value, path, {"colliders", "fillShapes", "floaters", "emitters", "substanceSources"});
        for (const auto& [key, kind] : lists) {
            if (!value.contains(key)) continue;
            RoleDescription role;
            role.kind = kind;
            role.spot = spot(path + "/" + key);
            role.nodes = nodeNames(value[key], path + "/" + key, scene);
            scene.roles.push_back(role);
        }
        if (!value.contains("substanceSources")) return;
        const std::string sourcesPath = path + "/substanceSources";
        array(value["substanceSources"], sourcesPath);
        for (std::size_t i = 0; i < value["substanceSources"].size(); ++i) {
            const std::string at = sourcesPath + "/" + std::to_string(i);
            const json& source = value["substanceSources"][i];
            object(source, at, {"substance", "nodes"});
            if (!source.contains("substance") || !source.contains("nodes"))
                fail(at, "a substance source needs a \"substance\" (0 to 14) and its \"nodes\"");
            RoleDescription role;
            role.kind = RoleDescription::SubstanceSources;
            role.spot = spot(at);
            role.substance = integer(source["substance"], at + "/substance");
            // A kind outside 0..14 is refused here, before any plug-in sees it.
            if (role.substance < 0 || role.substance > 14)
                fail(at + "/substance", "the substance is a kind from 0 to 14");
            role.nodes = nodeNames(source["nodes"], at + "/nodes", scene);
            scene.roles.push_back(role);
        }
    }

    // Each name must match a node. The same name may appear twice in one list.
    std::vector<std::string> nodeNames(const json& value, const std::string& path,
                                       const SceneDescription& scene) const {
        array(value, path);
        std::vector<std::string> names;
        for (std::size_t i = 0; i < value.size(); ++i) {
            const std::string at = path + "/" + std::to_string(i);
            const std::string name = text(value[i], at);
            if (!findNode(scene, name)) fail(at, "no node is named \"" + name + "\"");
            names.push_back(name);
        }
        return names;
    }

    // {"setting": name, "frame": n, "value": x}
    SettingKeyDescription settingKey(const json& value, const std::string& path) const {
        object(value, path, {"setting", "frame", "value"});
        // All three keys are required. The setting's name is not checked here, and keys for one
        // setting may come in any frame order.
        if (!value.contains("setting") || !value.contains("frame") || !value.contains("value"))
            fail(path, "a setting key needs a \"setting\", a \"frame\" and a \"value\"");
        SettingKeyDescription key;
        key.spot = spot(path);
        key.setting = text(value["setting"], path + "/setting");
        key.frame = frame(value["frame"], path + "/frame");
        key.value = number(value["value"], path + "/value");
        return key;
    }

    // A script argument as the text the host's call parser reads.
    std::string argument(const json& value, const std::string& path) const {
        if (value.is_string()) return value.get<std::string>();
        if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
        if (value.is_number_integer()) return std::to_string(integer(value, path));
        char text[64];
        if (value.is_number()) {
            std::snprintf(text, sizeof text, "%.9g", double(number(value, path)));
            return text;
        }
        if (value.is_array() && value.size() == 3) {
            const auto p = numbers<3>(value, path);
            std::snprintf(text, sizeof text, "[%.9g,%.9g,%.9g]", double(p[0]), double(p[1]), double(p[2]));
            return text;
        }
        fail(path, "expected a string, number, true/false or [x, y, z]");
    }

    // A linear search over the nodes; this reader only asks whether a name exists, after
    // checkNodeNames has already refused duplicate names.
    static const NodeDescription* findNode(const SceneDescription& scene, const std::string& name) {
        for (const NodeDescription& node : scene.nodes)
            if (node.name == name) return &node;
        return nullptr;
    }

    // Duplicates are refused first, so the index maps each name to its one node, and the parent
    // walk below can rely on it.
    void checkNodeNames(const SceneDescription& scene) const {
        std::unordered_map<std::string, std::size_t> index;
        for (std::size_t i = 0; i < scene.nodes.size(); ++i) {
            const NodeDescription& node = scene.nodes[i];
            if (!index.emplace(node.name, i).second)
                fail("/nodes/" + std::to_string(i) + "/name", "two nodes are named \"" + node.name + "\"");
        }
        // Each node's chain of parents is walked once: a walk stops at a node already known to reach the
        // root, and meeting a node of the walk in progress is a loop. Linear in the node count.
        enum Mark : std::uint8_t { Unknown, OnWalk, ReachesRoot };
        std::vector<Mark> marks(scene.nodes.size(), Unknown);
        std::vector<std::size_t> walk;
        for (std::size_t i = 0; i < scene.nodes.size(); ++i) {
            const std::string path = "/nodes/" + std::to_string(i) + "/parent";
            walk.clear();
            // A walk ends in one of three ways: at a node with no parent, at a node already marked
            // as reaching the root, or in failure. For example, if A's parent is B and B's parent
            // is A, the walk marks A and then B, comes back to A while A is still on the walk, and
            // reports the loop. A node naming itself is caught on its second step.
            for (std::size_t at = i; marks[at] != ReachesRoot;) {
                if (marks[at] == OnWalk)
                    fail(path, "the parents of \"" + scene.nodes[i].name + "\" form a loop");
                marks[at] = OnWalk;
                walk.push_back(at);
                const std::string& parent = scene.nodes[at].parent;
                if (parent.empty()) break;
                const auto found = index.find(parent);
                // The error is reported at node i's "parent" even when the unknown name is further
                // up the chain.
                if (found == index.end()) fail(path, "no node is named \"" + parent + "\"");
                at = found->second;
            }
            // Every node on a finished walk reaches the root, so later walks stop as soon as they
            // meet one. This is what keeps the check linear.
            for (std::size_t at : walk)
                marks[at] = ReachesRoot;
        }
    }

    std::string file_;
    std::string folder_; // the scene file's, which the paths it names are taken from
    std::map<std::string, int> lines_;
    int ticksPerFrame_ = 160;
};

// Line and column of a byte offset, for syntax errors.
std::string locate(const std::string& text, std::size_t byte) {
    int line = 1, column = 1;
    for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line, column = 1;
        } else {
            ++column;
        }
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

// A scene nests a few levels; far deeper text is refused before parsing, which (like the line map) costs
// memory with every level. Returns the offset of the first bracket too deep, or npos.
std::size_t tooDeep(const std::string& text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > kMaxNesting) return i;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return std::string::npos;
}

} // namespace

// Checks run in order: an ordinary file within the size limit, then readable, not empty, free of
// NUL bytes and not nested too deep, then parsed, then every key checked. Each failure leaves the
// reason in error and returns false.
bool readSceneDescription(const std::string& path, SceneDescription& scene, std::string& error) {
    const bool ordinary = os::isOrdinaryFile(path, kSceneFileLimit, error);
    // An error set by the file check is given the path in front. A refusal with no reason falls
    // through to the generic message below.
    if (!ordinary && !error.empty()) {
        error = path + ": " + error;
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!ordinary || !in) {
        error = path + ": cannot open the scene file";
        return false;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    // Editors on Windows often start UTF-8 files with a byte-order mark; it is not part of the JSON.
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        error = path + ":1: the scene file is empty";
        return false;
    }
    // JSON has no place for a NUL outside a string's \u0000, and a parser that stops at one would read a
    // scene cut short without a word.
    if (const std::size_t nul = text.find('\0'); nul != std::string::npos) {
        error = path + ":" + locate(text, nul) + ": a NUL byte in the scene file (JSON text holds none)";
        return false;
    }
    // The depth is checked on the raw text, so deep input is refused before the parser or the line
    // map spends memory on it.
    if (const std::size_t deep = tooDeep(text); deep != std::string::npos) {
        error = path + ":" + locate(text, deep) + ": the scene nests deeper than " +
                std::to_string(kMaxNesting) + " levels";
        return false;
    }
    json root;
    try {
        root = json::parse(text);
    } catch (const json::parse_error& e) {
        std::string what = e.what();
        // "[json.exception.parse_error.101] parse error at line 3, column 5: syntax error ..." -> the reason.
        const std::size_t reason = what.find("syntax error");
        what = reason != std::string::npos ? what.substr(reason) : what;
        // The parser's byte position counts from 1, while locate takes an offset from 0, so 1 is
        // taken off; 0 is kept at 0.
        error = path + ":" + locate(text, e.byte > 0 ? e.byte - 1 : 0) + ": " + what;
        return false;
    } catch (const json::exception& e) {
        // Numbers beyond a double's range; the parser does not say where.
        std::string what = e.what();
        // Drops the library's "[json.exception...] " tag and keeps the reason that follows it.
        const std::size_t reason = what.find("] ");
        error = path + ": " + (reason != std::string::npos ? what.substr(reason + 2) : what);
        return false;
    }
    try {
        // The reader is given the raw text as well as the parsed tree, because the lines of values
        // come from the text. A SceneError becomes the error string.
        SceneReader(path, text).read(root, scene);
    } catch (const SceneError& e) {
        error = e.message;
        return false;
    }
    return true;
}

} // namespace kfx::host
