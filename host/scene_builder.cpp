// Scene building from a description: nodes in file order, then parents, then selection.
#include "scene_builder.h"

#include "builtin_meshes.h"
#include "kfx_max_host.h"
#include "kfx_win32_driver.h"
#include "obj_mesh.h"
#include "panel_drive.h"
#include "scene_paths.h"
#include "platform/os/text.h"

#include <imtl.h>
#include <iparamb2.h>
#include <triobj.h>

#include <cmath>
#include <filesystem>

namespace kfx::host {

namespace {

// Thrown by fail and caught only in applyCreationValues and buildScene, which turn it into error
// text and a false return.
struct BuildError {
    std::string message;
};

// The message is prefixed with the spot's own description, so every build error names where in the
// scene file it came from.
[[noreturn]] void fail(const SourceSpot& spot, const std::string& what) {
    throw BuildError{spot.describe() + ": " + what};
}

// The rotation is an axis in elements 0..2 and an angle in degrees in element 3, turned into
// radians: 90 becomes about 1.5708.
Matrix3 placement(const TransformDescription& t) {
    max::TransformKey key;
    key.position = Point3(t.position[0], t.position[1], t.position[2]);
    key.rotation = Quat(AngAxis(Point3(t.rotation[0], t.rotation[1], t.rotation[2]),
                                t.rotation[3] * 3.14159265358979f / 180.0f));
    key.scale = Point3(t.scale[0], t.scale[1], t.scale[2]);
    return max::composeTransform(key);
}

// Returns a new TriObject filled by the built-in mesh builders or the OBJ reader.
Object* buildMeshObject(const MeshDescription& description, const std::string& sceneFolder) {
    TriObject* tri = CreateNewTriObject();
    Mesh& mesh = tri->GetMesh();
    std::string error;
    switch (description.kind) {
    case MeshDescription::Box:
        buildBox(mesh, description.size[0], description.size[1], description.size[2]);
        break;
    case MeshDescription::Plane:
        buildPlane(mesh, description.size[0], description.size[1], description.segments[0],
                   description.segments[1]);
        break;
    case MeshDescription::Sphere:
        buildSphere(mesh, description.radius, description.sphereSegments);
        break;
    case MeshDescription::ObjFile: {
        // An OBJ file is named relative to the folder of the scene file.
        const std::filesystem::path file = std::filesystem::path(sceneFolder) / description.file;
        if (!readObjMesh(file.string(), mesh, error)) {
            // No node holds the object yet, so it is deleted here before the error is thrown.
            tri->DeleteThis();
            fail(description.spot, error);
        }
        break;
    }
    }
    return tri;
}

// Finds a parameter by its internal name in any of the object's blocks.
bool findParameter(Animatable* object, const std::string& name, IParamBlock2*& block, ParamDef*& def,
                   std::string& names) {
    // Blocks that come back null are skipped; every name passed is gathered into names, so when
    // nothing matches it lists all the object's parameters for the error.
    for (int b = 0; b < object->NumParamBlocks(); ++b) {
        IParamBlock2* candidate = object->GetParamBlock(b);
        if (!candidate) continue;
        for (ParamDef& d : candidate->GetDesc()->paramdefs) {
            const std::string paramName = os::utf16ToUtf8(d.int_name);
            names += (names.empty() ? "" : ", ") + paramName;
            if (paramName == name) {
                block = candidate;
                def = &d;
                return true;
            }
        }
    }
    return false;
}

// Each value is checked against the parameter's kind, and its range where it has one, before
// anything is stored, so a rejected value leaves the parameter as it was.
void applyValue(Animatable* object, const CreationValue& value, const std::string& className) {
    IParamBlock2* block = nullptr;
    ParamDef* def = nullptr;
    std::string names;
    if (!findParameter(object, value.name, block, def, names))
        fail(value.spot, "class \"" + className + "\" has no parameter \"" + value.name +
                             "\" (parameters: " + (names.empty() ? "none" : names) + ")");
    const std::string label = "\"" + value.name + "\"";
    // fail never returns, so neither does this.
    const auto outside = [&](double low, double high) {
        char text[160];
        std::snprintf(text, sizeof text, "%g lies outside the range %g..%g of ", value.number, low, high);
        fail(value.spot, text + label);
    };
    switch (max::valueKind(def->type)) {
    case max::ValueKind::Int:
        if (value.kind != CreationValue::Integer && value.kind != CreationValue::Bool)
            fail(value.spot, label + " takes a whole number or true/false");
        // For a range 0..100, a value of 150 fails with "150 lies outside the range 0..100 of
        // "name"".
        if (def->hasRange && (value.number < def->rangeLowInt || value.number > def->rangeHighInt))
            outside(def->rangeLowInt, def->rangeHighInt);
        block->SetValue(def->ID, 0, int(value.number));
        break;
    case max::ValueKind::Bool:
        // Only 0 and 1 pass, whether written as a number or as true/false.
        if ((value.kind != CreationValue::Integer && value.kind != CreationValue::Bool) ||
            (value.number != 0.0 && value.number != 1.0))
            fail(value.spot, label + " takes true or false (or 1 or 0)");
        block->SetValue(def->ID, 0, int(value.number));
        break;
    case max::ValueKind::Float:
        if (value.kind != CreationValue::Integer && value.kind != CreationValue::Number)
            fail(value.spot, label + " takes a number");
        if (def->hasRange && (value.number < def->rangeLowFloat || value.number > def->rangeHighFloat))
            outside(def->rangeLowFloat, def->rangeHighFloat);
        block->SetValue(def->ID, 0, float(value.number));
        break;
    case max::ValueKind::Point: {
        if (value.kind != CreationValue::Triple) fail(value.spot, label + " takes [x, y, z]");
        // A colour's channels run from 0 to 1, as its swatch shows them.
        if (def->type == TYPE_RGBA)
            for (const double channel : value.triple)
                if (!(channel >= 0.0 && channel <= 1.0))
                    fail(value.spot, label + " is a colour: each of [r, g, b] lies in 0..1");
        Point3 point(value.triple[0], value.triple[1], value.triple[2]);
        block->SetValue(def->ID, 0, point);
        break;
    }
    case max::ValueKind::NodeTable:
        if (value.kind != CreationValue::NodeNames) fail(value.spot, label + " takes a list of node names");
        // Names are looked up among the nodes already created: those earlier in the file, and this
        // node, whose name is set before its values are applied.
        for (const std::string& name : value.nodeNames) {
            INode* node = GetCOREInterface()->GetINodeByName(os::utf8ToUtf16(name).c_str());
            if (!node) fail(value.spot, label + " names \"" + name + "\", which no node listed before it is");
            PB2Value offered;
            offered.node = node;
            // A rejected name stops the value there; names before it stay appended.
            if (def->validator && !def->validator->Validate(offered))
                fail(value.spot, label + " does not take \"" + name + "\"");
            block->Append(def->ID, 1, &node);
        }
        break;
    default:
        fail(value.spot,
             label + " cannot be given a value in a scene file (texture maps and other references)");
    }
}

// Drives the object's creation callback with clicks at the node's place, as the user creating it in a
// viewport whose construction plane is the node's transform; returns the node transform it produced.
Matrix3 runCreation(Object* object, const Matrix3& place, const SourceSpot& spot) {
    // Without a callback the node keeps its placement unchanged.
    CreateMouseCallBack* callback = object->GetCreateMouseCallBack();
    if (!callback) return place;
    ViewExp view;
    // An 800 x 600 view whose construction plane is the placement; every click lands at its
    // centre, numbered 0, 1, 2 and so on.
    view.SetView(Inverse(place), 1.0f, 800, 600);
    view.SetConstructionTM(place);
    const IPoint2 centre(400, 300);
    Matrix3 tm;
    for (int point = 0; point < 32; ++point) {
        const int answer = callback->proc(&view, MOUSE_POINT, point, 0, centre, tm);
        // The callback's transform is in the construction plane, so it is composed with the
        // placement to reach world space.
        if (answer == CREATE_STOP) return tm * place;
        if (answer == CREATE_ABORT) fail(spot, "the object aborted its creation");
    }
    fail(spot, "the object's creation did not end after 32 clicks");
}

// The object is created, wrapped in a node and named; then placed, its creation run and its values
// applied; then the transform, keys and hidden state are set on the node.
INode* buildNode(const NodeDescription& description, const std::string& sceneFolder) {
    Interface* ip = GetCOREInterface();
    Object* object = nullptr;
    std::string className;
    if (description.mesh) object = buildMeshObject(*description.mesh, sceneFolder);
    if (description.object) {
        std::string error;
        ClassDesc* desc = max::findClassByName(description.object->className, error);
        if (!desc) fail(description.object->spot, error);
        className = os::utf16ToUtf8(desc->ClassName());
        object = max::createObject(desc, error);
        if (!object) fail(description.object->spot, error);
    }
    INode* node = ip->CreateObjectNode(object);
    node->SetName(os::utf8ToUtf16(description.name).c_str());
    Matrix3 tm = placement(description.transform);
    if (description.object) {
        // Creation runs before the scene's values are applied, so those values are set on top of
        // what creation left.
        tm = runCreation(object, tm, description.object->spot);
        std::string error;
        if (!applyCreationValues(object, *description.object, className, error)) throw BuildError{error};
    }
    node->SetNodeTM(0, tm);
    if (!description.keys.empty()) {
        std::vector<max::TransformKey> keys;
        for (const KeyDescription& key : description.keys) {
            max::TransformKey k =
                max::decomposeTransform(placement(key.transform), key.frame * GetTicksPerFrame());
            keys.push_back(k);
        }
        max::setTransformKeys(node, keys);
    }
    node->Hide(description.hidden ? TRUE : FALSE);
    return node;
}

} // namespace

// Values are applied in order and the first failure stops the rest; values before it stay applied,
// and its message goes into error.
bool applyCreationValues(Animatable* target, const ObjectDescription& description,
                         const std::string& className, std::string& error) {
    try {
        for (const CreationValue& value : description.values)
            applyValue(target, value, className);
    } catch (const BuildError& e) {
        error = e.message;
        return false;
    }
    return true;
}

namespace {

// Redraw is disabled for the object's lifetime and enabled again when it goes out of scope, even
// when a BuildError leaves the block; copying is deleted so it is enabled once.
struct SceneRedrawOff {
    explicit SceneRedrawOff(Interface* ip) : ip(ip) { ip->DisableSceneRedraw(); }
    ~SceneRedrawOff() { ip->EnableSceneRedraw(); }
    SceneRedrawOff(const SceneRedrawOff&) = delete;
    SceneRedrawOff& operator=(const SceneRedrawOff&) = delete;
    Interface* ip;
};

constexpr int kFillFromObject = 2310;
constexpr int kLoadMusicCsv = 2117;
constexpr int kLoadMusicWav = 2118;

// The panel buttons that give the selected nodes each role.
int roleButton(RoleDescription::Kind kind) {
    // A kind not listed gives 0.
    switch (kind) {
    case RoleDescription::Colliders:
        return 2070;
    case RoleDescription::FillShapes:
        return 2309;
    case RoleDescription::Floaters:
        return 2275;
    case RoleDescription::Emitters:
        return 2074;
    case RoleDescription::SubstanceSources:
        return 2436;
    }
    return 0;
}

// Turns a panel helper's failure into a BuildError at the scene line that asked for it.
void drivePanel(bool done, const SourceSpot& spot, const std::string& error) {
    if (!done) fail(spot, error);
}

// As the user would: each setting entered at its control in the editor panel.
void enterSettings(const SceneDescription& scene) {
    std::string error;
    for (const PanelSettingDescription& setting : scene.settings)
        drivePanel(setPanelControl(setting.setting, setting.value, error), setting.spot, error);
}

// As the user would: select the nodes, pick the substance for sources, press the role's button.
void giveRoles(const SceneDescription& scene) {
    Interface* ip = GetCOREInterface();
    std::string error;
    for (const RoleDescription& role : scene.roles) {
        // The selection is cleared before each role, so a role's button acts only on its own
        // nodes.
        ip->ClearNodeSelection(FALSE);
        for (const std::string& name : role.nodes)
            ip->SelectNode(ip->GetINodeByName(os::utf8ToUtf16(name).c_str()), 0);
        // The substance is chosen before the button is pressed, so the sources get it.
        if (role.kind == RoleDescription::SubstanceSources)
            drivePanel(setPanelControl("substance", role.substance, error), role.spot, error);
        drivePanel(pressPanelButton(roleButton(role.kind), error), role.spot, error);
        // Fill shapes are there to be filled: FILL FROM OBJECT.
        if (role.kind == RoleDescription::FillShapes)
            drivePanel(pressPanelButton(kFillFromObject, error), role.spot, error);
    }
    ip->ClearNodeSelection(FALSE);
}

// With ANIMATE armed, the setting is entered at each key's frame, which lays the key; then the time
// returns to the start and ANIMATE is left off.
void laySettingKeys(const SceneDescription& scene) {
    if (scene.settingKeys.empty()) return;
    Interface* ip = GetCOREInterface();
    std::string error;
    // Errors arming and disarming ANIMATE are reported at the first key's spot.
    drivePanel(setPanelControl("animateArmed", 1.0, error), scene.settingKeys.front().spot, error);
    for (const SettingKeyDescription& key : scene.settingKeys) {
        ip->SetTime(key.frame * GetTicksPerFrame(), FALSE);
        drivePanel(keySetting(key.setting, key.value, error), key.spot, error);
    }
    drivePanel(setPanelControl("animateArmed", 0.0, error), scene.settingKeys.front().spot, error);
    ip->SetTime(scene.startFrame * GetTicksPerFrame(), FALSE);
}

// The audio buttons open their file dialog, which the file given in the scene answers.
void loadAudio(const SceneDescription& scene, const std::string& sceneFolder) {
    if (!scene.audio) return;
    const AudioDescription& audio = *scene.audio;
    // The WAV is loaded before the CSV; a file left empty in the scene is skipped.
    const std::pair<const std::string*, int> loads[] = {{&audio.wav, kLoadMusicWav},
                                                        {&audio.csv, kLoadMusicCsv}};
    std::string error;
    for (const auto& [file, button] : loads) {
        if (file->empty()) continue;
        const std::filesystem::path path = std::filesystem::path(sceneFolder) / *file;
        if (!std::filesystem::is_regular_file(path)) fail(audio.spot, "no audio file " + path.string());
        // The path is queued before the press, so the dialog the button opens finds its answer
        // waiting.
        win32::queueFileDialogPath(path.string());
        drivePanel(pressPanelButton(button, error), audio.spot, error);
    }
}

// A picked map is made new, as the browser makes one, with the scene's values for its parameters; the
// scene owns it from the moment it is assigned.
void queueMapBrowserAnswers(const SceneDescription& scene) {
    max::clearMaterialBrowseRecord();
    for (const ObjectDescription& answer : scene.mapBrowserAnswers) {
        const std::string& className = answer.className;
        // An empty class name stands for the user cancelling the browser.
        if (className.empty()) {
            max::queueMaterialBrowseCancel();
            continue;
        }
        std::string error;
        ClassDesc* desc = max::findClassByName(className, error);
        if (!desc || desc->SuperClassID() != TEXMAP_CLASS_ID)
            fail(answer.spot, desc ? "class \"" + className + "\" is not a texture map" : error);
        // The map is deleted if any value fails, then the exception goes on, since nothing owns it
        // until it is picked.
        auto* map = static_cast<MtlBase*>(desc->Create(FALSE));
        try {
            for (const CreationValue& value : answer.values)
                applyValue(map, value, className);
        } catch (...) {
            map->DeleteThis();
            throw;
        }
        max::queueMaterialBrowsePick(map);
    }
}

} // namespace

bool buildScene(const SceneDescription& scene, std::string& error) {
    // The frame rate is set before the range and time, which are in ticks, and before the nodes,
    // whose keys are too.
    max::newScene();
    SetFrameRate(scene.frameRate);
    Interface* ip = GetCOREInterface();
    ip->SetAnimRange(Interval(scene.startFrame * GetTicksPerFrame(), scene.endFrame * GetTicksPerFrame()));
    ip->SetTime(scene.startFrame * GetTicksPerFrame(), FALSE);
    const std::string folder = std::filesystem::path(scene.file).parent_path().string();
    max::setSceneFilePath(scene.file);
    // A scene file with no folder in its path uses the current folder.
    max::setDirectory(APP_SCENE_DIR, folder.empty() ? "." : folder);
    try {
        std::vector<INode*> nodes;
        for (const NodeDescription& description : scene.nodes)
            nodes.push_back(buildNode(description, folder));
        // Parents are attached only once every node exists, so a parent may come later in the file
        // than its child.
        for (std::size_t i = 0; i < scene.nodes.size(); ++i) {
            if (scene.nodes[i].parent.empty()) continue;
            INode* parent = ip->GetINodeByName(os::utf8ToUtf16(scene.nodes[i].parent).c_str());
            parent->AttachChild(nodes[i], 0);
        }
        {
            // Each panel command redraws the views, which would simulate a scene not yet set up.
            const SceneRedrawOff redrawOff(ip);
            enterSettings(scene);
            giveRoles(scene);
            laySettingKeys(scene);
            loadAudio(scene, folder);
        }
        // The saved selection is made only after the panel steps, since giving roles clears the
        // selection.
        for (const std::string& name : scene.selection)
            ip->SelectNode(ip->GetINodeByName(os::utf8ToUtf16(name).c_str()), 0);
    } catch (const BuildError& e) {
        // Any failure closes the half-built scene and returns its message.
        max::closeScene();
        error = e.message;
        return false;
    }
    // The message box and file dialog answers are queued only once the scene is built; the map
    // browser answers come last, and a failure among them also closes the scene.
    for (int answer : scene.messageBoxAnswers)
        win32::queueMessageBoxAnswer(answer);
    for (const FileDialogAnswer& answer : scene.fileDialogAnswers)
        queueFileDialogAnswer(answer);
    try {
        queueMapBrowserAnswers(scene);
    } catch (const BuildError& e) {
        max::closeScene();
        error = e.message;
        return false;
    }
    return true;
}

} // namespace kfx::host
