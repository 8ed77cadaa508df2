// The host drives a real plug-in library: loading and refusing libraries, evaluation only when the
// object's mesh is no longer valid, change announcements, notifications and interactive creation.
#include "kfx_win32_driver.h"
#include "probe_host.h"
#include "scene_input.h"

#include <algorithm>

namespace {

// Checks what the session's loader recorded for the probe library: its file name and description,
// its two classes in order, its single interface, and no warnings; the host must then find that
// interface by its two-part id through GetCOREInterface.
TEST_F(ProbeHost, ListsTheLibraryWithItsClassesAndInterface) {
    const kfx::host::LoadedLibrary& library = session.loader().libraries().front();
    EXPECT_EQ(library.fileName, "Probe.dlo");
    EXPECT_EQ(library.description, "Probe - host test plug-in");
    ASSERT_EQ(library.classes.size(), 2u);
    EXPECT_EQ(kfx::os::utf16ToUtf8(library.classes[0]->ClassName()), "Probe");
    EXPECT_EQ(kfx::os::utf16ToUtf8(library.classes[1]->InternalName()), "ProbeMap");
    ASSERT_EQ(library.interfaces.size(), 1u);
    EXPECT_EQ(kfx::os::utf16ToUtf8(library.interfaces[0]->internal_name), "TestProbe");
    EXPECT_TRUE(session.loader().warnings().empty());
    EXPECT_NE(GetCOREInterface(Interface_ID(0x7a1b2c3d, 0x4e5f6071)), nullptr);
}

// A registry hive the session cannot keep is one warning, printed once and counted in the run's summary.
TEST(HostSessionTest, AHiveThatCannotBeKeptIsOneCountedWarning) {
    std::ostringstream errors;
    // Points the registry store at a folder under /proc, where no temporary file can be created
    // beside the hive, so every attempt to keep it fails.
    kfx::win32::useRegistryFolder("/proc/kfx-no-registry");
    {
        kfx::host::HostSession session(errors);
        HKEY key = nullptr;
        // Key creation fails and three value writes follow it, yet the session counts one warning
        // for all of them, not one per failed write.
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, TEXT("Software\\KestrineFX\\Test"), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_CANTWRITE);
        for (DWORD value = 0; value < 3; ++value)
            RegSetValueExW(HKEY_CURRENT_USER, TEXT("Count"), 0, REG_DWORD,
                           reinterpret_cast<const BYTE*>(&value), 4);
        EXPECT_EQ(session.warnings(), 1);
    }
    // The folder is cleared only after the inner block has ended the session, so the captured text
    // is complete and the folder does not stay in force for later tests.
    kfx::win32::useRegistryFolder("");
    EXPECT_EQ(errors.str(),
              "kfx: warning: registry: cannot write /proc/kfx-no-registry/HKEY_CURRENT_USER.reg: "
              "cannot create a temporary file beside it: No such file or directory\n");
}

TEST(PluginLoading, LibrariesWithoutEntryPointsOrForAnotherHostAreSkippedByName) {
    std::ostringstream errors;
    kfx::host::HostSession session(errors);
    // Loading succeeds for an existing folder even when every library in it is skipped; the last
    // check shows that a folder that does not exist makes it fail.
    ASSERT_TRUE(session.loadPlugins(KFX_BROKEN_PLUGIN_DIR));
    EXPECT_TRUE(session.loader().libraries().empty());
    const auto& skipped = session.loader().skipped();
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_EQ(skipped[0].fileName, "NoEntries.dlo");
    EXPECT_EQ(skipped[0].reason, "missing entry points LibNumberClasses, LibClassDesc, LibVersion");
    EXPECT_EQ(skipped[1].fileName, "OldHost.dlt");
    // Only this phrase is matched, which leaves the rest of the reason free.
    EXPECT_NE(skipped[1].reason.find("built for SDK version"), std::string::npos) << skipped[1].reason;
    EXPECT_NE(errors.str().find("plug-in OldHost.dlt skipped"), std::string::npos);
    EXPECT_FALSE(session.loadPlugins("/nonexistent/kfx-plugins"));
}

