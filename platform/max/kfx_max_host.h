// The host side of the 3ds Max SDK stand-in: what kfx and the tests do that 3ds Max itself would do (build
// and clear the scene, key transforms, load plug-in classes, call published functions by name, save and
// load scene files) and the records of what plug-ins asked for (scripts, progress). Plug-ins never
// include it.
#pragma once

#include <iparamb2.h>
#include <ifnpub.h>
#include <inode.h>
#include <maxapi.h>

#include <functional>
#include <string>
#include <vector>

namespace kfx::max {

// --- Value types ---------------------------------------------------------------------------------------
// How a parameter or argument type's value is held: the unit variants of float (angle, percent, world
// units, colour channel) are floats; indices, times and radio buttons are ints; colours are points.
enum class ValueKind { Int, Bool, Float, Point, String, TextureMap, NodeTable, Other };
ValueKind valueKind(int type);

// --- Scene -----------------------------------------------------------------------------------------------
// Broadcasts NOTIFY_SYSTEM_PRE_RESET, deletes every node, restores the defaults (time 0, 30 frames a
// second, range 0..100 frames, empty selection, quiet mode off, no file, playback stopped, Esc released,
// keyboard shortcuts on) and broadcasts NOTIFY_SYSTEM_POST_RESET.
void resetScene();
// Deletes every node without any notification, as the host does when it quits (before the plug-ins go).
void closeScene();
// The same as a new scene: NOTIFY_SYSTEM_PRE_NEW, nodes deleted, NOTIFY_SYSTEM_POST_NEW; settings kept.
void newScene();
// Every node below the root, parents before children, children in order.
std::vector<INode*> sceneNodes();
std::string nodeName(INode* node);

// --- Transforms ------------------------------------------------------------------------------------------
// One key of a node's transform relative to its parent: scale, then rotation, then translation.
struct TransformKey {
    TimeValue time = 0;
    Point3 position;
    Quat rotation;
    Point3 scale = Point3(1.0f, 1.0f, 1.0f);
};
Matrix3 composeTransform(const TransformKey& key);
// Splits a matrix without shear into scale, rotation and translation.
TransformKey decomposeTransform(const Matrix3& tm, TimeValue time = 0);
// Replaces the node's keys (sorted by time; a later key at an equal time wins). Between keys the position
// and scale are linear and the rotation spherical; outside them the nearest key holds. No keys: static.
void setTransformKeys(INode* node, std::vector<TransformKey> keys);
const std::vector<TransformKey>& transformKeys(INode* node);

// --- Time and playback -----------------------------------------------------------------------------------
void setAnimPlaying(bool playing);
// The moves of the time slider (Interface::SetTime calls) since the last clear, as a bake makes them through
// its frames: how many, and the earliest and latest time moved to.
struct TimeSliderMoves {
    long long moves = 0;
    TimeValue earliest = 0;
    TimeValue latest = 0;
};
TimeSliderMoves timeSliderMoves();
void clearTimeSliderMoves();

// --- Files and folders -----------------------------------------------------------------------------------
// What GetCurFilePath / GetCurFileName report (UTF-8 path; empty for an unsaved scene).
void setSceneFilePath(const std::string& path);
// What GetDir(which) reports, e.g. APP_SCENE_DIR.
void setDirectory(int which, const std::string& folder);

// --- Rendering -----------------------------------------------------------------------------------------
// What GetRendWidth / GetRendHeight report (the render output size in pixels).
void setRenderSize(int width, int height);

// --- Units ----------------------------------------------------------------------------------------------
// The length of one system unit in centimetres (GetSystemUnitScale); 2.54 (inches) by default and after
// a reset. A value that is not a positive finite number is stored as given, as a damaged scene could.
void setSystemUnitCentimetres(double centimetres);

// --- Material/map browser --------------------------------------------------------------------------------
struct MaterialBrowseCall {
    DWORD flags;
    bool cancelled;
    MtlBase* picked;
};
// The next DoMaterialBrowseDlg returns `picked` (null: the user chose "none"); answers are used in queue
// order. A browser with no queued answer is cancelled. The queue owns a pick until a browser hands it out:
// clearMaterialBrowseRecord and closing the scene delete those no browser took.
void queueMaterialBrowsePick(MtlBase* picked);
void queueMaterialBrowseCancel();
const std::vector<MaterialBrowseCall>& materialBrowseCalls();
void clearMaterialBrowseRecord();

// --- Core interface --------------------------------------------------------------------------------------
// Off: GetCOREInterface() answers null, as for code running before the host is up.
void setCoreInterfaceAvailable(bool available);

// --- Scripts ---------------------------------------------------------------------------------------------
// Every text given to ExecuteMAXScriptScript, in UTF-8, in call order.
const std::vector<std::string>& maxscriptRecord();
// Also forgets queued results.
void clearMaxscriptRecord();
// The next script run returns `value` (a bool) through its FPValue, as the script's last expression would;
// results are used in queue order. A script without a queued result leaves its FPValue untouched.
void queueMaxscriptResult(bool value);

// --- System log --------------------------------------------------------------------------------------
struct LogRecord {
    DWORD type; // SYSLOG_ERROR, SYSLOG_WARN, ...
    std::string title;
    std::string text; // UTF-8
};
// Called at each LogEntry (kfx prints errors and warnings); none by default.
void setLogListener(std::function<void(const LogRecord&)> listener);

// --- Progress bar and Esc --------------------------------------------------------------------------------
struct ProgressEvent {
    enum Kind { Start, Update, End } kind;
    int percent = 0;
    std::string text; // the title at Start, the optional title at Update
};
const std::vector<ProgressEvent>& progressRecord();
void clearProgressRecord();
// Called at each progress event (kfx prints them).
void setProgressListener(std::function<void(const ProgressEvent&)> listener);
// The user presses Esc during the n-th ProgressUpdate from now (1 = the next one); 0 never.
void pressEscAtProgressUpdate(int n);
// The host asks the work running to stop (kfx on Ctrl+C or a termination request): while `stopRequested`
// answers true, GetCancel does, as if Esc were held, and SetCancel(FALSE) does not clear it. The answer may
// come from a signal handler's flag, so it is a plain function; null (the default) asks nothing.
void setStopRequest(bool (*stopRequested)());

// --- Plug-in classes -------------------------------------------------------------------------------------
struct ClassEntry {
    ClassDesc* desc;
    std::string library; // file name of the plug-in, "(host)" for the host's own classes
};
// Adds a class; false (and nothing added) when a class with the same super class and class id exists.
bool registerClass(ClassDesc* desc, const std::string& library);
void unregisterLibraryClasses(const std::string& library);
const std::vector<ClassEntry>& registeredClasses();
ClassDesc* findClass(SClass_ID superClass, Class_ID classId);
// By internal name, else by class name among public classes; null with a reason when there is none or
// the name is ambiguous.
ClassDesc* findClassByName(const std::string& name, std::string& error);
// Creates an object of the class as the user would (Create(FALSE)); null with a reason when the class
// does not make scene objects.
Object* createObject(ClassDesc* desc, std::string& error);

// --- Function publishing ---------------------------------------------------------------------------------
std::vector<FPInterfaceDesc*> coreInterfaces();
FPInterfaceDesc* findCoreInterface(const std::string& name);
struct CallOutcome {
    bool ok = false;
    std::string error;  // what went wrong, for the user
    std::string result; // the result as text: 42, 0.5, true, "text", [1,2,3]
    FPValue value;
};
// "Interface.function arg arg ..."; arguments are numbers, true/false, "quoted text" or bare words, and
// [x,y,z] points, converted to the declared parameter types.
CallOutcome callCoreFunction(const std::string& command, TimeValue t);
CallOutcome callCoreFunction(const std::string& interfaceDotFunction, const std::vector<std::string>& args,
                             TimeValue t);
std::string formatValue(const FPValue& value);

// --- Scene files -----------------------------------------------------------------------------------------
// Writes the scene (time settings, nodes with names, handles, transforms, keys, objects with their
// parameter blocks and chunks, selection) to a temporary file renamed over `path` when complete. A link at
// `path` is written through; a folder, device or pipe there is refused and left as it is.
bool saveSceneFile(const std::string& path, std::string& error);
// Replaces the scene with the file's. The whole file is read and checked first: one that is cut short,
// damaged, not a scene file or names a class that is not loaded changes nothing, and the error says why.
// An object that then refuses its own data leaves an empty scene.
bool loadSceneFile(const std::string& path, std::string& error);

} // namespace kfx::max
