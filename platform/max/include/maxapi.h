// Interface: the host's core interface (GetCOREInterface): scene time and animation range, the node tree
// and selection, viewport redraws and their callbacks, quiet mode, the progress bar, folders and file name.
// Setting the time with redraw evaluates the scene as the viewports would.
#pragma once

#include "inode.h"
#include "log.h"
#include "strclass.h"

class FPInterface;
class MtlBase;

#define REDRAW_BEGIN (1 << 0)
#define REDRAW_INTERACTIVE (1 << 1)
#define REDRAW_END (1 << 2)
#define REDRAW_NORMAL (1 << 3)

#define APP_FONT_DIR 0
#define APP_SCENE_DIR 1
#define APP_IMPORT_DIR 2
#define APP_EXPORT_DIR 3
#define APP_TEMP_DIR 9

#define ROLLUP_CAT_STANDARD 4000

// What the material/map browser offers (DoMaterialBrowseDlg flags).
#define BROWSE_MATSONLY (1 << 0)
#define BROWSE_MAPSONLY (1 << 1)
#define BROWSE_INCNONE (1 << 2)

class Interface;

// The Win32 thread-routine type ProgressStart takes (a repeated identical typedef is allowed).
typedef DWORD(WINAPI* LPTHREAD_START_ROUTINE)(LPVOID);

class CoreExport RedrawViewsCallback {
public:
    virtual ~RedrawViewsCallback();
    // Runs after every redraw of the views, once the nodes have been evaluated.
    virtual void proc(Interface* ip) = 0;
};

class CoreExport Interface {
public:
    virtual ~Interface();

    virtual TimeValue GetTime();
    // Moves the scene time; with redraw the views are redrawn, which evaluates every visible node at t.
    virtual void SetTime(TimeValue t, BOOL redraw = TRUE);
    virtual Interval GetAnimRange();
    virtual void SetAnimRange(Interval range);
    virtual BOOL IsAnimPlaying();
    virtual void EndAnimPlayback();

    virtual INode* GetRootNode();
    virtual INode* GetINodeByHandle(ULONG handle);
    virtual INode* GetINodeByName(const MCHAR* name);
    // A new node under the root, referencing obj, named after the object's InitNodeName.
    virtual INode* CreateObjectNode(Object* obj);
    // Removes the node (its children move to its parent, keeping their world transforms), releases its
    // object, and broadcasts NOTIFY_SCENE_POST_DELETED_NODE.
    virtual void DeleteNode(INode* node, BOOL redraw = TRUE, BOOL overrideSlaves = FALSE);

    virtual int GetSelNodeCount();
    virtual INode* GetSelNode(int i);
    virtual void SelectNode(INode* node, int clearSel = 1);
    virtual void DeSelectNode(INode* node);
    virtual void ClearNodeSelection(BOOL redraw = TRUE);

    // Evaluates every visible node whose cached state is not valid at t, then runs the redraw callbacks.
    virtual void RedrawViews(TimeValue t, DWORD vpFlags = REDRAW_NORMAL, ReferenceTarget* change = nullptr);
    virtual void ForceCompleteRedraw(BOOL doDisabled = TRUE);
    // The host's system log (never null).
    virtual LogSys* Log();
    // Scene redraws off while a batch of changes is made; the calls nest. Redraws asked for meanwhile are
    // dropped, not deferred.
    virtual void DisableSceneRedraw();
    virtual void EnableSceneRedraw();
    virtual int IsSceneRedrawDisabled();
    virtual void RegisterRedrawViewsCallback(RedrawViewsCallback* cb);
    virtual void UnRegisterRedrawViewsCallback(RedrawViewsCallback* cb);

    // The headless host has no main window: message boxes and dialogs get a null owner.
    virtual HWND GetMAXHWnd();
    virtual BOOL GetQuietMode(BOOL checkServerMode = TRUE);
    virtual void SetQuietMode(BOOL onOff);

    // The progress bar; fn, when given, is run at once on this thread with arg.
    virtual BOOL ProgressStart(const MCHAR* title, BOOL dispBar = TRUE, LPTHREAD_START_ROUTINE fn = nullptr,
                               LPVOID arg = nullptr);
    virtual void ProgressUpdate(int pct, BOOL showPct = TRUE, const MCHAR* title = nullptr);
    virtual void ProgressEnd();
    // Whether the user pressed Esc during a long operation.
    virtual BOOL GetCancel();
    virtual void SetCancel(BOOL sw);

    // The command panel: a rollup page built from dialog `dlgTemplate` of module `hInst`, run by dlgProc
    // and titled `title`. The headless host keeps the pages in one hidden panel window. Null when the
    // dialog cannot be made.
    virtual HWND AddRollupPage(HINSTANCE hInst, const MCHAR* dlgTemplate, DLGPROC dlgProc, const MCHAR* title,
                               LPARAM param = 0, DWORD flags = 0, int category = ROLLUP_CAT_STANDARD);
    virtual void DeleteRollupPage(HWND hRollup);

    // The render output size in pixels.
    virtual int GetRendWidth();
    virtual int GetRendHeight();

    // The host's material/map browser: the material or map the user picked (null for "none"), whether it
    // is a new one, and whether the user cancelled. The headless host answers from its queued answers;
    // without one the browser is cancelled.
    virtual MtlBase* DoMaterialBrowseDlg(HWND hParent, DWORD flags, BOOL& newMat, BOOL& cancel);

    virtual const MSTR& GetCurFileName();
    virtual const MSTR& GetCurFilePath();
    virtual const MCHAR* GetDir(int which);
};

// What the command panel hands to an object it edits (BeginEditParams): the core interface itself.
class CoreExport IObjParam : public Interface {};

// The core interface; null while the host runs without one (tests of plug-in fallbacks).
CoreExport Interface* GetCOREInterface();
// A function-publishing core interface registered by a plug-in or the host, or null.
CoreExport FPInterface* GetCOREInterface(Interface_ID id);

// The host's keyboard shortcuts. A plug-in turns them off while one of its text boxes has the focus, so
// that the keys typed there reach the box, and back on when the box loses it.
CoreExport void DisableAccelerators();
CoreExport void EnableAccelerators();
CoreExport BOOL AcceleratorsEnabled();

CoreExport int GetFrameRate();
CoreExport void SetFrameRate(int rate);
CoreExport int GetTicksPerFrame();
CoreExport void SetTicksPerFrame(int ticks);