TEST_F(ProbeHost, TimeChangesRebuildOnlyMeshesThatAreNoLongerValid) {
    struct Case {
        const char* name;
        bool animated;
        int builds; // over three time changes
    };
    // With three time changes, a static mesh is built once at its first evaluation and then stays
    // valid; an animated mesh, valid for one instant, is rebuilt at each of frames 0, 10 and 20.
    for (const Case& c : {Case{"static mesh, valid forever", false, 1},
                          Case{"animated mesh, valid for an instant", true, 3}}) {
        SCOPED_TRACE(c.name);
        kfx::max::resetScene();
        INode* node = addProbe("Probe");
        // Parameter 2 of the probe's block switches animation on or off for the case.
        probeBlock(node)->SetValue(2, 0, c.animated ? TRUE : FALSE);
        const int before = buildCount();
        for (int frame : {0, 10, 20})
            ip->SetTime(frame * GetTicksPerFrame());
        EXPECT_EQ(buildCount() - before, c.builds);
        // FALSE asks for no redraw, and without a redraw the node is not evaluated, so the count
        // stays the same.
        ip->SetTime(20 * GetTicksPerFrame(), FALSE);
        EXPECT_EQ(buildCount() - before, c.builds) << "no redraw, no evaluation";
    }
}

TEST_F(ProbeHost, AnnouncedChangeIsRebuiltAtTheNextRedrawOnly) {
    INode* node = addProbe("Probe");
    // Records the build count each time the redraw callbacks run, which shows whether nodes were
    // evaluated before the callbacks.
    struct Watcher : RedrawViewsCallback {
        void proc(Interface*) override { buildsSeen.push_back(host->buildCount()); }
        ProbeHost* host;
        std::vector<int> buildsSeen;
    } watcher;
    watcher.host = this;
    ip->RegisterRedrawViewsCallback(&watcher);
    ip->SetTime(0);
    const int first = buildCount();
    ip->RedrawViews(0);
    EXPECT_EQ(buildCount(), first) << "nothing changed";
    // A change limited to PART_DISPLAY leaves the mesh valid, so the redraw reuses it.
    node->GetObjectRef()->NotifyDependents(FOREVER, PART_DISPLAY, REFMSG_CHANGE);
    ip->RedrawViews(0);
    EXPECT_EQ(buildCount(), first) << "a display-only change keeps the mesh";
    node->GetObjectRef()->NotifyDependents(FOREVER, PART_GEOM | PART_DISPLAY, REFMSG_CHANGE);
    EXPECT_EQ(buildCount(), first) << "rebuilt at the redraw, not at the announcement";
    ip->RedrawViews(0);
    EXPECT_EQ(buildCount(), first + 1);
    ip->RedrawViews(0);
    EXPECT_EQ(buildCount(), first + 1);
    ip->UnRegisterRedrawViewsCallback(&watcher);
    ip->RedrawViews(0);
    // There are five entries: one from SetTime(0), then one from each of the four redraws while
    // the watcher was registered. Only the last two see first + 1, because the geometry change was
    // rebuilt inside the redraw before the callback ran.
    EXPECT_EQ(watcher.buildsSeen, (std::vector<int>{first, first, first, first + 1, first + 1}))
        << "callbacks run after the nodes are evaluated";
}

TEST_F(ProbeHost, ParameterChangeRebuildsTheMesh) {
    INode* node = addProbe("Probe");
    ip->SetTime(0);
    // Parameter 0 at 4 gives a box whose far corner is (4,4,4); the world box after a 10-unit
    // shift along x starts at (10,0,0), so the local box starts at the origin.
    probeBlock(node)->SetValue(0, 0, 4.0f);
    ip->RedrawViews(0);
    auto* object = static_cast<SimpleObject2*>(node->GetObjectRef());
    EXPECT_EQ(object->mesh.getBoundingBox().pmax, Point3(4.0f, 4.0f, 4.0f));
    Box3 world;
    Matrix3 moved = TransMatrix(Point3(10.0f, 0.0f, 0.0f));
    node->SetNodeTM(0, moved);
    object->GetWorldBoundBox(0, node, nullptr, world);
    EXPECT_EQ(world.pmin, Point3(10.0f, 0.0f, 0.0f));
}

TEST_F(ProbeHost, NotificationsReachTheRegisteredCallbacks) {
    // Counts are taken before the test and compared as differences, since notifications raised
    // earlier also count.
    const int resets = notificationCount(NOTIFY_SYSTEM_PRE_RESET),
              news = notificationCount(NOTIFY_SYSTEM_PRE_NEW),
              deletions = notificationCount(NOTIFY_SCENE_POST_DELETED_NODE);
    INode* node = addProbe("Probe");
    EXPECT_EQ(probeCount(), 1);
    ip->DeleteNode(node);
    EXPECT_EQ(notificationCount(NOTIFY_SCENE_POST_DELETED_NODE), deletions + 1);
    EXPECT_EQ(probeCount(), 0) << "the node's object goes with it";
    // newScene and resetScene each raise their own pre-notification exactly once.
    kfx::max::newScene();
    kfx::max::resetScene();
    EXPECT_EQ(notificationCount(NOTIFY_SYSTEM_PRE_NEW), news + 1);
    EXPECT_EQ(notificationCount(NOTIFY_SYSTEM_PRE_RESET), resets + 1);
    EXPECT_EQ(notificationCount(0x99), 0) << "unregistered codes do not arrive";
}

