// Shared set-up of the fluid object suites: an empty host scene at 30 frames a second, default settings,
// and helpers to create fluid objects as the user or scene loading would and put them in the scene.
#pragma once

#include "object/scene/fluid_object.h"
#include "object/scene/scene_node_lists.h"
#include "settings/settings_record.h"
#include "solver/solver.h"

#include "kfx_max_host.h"
#include "platform/cuda/kfx_sim_device.h"

#include <gtest/gtest.h>

class FluidSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // As the host's loader does, so that scene files can make fluid objects (once per process).
        kfx::max::registerClass(&KestrineFluidClassDesc, "KestrineFluid.dlo");
        kfx::max::registerClass(&KestrineFluidLegacyClassDesc, "KestrineFluid.dlo");
        kfx::max::closeScene();
        clearSceneNodeLists(); // the node roles are process-wide: no case sees another's
        SetFrameRate(30);
        resetSettingsToDefaults();
        useSmallSimulation();
        // Launches as small as these run fastest, and identically every run, on one worker.
        kfxsim::setCpuThreads(1);
    }
    void TearDown() override {
        kfx::max::closeScene();
        clearSceneNodeLists();
        releaseSolver();
        kfxsim::setCpuThreads(0);
    }

    // A user's creation resets the settings: the simulation they describe is then made small, so that an
    // evaluation that runs it stays quick.
    static KestrineFluidObject* createFluid(bool loading = false) {
        auto* object =
            static_cast<KestrineFluidObject*>(KestrineFluidClassDesc.Create(loading ? TRUE : FALSE));
        useSmallSimulation();
        return object;
    }
    static void useSmallSimulation() {
        SimSettings& s = simSettings();
        s.resolution = 16;
        s.maxParticles = 1000;
        s.wwMax = 1000;
        s.fillFollowRes = 0;
    }
    // A new fluid object in a new node of the scene.
    static INode* addFluidNode(KestrineFluidObject* object = nullptr) {
        return GetCOREInterface()->CreateObjectNode(object ? object : createFluid());
    }
    static KestrineFluidObject* fluidOf(INode* node) {
        return static_cast<KestrineFluidObject*>(node->GetObjectRef());
    }
    static TimeValue frameTime(int frame) { return frame * GetTicksPerFrame(); }
};