TEST_F(ProbeHost, ObjectsAreCreatedThroughTheirCreationCallback) {
    ScratchFolder folder("create");
    // A rotation of 90 about the z axis is what the check on the axes relies on: the node's
    // transform, minus its translation, must carry the x axis onto the y axis.
    const std::string scene = folder.write("scene.json", R"({
        "nodes": [{"name": "P", "object": {"class": "Probe", "values": {"segments": 3, "size": 2.5}},
                   "position": [5, 6, 7], "rotation": [0, 0, 1, 90]}]
    })");
    // The probe's creation-point counter is read before the scene opens; opening it must raise the
    // counter by two, which shows the object went through its creation callback.
    const int points = probeExport<ProbeCreatePointCountProc>("ProbeCreatePointCount")();
    kfx::host::OpenedScene opened;
    std::string error;
    ASSERT_TRUE(kfx::host::openScene(scene, opened, error)) << error;
    EXPECT_EQ(probeExport<ProbeCreatePointCountProc>("ProbeCreatePointCount")() - points, 2);
    INode* node = ip->GetINodeByName(u"P");
    ASSERT_NE(node, nullptr);
    const Matrix3 tm = node->GetNodeTM(0);
    EXPECT_TRUE(tm.GetTrans().Equals(Point3(5.0f, 6.0f, 7.0f), 1e-5f));
    EXPECT_TRUE((Point3::XAxis * tm - tm.GetTrans()).Equals(Point3::YAxis, 1e-5f));
    EXPECT_EQ(probeBlock(node)->GetInt(1), 3);
    EXPECT_FLOAT_EQ(probeBlock(node)->GetFloat(0), 2.5f);
}

TEST_F(ProbeHost, KeyedAndParentedNodesInterpolatePerFrame) {
    ScratchFolder folder("keys");
    const std::string scene = folder.write("scene.json", R"({
        "nodes": [
            {"name": "Base", "mesh": {"type": "box"}, "position": [0, 100, 0]},
            {"name": "Mover", "mesh": {"type": "sphere", "radius": 2}, "parent": "Base",
             "keys": [{"frame": 0, "position": [0, 0, 0]},
                      {"frame": 10, "position": [10, 0, 0], "rotation": [0, 0, 1, 90]}]}
        ]
    })");
    kfx::host::OpenedScene opened;
    std::string error;
    ASSERT_TRUE(kfx::host::openScene(scene, opened, error)) << error;
    INode* mover = ip->GetINodeByName(u"Mover");
    const int tpf = GetTicksPerFrame();
    // Base at (0,100,0) offsets every position. Frame -5 lies before the first key and holds its x
    // of 0; frame 5 lies halfway, so x is 5; frame 30 lies past the last key and holds 10.
    EXPECT_TRUE(mover->GetNodeTM(-5 * tpf).GetTrans().Equals(Point3(0.0f, 100.0f, 0.0f), 1e-4f));
    EXPECT_TRUE(mover->GetNodeTM(5 * tpf).GetTrans().Equals(Point3(5.0f, 100.0f, 0.0f), 1e-4f));
    EXPECT_TRUE(mover->GetNodeTM(30 * tpf).GetTrans().Equals(Point3(10.0f, 100.0f, 0.0f), 1e-4f));
    const Matrix3 halfway = mover->GetNodeTM(5 * tpf);
    // Halfway between no rotation and 90 degrees about z is π/4.
    EXPECT_NEAR(AngAxis(Quat(halfway)).angle, 3.14159265f / 4.0f, 1e-4f);
    EXPECT_EQ(mover->GetParentNode(), ip->GetINodeByName(u"Base"));
    Interval valid = FOREVER;
    mover->GetNodeTM(5 * tpf, &valid);
    // A keyed transform narrows the validity passed in as FOREVER down to the single instant asked
    // for.
    EXPECT_EQ(valid, Interval(5 * tpf, 5 * tpf)) << "a keyed transform holds for its instant";
}

} // namespace
